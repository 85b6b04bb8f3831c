#include "FontList.h"

#include "FontConfig.h"

namespace quillmere::cli {

std::vector<std::string> FontListLines() {
    std::vector<std::string> lines = ListFontFamilies();
    // A name whose faces are not installed would draw with the default face: it is no alias here.
    for (const std::string& name : AliasedFaceNames()) {
        if (FaceNameResolves(name)) lines.push_back(name + "\t(alias)");
    }
    return lines;
}

}  // namespace quillmere::cli
