#include "QuillmereApplication.h"

#include <exception>

#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QToolTip>
#include <QTranslator>

#include "Outcome.h"
#include "Version.h"

namespace quillmere {

QuillmereApplication::QuillmereApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Every window of the program is set in 宋体, 14 pixels high. As the application's font it
    // also holds where a skin's style sheet takes over a widget's font.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    setFont(font);
    // The only tip the program shows is the tray icon's, the program's name: its Latin reads
    // right.
    QToolTip::setFont(InputFont(font));

    // Qt's own texts (context menus, message-box buttons) in Chinese like the program's own,
    // whatever the locale: from Qt's folder for them, or (on Windows, where Qt comes with the
    // program) from the translations folder beside the program.
    auto* translator = new QTranslator(this);
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            installTranslator(translator);
            break;
        }
    }
}

QFont LatinFont(const QFont& windowFont) {
    QFont font = windowFont;
    // DejaVu Serif Condensed: a serif like the Song face's own Latin and nearly as narrow; where
    // it is missing, DejaVu Serif.
    font.setFamilies({QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif")});
    return font;
}

QFont InputFont(const QFont& windowFont) {
    QFont font = windowFont;
    // The face 宋体 stands for, by its own name: a fallback family is taken only by that.
    font.setFamilies({QStringLiteral("DejaVu Serif Condensed"), QFontInfo(windowFont).family()});
    return font;
}

namespace {

QString FailureMessage(const std::exception_ptr& failure) {
    return QString::fromStdString(FailureText(failure, "内存不足，操作没有完成。", "未知错误"));
}

}  // namespace

bool QuillmereApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportError(FailureMessage(std::current_exception()));
    }
    return false;
}

void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& message) {
    QMessageBox box(icon, QString::fromLatin1(ProgramName), message, QMessageBox::Ok,
                    owner != nullptr ? owner : QApplication::activeWindow());
    // Only the text: the buttons keep the window font.
    if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        text->setFont(InputFont(box.font()));
    }
    box.exec();
}

void ReportError(const QString& message) { ShowMessage(nullptr, QMessageBox::Critical, message); }

void RunGuarded(const std::function<void()>& step) { RunGuarded(step, ReportError); }

bool RunGuarded(const std::function<void()>& step,
                const std::function<void(const QString& message)>& report) {
    try {
        step();
        return true;
    } catch (...) {
        report(FailureMessage(std::current_exception()));
    }
    return false;
}

}  // namespace quillmere
