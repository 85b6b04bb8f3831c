#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "AppOptions.h"
#include "Outcome.h"

namespace quillmere {

// The settings file: exeDir, then "/" unless exeDir already ends with one, then appName and
// ".ini" (so "/" and "Quillmere" give "/Quillmere.ini").
std::string SettingsFilePath(std::string_view exeDir, std::string_view appName);

// The most bytes a settings file may hold. The program writes a few hundred; a file far larger is
// no settings file of its, and reading it whole would cost the window its start.
inline constexpr uint64_t MaxSettingsFileBytes = 64u << 20;

// The settings file is code page bytes (see CodePage.h), or UTF-16LE where it starts with that
// byte-order mark, as the Windows profile functions read and write a file that starts so
// (Notepad's "Unicode"): such a file is read as UTF-16 and written back as UTF-16 with its mark.

// The record the settings file at `path` holds, reading nothing else and writing nothing. Every
// field whose key is missing or unreadable gets its TAppOptions default, so a missing file gives
// the defaults and a garbled one what it can and defaults for the rest. Nothing where a file is
// there that cannot be read whole (no permission, not a plain file, larger than
// MaxSettingsFileBytes), with the reason in `failure`. Safe for tools that only look at the
// settings.
std::optional<TAppOptions> ReadOptions(const std::filesystem::path& path, std::string& failure);

// As ReadOptions, with the defaults for a file that cannot be read.
TAppOptions LoadOptions(const std::filesystem::path& path);

// Writes all eight keys of `options` into the settings file at `path`, in the order OpenLastChk,
// LastDoc, SkinName, FontNameCbb, FontHeightSe, FontHovz, SolidEd, BlankEd, keeping every other
// line of the file byte for byte (line ends become CR LF), in the encoding the file was read in.
// The file is replaced as a whole, so a failure leaves the old file exactly as it was; an
// existing file that cannot be read whole (larger than MaxSettingsFileBytes too), or a UTF-16
// file whose text is no valid UTF-16, is a failure too rather than being overwritten with less
// than it held.
// On failure the Message is "Unable to write to <path>", with the system's reason where it gave
// one: the main window shows it explained.
Outcome SaveOptions(const std::filesystem::path& path, const TAppOptions& options);

}  // namespace quillmere
