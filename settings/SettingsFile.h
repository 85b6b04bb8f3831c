#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "AppOptions.h"

namespace quillmere {

// The settings file: exeDir, then "/" unless exeDir already ends with one, then appName and
// ".ini" (so "/" and "Quillmere" give "/Quillmere.ini").
std::string SettingsFilePath(std::string_view exeDir, std::string_view appName);

// The record the settings file at `path` holds, reading nothing else and writing nothing. Every
// field whose key is missing or unreadable gets its TAppOptions default, so a missing,
// unreadable or garbled file gives what it can and defaults for the rest. Safe for tools that
// only look at the settings.
TAppOptions LoadOptions(const std::filesystem::path& path);

// The outcome of SaveOptions. When Ok is false, Message is "Unable to write to <path>", the
// text the main window shows; it turns a failure into a std::runtime_error carrying Message so
// that the application's one error handler shows it.
struct [[nodiscard]] SaveResult {
    bool Ok = true;
    std::string Message;
};

// Writes all eight keys of `options` into the settings file at `path`, in the order OpenLastChk,
// LastDoc, SkinName, FontNameCbb, FontHeightSe, FontHovz, SolidEd, BlankEd, keeping every other
// line of the file byte for byte (line ends become CR LF). The file is replaced as a whole, so
// a failure leaves the old file exactly as it was; an existing file that cannot be read is a
// failure too rather than being overwritten with less than it held.
SaveResult SaveOptions(const std::filesystem::path& path, const TAppOptions& options);

}  // namespace quillmere
