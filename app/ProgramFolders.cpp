#include "ProgramFolders.h"

#include <string>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "SettingsFile.h"
#include "UserFolders.h"
#include "Version.h"

namespace quillmere {
namespace {

QString Joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString BaseFolder(const char* variable, const char* underHome) {
    const std::string folder = XdgBaseFolder(variable, std::string("/") + underHome);
    // Without a home folder, Qt's stands in for it: the root folder.
    if (folder.empty()) return Joined(QDir::homePath(), QString::fromLatin1(underHome));
    return QDir::cleanPath(QString::fromStdString(folder));
}

#ifdef Q_OS_WIN

// Where an installed program's own data lies, or an empty text for a portable program. On
// Windows a program is installed where its installer left its uninstaller beside it, wherever
// the user chose to install it, and in a folder under Program Files, which a user cannot write;
// its data lies beside it.
QString InstalledDataDir(const QString& programDir) {
    const QString dir = QDir::cleanPath(QDir::fromNativeSeparators(programDir));
    if (QFileInfo(Joined(dir, QString::fromLatin1(UninstallerName))).isFile()) return dir;
    for (const std::string& known : ProgramFilesFolders()) {
        const QString folder =
            QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(known)));
        if (dir.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive)) return dir;
    }
    return {};
}

#else

// The install's folders relative to its prefix, as the build laid them out.
constexpr const char* InstallBinDir = QUILLMERE_INSTALL_BINDIR;
constexpr const char* InstallDataDir = QUILLMERE_INSTALL_DATADIR;

// Where an installed program's own data lies, or an empty text for a portable program. On Linux
// the program lies in an install's bin folder, beside that install's data folder for it.
QString InstalledDataDir(const QString& programDir) {
    const QString binSuffix = QLatin1Char('/') + QString::fromUtf8(InstallBinDir);
    const QString dir = QDir::cleanPath(programDir);
    if (!dir.endsWith(binSuffix)) return {};
    QString prefix = dir.left(dir.size() - binSuffix.size());
    if (prefix.isEmpty()) prefix = QStringLiteral("/");
    const QString data =
        Joined(Joined(prefix, QString::fromUtf8(InstallDataDir)), QStringLiteral("quillmere"));
    return QFileInfo(data).isDir() ? data : QString();
}

#endif

}  // namespace

UserFolders UserFoldersFromEnvironment() {
    return {BaseFolder("XDG_CONFIG_HOME", ".config"), BaseFolder("XDG_DATA_HOME", ".local/share")};
}

ProgramFolders FindProgramFolders(const QString& programDir, const QString& appName,
                                  const UserFolders& user) {
    ProgramFolders folders;
    folders.ProgramDir = programDir;
    const QString installedData = InstalledDataDir(programDir);
    folders.Installed = !installedData.isEmpty();
    if (folders.Installed) {
        folders.DataDir = installedData;
        const QString config = Joined(user.ConfigHome, appName);
        folders.SettingsFile =
            QString::fromStdString(SettingsFilePath(config.toStdString(), appName.toStdString()));
        const QString userSkins = Joined(Joined(user.DataHome, appName), QStringLiteral("Skins"));
        folders.Skins = {userSkins, Joined(userSkins, QStringLiteral("UrlListFile.txt")),
                         Joined(folders.DataDir, QStringLiteral("Skins"))};
    } else {
        folders.DataDir = programDir;
        folders.SettingsFile = QString::fromStdString(
            SettingsFilePath(programDir.toStdString(), appName.toStdString()));
        folders.Skins = {Joined(programDir, QStringLiteral("Skins")),
                         Joined(programDir, QStringLiteral("UrlListFile.txt")), QString()};
    }
    folders.HelpFile = HelpFilePath(folders.DataDir);
    folders.HelpPages = Joined(folders.DataDir, QStringLiteral("help/index.html"));
    return folders;
}

ProgramFolders FindProgramFolders(const QString& programDir) {
    return FindProgramFolders(QDir::cleanPath(programDir), QString::fromLatin1(ProgramName),
                              UserFoldersFromEnvironment());
}

QString HelpFilePath(const QString& folder) { return Joined(folder, QStringLiteral("ZORVEX.CHM")); }

}  // namespace quillmere
