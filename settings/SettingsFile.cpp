#include "SettingsFile.h"

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "CodePage.h"
#include "FileBytes.h"
#include "IniFile_p.h"
#include "Utf8.h"

namespace quillmere {
namespace {

constexpr std::string_view Section = "基本设置";
constexpr std::string_view OpenLastKey = "OpenLastChk";
constexpr std::string_view LastDocKey = "LastDoc";
constexpr std::string_view SkinNameKey = "SkinName";
constexpr std::string_view FontNameKey = "FontNameCbb";
constexpr std::string_view FontHeightKey = "FontHeightSe";
constexpr std::string_view HorizontalKey = "FontHovz";
constexpr std::string_view SolidTextKey = "SolidEd";
constexpr std::string_view BlankTextKey = "BlankEd";

// Unwrapping drops bytes, not characters, so it works on the file's bytes before decoding.
std::string ReadFillText(const IniFile& ini, std::string_view key, std::string_view defaultText) {
    const std::string stored =
        ini.ReadValueBytes(Section, key).value_or(Utf8ToCodePage(WrapFillText(defaultText)));
    return CodePageToUtf8(UnwrapFillText(stored));
}

// LastDoc and SkinName are only stored: while the text is what the file's bytes decode to, those
// bytes go back as they are, so a value that is no valid GB18030 survives a save unchanged.
void WriteStoredText(IniFile& ini, std::string_view key, const std::string& text) {
    const std::optional<std::string> stored = ini.ReadValueBytes(Section, key);
    if (stored && CodePageToUtf8(*stored) == text) {
        ini.WriteStringBytes(Section, key, *stored);
    } else {
        ini.WriteString(Section, key, text);
    }
}

constexpr std::string_view Utf16Mark = "\xFF\xFE";

// A settings file's text as the INI reader takes it, code page bytes, and the encoding it goes
// back in.
struct SettingsText {
    std::string CodePageBytes;
    bool Utf16 = false;
    bool Valid = true;  // false where UTF-16 text held what it cannot give back
};

SettingsText TextOf(std::string file) {
    if (!file.starts_with(Utf16Mark)) return {std::move(file)};
    SettingsText text{{}, true};
    text.CodePageBytes = Utf8ToCodePage(
        Utf8FromUtf16Le(std::string_view(file).substr(Utf16Mark.size()), &text.Valid));
    return text;
}

std::string FileOf(const SettingsText& text) {
    if (!text.Utf16) return text.CodePageBytes;
    return std::string(Utf16Mark) + Utf16LeFromUtf8(CodePageToUtf8(text.CodePageBytes));
}

TAppOptions OptionsOf(const IniFile& ini) {
    const TAppOptions defaults;
    TAppOptions options;
    options.OpenLast = ini.ReadBool(Section, OpenLastKey, defaults.OpenLast);
    options.LastDoc = ini.ReadString(Section, LastDocKey, defaults.LastDoc);
    options.SkinName = ini.ReadString(Section, SkinNameKey, defaults.SkinName);
    options.FontName = ini.ReadString(Section, FontNameKey, defaults.FontName);
    options.FontHeight = ini.ReadInteger(Section, FontHeightKey, defaults.FontHeight);
    options.Horizontal = ini.ReadBool(Section, HorizontalKey, defaults.Horizontal);
    options.SolidText = ReadFillText(ini, SolidTextKey, defaults.SolidText);
    options.BlankText = ReadFillText(ini, BlankTextKey, defaults.BlankText);
    return options;
}

}  // namespace

std::string SettingsFilePath(std::string_view exeDir, std::string_view appName) {
    std::string path(exeDir);
    if (!path.ends_with('/')) path += '/';
    path += appName;
    path += ".ini";
    return path;
}

std::optional<TAppOptions> ReadOptions(const std::filesystem::path& path, std::string& failure) {
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found) {
        return TAppOptions{};
    }
    Expected<std::string> bytes = ReadBoundedFile(path, MaxSettingsFileBytes);
    if (!bytes) {
        failure = bytes.Failure().Message;
        return std::nullopt;
    }
    return OptionsOf(IniFile(TextOf(std::move(*bytes)).CodePageBytes));
}

TAppOptions LoadOptions(const std::filesystem::path& path) {
    std::string failure;
    return ReadOptions(path, failure).value_or(TAppOptions{});
}

Outcome SaveOptions(const std::filesystem::path& path, const TAppOptions& options) {
    // The path as UTF-8 in every system's spelling: a narrow string() would be the ANSI code
    // page on Windows, read back as UTF-8 in the message.
    const std::string failed = "Unable to write to " + Utf8FromPath(path);
    // A file that is not there yet is written anew; one that is there must be read whole first.
    Expected<std::string> old = ReadBoundedFile(path, MaxSettingsFileBytes);
    const int error = old.Failure().Error;
    if (!old && error != ENOENT && error != ENOTDIR) return Outcome::Failed(failed, error);
    SettingsText text = TextOf(old ? std::move(*old) : std::string());
    if (!text.Valid) return Outcome::Failed(failed, EILSEQ);
    IniFile ini(std::move(text.CodePageBytes));
    ini.WriteBool(Section, OpenLastKey, options.OpenLast);
    WriteStoredText(ini, LastDocKey, options.LastDoc);
    WriteStoredText(ini, SkinNameKey, options.SkinName);
    ini.WriteString(Section, FontNameKey, options.FontName);
    ini.WriteInteger(Section, FontHeightKey, options.FontHeight);
    ini.WriteBool(Section, HorizontalKey, options.Horizontal);
    ini.WriteString(Section, SolidTextKey, WrapFillText(options.SolidText));
    ini.WriteString(Section, BlankTextKey, WrapFillText(options.BlankText));
    text.CodePageBytes = ini.Bytes();
    if (int error = 0; !ReplaceFileBytes(path, FileOf(text), &error)) {
        return Outcome::Failed(failed, error);
    }
    return Outcome::Done();
}

}  // namespace quillmere
