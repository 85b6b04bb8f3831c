#include "GlyphRasterizer_p.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include "FontFileMapping_p.h"
#include "FontMatch_p.h"

namespace quillmere {

namespace {

// FreeType takes pixel sizes up to 0xFFFF; past that no block fits the bound anyway.
constexpr int64_t MaxEmPixels = 0xFFFF;

// The largest collections of CJK faces take well under half of this.
constexpr size_t MaxFontFileBytes = size_t{256} << 20;

constexpr const char* NoLineHeight = "its line height is zero or less";
constexpr const char* CutShort = "it was cut short while in use";

}  // namespace

int32_t FreeTypeLoadFlags(const FontRenderSettings& render) {
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (!render.Hinting || render.HintStyle == HintNone) {
        flags |= FT_LOAD_NO_HINTING;
    } else if (!render.Antialias) {
        flags |= FT_LOAD_TARGET_MONO;
    } else if (render.HintStyle == HintSlight) {
        flags |= FT_LOAD_TARGET_LIGHT;
    } else {
        flags |= FT_LOAD_TARGET_NORMAL;
    }
    if (render.Autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!render.EmbeddedBitmap) flags |= FT_LOAD_NO_BITMAP;
    if (render.Color) flags |= FT_LOAD_COLOR;
    return flags;
}

namespace {

int RoundScaled(int64_t units, int64_t em, int64_t unitsPerEm) {
    return static_cast<int>(std::llround(static_cast<double>(units) * em / unitsPerEm));
}

const unsigned char* BitmapRow(const FT_Bitmap& bitmap, unsigned row) {
    if (bitmap.pitch >= 0) return bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    return bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - row) * -bitmap.pitch;
}

bool CoversPixel(const FT_Bitmap& bitmap, const unsigned char* row, unsigned column) {
    switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            return (row[column >> 3] & (0x80 >> (column & 7))) != 0;
        case FT_PIXEL_MODE_BGRA:
            return row[column * 4 + 3] != 0;
        default:  // one byte a pixel, converted to gray beforehand where needed
            return row[column] != 0;
    }
}

// The Windows metrics that give a face's line height, where it has them.
const TT_OS2* WindowsMetrics(FT_Face handle) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(handle, FT_SFNT_OS2));
    if (FT_IS_SCALABLE(handle) && os2 != nullptr && os2->version != 0xFFFF &&
        handle->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
        return os2;
    }
    return nullptr;
}

// Whether an outline face's line height, in its own units as SetSize takes it, is zero or less.
// A face of bitmaps alone has the line height of the strike it is drawn with.
bool StatesNoLineHeight(FT_Face handle) {
    return FT_IS_SCALABLE(handle) && WindowsMetrics(handle) == nullptr &&
           static_cast<long>(handle->ascender) - handle->descender <= 0;
}

// Control characters in a file's name would break the one line that reports it.
std::string WithoutControls(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

FontFileError::FontFileError(std::string path, std::string problem)
    : std::runtime_error("cannot draw with the font file '" + WithoutControls(path) +
                         "': " + problem),
      FPath(std::move(path)),
      FProblem(std::move(problem)) {}

namespace {

std::shared_ptr<const MappedFontFile> OpenFontFileOnce(const std::string& path,
                                                       std::string& failure) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const MappedFontFile>> opened;
    const std::lock_guard lock(mutex);
    if (const auto found = opened.find(path); found != opened.end()) return found->second;
    Expected<std::shared_ptr<const MappedFontFile>> file = MapFontFile(path, MaxFontFileBytes);
    if (!file) {
        failure = file.Failure().Message;
        return nullptr;
    }
    return opened.emplace(path, std::move(*file)).first->second;
}

}  // namespace

// The blocks of a font file that a face's reads touched last, so that FreeType's many small reads
// of a file it does not see in memory (a glyph's metrics, its place in the tables) cost a copy
// rather than a system call each. Reads of more than a block go to the file as they are.
class BlockCache final {
public:
    // Copies `count` bytes at `offset` of the file, which is `size` bytes long, into `buffer`: the
    // bytes copied, fewer where the file came short.
    size_t Read(const MappedFontFile& file, size_t size, size_t offset, unsigned char* buffer,
                size_t count) {
        if (count > BlockBytes) return file.Read(offset, buffer, count);
        size_t copied = 0;
        while (copied < count && offset + copied < size) {
            const size_t at = offset + copied;
            Slot& slot = FSlots[(at / BlockBytes) % FSlots.size()];
            if (slot.Block != at / BlockBytes) {
                if (!slot.Data) slot.Data = std::make_unique<unsigned char[]>(BlockBytes);
                const size_t start = at / BlockBytes * BlockBytes;
                slot.Block = at / BlockBytes;
                slot.Bytes = file.Read(start, slot.Data.get(), std::min(BlockBytes, size - start));
            }
            const size_t inBlock = at % BlockBytes;
            if (inBlock >= slot.Bytes) break;
            const size_t piece = std::min(count - copied, slot.Bytes - inBlock);
            std::copy_n(slot.Data.get() + inBlock, piece, buffer + copied);
            copied += piece;
        }
        return copied;
    }

private:
    static constexpr size_t BlockBytes = size_t{4} << 10;
    struct Slot {
        size_t Block = SIZE_MAX;
        size_t Bytes = 0;
        std::unique_ptr<unsigned char[]> Data;
    };
    std::array<Slot, 64> FSlots;
};

