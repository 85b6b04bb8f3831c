#pragma once

#include <cstdint>

#include <QStringList>

namespace quillmere {

// Bounds on what one look-up reads, which runs on the window's thread when help is asked for.
// Desktop entries and association lists are a few KB; a file past its bound reads as empty.
inline constexpr std::uint64_t DesktopEntryMaxBytes = 64u << 10;
inline constexpr std::uint64_t AssociationListMaxBytes = 256u << 10;
// The paths the walk over the applications folders visits, of every kind, and the bytes read from
// all files together: what lies past either counts as not there.
inline constexpr int DesktopScanMaxPaths = 10000;
inline constexpr std::uint64_t DesktopScanMaxBytes = 16u << 20;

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
// within the bounds above.
bool HasApplicationFor(const QStringList& mimeTypes, const DesktopFolders& folders);

// The MIME type of compiled HTML help files (.chm) and its other names.
QStringList HtmlHelpTypes();

// The MIME types of web pages that a web browser opens from a file.
QStringList HtmlPageTypes();

}  // namespace quillmere
