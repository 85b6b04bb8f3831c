#include "CodePage.h"

#include <array>
#include <cerrno>
#include <stdexcept>

#include <iconv.h>

#include "Utf8.h"

namespace quillmere {
namespace {

constexpr const char* FileEncoding = "GB18030";
constexpr std::string_view Utf8Replacement = "\xEF\xBF\xBD";          // U+FFFD
constexpr std::string_view CodePageReplacement = "\x84\x31\xA4\x37";  // U+FFFD in GB18030
constexpr std::string_view Utf8Euro = "\xE2\x82\xAC";                 // U+20AC

class Converter final {
public:
    explicit Converter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("No iconv converter from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(FHandle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `input`. Where the converter stops at a sequence it cannot take,
    // `skipBad` appends what stands for it and says how many input bytes it stands for.
    template <typename SkipBad>
    std::string Convert(std::string_view input, SkipBad skipBad) {
        std::string output;
        output.reserve(input.size() + input.size() / 2);
        std::array<char, 16384> buffer;
        auto* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer.data();
            size_t outLeft = buffer.size();
            const size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            output.append(buffer.data(), out);
            if (result != static_cast<size_t>(-1) || error == E2BIG) continue;
            // EILSEQ, or EINVAL for a sequence cut off by the end of the input.
            const size_t skipped = skipBad(std::string_view(in, inLeft), output);
            in += skipped;
            inLeft -= skipped;
            iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
        }
        return output;
    }

private:
    iconv_t FHandle;
};

}  // namespace

std::string CodePageToUtf8(std::string_view bytes) {
    Converter converter("UTF-8", FileEncoding);
    return converter.Convert(bytes, [](std::string_view rest, std::string& output) {
        output += rest[0] == '\x80' ? Utf8Euro : Utf8Replacement;
        return size_t{1};
    });
}

std::string Utf8ToCodePage(std::string_view utf8) {
    Converter converter(FileEncoding, "UTF-8");
    return converter.Convert(utf8, [](std::string_view rest, std::string& output) {
        output += CodePageReplacement;
        return Utf8SequenceSpan(rest);
    });
}

}  // namespace quillmere
