// Any bytes as a skin's style sheet, and as two file names split at the first zero byte: the
// names a sheet is found to give are never empty, never resources and never longer than the
// sheet; the check gives a reason exactly when it refuses; two different file names never show
// the same, and what shows is valid UTF-8 without control characters.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SkinFolder.h"
#include "SkinSheet.h"

namespace {

bool IsValidUtf8WithoutControls(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0x20 || lead == 0x7F || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4 ||
            at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    for (const std::string& reference : quillmere::SheetFileReferences(input)) {
        if (reference.empty() || reference.front() == ':' || reference.size() > input.size()) {
            std::abort();
        }
    }
    const quillmere::Outcome check = quillmere::CheckSheetFiles(input);
    if (check.Ok() != check.Message.empty()) std::abort();

    const std::size_t split = input.find('\0');
    const std::string_view first = input.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const std::string shownFirst = quillmere::ShownFileName(first);
    const std::string shownSecond = quillmere::ShownFileName(second);
    if ((first == second) != (shownFirst == shownSecond)) std::abort();
    if (!IsValidUtf8WithoutControls(shownFirst)) std::abort();
    if (quillmere::IsStorableFileName(first) && !IsValidUtf8WithoutControls(first)) std::abort();
    return 0;
}
