// The engine's drawn cells: drawing them (on two threads where there are many), keeping them by
// face and size, and finding them again.

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "PictureTextEngine_p.h"

namespace quillmere {

namespace {

// Fewer characters than this to draw are not worth a second thread.
constexpr size_t ParallelDrawMinimum = 64;

// The processors this process may run on, which can be fewer than the machine has.
unsigned UsableProcessors() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

int64_t EmPixels(int32_t points, int ppi) {
    if (points <= 0 || ppi <= 0) return 0;
    return std::llround(static_cast<double>(points) * ppi / 72.0);
}

SizedFace SizedFaceOf(const FontSpec& font) {
    return {font.Name, font.File, EmPixels(font.Points, font.Ppi)};
}

std::string PictureTextEngine::FontFileFor(const std::string& faceName) {
    return FImpl->FRasterizer.FontFileFor(faceName);
}

const GlyphMask* PictureTextEngine::Impl::FindMask(char32_t character,
                                                   const SizedFace& face) const {
    auto sized = FMasks.find(face);
    if (sized == FMasks.end()) return nullptr;
    auto found = sized->second.find(character);
    return found != sized->second.end() ? &found->second : nullptr;
}

const GlyphMask& PictureTextEngine::Impl::StoreMask(char32_t character, const SizedFace& face,
                                                    GlyphMask mask) {
    const size_t bytes = mask.Ink.size() + sizeof(GlyphMask) + 32;
    if (FMaskBytes + bytes > CacheBudgetBytes) {
        FMasks.clear();
        FMaskBytes = 0;
    }
    FMaskBytes += bytes;
    auto& sized = FMasks[face];
    return sized.insert_or_assign(character, std::move(mask)).first->second;
}

const GlyphMask& PictureTextEngine::Impl::CachedMask(char32_t character, const SizedFace& face) {
    if (const GlyphMask* mask = FindMask(character, face)) return *mask;
    return StoreMask(character, face,
                     FRasterizer.Rasterize(character, face.Name, face.Em, face.File));
}

// Runs work(rasterizer, begin, end) over [0, count): on this thread alone where there are few,
// else the second half on a helper thread with its own FreeType library and faces (fontconfig is
// safe to share).
template <typename Work>
void PictureTextEngine::Impl::OnTwoThreads(size_t count, const Work& work) {
    static const unsigned processors = UsableProcessors();
    if (count < ParallelDrawMinimum || processors < 2) {
        work(FRasterizer, 0, count);
        return;
    }
    if (!FHelperRasterizer) FHelperRasterizer = std::make_unique<GlyphRasterizer>();
    const size_t half = count / 2;
    // A failure on either thread (memory running out) reaches the caller once both have
    // stopped: an exception must never leave a thread's function or a joinable thread behind.
    std::exception_ptr helperFailure;
    std::thread helper([&] {
        try {
            work(*FHelperRasterizer, half, count);
        } catch (...) {
            helperFailure = std::current_exception();
        }
    });
    try {
        work(FRasterizer, 0, half);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (helperFailure) std::rethrow_exception(helperFailure);
}

std::vector<GlyphMask> PictureTextEngine::Impl::DrawAll(const std::vector<char32_t>& characters,
                                                        const SizedFace& face) {
    std::vector<GlyphMask> masks(characters.size());
    OnTwoThreads(characters.size(), [&](GlyphRasterizer& rasterizer, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            masks[i] = rasterizer.Rasterize(characters[i], face.Name, face.Em, face.File);
        }
    });
    return masks;
}

void PictureTextEngine::Impl::WithMasks(const std::vector<char32_t>& characters,
                                        const SizedFace& face,
                                        const std::function<void(size_t, const GlyphMask&)>& use) {
    std::vector<char32_t> missing;
    for (char32_t character : characters) {
        if (FindMask(character, face) == nullptr) missing.push_back(character);
    }
    std::vector<GlyphMask> drawn = DrawAll(missing, face);
    size_t next = 0;
    for (size_t i = 0; i < characters.size(); ++i) {
        const char32_t character = characters[i];
        const GlyphMask* mask = FindMask(character, face);
        if (mask == nullptr) {
            // Drawn just now, or cached when this began and dropped since.
            mask = next < missing.size() && missing[next] == character
                       ? &StoreMask(character, face, std::move(drawn[next++]))
                       : &CachedMask(character, face);
        }
        use(i, *mask);
    }
}

std::vector<CellSize> PictureTextEngine::Impl::SizeAll(const std::vector<char32_t>& characters,
                                                       const SizedFace& face) {
    // Cells packed for writing already know their sizes: a text measured before it is written,
    // line after line, looks each character up once.
    if (face == FPackedFace && !FPacked.Empty()) {
        std::vector<CellSize> cells(characters.size());
        std::vector<char32_t> rest;
        std::vector<size_t> restAt;
        for (size_t i = 0; i < characters.size(); ++i) {
            if (const PackedCells::Cell* cell = FPacked.Find(characters[i])) {
                cells[i] = {cell->Width, cell->Height};
            } else {
                rest.push_back(characters[i]);
                restAt.push_back(i);
            }
        }
        if (!rest.empty()) {
            const std::vector<CellSize> sized = SizeUnpacked(rest, face);
            for (size_t k = 0; k < rest.size(); ++k) cells[restAt[k]] = sized[k];
        }
        return cells;
    }
    return SizeUnpacked(characters, face);
}

std::vector<CellSize> PictureTextEngine::Impl::SizeUnpacked(const std::vector<char32_t>& characters,
                                                            const SizedFace& face) {
    std::vector<CellSize> cells(characters.size());
    // Cells that fit well within the cache are drawn and kept rather than only measured: the
    // drawing that usually follows finds them, and each glyph is loaded once. More or larger
    // ones are measured without drawing, so that sizing a huge picture costs no memory.
    const auto em = static_cast<size_t>(std::clamp<int64_t>(face.Em, 1, 1 << 16));
    if (characters.size() <= CacheBudgetBytes / 2 / (em * em * 2)) {
        WithMasks(characters, face, [&cells](size_t i, const GlyphMask& mask) {
            cells[i] = {mask.Width, mask.Height};
        });
        return cells;
    }
    OnTwoThreads(characters.size(), [&](GlyphRasterizer& rasterizer, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const GlyphMask* mask = FindMask(characters[i], face);
            cells[i] = mask != nullptr
                           ? CellSize{mask->Width, mask->Height}
                           : rasterizer.Measure(characters[i], face.Name, face.Em, face.File);
        }
    });
    return cells;
}

}  // namespace quillmere
