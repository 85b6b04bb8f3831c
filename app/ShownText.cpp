#include "ShownText.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "Utf8.h"

namespace quillmere {

namespace {

// A picture of tens of megabytes is written once into a buffer that is new each time. Backed by
// huge pages where the system offers them, the first writes cost a fault per 2 MiB rather than
// one per 4 KiB page; elsewhere, or where they are refused, the buffer is used as it is.
void PreferHugePages(void* data, std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + HugePage - 1) & ~(HugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HugePage - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace

uint64_t ShownBytes(PictureTextEngine& engine, bool horizontal, std::string_view text,
                    const FontSpec& font, const FillTexts& fill, uint64_t maxBytes) {
    const uint64_t bytes = engine.EstimateOutput(horizontal, text, font, fill).Bytes;
    if (bytes > maxBytes) {
        throw std::runtime_error(QStringLiteral("字符画太大：约 %1 字节，超过了上限 %2 "
                                                "字节。请减小字号、缩短填充文字或减少字数。")
                                     .arg(bytes)
                                     .arg(maxBytes)
                                     .toStdString());
    }
    return bytes;
}

std::optional<std::string> WriteShownText(PictureTextEngine& engine, bool horizontal,
                                          std::string_view text, const FontSpec& font,
                                          const FillTexts& fill, uint64_t bytes,
                                          std::stop_token stop) {
    // The picture is written slice by slice straight into a text that the estimate sizes
    // beforehand.
    std::string shown;
    shown.reserve(static_cast<std::size_t>(bytes));
    PreferHugePages(shown.data(), static_cast<std::size_t>(bytes));
    const bool whole =
        engine.WriteText(horizontal, text, font, fill, false, [&](std::string_view slice) {
            // More than estimated: never written past what was sized.
            if (shown.size() + slice.size() > bytes || stop.stop_requested()) return false;
            shown.append(slice);
            return true;
        });
    if (stop.stop_requested()) return std::nullopt;
    if (!whole) throw std::runtime_error("字符画的大小与估计不符。");
    return shown;
}

std::unique_ptr<PictureLines> MakePictureLines(PictureTextEngine& engine, bool horizontal,
                                               std::string_view text, const FontSpec& font,
                                               const FillTexts& fill, uint64_t bytes,
                                               const LineMeasure& measure, std::stop_token stop) {
    std::optional<std::string> shown =
        WriteShownText(engine, horizontal, text, font, fill, bytes, stop);
    if (!shown) return nullptr;
    return PictureLines::FromText(std::move(*shown), measure, stop);
}

std::u32string FillCharacters(const FillTexts& fill) {
    std::u32string characters = DecodeUtf8(fill.SolidText + fill.BlankText);
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
}

ShownStart DrawShownStart(PictureTextEngine& engine, bool horizontal, std::string_view text,
                          const FontSpec& font, const FillTexts& fill, uint64_t maxBytes,
                          const std::function<bool(const QString&)>& enough) {
    // Twice as many characters each time: the pictures drawn on the way cost at most as much
    // as the last one.
    for (std::size_t count = 1;; count *= 2) {
        const std::size_t length = LeadingCharacterBytes(text, count);
        std::string picture;
        engine.WriteText(horizontal, text.substr(0, length), font, fill, false,
                         [&picture](std::string_view slice) {
                             picture += slice;
                             return true;
                         });
        const bool whole = length == text.size();
        QString shown = QString::fromUtf8(picture);
        if (whole || picture.size() >= maxBytes || enough(shown)) return {std::move(shown), whole};
    }
}

}  // namespace quillmere
