#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The address of the skin list on the skin server, fixed when the program is built.
std::string SkinListAddress();

// The 1-based position of the last occurrence of `subText` in `text`, compared byte by byte;
// 0 when it does not occur (or `text` is shorter).
std::size_t LastPos(std::string_view subText, std::string_view text);

// The skin addresses of a skin list, in file order: the list is split into lines at CR LF, LF
// or CR, each line loses every byte of code 32 or less at both ends, and a line counts when it
// contains "http://" anywhere (case-sensitive). Every other line is a remark or blank.
std::vector<std::string> SkinAddresses(std::string_view listText);

// The local name of the skin file at `address`: what follows its last "/", unchanged.
std::string SkinFileName(std::string_view address);

// True when `name` can only name a file directly inside a folder: not empty, not "." or "..",
// without "/", "\" or ":" (the separators of any platform) and without control characters.
bool IsPlainFileName(std::string_view name);

}  // namespace quillmere
