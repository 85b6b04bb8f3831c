#pragma once

#include <QString>

namespace quillmere {

// The skin engine: a skin file is a UTF-8 Qt style sheet, and setting it restyles every window
// of the application at once.
class SkinData final {
public:
    // Reads the skin file and applies it. A file that cannot be read leaves the look as it was
    // and returns false.
    bool SetSkinFile(const QString& path);

    // The last skin file applied; empty while the built-in look is in force.
    const QString& SkinFile() const { return FSkinFile; }

private:
    QString FSkinFile;
};

}  // namespace quillmere
