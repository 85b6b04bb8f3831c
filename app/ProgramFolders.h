#pragma once

#include <QString>

#include "SkinManagerFolders.h"

namespace quillmere {

// The uninstaller the Windows installer puts beside the program: it marks an installed copy.
inline constexpr const char* UninstallerName = "uninstall.exe";

// The user's own folders under the XDG base directories.
struct UserFolders {
    QString ConfigHome;  // $XDG_CONFIG_HOME, or ~/.config
    QString DataHome;    // $XDG_DATA_HOME, or ~/.local/share
};

// The XDG base directories of this process: a variable that is unset, empty or not an absolute
// path counts as unset, so its default under $HOME is used.
UserFolders UserFoldersFromEnvironment();

// Where the program's files live. Two layouts, chosen from where the program lies, never from
// whether a folder can be written (root can write anywhere):
// - portable (the build folder, an unpacked folder): everything beside the program;
// - installed: the bundled skins and the help read-only where the install put them; the
//   settings file in $XDG_CONFIG_HOME/Quillmere; downloaded skins and the list file in
//   $XDG_DATA_HOME/Quillmere/Skins (on Windows both under %APPDATA%\Quillmere). On Linux the
//   program lies in <prefix>/bin and its data in <prefix>/share/quillmere, which exists; on
//   Windows the installer left its uninstaller (UninstallerName) beside the program, or the
//   program lies in a folder under Program Files, and its data lies beside it.
struct ProgramFolders {
    bool Installed = false;
    QString ProgramDir;    // the program's own folder: no trailing "/" but at the root
    QString DataDir;       // holds Skins/, ZORVEX.CHM and help/; no trailing "/" but at the root
    QString SettingsFile;  // Quillmere.ini
    SkinFolders Skins;
    QString HelpFile;   // ZORVEX.CHM
    QString HelpPages;  // the first of the same pages as HTML
};

// The folders of a program named `appName` that lies in `programDir` (an absolute folder).
ProgramFolders FindProgramFolders(const QString& programDir, const QString& appName,
                                  const UserFolders& user);

// The folders of this program lying in `programDir` (an absolute folder), run by this process's
// user.
ProgramFolders FindProgramFolders(const QString& programDir);

// The help file in a folder: one separator between folder and name, also at the root.
QString HelpFilePath(const QString& folder);

}  // namespace quillmere
