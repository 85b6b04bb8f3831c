#include "FontList.h"

#include <algorithm>

#include "FaceLookup.h"

namespace quillmere::cli {
namespace {

// Whether --list-fonts names `alias` as one, after the system's families. With fontconfig a name
// whose faces are not installed would draw with the default face: it is no alias there. On
// Windows the system draws every one of them, with the face it chooses for the name (a Chinese
// face where it has no family of that name), and one that is a family of the system is listed
// among the families already.
bool ListedAsAlias(const std::string& alias, const std::vector<std::string>& families) {
#ifdef _WIN32
    return std::find(families.begin(), families.end(), alias) == families.end();
#else
    (void)families;
    return FaceNameResolves(alias);
#endif
}

}  // namespace

std::vector<std::string> FontListLines() {
    std::vector<std::string> lines = ListFontFamilies();
    const std::vector<std::string> families = lines;
    for (const std::string& name : AliasedFaceNames()) {
        if (ListedAsAlias(name, families)) lines.push_back(name + "\t(alias)");
    }
    return lines;
}

}  // namespace quillmere::cli
