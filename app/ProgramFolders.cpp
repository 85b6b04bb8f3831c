#include "ProgramFolders.h"

#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SettingsFile.h"
#include "UserFolders.h"
#include "Version.h"

namespace quillmere {
namespace {

// The install's folders relative to its prefix, as the build laid them out.
constexpr const char* InstallBinDir = QUILLMERE_INSTALL_BINDIR;
constexpr const char* InstallDataDir = QUILLMERE_INSTALL_DATADIR;

QString Joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString BaseFolder(const char* variable, const char* underHome) {
    const std::string folder = XdgBaseFolder(variable, std::string("/") + underHome);
    // Without a home folder, Qt's stands in for it: the root folder.
    if (folder.empty()) return Joined(QDir::homePath(), QString::fromLatin1(underHome));
    return QDir::cleanPath(QFile::decodeName(folder.c_str()));
}

// The prefix of an installed program in `programDir`, or an empty text where the program does
// not lie in an install's bin folder beside its data.
QString InstallPrefix(const QString& programDir) {
#ifdef Q_OS_WIN
    Q_UNUSED(programDir);
    return {};
#else
    const QString binSuffix = QLatin1Char('/') + QString::fromUtf8(InstallBinDir);
    const QString dir = QDir::cleanPath(programDir);
    if (!dir.endsWith(binSuffix)) return {};
    QString prefix = dir.left(dir.size() - binSuffix.size());
    if (prefix.isEmpty()) prefix = QStringLiteral("/");
    const QString data =
        Joined(Joined(prefix, QString::fromUtf8(InstallDataDir)), QStringLiteral("quillmere"));
    return QFileInfo(data).isDir() ? prefix : QString();
#endif
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
    return {BaseFolder("XDG_CONFIG_HOME", ".config"), BaseFolder("XDG_DATA_HOME", ".local/share")};
}

ProgramFolders FindProgramFolders(const QString& programDir, const QString& appName,
                                  const UserFolders& user) {
    ProgramFolders folders;
    folders.ProgramDir = programDir;
    const QString prefix = InstallPrefix(programDir);
    folders.Installed = !prefix.isEmpty();
    if (folders.Installed) {
        folders.DataDir =
            Joined(Joined(prefix, QString::fromUtf8(InstallDataDir)), QStringLiteral("quillmere"));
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
