// The floor for quillmere-cli: a bare FreeType program that draws the distinct characters of a
// text from one font file with given load flags, builds the same cells and writes the same bytes
// (side by side, "  " before every block's row, one fill text a pixel). No fontconfig, no cache,
// nothing but what the output needs; the comparison script checks that its bytes equal the
// tool's.
//
// Usage: quillmere_freetype_floor FONT-FILE INDEX ANTIALIAS HINTING HINTSTYLE AUTOHINT
//            EMBEDDEDBITMAP COLOR EM-PIXELS THREADS SOLID BLANK < TEXT
// (the render settings as 0/1 and fontconfig's hint style 0..3, as quillmere-cli's face cache
// records them). Each line of standard input is one block of lines, as in quillmere-cli.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// Render settings read from the command line. Each Drawer keeps a reference to one instance, so
// the instance must outlive every Drawer built from it.
struct Settings {
    std::string File;
    int Index = 0;
    bool Antialias = true, Hinting = true, Autohint = false, EmbeddedBitmap = true, Color = false;
    int HintStyle = 1;
    int Em = 24;
    int Threads = 1;
    std::string Solid, Blank;
};

// Hinting off or hint style 0 overrides the other settings. Otherwise a non-antialiased font hints
// for mono, style 1 hints light, and styles 2 and 3 hint normal. For example, Hinting=1,
// Antialias=1 and HintStyle=3 give FT_LOAD_TARGET_NORMAL.
FT_Int32 LoadFlags(const Settings& s) {
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (!s.Hinting || s.HintStyle == 0) {
        flags |= FT_LOAD_NO_HINTING;
    } else if (!s.Antialias) {
        flags |= FT_LOAD_TARGET_MONO;
    } else if (s.HintStyle == 1) {
        flags |= FT_LOAD_TARGET_LIGHT;
    } else {
        flags |= FT_LOAD_TARGET_NORMAL;
    }
    if (s.Autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!s.EmbeddedBitmap) flags |= FT_LOAD_NO_BITMAP;
    if (s.Color) flags |= FT_LOAD_COLOR;
    return flags;
}

// Decodes UTF-8 by the lead byte alone. For example, E4 BD A0 has extra 2 and lead bits 0x04, so
// the value is ((0x04<<6)|0x3D)<<6|0x20 = 0x4F60.
std::u32string Decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        char32_t value = extra == 0 ? c : c & (0x3F >> extra);
        if (i + extra >= text.size()) break;  // the benchmark's texts are whole UTF-8
        for (int k = 1; k <= extra; ++k) value = (value << 6) | (text[i + k] & 0x3F);
        out.push_back(value);
        i += 1 + extra;
    }
    return out;
}

// One character's filled rows, back to back, each led by "  ".
struct Block {
    std::string Bytes;
    std::vector<size_t> Start;  // rows + 1 offsets
};

// Each Drawer opens its own FreeType library and face, so every thread in WriteLine builds its
// own. The constructor exits the process if the face cannot be opened.
class Drawer {
public:
    explicit Drawer(const Settings& settings) : FSettings(settings) {
        FT_Init_FreeType(&FLibrary);
        if (FT_New_Face(FLibrary, settings.File.c_str(), settings.Index, &FFace) != 0) {
            std::fprintf(stderr, "cannot open %s\n", settings.File.c_str());
            std::exit(1);
        }
        FT_Set_Pixel_Sizes(FFace, 0, static_cast<FT_UInt>(settings.Em));
        // The cell height comes from the OS/2 Windows ascent and descent scaled to the em, when
        // the table has them. For example, ascent 880, descent 120, 1000 units and Em 24 give
        // llround(21.12)=21 plus llround(2.88)=3, so 24 rows.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(FFace, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && FFace->units_per_EM > 0 &&
            os2->usWinAscent + os2->usWinDescent > 0) {
            FAscent = static_cast<int>(std::llround(static_cast<double>(os2->usWinAscent) *
                                                    settings.Em / FFace->units_per_EM));
            FDescent = static_cast<int>(std::llround(static_cast<double>(os2->usWinDescent) *
                                                     settings.Em / FFace->units_per_EM));
        } else {
            // Size metrics are 26.6 fixed point, so adding 32 before shifting right by 6 rounds to
            // the nearest pixel. The descender is negative, hence the sign flip.
            FAscent = static_cast<int>((FFace->size->metrics.ascender + 32) >> 6);
            FDescent = static_cast<int>((-FFace->size->metrics.descender + 32) >> 6);
        }
        FFlags = LoadFlags(settings);
    }
    ~Drawer() {
        FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }

    // Renders one character into a cell of height rows and rounded-advance columns, then writes
    // each row as "  " followed by Solid or Blank for each pixel. The load and render results are
    // not checked.
    Block Draw(char32_t character) {
        Block block;
        const int height = FAscent + FDescent;
        FT_Load_Glyph(FFace, FT_Get_Char_Index(FFace, character), FFlags);
        FT_GlyphSlot slot = FFace->glyph;
        // A glyph that is already a bitmap (embedded or color) is used as it is. Outlines are
        // rendered in normal or mono mode, following Antialias.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            FT_Render_Glyph(slot,
                            FSettings.Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
        }
        // The advance is rounded from 26.6 and clamped at 0. For example, advance.x 1530 gives
        // (1530+32)>>6 = 24 columns.
        const int width = static_cast<int>(std::max<FT_Pos>(0, (slot->advance.x + 32) >> 6));
        std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
        const FT_Bitmap& bitmap = slot->bitmap;
        // Places the bitmap so that its top lies bitmap_top rows above the baseline at row
        // FAscent. Pixels outside the cell are clipped below.
        const int top = FAscent - slot->bitmap_top, left = slot->bitmap_left;
        for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
            if (top + r < 0 || top + r >= height) continue;
            // A negative pitch means the rows are stored bottom-up, so row r is read from the
            // mirrored offset.
            const unsigned char* row =
                bitmap.pitch >= 0
                    ? bitmap.buffer + static_cast<size_t>(r) * bitmap.pitch
                    : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - r) * -bitmap.pitch;
            for (int c = 0; c < static_cast<int>(bitmap.width); ++c) {
                if (left + c < 0 || left + c >= width) continue;
                // Any nonzero coverage counts as ink. In mono that is one bit per pixel, most
                // significant bit first; in BGRA it is the alpha byte; otherwise it is the gray
                // byte.
                bool covered = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                   ? (row[c >> 3] & (0x80 >> (c & 7))) != 0
                               : bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ? row[c * 4 + 3] != 0
                                                                         : row[c] != 0;
                ink[static_cast<size_t>(top + r) * width + left + c] = covered;
            }
        }
        for (int y = 0; y < height; ++y) {
            block.Start.push_back(block.Bytes.size());
            block.Bytes += "  ";
            for (int x = 0; x < width; ++x) {
                block.Bytes +=
                    ink[static_cast<size_t>(y) * width + x] ? FSettings.Solid : FSettings.Blank;
            }
        }
        // This closing offset makes row j span Start[j] to Start[j+1] for every row, including the
        // last.
        block.Start.push_back(block.Bytes.size());
        return block;
    }

