#pragma once

#include <QStringList>

namespace quillmere {

// Where the desktop keeps its applications and their file associations (the XDG base
// directories), most important first.
struct DesktopFolders {
    QStringList ConfigDirs;    // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
    QStringList DataDirs;      // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    QStringList DesktopNames;  // $XDG_CURRENT_DESKTOP, in lower case
};

// The folders of this process's desktop, with the XDG defaults for what is unset.
DesktopFolders DesktopFoldersFromEnvironment();

// Whether the desktop would open a file of one of `mimeTypes` (a type and its aliases) with an
// application: a default or added association in a mimeapps.list, or an installed desktop entry
// that lists the type, unless a removed association takes it back. Only regular files are read,
// each up to a bound.
bool HasApplicationFor(const QStringList& mimeTypes, const DesktopFolders& folders);

// The MIME type of compiled HTML help files (.chm) and its other names.
QStringList HtmlHelpTypes();

}  // namespace quillmere