// A face of a font file as FreeType reads it from the file's one opening: from its bytes in
// memory, or through a stream of this face's own that reads the bytes as FreeType asks for them.
struct FontFace {
    std::shared_ptr<const MappedFontFile> File;
    BlockCache Blocks;
    FT_StreamRec Stream{};
    FT_Face Handle = nullptr;
    std::string Failure;  // why Handle is null
    bool Cut = false;     // a read came short: the file was cut short while in use

    FontFace(FT_Library library, const std::string& path, int index) {
        File = OpenFontFileOnce(path, Failure);
        if (File == nullptr) return;
        if (library == nullptr) {
            Failure = "FreeType cannot start";
            return;
        }
        FT_Error error = 1;
        if (File->Data != nullptr) {
            error = FT_New_Memory_Face(library, File->Data, static_cast<FT_Long>(File->Size), index,
                                       &Handle);
        } else if (File->Size > 0) {
            Stream.size = static_cast<unsigned long>(File->Size);
            Stream.descriptor.pointer = this;
            Stream.read = ReadStream;
            FT_Open_Args arguments{};
            arguments.flags = FT_OPEN_STREAM;
            arguments.stream = &Stream;
            error = FT_Open_Face(library, &arguments, index, &Handle);
        }
        if (error != 0) {
            Handle = nullptr;
            Failure = Cut ? CutShort : "FreeType cannot read it as a font";
        }
    }

    // FreeType's reads of the stream; a read of nothing is a seek, which fails past the end.
    static unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                                    unsigned long count) {
        auto* face = static_cast<FontFace*>(stream->descriptor.pointer);
        if (count == 0) return offset <= stream->size ? 0 : 1;
        const size_t got = face->Blocks.Read(*face->File, stream->size, offset, buffer, count);
        // Only a read that ends before the size the file had when it was opened tells a cut.
        if (offset < stream->size && got < std::min(count, stream->size - offset)) face->Cut = true;
        return static_cast<unsigned long>(got);
    }
    ~FontFace() {
        if (Handle != nullptr) FT_Done_Face(Handle);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
};

bool WithFontFace(const std::string& path, int index, const std::function<void(FT_FaceRec_*)>& use,
                  std::string& failure) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        failure = "FreeType cannot start";
        return false;
    }
    bool opened = false;
    {
        const FontFace face(library, path, index);
        if (face.Handle != nullptr) {
            use(face.Handle);
            opened = true;
        } else {
            failure = face.Failure;
        }
    }
    FT_Done_FreeType(library);
    return opened;
}

std::string FontFileProblem(const std::string& path, int index) {
    std::string problem;
    WithFontFace(
        path, index,
        [&problem](FT_Face face) {
            if (StatesNoLineHeight(face)) problem = NoLineHeight;
        },
        problem);
    return problem;
}

struct GlyphRasterizer::Face {
    std::unique_ptr<FontFace> Opened;
    FT_Face Handle = nullptr;  // Opened's, where it could be opened
    std::string Failure;       // why Handle is null
    FontRenderSettings Render;
    std::string Path;
    int Em = 0;  // the size the face is set to
    int Ascent = 0;
    int Descent = 0;
};

GlyphRasterizer::GlyphRasterizer() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) FLibrary = library;
}

GlyphRasterizer::~GlyphRasterizer() {
    FFaces.clear();
    if (FLibrary != nullptr) FT_Done_FreeType(static_cast<FT_Library>(FLibrary));
}

GlyphRasterizer::Face& GlyphRasterizer::OpenFace(const std::string& path, int index,
                                                 const FontRenderSettings& render) {
    auto key = std::make_pair(path, index);
    auto found = FFaces.find(key);
    if (found != FFaces.end()) return *found->second;
    auto face = std::make_unique<Face>();
    face->Render = render;
    face->Path = path;
    face->Opened = std::make_unique<FontFace>(static_cast<FT_Library>(FLibrary), path, index);
    face->Handle = face->Opened->Handle;
    face->Failure = face->Opened->Failure;
    return *FFaces.emplace(key, std::move(face)).first->second;
}

