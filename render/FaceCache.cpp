/*
 * Keeps a small text file of font answers that fontconfig gave earlier, and uses them only while
 * the files and folders fontconfig depends on still stat the same. The constructor digests the
 * configuration, library version, environment and executable path into a context that the file's
 * second line must carry. Load reads and parses the file once per object, then checks every
 * recorded stamp against the present state. Find and FindFile answer from the loaded entries.
 * Store and StoreFile call Restamp to record the present stamps, clearing the answers when those
 * stamps differ, then add the new answer and rewrite the whole file through Write.
 */
#include "FaceCache_p.h"

#include "FileBytes.h"
#include "UserFolders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include <fontconfig/fontconfig.h>

namespace quillmere {

namespace {

namespace fs = std::filesystem;

// The file's first line must equal this exactly, or Parse rejects the file.
constexpr std::string_view Magic = "quillmere-faces 1";
// A cache file past this is not ours to read; a configuration file past it is not scanned.
constexpr size_t MaxFileBytes = 1 << 20;
// Bounds the stamp lines a file may hold; one more makes Parse reject the whole file.
constexpr size_t MaxStamps = 4096;
// Bounds face and file answers together. Parse rejects a file past it, and Store or StoreFile drop
// every answer once the count is reached.
constexpr size_t MaxFaces = 64;

// The environment fontconfig reads while it loads its configuration and matches.
constexpr const char* FontconfigEnvironment[] = {
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    "FC_LANG",
    "LC_ALL",
    "LC_CTYPE",
    "LANG",
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
};

// Feeds the bytes in order, xoring each into the hash and then multiplying. Passing an earlier
// result as `hash` continues it, so Fnv1a("b", Fnv1a("a")) equals Fnv1a("ab"); the constructor
// chains its inputs this way.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 0xcbf29ce484222325ull) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
    return hash;
}

// Always 16 lowercase hex digits, zero-padded; for example 255 gives "00000000000000ff".
std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// An unset variable and one set to an empty value both come back empty.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether a text fits one field of the cache file's lines: no tab, line break or NUL.
bool FitsAField(std::string_view text) {
    // Fields are separated by tabs and lines by newlines, so a text holding either, or a carriage
    // return or NUL, could not be read back as one field.
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\0'; });
}

// Keeps empty parts, so "a\n" gives ["a", ""] and "" gives [""]. Parse relies on the final empty
// part to see that the text ended with a line break.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Accepts only a whole, non-empty number. "12x" fails on the trailing text, and a value out of the
// type's range fails through from_chars's error.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Only "0" and "1" are flags; anything else, including "true", fails.
bool ParseFlag(std::string_view text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// Consumes the list and frees it with FcStrListDone; a null list gives an empty vector.
std::vector<std::string> Strings(FcStrList* list) {
    std::vector<std::string> strings;
    if (list == nullptr) return strings;
    while (FcChar8* text = FcStrListNext(list)) strings.emplace_back(reinterpret_cast<char*>(text));
    FcStrListDone(list);
    return strings;
}

std::string ConfigHome() { return XdgBaseFolder("XDG_CONFIG_HOME", "/.config"); }

// Calls `use` with the opening tag and the trimmed content of every `element` of a
// configuration's text that has content.
template <typename Use>
void ForEachElement(const std::string& text, const std::string& element, const Use& use) {
    // The search for the closing tag starts at the opening tag. After each element the search goes
    // on from the closing tag, so elements are visited in text order.
    const std::string start = "<" + element, end = "</" + element + ">";
    size_t at = 0;
    while ((at = text.find(start, at)) != std::string::npos) {
        const size_t open = text.find('>', at);
        const size_t close = text.find(end, at);
        // The first element with no '>' or no closing tag ends the scan, and the rest of the text
        // is ignored.
        if (open == std::string::npos || close == std::string::npos || close < open) break;
        const std::string_view tag(text.data() + at, open - at);
        std::string content(text.data() + open + 1, close - open - 1);
        // Trims whitespace at both ends. Content made only of whitespace ends up empty and is
        // skipped below.
        content.erase(0, content.find_first_not_of(" \t\r\n"));
        content.erase(content.find_last_not_of(" \t\r\n") + 1);
        at = close;
        if (!content.empty()) use(tag, content);
    }
}

// The value of an attribute in an opening tag; empty where the tag has none.
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
    // Tries each occurrence of the name. An occurrence counts only when '=' and then a single or
    // double quote follow, with optional whitespace between. For example, `<dir prefix="xdg"`
    // gives "xdg".
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        size_t quote = tag.find_first_not_of(" \t\r\n", at + name.size());
        if (quote == std::string_view::npos || tag[quote] != '=') continue;
        quote = tag.find_first_not_of(" \t\r\n", quote + 1);
        if (quote == std::string_view::npos || (tag[quote] != '"' && tag[quote] != '\'')) continue;
        const size_t end = tag.find(tag[quote], quote + 1);
        // An opening quote that is never closed gives an empty value rather than the rest of the
        // tag.
        if (end == std::string_view::npos) return {};
        return tag.substr(quote + 1, end - quote - 1);
    }
    return {};
}

