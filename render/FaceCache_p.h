#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FontMatch_p.h"

namespace quillmere {

// A file of earlier face-name resolutions (font file, index, render settings), so that a process
// that needs no fallback face can draw without starting fontconfig. The answers hold only while
// everything fontconfig read to give them is unchanged: the file records the identity, times and
// size (or the absence) of fontconfig's configuration files and the folders holding them, the
// files they include, the font folders and the cache folders, and it is used only when all of
// them still stat the same. Nothing is stored while a font folder is relative to the working
// folder, which the file does not record. The file is untrusted: it is read up to a bound, checked
// line by line and dropped whole on any fault; it is replaced whole, and a folder that cannot be
// written simply leaves it unused.
class FaceCache final {
public:
    // `configuration` stands for whatever else the answers depend on (the program's own
    // fontconfig rules): a file written under another one is not used.
    // The file is `file`, below `root`: a folder that must be there already, below which the
    // folders on the way to the file are made as it is written. Nothing is written while the
    // root is no folder.
    FaceCache(std::filesystem::path root, std::filesystem::path file,
              const std::string& configuration);

    // The stored resolution of the face name, if the file holds one that is still valid.
    std::optional<FontFile> Find(const std::string& faceName);

    // Records a resolution fontconfig just gave and rewrites the file. `fontconfigStarted` is
    // when fontconfig began reading its configuration (CLOCK_REALTIME_COARSE): a file changed
    // since then may not be what fontconfig read, so nothing is written.
    void Store(const std::string& faceName, const FontFile& file, timespec fontconfigStarted);

    // The same for a font file drawn from as it is (--font-file): the render settings that
    // fontconfig's rules give it, kept with the file's own identity, size and times, and used
    // only while the file still stats the same.
    std::optional<FontFile> FindFile(const std::string& path);
    void StoreFile(const std::string& path, const FontFile& file, timespec fontconfigStarted);

private:
    struct Stamp {
        std::string Path;
        bool Present = false;
        unsigned long long Device = 0, Inode = 0, Size = 0;
        long long ModifiedNs = 0, ChangedNs = 0;
        unsigned Type = 0;  // the file type bits of st_mode

        bool operator==(const Stamp&) const = default;
    };

    void Load();
    // Takes the present stamps as the file's, and writes it with the answers.
    bool Restamp(timespec fontconfigStarted);
    void Write();
    bool Parse(const std::string& text);
    static Stamp StampOf(const std::string& path);
    static bool ParseStamp(const std::string_view* fields, Stamp& stamp);
    static bool ParseFontFile(const std::string_view* fields, FontFile& file);
    static std::vector<Stamp> CurrentStamps();

    std::filesystem::path FRoot;
    std::filesystem::path FFile;
    std::string FContext;  // a digest of the configuration, environment and library version
    bool FLoaded = false;
    bool FValid = false;  // the loaded stamps match the present state
    std::vector<Stamp> FStamps;
    std::map<std::string, FontFile> FFaces;
    std::map<std::string, std::pair<Stamp, FontFile>> FFiles;  // by path
};

// Where the cache file goes: $XDG_CACHE_HOME/quillmere/faces (~/.cache when XDG_CACHE_HOME is
// unset or relative), below the folder that XDG_CACHE_HOME names, or the home folder: only
// those folders that go below one that is there are ever made, never the home folder itself.
// Empty when neither is known.
struct FaceCachePlace {
    std::filesystem::path Root;
    std::filesystem::path File;
};
FaceCachePlace DefaultFaceCachePlace();

}  // namespace quillmere
