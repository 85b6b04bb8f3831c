#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Outcome.h"

namespace quillmere {

// Real style sheets are well under 100 KB; a skin file larger than this is refused unread. Qt
// takes about a second and some 60 bytes of memory per byte to parse a sheet this large, so the
// bound also bounds how long the window may wait on one.
inline constexpr std::uint64_t SkinFileMaxBytes = 1u << 20;
// An image or other file that a skin names may be larger than a sheet, but not without bound.
inline constexpr std::uint64_t SkinNamedFileMaxBytes = 16u << 20;

// Every local path that Qt might open for the UTF-8 style sheet `sheet`, found generously: each
// "url(...)" anywhere in the text (comments and strings included), read as Qt's style-sheet
// reader reads it (its escapes decoded, quotes removed) and in the other forms it could take
// (blanks, comments and backslashes dropped, "file://" removed), and again inside any style
// sheet nested in a string. Resource paths (":/...", "qrc:...") are left out. Relative paths are
// as written: Qt opens them relative to the current folder. Empty when nothing could be found.
std::vector<std::string> SheetFileReferences(std::string_view sheet);

// Whether applying `sheet` is safe for Qt: every local file it names is missing (Qt draws
// nothing for it) or a regular file of at most SkinNamedFileMaxBytes, and it carries no markup
// outside comments (a "<" followed by a letter, "/", "!" or "?": a label shows such a string as
// rich text, which loads the files its tags name). Escapes nested deeper than a sheet inside a
// string inside a sheet are refused too.
Outcome CheckSheetFiles(std::string_view sheet);

}  // namespace quillmere
