#include "QuillmereApplication.h"

#include <exception>

#include <QMessageBox>

#include "Main.h"

namespace quillmere {

QuillmereApplication::QuillmereApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuillmereApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("未知错误"));
    }
    return false;
}

void ReportError(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), AppInfo.AppName, message);
}

void RunGuarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        ReportError(QString::fromUtf8(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("未知错误"));
    }
}

}  // namespace quillmere
