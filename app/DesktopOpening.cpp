#include "DesktopOpening.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

#include "DesktopApplications.h"
#include "Version.h"

namespace quillmere {
namespace {

QString Shown(const QUrl& url) {
    return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
}

void SayNotOpened(QWidget* owner, const QString& message) {
    QMessageBox::warning(owner, QString::fromLatin1(ProgramName), message);
}

}  // namespace

bool OpenWithDesktop(QWidget* owner, const QUrl& url, const QStringList& types) {
    const QString shown = Shown(url);
    if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile()) {
        SayNotOpened(owner, QStringLiteral("找不到文件“%1”，请重新安装本软件。").arg(shown));
        return false;
    }
    if (!types.isEmpty() && !HasApplicationFor(types, DesktopFoldersFromEnvironment())) {
        SayNotOpened(owner,
                     QStringLiteral("没有可以打开“%1”的程序，请安装网页浏览器。").arg(shown));
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        SayNotOpened(owner, QStringLiteral("无法打开“%1”：桌面没有可以打开它的程序"
                                           "（需要 xdg-utils 和网页浏览器）。")
                                .arg(shown));
        return false;
    }
    return true;
}

QString HelpToOpen(const QString& helpFile, const QString& helpPages) {
#ifdef Q_OS_WIN
    Q_UNUSED(helpPages);
    return helpFile;
#else
    Q_UNUSED(helpFile);
    return helpPages;
#endif
}

QStringList HelpTypes() {
#ifdef Q_OS_WIN
    return {};
#else
    return HtmlPageTypes();
#endif
}

}  // namespace quillmere
