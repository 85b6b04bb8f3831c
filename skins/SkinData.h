#pragma once

#include <QString>

namespace quillmere {

// The skin engine: a skin file is a UTF-8 Qt style sheet, and setting it restyles every window
// of the application at once.
class SkinData final {
public:
    // Makes the marks that skins may name (":/skins/arrow-down-dark.png" and the like) available.
    SkinData();

    // Reads the skin file and applies it. A file that cannot be read, or whose text Qt cannot
    // parse as a style sheet, leaves the look as it was and returns false.
    bool SetSkinFile(const QString& path);

    // The last skin file applied; empty while the built-in look is in force.
    const QString& SkinFile() const { return FSkinFile; }

private:
    QString FSkinFile;
};

// Makes `styleSheet` the application's style sheet when Qt can parse it; otherwise the style
// sheet in force stays and the result is false.
bool ApplyStyleSheet(const QString& styleSheet);

}  // namespace quillmere
