// What the face lookup does alike on every system; fontconfig's answers are in FaceLookup.cpp,
// the system's on Windows in FaceLookup_windows.cpp.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FontMatch_p.h"

namespace quillmere {

const std::vector<std::string>& AliasedFaceNames() {
    static const std::vector<std::string> names = {"宋体", "SimSun", "新宋体",   "NSimSun",
                                                   "黑体", "SimHei", "微软雅黑", "Microsoft YaHei",
                                                   "楷体", "KaiTi",  "仿宋",     "FangSong"};
    return names;
}

std::shared_ptr<const FallbackFonts> FallbackFontsFor(const std::string& faceName) {
    // Sorting every font takes milliseconds; the order depends only on the configuration.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const FallbackFonts>> sorted;
    const std::lock_guard lock(mutex);
    auto& fonts = sorted[faceName];
    if (!fonts) fonts = std::make_shared<const FallbackFonts>(faceName);
    return fonts;
}

}  // namespace quillmere
