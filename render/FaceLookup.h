#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The face lookup: face names to font files, by fontconfig on Linux (FaceLookup.cpp) and by the
// system's GDI on Windows (FaceLookup_windows.cpp), and the checks of a font file before it is
// drawn from.

namespace quillmere {

// Loads the program's own font aliases (the Windows Chinese face names mapped to the Debian CJK
// faces of the same style) into fontconfig's current configuration. Runs once per process; call
// it before anything else asks fontconfig, so that every later lookup sees the aliases.
void EnsureFontConfig();

// Lets the engine's face lookup answer from a file of its earlier answers
// ($XDG_CACHE_HOME/quillmere/faces), used only while fontconfig's configuration files, font
// folders and cache folders are as they were when the answers were given; so a process that
// needs no fallback face never starts fontconfig. New answers are added to the file; a file that
// cannot be written is not used, nor a stored answer that FontFileProblem finds fault with. Call
// before the first lookup.
void UseFaceCacheFile();

// What keeps a face of a font file from being drawn, in a few words; empty when nothing does.
// The file is opened once a process without blocking and must be a regular file of at most
// 256 MiB; it is mapped into memory from that descriptor, every face drawn from the path reads
// the mapping, and the path is not opened again. FreeType must read the face from it, and the face
// must state a line height above zero (a face of bitmaps alone is not checked here: its line height
// is that of the strike it is drawn with).
std::string FontFileProblem(const std::string& path, int index = 0);

// Thrown where text is to be drawn with a font file that FontFileProblem finds fault with, a
// face fontconfig names or a font file given to draw from.
class FontFileError final : public std::runtime_error {
public:
    FontFileError(std::string path, std::string problem);

    const std::string& Path() const { return FPath; }
    const std::string& Problem() const { return FProblem; }

private:
    std::string FPath;
    std::string FProblem;
};

// The Windows Chinese face names that EnsureFontConfig maps to Debian faces.
const std::vector<std::string>& AliasedFaceNames();

// Whether fontconfig draws `faceName` with a face chosen for that very name (a family of that
// name, under any of its names, or one the configuration puts in its place) rather than with
// the default face that stands in for names it does not know.
bool FaceNameResolves(const std::string& faceName);

// Every font family fontconfig knows, sorted, each once.
std::vector<std::string> ListFontFamilies();

}  // namespace quillmere