private:
    const Settings& FSettings;
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
    FT_Int32 FFlags = 0;
    int FAscent = 0, FDescent = 0;
};

// Draws each distinct character of the line once, then writes the blocks in text order, row by
// row, each row ending in a newline. With Threads above 1, a helper thread draws the second half
// of the distinct characters while this thread draws the first. Each thread writes only its own
// range of blocks.
void WriteLine(const Settings& settings, const std::u32string& text) {
    std::unordered_map<char32_t, size_t> indexOf;
    std::vector<char32_t> distinct;
    std::vector<size_t> sequence;
    for (char32_t c : text) {
        // For "abca", distinct becomes a,b,c and sequence becomes 0,1,2,0.
        auto [entry, added] = indexOf.try_emplace(c, distinct.size());
        if (added) distinct.push_back(c);
        sequence.push_back(entry->second);
    }
    std::vector<Block> blocks(distinct.size());
    auto draw = [&](size_t begin, size_t end) {
        Drawer drawer(settings);
        for (size_t i = begin; i < end; ++i) blocks[i] = drawer.Draw(distinct[i]);
    };
    if (settings.Threads > 1 && distinct.size() > 1) {
        std::thread helper(draw, distinct.size() / 2, distinct.size());
        draw(0, distinct.size() / 2);
        helper.join();
    } else {
        draw(0, distinct.size());
    }
    // An empty line writes nothing, not even a newline.
    if (blocks.empty()) return;
    // Every block is FAscent+FDescent rows tall under the same settings, so the first block's row
    // count holds for all.
    const size_t rows = blocks[0].Start.size() - 1;
    std::string out;
    // Starts at rows to leave room for one newline per row.
    size_t total = rows;
    for (size_t index : sequence) total += blocks[index].Bytes.size();
    out.reserve(total);
    for (size_t j = 0; j < rows; ++j) {
        for (size_t index : sequence) {
            const Block& block = blocks[index];
            out.append(block.Bytes, block.Start[j], block.Start[j + 1] - block.Start[j]);
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Twelve arguments plus the program name.
    if (argc != 13) {
        std::fprintf(stderr,
                     "usage: %s FONT-FILE INDEX ANTIALIAS HINTING HINTSTYLE AUTOHINT "
                     "EMBEDDEDBITMAP COLOR EM-PIXELS THREADS SOLID BLANK < TEXT\n",
                     argv[0]);
        return 2;
    }
    Settings settings;
    settings.File = argv[1];
    // atoi returns 0 for text that is not a number, so such an argument reads as off or 0.
    settings.Index = std::atoi(argv[2]);
    settings.Antialias = std::atoi(argv[3]) != 0;
    settings.Hinting = std::atoi(argv[4]) != 0;
    settings.HintStyle = std::atoi(argv[5]);
    settings.Autohint = std::atoi(argv[6]) != 0;
    settings.EmbeddedBitmap = std::atoi(argv[7]) != 0;
    settings.Color = std::atoi(argv[8]) != 0;
    settings.Em = std::atoi(argv[9]);
    settings.Threads = std::atoi(argv[10]);
    settings.Solid = argv[11];
    settings.Blank = argv[12];
    std::string line;
    while (std::getline(std::cin, line)) {
        // Drops a trailing carriage return so that CRLF input yields the same characters as LF
        // input.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        WriteLine(settings, Decode(line));
    }
    return 0;
}