// The places a configuration file's <include> elements name, whether they exist or not: a file
// that appears there later changes the configuration. And its font folders as fontconfig finds
// them: one it finds from the working folder stays a relative path, which keeps Store from
// writing any answer, since the same configuration draws other fonts from another folder.
void AddConfiguredPaths(const std::string& configFile, std::set<std::string>& paths) {
    // A configuration file that cannot be read, or is larger than the bound, adds no paths.
    const auto text = ReadBoundedFile(configFile, MaxFileBytes);
    if (!text) return;
    const std::string home = Environment("HOME");
    const std::string configFolder = fs::path(configFile).parent_path().string();
    std::vector<std::string> searchPath;
    // Empty entries in the colon-separated FONTCONFIG_PATH are skipped, so "a::b" adds only "a"
    // and "b".
    for (std::string_view entry : Split(Environment("FONTCONFIG_PATH"), ':')) {
        if (!entry.empty()) searchPath.emplace_back(entry);
    }
    // A relative include may resolve against any of these folders, so each candidate is stamped
    // below, not just one.
    searchPath.push_back("/etc/fonts");
    searchPath.push_back(configFolder);
    ForEachElement(*text, "include", [&](std::string_view tag, const std::string& name) {
        // Any tag mentioning xdg, such as a prefix attribute, is resolved under the user's
        // configuration home.
        if (tag.find("xdg") != std::string_view::npos) {
            if (const std::string base = ConfigHome(); !base.empty())
                paths.insert(base + "/" + name);
        } else if (name.front() == '~') {
            if (!home.empty()) paths.insert(home + name.substr(1));
        } else if (name.front() == '/') {
            paths.insert(name);
        } else {
            for (const std::string& folder : searchPath) paths.insert(folder + "/" + name);
        }
    });
    ForEachElement(*text, "dir", [&](std::string_view tag, const std::string& name) {
        const std::string_view prefix = AttributeValue(tag, "prefix");
        if (name.front() == '/') {
            paths.insert(name);
        } else if (name.front() == '~') {
            if (!home.empty()) paths.insert(home + name.substr(1));
        } else if (prefix == "xdg") {
            const std::string data = Environment("XDG_DATA_HOME");
            // XDG_DATA_HOME, when set, takes precedence over ~/.local/share.
            paths.insert((!data.empty() ? data : home + "/.local/share") + "/" + name);
        } else if (prefix == "relative") {
            paths.insert(configFolder + "/" + name);
        } else {
            paths.insert(name);  // "cwd", "default" or none: the working folder's
        }
    });
}

}  // namespace

