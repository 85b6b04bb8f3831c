#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "AppOptions.h"
#include "Outcome.h"

namespace quillmere {

// The settings file: exeDir, then "/" unless exeDir already ends with one, then appName and
// ".ini" (so "/" and "Quillmere" give "/Quillmere.ini").
std::string SettingsFilePath(std::string_view exeDir, std::string_view appName);

// The record the settings file at `path` holds, reading nothing else and writing nothing. Every
// field whose key is missing or unreadable gets its TAppOptions default, so a missing,
// unreadable or garbled file gives what it can and defaults for the rest. Safe for tools that
// only look at the settings.
TAppOptions LoadOptions(const std::filesystem::path& path);

// Writes all eight keys of `options` into the settings file at `path`, in the order OpenLastChk,
// LastDoc, SkinName, FontNameCbb, FontHeightSe, FontHovz, SolidEd, BlankEd, keeping every other
// line of the file byte for byte (line ends become CR LF). The file is replaced as a whole, so
// a failure leaves the old file exactly as it was; an existing file that cannot be read is a
// failure too rather than being overwritten with less than it held.
// On failure the Message is "Unable to write to <path>", with the system's reason where it gave
// one: the main window shows it explained.
Outcome SaveOptions(const std::filesystem::path& path, const TAppOptions& options);

}  // namespace quillmere
