// The form the tool's picture takes where it goes: its encoding, mark and line ends, as a
// reader of the file reads it back.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CodePage.h"
#include "OutputText.h"
#include "TempFolder.h"
#include "Utf8.h"

namespace {

namespace fs = std::filesystem;
using quillmere::OutputText;
using quillmere::TextEncoder;
using quillmere::TextEncoding;
using quillmere::test::ChildResult;
using quillmere::test::ReadAll;
using quillmere::test::TempFolder;

const fs::path Tool = QUILLMERE_CLI;
const fs::path GridFont = fs::path(QUILLMERE_TEST_DATA) / "QuillmereGrid.ttf";

// "D" of the grid font at 10 pixels: 3 blank rows, 2 with ink in the middle, 5 blank.
std::string GridD(const std::string& solid, const std::string& blank,
                  const std::string& lineEnd = "\n") {
    const std::string empty = "  " + blank + blank + blank + blank + lineEnd;
    const std::string inked = "  " + blank + solid + solid + blank + lineEnd;
    return empty + empty + empty + inked + inked + empty + empty + empty + empty + empty;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// The encoder's whole output for the slices, in order.
std::string EncodeSlices(const OutputText& form, const std::vector<std::string>& slices) {
    TextEncoder encoder(form);
    std::string out;
    for (const std::string& slice : slices) out += encoder.Encode(slice);
    return out + encoder.Finish();
}

TEST(TextEncoder, ACharacterCutBetweenSlicesComesOutWhole) {
    const std::string text = "顶\n。\n";  // E9 A1 B6 0A E3 80 82 0A
    const OutputText utf16{.Encoding = TextEncoding::Utf16, .Mark = true};
    const std::string whole = EncodeSlices(utf16, {text});
    EXPECT_EQ(whole, std::string("\xFF\xFE", 2) + quillmere::Utf16LeFromUtf8(text));
    for (size_t cut = 1; cut < text.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(EncodeSlices(utf16, {text.substr(0, cut), "", text.substr(cut)}), whole);
        EXPECT_EQ(EncodeSlices({.Encoding = TextEncoding::Gb18030, .CrLf = true},
                               {text.substr(0, cut), text.substr(cut)}),
                  quillmere::Utf8ToCodePage(WithCrLf(text)));
    }
}

TEST(TextEncoder, TheMarkComesOnceBeforeTheFirstByteAndNotForNothing) {
    const OutputText marked{.Mark = true, .CrLf = true};
    EXPECT_EQ(EncodeSlices(marked, {}), "");
    EXPECT_EQ(EncodeSlices(marked, {"", "a\n", "b"}),
              "\xEF\xBB\xBF"
              "a\r\nb");
    EXPECT_TRUE(TextEncoder(OutputText{}).Unchanged());
    EXPECT_FALSE(TextEncoder(marked).Unchanged());
}

class ToolOutputText : public ::testing::Test {
protected:
    ChildResult Run(std::vector<std::string> args) {
        const std::vector<std::string> grid = {"--font-file", GridFont.string(), "--size",
                                               "10",          "--dpi",           "72"};
        args.insert(args.begin(), grid.begin(), grid.end());
        return quillmere::test::RunChild(Tool, args, "", FStreams.Path());
    }
    TempFolder FStreams;
    TempFolder FDir;
};

// The encodings --encoding names, the same on every system but for the line ends.
TEST_F(ToolOutputText, AnEncodingChosenIsWrittenAsChosen) {
#ifdef _WIN32
    const std::string lines = WithCrLf(GridD("顶", "。"));
#else
    const std::string lines = GridD("顶", "。");
#endif
    struct Case {
        const char* Encoding;
        std::string Bytes;
    };
    const std::vector<Case> cases = {
        {"utf-8", lines},
        {"gb18030", quillmere::Utf8ToCodePage(lines)},
        {"utf-16", std::string("\xFF\xFE", 2) + quillmere::Utf16LeFromUtf8(lines)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Encoding);
        const fs::path target = FDir.Path() / quillmere::PathFromUtf8("图.txt");
        const ChildResult result = Run({"--solid", "顶", "--blank", "。", "--encoding", c.Encoding,
                                        "-o", quillmere::Utf8FromPath(target), "D"});
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(ReadAll(target) == c.Bytes) << ReadAll(target);
        // Every byte written counts against the bound, in its encoding.
        const std::string exact = std::to_string(c.Bytes.size());
        const std::string less = std::to_string(c.Bytes.size() - 1);
        EXPECT_EQ(Run({"--solid", "顶", "--blank", "。", "--encoding", c.Encoding, "--max-output",
                       exact, "D"})
                      .Status,
                  0);
        EXPECT_EQ(Run({"--solid", "顶", "--blank", "。", "--encoding", c.Encoding, "--max-output",
                       less, "D"})
                      .Status,
                  1);
    }
    const ChildResult page = Run({"--format", "html", "--encoding", "gb18030", "D"});
    EXPECT_NE(page.Out.find("<meta charset=\"gb18030\">"), std::string::npos) << page.Out;
    EXPECT_EQ(Run({"--encoding", "utf-32", "D"}).Status, 2);
}

// Where nothing is chosen, a file or pipe is written as its readers read it: on Linux UTF-8
// with LF; on Windows (here code page 936) CR LF, in GB18030 where it holds the fill texts, else
// in UTF-8 with its mark. An HTML page stays UTF-8, as it says.
TEST_F(ToolOutputText, WithoutAChoiceTheSystemsReadersReadItRight) {
    // Whether GB18030 gives the text back: not where the system has code page 936 alone (Wine),
    // for characters beyond GBK.
    const auto gb18030Holds = [](const std::string& text) {
        return quillmere::CodePageToUtf8(quillmere::Utf8ToCodePage(text)) == text;
    };
    struct Case {
        std::string Solid;
        std::string Blank;
        const char* Format;
        bool Gb18030;  // on Windows
    };
    const std::vector<Case> cases = {
        {"顶", "。", "text", true},
        {"#", ".", "text", true},
        {"€", "·", "ansi", true},
        // Beyond GBK: GB18030 holds it, but not where the system has code page 936 alone (Wine).
        {"\u0D9E", "\u3000", "text", gb18030Holds("\u0D9E")},
        {"顶", "。", "html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Solid + " " + c.Format);
        const fs::path target = FDir.Path() / quillmere::PathFromUtf8("输出.txt");
        const std::vector<std::string> args = {"--solid",  c.Solid,  "--blank", c.Blank,
                                               "--format", c.Format, "D"};
        std::vector<std::string> toFile = args;
        toFile.insert(toFile.begin(), {"-o", quillmere::Utf8FromPath(target)});
        const ChildResult written = Run(toFile);
        const ChildResult piped = Run(args);
        ASSERT_EQ(written.Status, 0) << written.Err;
        ASSERT_EQ(piped.Status, 0) << piped.Err;
        const std::string file = ReadAll(target);
        EXPECT_TRUE(file == piped.Out);
        std::vector<std::string> utf8Args = args;
        utf8Args.insert(utf8Args.begin(), {"--encoding", "utf-8"});
        const std::string utf8 = Run(utf8Args).Out;
        if (std::string(c.Format) == "text") {
            EXPECT_EQ(utf8, GridD(c.Solid, c.Blank,
                                  utf8.find('\r') == std::string::npos ? "\n" : "\r\n"));
        }
#ifdef _WIN32
        EXPECT_EQ(utf8.find('\n'), utf8.find("\r\n") + 1);
        const bool html = std::string(c.Format) == "html";
        const std::string expected = c.Gb18030 ? quillmere::Utf8ToCodePage(utf8)
                                     : html    ? utf8
                                               : "\xEF\xBB\xBF" + utf8;
        EXPECT_TRUE(file == expected) << file;
        if (c.Gb18030) {
            EXPECT_EQ(quillmere::CodePageToUtf8(file), utf8);
        }
#else
        EXPECT_EQ(utf8.find('\r'), std::string::npos);
        EXPECT_TRUE(file == utf8) << file;
#endif
    }
}

}  // namespace
