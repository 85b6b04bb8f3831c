#pragma once

#include <ostream>

#include "AppOptions.h"

namespace quillmere {

// GoogleTest prints a settings record field by field when a comparison fails.
inline void PrintTo(const TAppOptions& o, std::ostream* out) {
    *out << "{OpenLast=" << o.OpenLast << " LastDoc=\"" << o.LastDoc << "\" SkinName=\""
         << o.SkinName << "\" FontName=\"" << o.FontName << "\" FontHeight=" << o.FontHeight
         << " Horizontal=" << o.Horizontal << " SolidText=\"" << o.SolidText << "\" BlankText=\""
         << o.BlankText << "\"}";
}

}  // namespace quillmere
