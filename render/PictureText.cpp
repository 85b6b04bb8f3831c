#include "PictureTextEngine_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "TextLayout_p.h"
#include "Utf8.h"

namespace quillmere {

namespace {

// A glyph block in fill texts: the rows stored back to back, each led by the block separator
// that it takes side by side. The bytes are counted first and written once through a plain
// pointer.
class FilledBlock final {
public:
    FilledBlock(const PackedCells& cells, const PackedCells::Cell& cell,
                const PixelFiller& filler) {
        const auto height = static_cast<size_t>(cell.Height);
        FRowStart.resize(height + 1);
        size_t size = 0;
        for (size_t y = 0; y < height; ++y) {
            FRowStart[y] = size;
            size += BlockSeparator.size() +
                    filler.Bytes(cells.Row(cell, static_cast<int>(y)), 0, cell.Width);
        }
        FRowStart[height] = size;
        FData = std::make_unique_for_overwrite<char[]>(size);
        for (size_t y = 0; y < height; ++y) {
            char* out = FData.get() + FRowStart[y];
            std::memcpy(out, BlockSeparator.data(), BlockSeparator.size());
            filler.Fill(out + BlockSeparator.size(), cells.Row(cell, static_cast<int>(y)), 0,
                        cell.Width);
        }
    }

    size_t Bytes() const { return FRowStart.back() + FRowStart.size() * sizeof(size_t); }
    // Row j, after its separator or without it.
    std::string_view Row(size_t j, bool separated) const {
        const size_t skip = separated ? 0 : BlockSeparator.size();
        return {FData.get() + FRowStart[j] + skip, FRowStart[j + 1] - FRowStart[j] - skip};
    }

private:
    std::unique_ptr<char[]> FData;
    std::vector<size_t> FRowStart;
};

// Fills laid-out pieces into lines: a piece that is a whole row of its block is a copy of that
// row filled before, where there is one; the others are filled from their ink.
class LineFiller final {
public:
    LineFiller(TextLines& lines, const PixelFiller& filler,
               const std::vector<const FilledBlock*>& filledOf)
        : FLines(lines), FFiller(filler), FFilledOf(filledOf), FOut(lines.NextLine()) {}

    void Piece(const RowPiece& piece) {
        const FilledBlock* filled = FFilledOf[piece.Block];
        if (filled != nullptr && piece.From == 0 && piece.To == piece.Width) {
            const std::string_view row =
                filled->Row(static_cast<size_t>(piece.Row), piece.Separated);
            std::memcpy(FOut, row.data(), row.size());
            FOut += row.size();
            return;
        }
        if (piece.Separated) {
            std::memcpy(FOut, BlockSeparator.data(), BlockSeparator.size());
            FOut += BlockSeparator.size();
        }
        FOut = FFiller.Fill(FOut, piece.Ink, piece.From, piece.To);
    }

    bool EndLine() {
        FLines.EndLine(FOut);
        FOut = FLines.NextLine();
        return true;
    }

private:
    TextLines& FLines;
    const PixelFiller& FFiller;
    const std::vector<const FilledBlock*>& FFilledOf;
    char* FOut;
};

}  // namespace

struct PictureTextEngine::Impl::FilledCache {
    // The filled blocks of the last face and fill texts, so that many short texts in a row fill
    // each character once, as one long text does.
    struct FilledKey {
        SizedFace Face;
        std::string Solid, Blank;
        bool operator==(const FilledKey&) const = default;
    };
    FilledKey FilledFor;
    std::unordered_map<char32_t, FilledBlock> Filled;
    size_t FilledBytes = 0;

    // ComposeText's lines: the laid-out pieces filled.
    TextLines Compose(const LaidOutText& laid, const SizedFace& face, const FillTexts& fill) {
        const PixelFiller filler(fill);
        std::vector<const FilledBlock*> filledOf(laid.Blocks(), nullptr);
        FilledKey key{face, fill.SolidText, fill.BlankText};
        if (!(key == FilledFor) || FilledBytes > CacheBudgetBytes) {
            Filled.clear();
            FilledBytes = 0;
            FilledFor = std::move(key);
        }
        for (uint32_t block = 0; block < laid.Blocks(); ++block) {
            filledOf[block] = Keep(laid, block, filler);
        }
        // A line's bytes are only known once it is filled: the lines are written into room for
        // the most they can take, of which only what they take is ever touched.
        TextLines lines = TextLines::WithRoom(
            laid.MostBytes(std::max(fill.SolidText.size(), fill.BlankText.size())));
        LineFiller filling(lines, filler, filledOf);
        laid.ForEachPiece(filling);
        return lines;
    }

    // The filled block of a text's distinct character, filled now where it is not kept yet;
    // nullptr past the budget, and the character's pieces are filled from the ink.
    const FilledBlock* Keep(const LaidOutText& laid, uint32_t block, const PixelFiller& filler) {
        const PackedCells::Cell& cell = laid.CellOf(block);
        const char32_t character = laid.Character(block);
        if (const auto found = Filled.find(character); found != Filled.end()) return &found->second;
        const size_t bytes = static_cast<size_t>(cell.Height) *
                             (static_cast<size_t>(cell.Width) *
                                  std::max(filler.Solid().size(), filler.Blank().size()) +
                              BlockSeparator.size() + sizeof(size_t));
        if (FilledBytes + bytes > CacheBudgetBytes) return nullptr;
        FilledBlock filled(laid.Cells(), cell, filler);
        FilledBytes += filled.Bytes();
        return &Filled.emplace(character, std::move(filled)).first->second;
    }
};

// Defined here, where the filled blocks' cache is a complete type.
PictureTextEngine::Impl::Impl() : FFilled(std::make_unique<FilledCache>()) {}

PictureTextEngine::Impl::~Impl() = default;

PictureTextEngine::PictureTextEngine() : FImpl(std::make_unique<Impl>()) {}

PictureTextEngine::~PictureTextEngine() = default;

TextLines PictureTextEngine::RenderGlyph(char32_t character, const FontSpec& font,
                                         const FillTexts& fill) {
    const SizedFace face = SizedFaceOf(font);
    const LaidOutText laid = FImpl->LayOut(false, std::u32string(1, character), face, false);
    return FImpl->FFilled->Compose(laid, face, fill);
}

TextLines PictureTextEngine::ComposeText(bool horizontal, std::string_view text,
                                         const FontSpec& font, const FillTexts& fill, bool trim) {
    const SizedFace face = SizedFaceOf(font);
    const LaidOutText laid = FImpl->LayOut(horizontal, DecodeUtf8(text), face, trim);
    return FImpl->FFilled->Compose(laid, face, fill);
}

}  // namespace quillmere
