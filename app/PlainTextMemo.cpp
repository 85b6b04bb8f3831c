#include "PlainTextMemo.h"

#include <QMimeData>
#include <QTextDocumentFragment>

namespace quillmere {

PlainTextMemo::PlainTextMemo(QWidget* parent) : QPlainTextEdit(parent) {}

QMimeData* PlainTextMemo::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

}  // namespace quillmere
