#pragma once

#include <QString>

// The folders the skin manager works in.
struct SkinFolders {
    QString SkinDir;        // the user's skins: listed, deleted and downloaded into
    QString ListFile;       // where a download run keeps the skin list while it runs
    QString SharedSkinDir;  // installed with the program: listed and applied only; may be empty
};
