/*
 * Each first Set or Unset of a name records its value from before, or its absence, and the
 * destructor puts every recorded name back as it was: set to the old value or unset.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "TestSystem.h"

namespace quillmere::test {

// Sets and unsets environment variables for one scope, and puts back what was there before.
class ScopedEnvironment final {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : FSaved) {
            if (value) {
                SetEnvironmentValue(name, *value);
            } else {
                UnsetEnvironmentValue(name);
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::string& value) {
        Save(name);
        SetEnvironmentValue(name, value);
    }
    void Unset(const std::string& name) {
        Save(name);
        UnsetEnvironmentValue(name);
    }

private:
    void Save(const std::string& name) {
        // Only the first save counts, so several changes to one variable still restore the value
        // from before the first.
        if (FSaved.contains(name)) return;
        const char* value = std::getenv(name.c_str());
        FSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> FSaved;
};

}  // namespace quillmere::test
