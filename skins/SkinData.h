#pragma once

#include <filesystem>

#include <QByteArray>
#include <QString>

namespace quillmere {

// The skin engine: a skin file is a UTF-8 Qt style sheet, and setting it restyles every window
// of the application at once.
class TSkinData final {
public:
    // Makes the marks that skins may name (":/skins/arrow-down-dark.png" and the like) available.
    TSkinData();

    // Reads the skin file and applies it. A file that is no regular file or is larger than
    // SkinFileMaxBytes, or whose text Qt cannot parse as a style sheet or that names local files
    // Qt must not open (see CheckSheetFiles), leaves the look as it was and returns false.
    bool SetSkinFile(const QString& path);
    // The same for a path given as the bytes the file system knows it by.
    bool SetSkinFile(const std::filesystem::path& path);

    // The last skin file applied; empty while the built-in look is in force.
    const QString& SkinFile() const { return FSkinFile; }

private:
    QString FSkinFile;
};

// A skin's path between Qt's text and the standard library's, alike on every system: UTF-8 on
// the way in; on the way out in the system's own spelling (backslashes on Windows), as the
// settings file keeps it and the user reads it.
std::filesystem::path PathFromQString(const QString& path);
QString QStringFromPath(const std::filesystem::path& path);

// Makes `styleSheet` the application's style sheet when Qt can parse it and the files it names
// are safe to open; otherwise the style sheet in force stays and the result is false.
bool ApplyStyleSheet(const QString& styleSheet);

// Whether the bytes of a skin file would be applied: not empty, not larger than
// SkinFileMaxBytes, and a style sheet that ApplyStyleSheet takes. The look does not change.
bool IsAcceptableSkin(const QByteArray& bytes);

}  // namespace quillmere
