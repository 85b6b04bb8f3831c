#include "DesktopApplications.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include "FileBytes.h"
#include "UserFolders.h"

namespace quillmere {
namespace {

using Group = QHash<QString, QString>;

// The groups of an INI-style file of the desktop ("[Group]", "Key=Value", "#" remarks).
QHash<QString, Group> ParseGroups(const std::string& bytes) {
    QHash<QString, Group> groups;
    QString group;
    for (const QByteArray& rawLine : QByteArray::fromStdString(bytes).split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || group.isEmpty()) continue;
        Group& values = groups[group];
        const QString key = line.left(equals).trimmed();
        // The first occurrence of a key counts.
        if (!values.contains(key)) values.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

// Reads the desktop's files within what is left of one look-up's bytes.
class ScanBudget final {
public:
    // The groups of the file at `path`. A file that is missing, no regular file, larger than
    // `maxBytes` or than what is left reads as empty. It is read whole or not at all: a cut entry
    // could lose the "Hidden=true" that takes it back.
    QHash<QString, Group> ReadGroups(const QString& path, std::uint64_t maxBytes) {
        const Expected<std::string> bytes =
            ReadBoundedFile(QFile::encodeName(path).toStdString(), std::min(maxBytes, FBytesLeft));
        if (!bytes) return {};
        FBytesLeft -= bytes->size();
        return ParseGroups(*bytes);
    }

private:
    std::uint64_t FBytesLeft = DesktopScanMaxBytes;
};

QStringList ListValue(const Group& group, const QString& key) {
    return group.value(key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QStringList WithEnvironment(const char* homeVariable, std::string_view underHome,
                            const char* dirsVariable, std::string_view dirsFallback) {
    QStringList folders;
    if (const std::string home = XdgBaseFolder(homeVariable, underHome); !home.empty()) {
        folders << QFile::decodeName(home.c_str());
    }
    for (const std::string& dir : XdgSearchFolders(dirsVariable, dirsFallback)) {
        folders << QFile::decodeName(dir.c_str());
    }
    return folders;
}

// The installed desktop entries by their ids ("sub/app.desktop" is "sub-app.desktop"); an id in
// a more important folder hides the same id further down. Hidden files and folders are passed
// over, but count towards the paths visited.
class DesktopEntries final {
public:
    DesktopEntries(const QStringList& applicationDirs, ScanBudget& budget) : FBudget(budget) {
        int visited = 0;
        for (const QString& dir : applicationDirs) {
            const QString root = QDir(dir).absolutePath() + QLatin1Char('/');
            QDirIterator paths(
                dir, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                QDirIterator::Subdirectories);
            while (visited < DesktopScanMaxPaths && paths.hasNext()) {
                const QString path = paths.next();
                ++visited;
                QString id = path.mid(root.size());
                if (id.startsWith(QLatin1Char('.')) || id.contains(QStringLiteral("/.")) ||
                    !id.endsWith(QStringLiteral(".desktop")) || !paths.fileInfo().isFile()) {
                    continue;
                }
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (!FPaths.contains(id)) {
                    FPaths.insert(id, path);
                    FOrder << id;
                }
            }
        }
    }

    const QStringList& Ids() const { return FOrder; }

    // The [Desktop Entry] group of an entry that can start a program, or nothing.
    std::optional<Group> Usable(const QString& id) {
        if (!FPaths.contains(id)) return std::nullopt;
        auto cached = FEntries.find(id);
        if (cached == FEntries.end()) {
            cached = FEntries.insert(id, FBudget.ReadGroups(FPaths.value(id), DesktopEntryMaxBytes)
                                             .value(QStringLiteral("Desktop Entry")));
        }
        const Group& entry = cached.value();
        const bool application =
            entry.value(QStringLiteral("Type")) == QLatin1String("Application");
        const bool hidden = entry.value(QStringLiteral("Hidden")) == QLatin1String("true");
        const bool starts = !entry.value(QStringLiteral("Exec")).isEmpty() ||
                            entry.value(QStringLiteral("DBusActivatable")) == QLatin1String("true");
        if (!application || hidden || !starts) return std::nullopt;
        return entry;
    }

private:
    ScanBudget& FBudget;
    QHash<QString, QString> FPaths;
    QStringList FOrder;
    QHash<QString, Group> FEntries;
};

}  // namespace

DesktopFolders DesktopFoldersFromEnvironment() {
    DesktopFolders folders;
    folders.ConfigDirs =
        WithEnvironment("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg");
    folders.DataDirs = WithEnvironment("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS",
                                       "/usr/local/share:/usr/share");
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        folders.DesktopNames << name.toLower();
    }
    return folders;
}

bool HasApplicationFor(const QStringList& mimeTypes, const DesktopFolders& folders) {
    QStringList applicationDirs;
    for (const QString& dir : folders.DataDirs)
        applicationDirs << dir + QStringLiteral("/applications");

    // The association lists, most important first: the desktop's own list before the common one
    // in every folder, the configuration folders before the data folders.
    QStringList lists;
    for (const QString& dir : folders.ConfigDirs + applicationDirs) {
        for (const QString& desktop : folders.DesktopNames) {
            lists << dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        }
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    // The older name of the defaults, last.
    for (const QString& dir : applicationDirs) lists << dir + QStringLiteral("/defaults.list");

    ScanBudget budget;
    DesktopEntries entries(applicationDirs, budget);
    QSet<QString> removed;
    for (const QString& list : lists) {
        const QHash<QString, Group> groups = budget.ReadGroups(list, AssociationListMaxBytes);
        for (const QString& type : mimeTypes) {
            for (const char* name : {"Default Applications", "Added Associations"}) {
                for (const QString& id : ListValue(groups.value(QLatin1String(name)), type)) {
                    if (!removed.contains(id) && entries.Usable(id)) return true;
                }
            }
        }
        for (const QString& type : mimeTypes) {
            for (const QString& id :
                 ListValue(groups.value(QStringLiteral("Removed Associations")), type)) {
                removed.insert(id);
            }
        }
    }

    for (const QString& id : entries.Ids()) {
        if (removed.contains(id)) continue;
        const std::optional<Group> entry = entries.Usable(id);
        if (!entry) continue;
        for (const QString& type : ListValue(*entry, QStringLiteral("MimeType"))) {
            if (mimeTypes.contains(type)) return true;
        }
    }
    return false;
}

QStringList HtmlHelpTypes() {
    // The registered type, its alias, and the name some readers list as well.
    return {QStringLiteral("application/vnd.ms-htmlhelp"), QStringLiteral("application/x-chm"),
            QStringLiteral("application/chm")};
}

QStringList HtmlPageTypes() {
    return {QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml")};
}

}  // namespace quillmere
