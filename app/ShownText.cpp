#include "ShownText.h"

#include <stdexcept>
#include <utility>

#include <QStringDecoder>
#include <QTextBlock>
#include <QThread>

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

std::optional<QString> WriteShownText(PictureTextEngine& engine, bool horizontal,
                                      std::string_view text, const FontSpec& font,
                                      const FillTexts& fill, uint64_t bytes, std::stop_token stop) {
    // The picture is decoded slice by slice straight into the shown text, which the estimate
    // sizes beforehand: UTF-16 never takes more units than UTF-8 takes bytes.
    QString shown(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    PreferHugePages(shown.data(), static_cast<std::size_t>(bytes) * sizeof(QChar));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar* const start = shown.data();
    QChar* end = start;
    uint64_t received = 0;
    const bool whole =
        engine.WriteText(horizontal, text, font, fill, false, [&](std::string_view slice) {
            received += slice.size();
            // More than estimated: never written past the end.
            if (received > bytes || stop.stop_requested()) return false;
            end = decoder.appendToBuffer(end, QByteArrayView(slice.data(), slice.size()));
            return true;
        });
    if (stop.stop_requested()) return std::nullopt;
    if (!whole) throw std::runtime_error("字符画的大小与估计不符。");
    shown.truncate(end - start);
    return shown;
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

std::optional<ShownDocument> MakeShownDocument(PictureTextEngine& engine, bool horizontal,
                                               std::string_view text, const FontSpec& font,
                                               const FillTexts& fill, uint64_t bytes,
                                               std::stop_token stop, QThread* home) {
    std::optional<QString> shown =
        WriteShownText(engine, horizontal, text, font, fill, bytes, stop);
    if (!shown) return std::nullopt;
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(*shown);
    // Every line's own layout object, which showing the document makes for every line, is made
    // here, where it keeps no one waiting.
    for (QTextBlock block = document->firstBlock(); block.isValid() && !stop.stop_requested();
         block = block.next()) {
        block.layout();
    }
    if (stop.stop_requested()) return std::nullopt;
    document->moveToThread(home);
    return ShownDocument{std::move(document), std::move(*shown)};
}

}  // namespace quillmere
