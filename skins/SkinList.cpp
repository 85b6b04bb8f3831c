#include "SkinList.h"

#include <algorithm>

#ifndef QUILLMERE_SKIN_SERVER_HOST
#error "The build names the skin server's host"
#endif

namespace quillmere {
namespace {

bool IsBlankOrControl(char byte) { return static_cast<unsigned char>(byte) <= 32; }

std::string_view Trim(std::string_view line) {
    while (!line.empty() && IsBlankOrControl(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlankOrControl(line.back())) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string SkinListAddress() {
    return std::string("http://") + QUILLMERE_SKIN_SERVER_HOST + "/skins/skinslist.txt";
}

std::size_t LastPos(std::string_view subText, std::string_view text) {
    if (text.size() < subText.size()) return 0;
    // Counting down to 1 rather than 0 keeps the unsigned index from wrapping; start - 1 is the
    // 0-based offset tried.
    for (std::size_t start = text.size() - subText.size() + 1; start >= 1; --start) {
        if (text.substr(start - 1, subText.size()) == subText) return start;
    }
    return 0;
}

std::vector<std::string> SkinAddresses(std::string_view listText) {
    std::vector<std::string> addresses;
    while (!listText.empty()) {
        const std::size_t end = listText.find_first_of("\r\n");
        const std::string_view line = Trim(listText.substr(0, end));
        if (line.find("http://") != std::string_view::npos) addresses.emplace_back(line);
        if (end == std::string_view::npos) break;
        // CR LF is consumed as one break so it yields no extra blank line; a lone CR or LF takes
        // one byte.
        const bool crLf =
            listText[end] == '\r' && end + 1 < listText.size() && listText[end + 1] == '\n';
        listText.remove_prefix(end + (crLf ? 2 : 1));
    }
    return addresses;
}

std::string SkinFileName(std::string_view address) {
    // For "h/a.skn" LastPos gives 2, so substr(2) is "a.skn"; no "/" gives 0 and keeps the whole
    // address.
    return std::string(address.substr(LastPos("/", address)));
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char byte) {
        const auto code = static_cast<unsigned char>(byte);
        return code < 32 || code == 127 || byte == '/' || byte == '\\' || byte == ':';
    });
}

}  // namespace quillmere
