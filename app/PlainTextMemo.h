#pragma once

#include <QPlainTextEdit>

namespace quillmere {

// The editor area. Picture text is plain text: every copy (the copy command, Ctrl+C, the
// context menu, a drag) offers only text/plain, never a rich-text flavour whose reader may
// collapse the runs of blanks that draw the picture.
class PlainTextMemo final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlainTextMemo)

public:
    explicit PlainTextMemo(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace quillmere
