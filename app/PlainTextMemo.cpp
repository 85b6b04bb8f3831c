#include "PlainTextMemo.h"

#include <QFont>
#include <QMimeData>
#include <QResizeEvent>
#include <QTextDocumentFragment>

namespace quillmere {

PlainTextMemo::PlainTextMemo(QWidget* parent) : QPlainTextEdit(parent) {
    QFont strategy;
    strategy.setStyleStrategy(QFont::PreferNoShaping);
    setFont(strategy);
}

void PlainTextMemo::resizeEvent(QResizeEvent* event) {
    if (lineWrapMode() != NoWrap || event->oldSize().width() == event->size().width()) {
        QPlainTextEdit::resizeEvent(event);
        return;
    }
    // Without wrapping a new width changes no line: the base class is told of the new height
    // alone, so that it fits the scroll bars without laying every shown line out again.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&sameWidth);
}

QMimeData* PlainTextMemo::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

}  // namespace quillmere