// When the cache folder is exactly HOME/.cache, the root is the home folder, so .cache itself may
// be made. Otherwise the root is the cache folder itself, which Write requires to exist already.
FaceCachePlace DefaultFaceCachePlace() {
    const std::string cache = XdgBaseFolder("XDG_CACHE_HOME", "/.cache");
    if (cache.empty()) return {};
    // ~/.cache may be made, in a home folder that is there; a folder XDG_CACHE_HOME names must be
    // there itself.
    const std::string home = HomeFolder();
    const bool belowHome = !home.empty() && cache == home + "/.cache";
    return {belowHome ? fs::path(home) : fs::path(cache), fs::path(cache) / "quillmere" / "faces"};
}

FaceCache::FaceCache(fs::path root, fs::path file, const std::string& configuration)
    : FRoot(std::move(root)), FFile(std::move(file)) {
    // Inputs are chained in a fixed order, so any difference in one gives a different context. A
    // file written with another context then fails Parse's second-line check.
    uint64_t hash = Fnv1a(configuration);
    hash = Fnv1a(std::to_string(FcGetVersion()) + '\n', hash);
    for (const char* name : FontconfigEnvironment) {
        const char* value = std::getenv(name);
        // An unset variable hashes as "NAME\n" and an empty one as "NAME=\n", so the two give
        // different contexts.
        hash = Fnv1a(std::string(name) + (value != nullptr ? "=" + std::string(value) : "") + '\n',
                     hash);
    }
    // fontconfig's rules may test the program's name.
    std::error_code error;
    // If the link cannot be read, the error is left in `error` and an empty path is hashed.
    hash = Fnv1a(fs::read_symlink("/proc/self/exe", error).string(), hash);
    FContext = Hex(hash);
}

// A path that cannot be stat'd gives a stamp with Present false and every number zero, which is
// exactly what an "absent" line parses back to.
FaceCache::Stamp FaceCache::StampOf(const std::string& path) {
    Stamp stamp;
    stamp.Path = path;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return stamp;
    stamp.Present = true;
    stamp.Device = info.st_dev;
    stamp.Inode = info.st_ino;
    // Size counts only for regular files, so folders compare by identity, times and type alone.
    stamp.Size = S_ISREG(info.st_mode) ? static_cast<unsigned long long>(info.st_size) : 0;
    // Seconds and nanoseconds become one count; 5 s and 7 ns give 5000000007.
    stamp.ModifiedNs = info.st_mtim.tv_sec * 1'000'000'000ll + info.st_mtim.tv_nsec;
    stamp.ChangedNs = info.st_ctim.tv_sec * 1'000'000'000ll + info.st_ctim.tv_nsec;
    stamp.Type = info.st_mode & S_IFMT;
    return stamp;
}

// Everything whose change could change an answer, in fontconfig's present configuration.
std::vector<FaceCache::Stamp> FaceCache::CurrentStamps() {
    FcConfig* config = FcConfigGetCurrent();
    // The set removes duplicates and sorts the paths. The same configuration therefore yields the
    // same stamp vector in the same order, which Restamp's comparison with the loaded stamps
    // depends on.
    std::set<std::string> paths;
    for (const std::string& file : Strings(FcConfigGetConfigFiles(config))) {
        paths.insert(file);
        // The folder holding each configuration file is stamped too, so a file added or removed
        // there shows as a change.
        paths.insert(fs::path(file).parent_path().string());
        AddConfiguredPaths(file, paths);
    }
    for (FcStrList* list : {FcConfigGetConfigDirs(config), FcConfigGetFontDirs(config),
                            FcConfigGetCacheDirs(config)}) {
        for (const std::string& folder : Strings(list)) paths.insert(folder);
    }
    // The user's own files, which the system configuration includes where they exist.
    if (const std::string base = ConfigHome(); !base.empty()) {
        paths.insert(base + "/fontconfig");
        paths.insert(base + "/fontconfig/fonts.conf");
        paths.insert(base + "/fontconfig/conf.d");
    }
    if (const std::string file = Environment("FONTCONFIG_FILE"); !file.empty()) {
        paths.insert(file);
    }
    std::vector<Stamp> stamps;
    for (const std::string& path : paths) {
        // Empty paths are skipped. Restamp therefore always finds at least one character in each
        // path it checks.
        if (!path.empty()) stamps.push_back(StampOf(path));
    }
    return stamps;
}

