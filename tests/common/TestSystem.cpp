/*
 * POSIX versions of the environment and FIFO calls.
 */
#include "TestSystem.h"

#include <cstdlib>

#include <sys/stat.h>

namespace quillmere::test {

void SetEnvironmentValue(const std::string& name, const std::string& value) {
    // The third argument 1 replaces a value already there.
    setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnvironmentValue(const std::string& name) { unsetenv(name.c_str()); }

// The FIFO is readable and writable by its owner only.
bool MakeFifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

}  // namespace quillmere::test
