#include "TestSystem.h"

#include <cstdlib>

#include <windows.h>

#include "WindowsSystem.h"

namespace quillmere::test {

// The C runtime's copy (getenv) and the system's (GetEnvironmentVariableW) change together.
void SetEnvironmentValue(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
    SetEnvironmentVariableW(WideFromUtf8(name).c_str(),
                            value.empty() ? nullptr : WideFromUtf8(value).c_str());
}

void UnsetEnvironmentValue(const std::string& name) {
    _putenv_s(name.c_str(), "");
    SetEnvironmentVariableW(WideFromUtf8(name).c_str(), nullptr);
}

bool MakeFifo(const std::filesystem::path&) { return false; }

}  // namespace quillmere::test
