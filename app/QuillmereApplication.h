#pragma once

#include <functional>

#include <QApplication>
#include <QMessageBox>

namespace quillmere {

// The application object. An error that escapes an event handler ends that handler only: it is
// shown in a critical message box with its own message, and the program goes on.
class QuillmereApplication final : public QApplication {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuillmereApplication)

public:
    QuillmereApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The font of a text in Latin letters alone (a name, a web address) in the windows: the window
// font's size and weight, in a serif face whose "l", "1" and "I" differ. The Song face that 宋体
// stands for draws them alike at 14 pixels; it keeps every text that holds Chinese, whose rows
// the windows are laid out for.
QFont LatinFont(const QFont& windowFont);

// The font of a text that mixes Latin and Chinese where the Latin must read right: a box where
// the user types or picks text (the input box, the font names), and a message or status line that
// names a path, a host, an address or the program (message boxes, the skin manager's status
// lines, the tray icon's tip). Latin letters come from the serif face of LatinFont, every other
// character from the face the window font draws with, at the window font's size. The serif face's
// lines are taller than the Song face's: what shows it needs their height.
QFont InputFont(const QFont& windowFont);

// Shows a message box over `owner` (none: over the active window) under the program's name, its
// text in InputFont, and waits until it is closed.
void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& message);

// Shows an error the way every escaping error is shown.
void ReportError(const QString& message);

// Runs a step outside the event loop (start-up, shut-down) with the same error handling.
void RunGuarded(const std::function<void()>& step);

// The same, with the error's message handed to `report` in place of the message box. True when
// the step ended without an error.
bool RunGuarded(const std::function<void()>& step,
                const std::function<void(const QString& message)>& report);

}  // namespace quillmere