// The six fields of a stamp from its device on; the seven of a font file's index and render
// settings.
bool FaceCache::ParseStamp(const std::string_view* fields, Stamp& stamp) {
    // The field order matches stampFields in Write: device, inode, size, modified, changed, type.
    return ParseNumber(fields[0], stamp.Device) && ParseNumber(fields[1], stamp.Inode) &&
           ParseNumber(fields[2], stamp.Size) && ParseNumber(fields[3], stamp.ModifiedNs) &&
           ParseNumber(fields[4], stamp.ChangedNs) && ParseNumber(fields[5], stamp.Type);
}

bool FaceCache::ParseFontFile(const std::string_view* fields, FontFile& file) {
    FontRenderSettings& render = file.Render;
    // The field order matches fileFields in Write. The index must not be negative and the hint
    // style must lie in fontconfig's range.
    return ParseNumber(fields[0], file.Index) && file.Index >= 0 &&
           ParseFlag(fields[1], render.Antialias) && ParseFlag(fields[2], render.Hinting) &&
           ParseNumber(fields[3], render.HintStyle) && render.HintStyle >= FC_HINT_NONE &&
           render.HintStyle <= FC_HINT_FULL && ParseFlag(fields[4], render.Autohint) &&
           ParseFlag(fields[5], render.EmbeddedBitmap) && ParseFlag(fields[6], render.Color);
}

bool FaceCache::Parse(const std::string& text) {
    const std::vector<std::string_view> lines = Split(text, '\n');
    // A file needs at least the magic line, the context line and the empty part left after a final
    // line break. Any other shape is rejected whole.
    if (lines.size() < 3 || lines[0] != Magic || lines[1] != "context " + FContext ||
        !lines.back().empty()) {
        return false;
    }
    // Leaves out the last, empty part. Each line must match one of the four kinds exactly, or the
    // whole file is rejected.
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::vector<std::string_view> fields = Split(lines[i], '\t');
        // An "absent" line has the tag and a path. The stamp built from it is not present and
        // holds zeros, matching StampOf for a missing path.
        if (fields.size() == 2 && fields[0] == "absent" && !fields[1].empty()) {
            if (FStamps.size() >= MaxStamps) return false;
            FStamps.push_back({std::string(fields[1])});
            continue;
        }
        // A "stamp" line has 8 fields: the tag, 6 numbers and the path last.
        if (fields.size() == 8 && fields[0] == "stamp" && !fields[7].empty()) {
            if (FStamps.size() >= MaxStamps) return false;
            // Sets the path and marks the stamp present; ParseStamp fills in the numbers.
            Stamp stamp{std::string(fields[7]), true};
            if (!ParseStamp(fields.data() + 1, stamp)) return false;
            FStamps.push_back(std::move(stamp));
            continue;
        }
        // A "face" line has 10 fields: the tag, the face name, 7 settings and an absolute font
        // path.
        if (fields.size() == 10 && fields[0] == "face" && !fields[9].empty() &&
            fields[9].front() == '/') {
            if (FFaces.size() + FFiles.size() >= MaxFaces) return false;
            FontFile file;
            if (!ParseFontFile(fields.data() + 2, file)) return false;
            file.Path = std::string(fields[9]);
            // A face name that appears twice rejects the file.
            if (!FFaces.emplace(std::string(fields[1]), std::move(file)).second) return false;
            continue;
        }
        // A "file" line has 15 fields: the tag, 6 stamp numbers, 7 settings and the absolute path,
        // which serves both as key and as the font path.
        if (fields.size() == 15 && fields[0] == "file" && !fields[14].empty() &&
            fields[14].front() == '/') {
            if (FFaces.size() + FFiles.size() >= MaxFaces) return false;
            Stamp stamp{std::string(fields[14]), true};
            FontFile file;
            if (!ParseStamp(fields.data() + 1, stamp) || !ParseFontFile(fields.data() + 7, file)) {
                return false;
            }
            file.Path = stamp.Path;
            std::string path = stamp.Path;
            if (!FFiles.emplace(std::move(path), std::pair(std::move(stamp), std::move(file)))
                     .second) {
                return false;
            }
            continue;
        }
        return false;
    }
    // A file with no stamp lines is rejected, so its answers are never trusted without something
    // to check them against.
    return !FStamps.empty();
}

