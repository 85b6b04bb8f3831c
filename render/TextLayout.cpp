// How a text's cells make the lines of its picture: side by side or stacked, the separator
// before each block's row, and trimming. Every form of output fills the pieces laid out here.

#include "TextLayout_p.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Utf8.h"

namespace quillmere {

namespace {

// The cells drawn at a time while a text's cells are gathered: bounds what the drawing holds
// beside the packed ink.
constexpr size_t BatchCellBytes = 16u << 20;

// The eight fill characters of every byte of pixels, for one-byte fills. Made once a thread for
// the fills of the last call: many short texts in a row would otherwise make it again each time.
const std::array<char, 256 * 8>* EightsOf(char solid, char blank) {
    struct Eights {
        bool Made = false;
        char Solid = 0;
        char Blank = 0;
        std::array<char, 256 * 8> Table;
    };
    thread_local Eights eights;
    if (!eights.Made || eights.Solid != solid || eights.Blank != blank) {
        for (size_t byte = 0; byte < 256; ++byte) {
            for (size_t bit = 0; bit < 8; ++bit) {
                eights.Table[byte * 8 + bit] = (byte >> bit) & 1 ? solid : blank;
            }
        }
        eights.Made = true;
        eights.Solid = solid;
        eights.Blank = blank;
    }
    return &eights.Table;
}

// Fill texts of the same length, known when compiled: each pixel is one fixed-size copy.
template <size_t Length>
char* FillFixed(char* out, const uint64_t* ink, int from, int to, const char* solid,
                const char* blank) {
    for (int x = from; x < to; ++x, out += Length) {
        std::memcpy(out, IsInk(ink, x) ? solid : blank, Length);
    }
    return out;
}

}  // namespace

size_t InkCount(const uint64_t* ink, int from, int to) {
    if (to <= from) return 0;
    const int first = from >> 6, last = (to - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (from & 63);
    const uint64_t tail = ~uint64_t{0} >> (63 - ((to - 1) & 63));
    if (first == last) return static_cast<size_t>(__builtin_popcountll(ink[first] & head & tail));
    size_t count = static_cast<size_t>(__builtin_popcountll(ink[first] & head)) +
                   static_cast<size_t>(__builtin_popcountll(ink[last] & tail));
    for (int word = first + 1; word < last; ++word) {
        count += static_cast<size_t>(__builtin_popcountll(ink[word]));
    }
    return count;
}

PixelFiller::PixelFiller(const FillTexts& fill) : FSolid(fill.SolidText), FBlank(fill.BlankText) {
    if (FSolid.size() == 1 && FBlank.size() == 1) FEights = EightsOf(FSolid[0], FBlank[0]);
}

char* PixelFiller::Fill(char* out, const uint64_t* ink, int from, int to) const {
    if (FEights != nullptr) {
        const char solid = FSolid[0], blank = FBlank[0];
        int x = from;
        // Bit by bit up to a whole byte of pixels, then eight pixels at a time.
        for (; x < to && (x & 7) != 0; ++x) *out++ = IsInk(ink, x) ? solid : blank;
        for (; x + 8 <= to; x += 8, out += 8) {
            const auto eight = static_cast<uint8_t>(ink[x >> 6] >> (x & 63));
            std::memcpy(out, FEights->data() + size_t{eight} * 8, 8);
        }
        for (; x < to; ++x) *out++ = IsInk(ink, x) ? solid : blank;
        return out;
    }
    if (FSolid.size() == FBlank.size()) {
        switch (FSolid.size()) {
            case 2:
                return FillFixed<2>(out, ink, from, to, FSolid.data(), FBlank.data());
            case 3:
                return FillFixed<3>(out, ink, from, to, FSolid.data(), FBlank.data());
            case 4:
                return FillFixed<4>(out, ink, from, to, FSolid.data(), FBlank.data());
            default:
                break;
        }
    }
    for (int x = from; x < to; ++x) {
        const std::string& text = IsInk(ink, x) ? FSolid : FBlank;
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    return out;
}

LaidOutText PictureTextEngine::Impl::LayOut(bool horizontal, const std::u32string& characters,
                                            const SizedFace& face, bool trim) {
    std::unordered_map<char32_t, uint32_t> indexOf;
    std::vector<char32_t> distinct;
    std::vector<uint32_t> sequence;
    sequence.reserve(characters.size());
    for (char32_t character : characters) {
        auto [entry, added] = indexOf.try_emplace(character, distinct.size());
        if (added) distinct.push_back(character);
        sequence.push_back(entry->second);
    }
    indexOf.clear();

    // Every distinct cell drawn at most once, a batch at a time on two threads, and kept with its
    // ink a bit a pixel: a cell drawn again for every row it gives would cost the drawing of the
    // whole text over once the text's cells outgrow the glyph cache. The packed cells stay for
    // the next call, within a budget: many short texts in a row cost no more than one long one.
    PackedCells& packed = PackedFor(face);
    std::vector<char32_t> missing;
    for (char32_t character : distinct) {
        if (packed.Find(character) == nullptr) missing.push_back(character);
    }
    const int64_t em = std::clamp<int64_t>(face.Em, 1, 1 << 16);
    const size_t batchSize = static_cast<size_t>(
        std::clamp<int64_t>(static_cast<int64_t>(BatchCellBytes) / (em * em * 2), 1, 4096));
    for (size_t begin = 0; begin < missing.size(); begin += batchSize) {
        const size_t end = std::min(missing.size(), begin + batchSize);
        const std::vector<char32_t> batch(missing.begin() + static_cast<std::ptrdiff_t>(begin),
                                          missing.begin() + static_cast<std::ptrdiff_t>(end));
        WithMasks(batch, face,
                  [&](size_t k, const GlyphMask& mask) { packed.Pack(batch[k], mask); });
    }
    return LaidOutText(packed, horizontal, trim, std::move(distinct), std::move(sequence));
}

LaidOutText::LaidOutText(PackedCells& packed, bool horizontal, bool trim,
                         std::vector<char32_t> distinct, std::vector<uint32_t> sequence)
    : FPacked(packed),
      FHorizontal(horizontal),
      FTrim(trim),
      FDistinct(std::move(distinct)),
      FSequence(std::move(sequence)) {
    FCellOf.resize(FDistinct.size());
    FBlocks.resize(FDistinct.size());
    for (size_t i = 0; i < FDistinct.size(); ++i) {
        const PackedCells::Cell* cell = FCellOf[i] = FPacked.Find(FDistinct[i]);
        if (cell->Height > 0) {
            FBlocks[i] = {FPacked.Row(*cell, 0), cell->Words, cell->Width, cell->Height,
                          FDistinct[i]};
        }
    }

    if (!trim) return;
    FMinX = FMinY = INT64_MAX;
    FMaxX = FMaxY = -1;
    int64_t offset = 0;
    for (uint32_t index : FSequence) {
        const PackedCells::Cell& cell = *FCellOf[index];
        if (cell.Height == 0) continue;
        const InkBounds& ink = cell.Ink;
        if (ink.MaxX >= 0) {
            FMinX = std::min<int64_t>(FMinX, horizontal ? offset + ink.MinX : ink.MinX);
            FMaxX = std::max<int64_t>(FMaxX, horizontal ? offset + ink.MaxX : ink.MaxX);
            FMinY = std::min<int64_t>(FMinY, horizontal ? ink.MinY : offset + ink.MinY);
            FMaxY = std::max<int64_t>(FMaxY, horizontal ? ink.MaxY : offset + ink.MaxY);
        }
        offset += horizontal ? cell.Width : cell.Height;
    }
    FNoInk = FMaxX < 0;  // no ink anywhere: nothing is left
}

size_t LaidOutText::MostBytes(size_t pixelBytes) const {
    PictureMeasure measure(FHorizontal, pixelBytes);
    for (uint32_t index : FSequence) measure.Add(FCellOf[index]->Width, FCellOf[index]->Height);
    const uint64_t bytes = measure.Bytes();
    return bytes > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(bytes);
}

bool LaidOutText::ForEachLine(const LineSink& line) const {
    struct Lines {
        const LineSink& Line;
        std::vector<RowPiece> Pieces;
        void Piece(const RowPiece& piece) { Pieces.push_back(piece); }
        bool EndLine() {
            const bool more = Line(Pieces);
            Pieces.clear();
            return more;
        }
    } lines{line, {}};
    return ForEachPiece(lines);
}

bool PictureTextEngine::LayOutText(bool horizontal, std::string_view text, const FontSpec& font,
                                   bool trim, const LineSink& sink) {
    const LaidOutText laid = FImpl->LayOut(horizontal, DecodeUtf8(text), SizedFaceOf(font), trim);
    return laid.ForEachLine(sink);
}

}  // namespace quillmere
