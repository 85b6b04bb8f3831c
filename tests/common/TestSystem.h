#pragma once

#include <filesystem>
#include <string>

// What the tests ask of the system, with each system's own calls (TestSystem*.cpp).

namespace quillmere::test {

// The process's environment. Windows has no empty variable: an empty value unsets it there,
// which every reader of the program's variables takes alike.
void SetEnvironmentValue(const std::string& name, const std::string& value);
void UnsetEnvironmentValue(const std::string& name);

// Makes a named pipe (FIFO) at the path; false where the system has none in its file system
// (Windows), or cannot make it.
bool MakeFifo(const std::filesystem::path& path);

}  // namespace quillmere::test