void FaceCache::Load() {
    // FLoaded is set before any work, so a missing or bad file is not read again during this
    // object's life.
    if (FLoaded) return;
    FLoaded = true;
    if (FFile.empty()) return;
    const auto text = ReadBoundedFile(FFile, MaxFileBytes);
    // On any fault, everything Parse filled in before it failed is dropped.
    if (!text || !Parse(*text)) {
        FStamps.clear();
        FFaces.clear();
        FFiles.clear();
        return;
    }
    // Valid only if every recorded path stats the same now, and each recorded absence is still
    // absent.
    FValid = std::all_of(FStamps.begin(), FStamps.end(),
                         [](const Stamp& stamp) { return StampOf(stamp.Path) == stamp; });
    if (!FValid) {
        FFaces.clear();
        FFiles.clear();
    }
}

std::optional<FontFile> FaceCache::Find(const std::string& faceName) {
    Load();
    if (!FValid) return std::nullopt;
    const auto found = FFaces.find(faceName);
    if (found == FFaces.end()) return std::nullopt;
    struct stat info {};
    // The stamps do not cover the font file itself, so it must at least still be a regular file.
    if (stat(found->second.Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return found->second;
}

void FaceCache::Store(const std::string& faceName, const FontFile& file,
                      timespec fontconfigStarted) {
    Load();
    // Nothing is kept when there is no file, when the name or path would break a line, when the
    // path is relative, or when Restamp refuses.
    if (FFile.empty() || !FitsAField(faceName) || file.Path.empty() || file.Path.front() != '/' ||
        !FitsAField(file.Path) || !Restamp(fontconfigStarted)) {
        return;
    }
    // The limit is enforced by dropping all answers, not by picking one. At 64 answers the maps
    // are emptied and this answer becomes the only one.
    if (FFaces.size() + FFiles.size() >= MaxFaces) {
        FFaces.clear();
        FFiles.clear();
    }
    FFaces.insert_or_assign(faceName, file);
    Write();
}

std::optional<FontFile> FaceCache::FindFile(const std::string& path) {
    Load();
    if (!FValid) return std::nullopt;
    const auto found = FFiles.find(path);
    // A file answer holds only while the font file's own stamp still matches.
    if (found == FFiles.end() || StampOf(path) != found->second.first) return std::nullopt;
    return found->second.second;
}

void FaceCache::StoreFile(const std::string& path, const FontFile& file,
                          timespec fontconfigStarted) {
    Load();
    if (FFile.empty() || path.empty() || path.front() != '/' || !FitsAField(path)) return;
    // The file as fontconfig read it: unchanged since fontconfig began.
    const Stamp stamp = StampOf(path);
    // Same units as StampOf. With a start of 1000 ns, a file changed at 1000 ns is already
    // refused, since the test uses >=.
    const long long started =
        fontconfigStarted.tv_sec * 1'000'000'000ll + fontconfigStarted.tv_nsec;
    if (!stamp.Present || stamp.ChangedNs >= started || stamp.ModifiedNs >= started) return;
    if (!Restamp(fontconfigStarted)) return;
    if (FFaces.size() + FFiles.size() >= MaxFaces) {
        FFaces.clear();
        FFiles.clear();
    }
    FontFile kept = file;
    // The stored path is the absolute key, whatever path the caller's FontFile held.
    kept.Path = path;
    FFiles.insert_or_assign(path, std::pair(stamp, std::move(kept)));
    Write();
}

bool FaceCache::Restamp(timespec fontconfigStarted) {
    std::vector<Stamp> stamps = CurrentStamps();
    const long long started =
        fontconfigStarted.tv_sec * 1'000'000'000ll + fontconfigStarted.tv_nsec;
    for (const Stamp& stamp : stamps) {
        // A relative path depends on the working folder, which the answers are not kept by.
        if (!FitsAField(stamp.Path) || stamp.Path.front() != '/') return false;
        // Only present paths are checked for changes. A path that is absent now gives no time to
        // compare.
        if (stamp.Present && (stamp.ChangedNs >= started || stamp.ModifiedNs >= started)) {
            return false;
        }
    }
    // Answers given under other stamps, or from a file that did not check out, are dropped before
    // the new stamps are adopted.
    if (!FValid || stamps != FStamps) {
        FFaces.clear();
        FFiles.clear();
    }
    FStamps = std::move(stamps);
    FValid = true;
    return true;
}

void FaceCache::Write() {
    const auto stampFields = [](const Stamp& stamp) {
        // Writes fields in the same order ParseStamp reads them.
        return std::to_string(stamp.Device) + "\t" + std::to_string(stamp.Inode) + "\t" +
               std::to_string(stamp.Size) + "\t" + std::to_string(stamp.ModifiedNs) + "\t" +
               std::to_string(stamp.ChangedNs) + "\t" + std::to_string(stamp.Type);
    };
    const auto fileFields = [](const FontFile& face) {
        const FontRenderSettings& render = face.Render;
        // Flags are written as "0" or "1", the only values ParseFlag accepts.
        return std::to_string(face.Index) + "\t" + (render.Antialias ? "1" : "0") + "\t" +
               (render.Hinting ? "1" : "0") + "\t" + std::to_string(render.HintStyle) + "\t" +
               (render.Autohint ? "1" : "0") + "\t" + (render.EmbeddedBitmap ? "1" : "0") + "\t" +
               (render.Color ? "1" : "0");
    };
    std::string text(Magic);
    text += "\ncontext " + FContext + "\n";
    for (const Stamp& stamp : FStamps) {
        text += stamp.Present ? "stamp\t" + stampFields(stamp) + "\t" + stamp.Path + "\n"
                              : "absent\t" + stamp.Path + "\n";
    }
    for (const auto& [name, face] : FFaces) {
        text += "face\t" + name + "\t" + fileFields(face) + "\t" + face.Path + "\n";
    }
    for (const auto& [path, entry] : FFiles) {
        text += "file\t" + stampFields(entry.first) + "\t" + fileFields(entry.second) + "\t" +
                path + "\n";
    }
    // A text past the bound is not written, since a reader with the same bound would not read it
    // back.
    if (text.size() > MaxFileBytes) return;

    // Replaced whole; any failure leaves the old file as it was. Whatever is at the path is the
    // program's own file, replaced as it is.
    // The folders on the way are made one at a time below the root, so that none is made where
    // the root itself is missing.
    std::error_code error;
    if (!fs::is_directory(FRoot, error)) return;
    fs::path folder = FRoot;
    // Any "." or ".." part stops the write, so folders are made only along a plain path down from
    // the root.
    for (const fs::path& part : FFile.parent_path().lexically_relative(FRoot)) {
        if (part == "." || part == "..") return;
        folder /= part;
        // A folder that already exists is no error for create_directory; any other failure stops
        // the write.
        fs::create_directory(folder, error);
        if (error) return;
    }
    FileReplacement::Style style;
    style.LikeOldFile = false;
    style.Durable = false;  // answers that are lost are simply asked for again
    FileReplacement replacement(FFile, style);
    // Commit is reached only after the whole text has been written.
    if (replacement.Write(text)) replacement.Commit();
}

}  // namespace quillmere
