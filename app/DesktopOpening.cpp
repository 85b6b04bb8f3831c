#include "DesktopOpening.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include "DesktopApplications.h"
#include "QuillmereApplication.h"

namespace quillmere {
namespace {

// A file in the system's own spelling (backslashes on Windows), an address as it is typed.
QString Shown(const QUrl& url) {
    return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toDisplayString();
}

void SayNotOpened(QWidget* owner, const QString& message) {
    ShowMessage(owner, QMessageBox::Warning, message);
}

// What a system needs to open the help and the pages, named as it exists there.
void SayNothingOpens(QWidget* owner, const QString& shown) {
#ifdef Q_OS_WIN
    SayNotOpened(owner, QStringLiteral("无法打开“%1”：系统没有可以打开它的程序。").arg(shown));
#else
    SayNotOpened(owner, QStringLiteral("无法打开“%1”：桌面没有可以打开它的程序"
                                       "（需要 xdg-utils 和网页浏览器）。")
                            .arg(shown));
#endif
}

#ifndef Q_OS_WIN
// Qt starts the desktop's opener detached and cannot tell whether it found something that opens
// the address: xdg-open runs here as a child whose end is watched, and an exit status other than
// 0 (nothing opens the address, or what opens it failed) is said in the message box. The window
// never waits for it: a browser that xdg-open runs itself may keep it running for hours.
void StartOpener(QWidget* owner, const QUrl& url) {
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setObjectName(QStringLiteral("DesktopOpener"));
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments(
        {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    // What the opener starts may outlive this program: no pipe of ours that it could write into
    // once we are gone.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    const QPointer<QWidget> shownOver(owner);
    const QString shown = Shown(url);
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, shownOver, shown](QProcess::ProcessError error) {
                         // Every other error ends in finished().
                         if (error != QProcess::FailedToStart) return;
                         opener->deleteLater();
                         SayNothingOpens(shownOver, shown);
                     });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, shownOver, shown](int status, QProcess::ExitStatus exit) {
                         opener->deleteLater();
                         if (exit != QProcess::NormalExit || status != 0) {
                             SayNothingOpens(shownOver, shown);
                         }
                     });
    opener->start();
}
#endif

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
#ifdef Q_OS_WIN
    // The shell says at once whether it opened the address.
    if (!QDesktopServices::openUrl(url)) {
        SayNothingOpens(owner, shown);
        return false;
    }
#else
    StartOpener(owner, url);
#endif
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