GlyphRasterizer::Face* GlyphRasterizer::NamedFace(const std::string& faceName) {
    auto found = FPrimary.find(faceName);
    if (found != FPrimary.end()) return found->second;
    FontFile file = MatchFace(faceName);
    Face* face = file.Path.empty() ? nullptr : &OpenFace(file.Path, file.Index, file.Render);
    // An earlier run's answer that cannot be drawn from (a file made unreadable, or replaced
    // with something else where its folder did not change) gives way to fontconfig's.
    if (face != nullptr && file.Stored &&
        (face->Handle == nullptr || StatesNoLineHeight(face->Handle))) {
        file = MatchFace(faceName, true);
        face = file.Path.empty() ? nullptr : &OpenFace(file.Path, file.Index, file.Render);
    }
    FPrimary.emplace(faceName, face);
    return face;
}

GlyphRasterizer::Face* GlyphRasterizer::FileFace(const std::string& path) {
    auto found = FFileFaces.find(path);
    if (found != FFileFaces.end()) return found->second;
    const FontFile file = DescribeFontFile(path);
    Face* face = &OpenFace(file.Path, file.Index, file.Render);
    FFileFaces.emplace(path, face);
    return face;
}

std::string GlyphRasterizer::FontFileFor(const std::string& faceName) {
    Face* face = NamedFace(faceName);
    return face != nullptr ? face->Path : std::string();
}

bool GlyphRasterizer::SetSize(Face& face, int em) {
    if (face.Em == em) return true;
    FT_Face handle = face.Handle;
    if (FT_IS_SCALABLE(handle)) {
        if (FT_Set_Pixel_Sizes(handle, 0, static_cast<FT_UInt>(em)) != 0) return false;
    } else {
        // A bitmap-only face: the strike nearest the wanted size.
        if (handle->num_fixed_sizes <= 0) return false;
        int best = 0;
        for (int i = 1; i < handle->num_fixed_sizes; ++i) {
            if (std::abs(handle->available_sizes[i].y_ppem / 64 - em) <
                std::abs(handle->available_sizes[best].y_ppem / 64 - em)) {
                best = i;
            }
        }
        if (FT_Select_Size(handle, best) != 0) return false;
    }
    // Line height as Windows measures it: the OS/2 win metrics, where the face has them.
    if (const TT_OS2* os2 = WindowsMetrics(handle)) {
        face.Ascent = RoundScaled(os2->usWinAscent, em, handle->units_per_EM);
        face.Descent = RoundScaled(os2->usWinDescent, em, handle->units_per_EM);
    } else {
        face.Ascent = static_cast<int>((handle->size->metrics.ascender + 32) >> 6);
        face.Descent = static_cast<int>((-handle->size->metrics.descender + 32) >> 6);
    }
    face.Em = em;
    return true;
}

GlyphRasterizer::Face* GlyphRasterizer::FallbackFaceFor(char32_t character,
                                                        const std::string& faceName, int em) {
    auto& fallback = FFallbacks[faceName];
    if (!fallback) fallback = FallbackFontsFor(faceName);
    Face* found = nullptr;
    fallback->FirstFontFor(character, [&](const FontFile& file) {
        Face& face = OpenFace(file.Path, file.Index, file.Render);
        if (face.Handle == nullptr || FT_Get_Char_Index(face.Handle, character) == 0) return false;
        if (!SetSize(face, em)) {
            if (face.Opened->Cut) throw FontFileError(face.Path, CutShort);
            return false;
        }
        found = &face;
        return true;
    });
    return found;
}

GlyphRasterizer::Face* GlyphRasterizer::PrimaryFace(const std::string& faceName,
                                                    const std::string& fontFile) {
    Face* face = fontFile.empty() ? NamedFace(faceName) : FileFace(fontFile);
    if (face == nullptr) return nullptr;
    // Drawing nothing would look like a picture of blanks: a face that cannot give one says so.
    if (face->Handle == nullptr) throw FontFileError(face->Path, face->Failure);
    if (StatesNoLineHeight(face->Handle)) throw FontFileError(face->Path, NoLineHeight);
    return face;
}

