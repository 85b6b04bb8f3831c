#pragma once

#include <filesystem>

namespace quillmere::test {

// Makes a font file's faces known to this process only, as installed faces are known: to
// fontconfig, or to GDI on Windows. False where the system refuses it.
bool AddProcessFont(const std::filesystem::path& file);

}  // namespace quillmere::test
