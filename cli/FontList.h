#pragma once

#include <string>
#include <vector>

namespace quillmere::cli {

// What --list-fonts prints, one line each: every font family fontconfig knows, then the Windows
// face names that stand for installed faces of their style (宋体, 黑体, ...), each followed by a
// tab and "(alias)", so that a reader sees what they are and a script can cut the mark off.
std::vector<std::string> FontListLines();

}  // namespace quillmere::cli