GlyphRasterizer::Face* GlyphRasterizer::LoadCell(char32_t character, const std::string& faceName,
                                                 int64_t emPixels, const std::string& fontFile,
                                                 CellSize& cell) {
    if (emPixels <= 0 || emPixels > MaxEmPixels) return nullptr;
    const int em = static_cast<int>(emPixels);
    Face* primary = PrimaryFace(faceName, fontFile);
    if (primary == nullptr) return nullptr;
    if (!SetSize(*primary, em)) {
        if (primary->Opened->Cut) throw FontFileError(primary->Path, CutShort);
        return nullptr;
    }
    const int64_t height = static_cast<int64_t>(primary->Ascent) + primary->Descent;
    // An outline face that states a line height may still round it to nothing at a tiny size, a
    // size without a picture; a face of bitmaps has its strike's as it is.
    if (height <= 0 && !FT_IS_SCALABLE(primary->Handle)) {
        throw FontFileError(primary->Path, NoLineHeight);
    }

    Face* drawn = primary;
    FT_UInt glyphIndex = FT_Get_Char_Index(primary->Handle, character);
    if (glyphIndex == 0 && fontFile.empty()) {
        if (Face* fallback = FallbackFaceFor(character, faceName, em)) {
            drawn = fallback;
            glyphIndex = FT_Get_Char_Index(fallback->Handle, character);
        }
    }
    // Where no face has the character, glyph 0 draws the face's own missing-glyph box.
    FT_Face handle = drawn->Handle;
    const FT_Error loaded = FT_Load_Glyph(handle, glyphIndex, FreeTypeLoadFlags(drawn->Render));
    // A glyph that could not be read whole is no picture: the file changed under the program.
    for (const Face* face : {primary, drawn}) {
        if (face->Opened->Cut) throw FontFileError(face->Path, CutShort);
    }
    if (loaded != 0) return nullptr;

    const int64_t width = std::max<int64_t>(0, (handle->glyph->advance.x + 32) >> 6);
    if (height <= 0 || width * height > MaxBlockPixels) return nullptr;
    cell = {static_cast<int>(width), static_cast<int>(height)};
    return drawn;
}

CellSize GlyphRasterizer::Measure(char32_t character, const std::string& faceName, int64_t emPixels,
                                  const std::string& fontFile) {
    CellSize cell;
    if (LoadCell(character, faceName, emPixels, fontFile, cell) == nullptr) return {};
    return cell;
}

GlyphMask GlyphRasterizer::Rasterize(char32_t character, const std::string& faceName,
                                     int64_t emPixels, const std::string& fontFile) {
    CellSize cell;
    Face* drawn = LoadCell(character, faceName, emPixels, fontFile, cell);
    if (drawn == nullptr) return {};
    // The glyph sits on the primary face's baseline, whichever face draws it.
    const int ascent = PrimaryFace(faceName, fontFile)->Ascent;
    FT_GlyphSlot slot = drawn->Handle->glyph;
    const int64_t width = cell.Width;
    const int64_t height = cell.Height;

    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        const FT_Render_Mode mode =
            drawn->Render.Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
        if (FT_Render_Glyph(slot, mode) != 0) return {};
    }

    GlyphMask mask;
    mask.Width = static_cast<int>(width);
    mask.Height = static_cast<int>(height);
    mask.Ink.assign(static_cast<size_t>(width * height), 0);

    const FT_Bitmap* bitmap = &slot->bitmap;
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    const bool native = bitmap->pixel_mode == FT_PIXEL_MODE_MONO ||
                        bitmap->pixel_mode == FT_PIXEL_MODE_GRAY ||
                        bitmap->pixel_mode == FT_PIXEL_MODE_BGRA;
    if (!native) {
        if (FT_Bitmap_Convert(static_cast<FT_Library>(FLibrary), bitmap, &converted, 1) != 0) {
            return {};
        }
        bitmap = &converted;
    }
    // The part of the bitmap that falls inside the cell; the rest is cut off.
    const int top = ascent - slot->bitmap_top;
    const int left = slot->bitmap_left;
    const int firstRow = std::max(0, -top);
    const int endRow = std::min(static_cast<int>(bitmap->rows), mask.Height - top);
    const int firstColumn = std::max(0, -left);
    const int endColumn = std::min(static_cast<int>(bitmap->width), mask.Width - left);
    // A cell without columns (a mark of zero advance) has no pixel to fill and no pixel buffer.
    for (int r = firstRow; r < endRow && firstColumn < endColumn; ++r) {
        const unsigned char* row = BitmapRow(*bitmap, static_cast<unsigned>(r));
        uint8_t* out = mask.Ink.data() + static_cast<size_t>(top + r) * mask.Width + left;
        for (int c = firstColumn; c < endColumn; ++c) {
            out[c] = CoversPixel(*bitmap, row, static_cast<unsigned>(c)) ? 1 : 0;
        }
    }
    FT_Bitmap_Done(static_cast<FT_Library>(FLibrary), &converted);
    return mask;
}

}  // namespace quillmere
