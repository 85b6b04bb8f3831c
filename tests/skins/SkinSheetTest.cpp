/*
 * Checks the helpers that vet a skin's style sheet and its file names. ReadBoundedFile is expected
 * to read only a regular file no larger than a bound. CheckSheetFiles is expected to refuse a
 * sheet whose url() names point at anything but a missing file or a regular file of sane size.
 * SheetFileReferences is expected to pull out those names the way Qt reads them. ShownFileName and
 * IsStorableFileName are expected to escape and judge names that are not plain text. The file
 * tests run with a temporary folder made current, so relative names in a sheet resolve against the
 * pipes, folder and pictures made there.
 */
#include "SkinSheet.h"

#include <algorithm>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "SkinFolder.h"
#include "TempFolder.h"
#include "TestSystem.h"

namespace {

namespace fs = std::filesystem;
using quillmere::CheckSheetFiles;
using quillmere::ReadBoundedFile;
using quillmere::SheetFileReferences;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// A folder holding a pipe nobody writes to, a folder, a small picture and a file larger than
// any picture a skin names; the current folder while the test runs, as the program's folder is.
class SheetFilesTest : public ::testing::Test {
protected:
    // The previous folder is saved before the change, for TearDown. The change comes before
    // anything is made, so the relative names below land in the temporary folder. "pipe(1)" is for
    // the Parentheses case, where the name itself holds a closing parenthesis.
    void SetUp() override {
        FPrevious = fs::current_path();
        fs::current_path(FFolder.Path());
        ASSERT_TRUE(quillmere::test::MakeFifo("pipe"));
        ASSERT_TRUE(quillmere::test::MakeFifo("pipe(1)"));
        fs::create_directory("folder");
        WriteAll("mark.png", "not really a picture");
        // Sparse: large without taking the room.
        WriteAll("huge.png", "");
        // One byte past SkinNamedFileMaxBytes, so the HugeFile case is over the bound by the
        // smallest amount possible.
        fs::resize_file("huge.png", quillmere::SkinNamedFileMaxBytes + 1);
    }
    // TearDown runs before FFolder is destroyed, so the temporary folder is no longer current when
    // it is removed.
    void TearDown() override { fs::current_path(FPrevious); }

    // An absolute path, unlike the relative "pipe", so that a sheet can name the pipe both ways.
    std::string Pipe() const { return (FFolder.Path() / "pipe").string(); }

    TempFolder FFolder;
    fs::path FPrevious;
};

TEST_F(SheetFilesTest, ReadsOnlyRegularFilesWithinTheBound) {
    WriteAll("small.skn", "QWidget {}");
    // "QWidget {}" is 10 bytes, so a bound of 10 reads it and a bound of 9 does not. The bound is
    // the largest size still read.
    EXPECT_EQ(ReadBoundedFile("small.skn", 10), "QWidget {}");
    EXPECT_EQ(ReadBoundedFile("small.skn", 9), std::nullopt);
    // None of these waits: no writer is needed, nothing is read from a device.
    for (const char* path : {"pipe", "folder", "missing", "/dev/null", "/dev/zero"}) {
        EXPECT_EQ(ReadBoundedFile(path, 1000), std::nullopt) << path;
    }
}

struct SheetCase {
    const char* Name;
    std::string Sheet;
    bool Ok;
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct.
void PrintTo(const SheetCase& c, std::ostream* out) { *out << c.Name; }

class SheetCheckTest : public SheetFilesTest, public ::testing::WithParamInterface<SheetCase> {};

// Each case's sheet is checked as written, after the placeholder is filled in.
TEST_P(SheetCheckTest, NamedFilesMustBeMissingOrRegularFilesOfSaneSize) {
    std::string sheet = GetParam().Sheet;
    // "@PIPE@" stands for the pipe's full path.
    for (std::size_t at; (at = sheet.find("@PIPE@")) != std::string::npos;) {
        sheet.replace(at, 6, Pipe());
    }
    const auto check = CheckSheetFiles(sheet);
    EXPECT_EQ(check.Ok(), GetParam().Ok) << sheet << ": " << check.Message;
    // Message is empty exactly when the check passes, so a refusal always says why.
    EXPECT_EQ(check.Message.empty(), check.Ok());
}

// Ends just inside "url(", so each case appends only the name and its closing text.
const std::string Url = "QPushButton { image: url(";

INSTANTIATE_TEST_SUITE_P(
    Sheets, SheetCheckTest,
    ::testing::Values(
        SheetCase{"NoFiles", "QWidget { color: red; }", true},
        SheetCase{"Resources",
                  Url + ":/skins/check-dark.png); } QLabel { image: url(qrc:/a.png); }", true},
        SheetCase{"RegularFile", Url + "mark.png); }", true},
        SheetCase{"MissingFile", Url + "missing.png); }", true},
        SheetCase{"Pipe", Url + "@PIPE@); }", false},
        SheetCase{"RelativePipe", Url + "pipe); }", false},
        SheetCase{"QuotedPipe", Url + "\"pipe\"); }", false},
        SheetCase{"BlanksAndCommentsAround", Url + " /* c */ 'pipe' ); }", false},
        SheetCase{"UpperCaseUrl", "QPushButton { image: URL(pipe); }", false},
        SheetCase{"Terminal", Url + "/dev/tty); }", false},
        SheetCase{"StandardInput", "QWidget { background-image: url(/dev/stdin); }", false},
        SheetCase{"BorderImage", "QWidget { border-image: url(/dev/zero) 0 0 0 0; }", false},
        SheetCase{"Folder", Url + "folder); }", false},
        SheetCase{"HugeFile", Url + "huge.png); }", false},
        SheetCase{"HexEscapes", Url + "\\00002fdev\\2ftty); }", false},
        SheetCase{"HexEscapesWithBlanks", Url + "\\2f dev\\2f tty); }", false},
        SheetCase{"OtherEscapes", Url + "\\/dev\\/tty); }", false},
        SheetCase{"FileScheme", Url + "file:///dev/tty); }", false},
        SheetCase{"Parentheses", Url + "pipe(1)); }", false},
        SheetCase{"InAComment", "/* url(pipe) */ QWidget { color: red; }", false},
        SheetCase{
            "SheetInAString",
            "QLabel { qproperty-styleSheet: \"QLabel { image: url(\\00005c00002fdev/tty) }\"; }",
            false},
        SheetCase{"MarkupInAString", "QLabel { qproperty-text: \"<img src='mark.png'>\"; }", false},
        SheetCase{"LessThanAlone", "QLabel { qproperty-text: \"1 < 2\"; }", true},
        SheetCase{"MarkupInAComment", "/* by <me@example.com> */ QLabel { color: red; }", true},
        SheetCase{"MarkupAfterACommentMarkInAString",
                  "QLabel { qproperty-text: \"/*\" \"<img src=x>\" \"*/\"; }", false},
        SheetCase{"EscapesNestedTooDeep",
                  "QLabel { qproperty-text: \"\\00005c00005c00005c00005c000041\"; }", false},
        SheetCase{"TooManyNames",
                  [] {
                      std::string sheet;
                      // 1100 references, each one to a missing file, which passes alone
                      // (MissingFile). This sheet can only fail on the number of names.
                      for (int i = 0; i < 1100; ++i) sheet += Url + "missing.png); }\n";
                      return sheet;
                  }(),
                  false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SheetFileReferencesTest, ReadsNamesAsQtDoes) {
    const auto references = SheetFileReferences(
        "a { image: url( \"x y.png\" ); } b { image: url(\\00002ftmp\\00002fz.png); }"
        "c { image: url(:/skins/m.png); } d { border-image: url(file:///srv/b.png); }");
    // A set, so the order and any repeats in the returned names do not matter.
    const std::set<std::string> found(references.begin(), references.end());
    for (const char* expected : {"x y.png", "/tmp/z.png", "/srv/b.png"}) {
        EXPECT_TRUE(found.count(expected)) << expected;
    }
    EXPECT_FALSE(found.count(":/skins/m.png"));
}

struct NameCase {
    std::string Raw;
    std::string Shown;
    bool Storable;
};

TEST(ShownFileNameTest, LookAlikesAndControlsAreEscaped) {
    const std::vector<NameCase> cases = {
        {"海洋.skn", "海洋.skn", true},
        {"a b.skn", "a b.skn", true},
        {"\xff\xfe.skn", "\\xFF\\xFE.skn", false},
        {"\xEF\xBF\xBD\xEF\xBF\xBD.skn", "\\u{FFFD}\\u{FFFD}.skn", true},
        {"\xBA\xA3\xD1\xF3.skn", "\\xBA\\xA3\\xD1\\xF3.skn", false},  // 海洋 in GBK
        {"a\tb.skn", "a\\u{9}b.skn", false},
        {"a\nb.skn", "a\\u{A}b.skn", false},
        {"a\\xFF.skn", "a\\\\xFF.skn", true},
        {" a.skn ", "\\x20a.skn\\x20", false},
        {"a\u200Bb.skn", "a\\u{200B}b.skn", true},
        {"\u202Enks.a", "\\u{202E}nks.a", true},
        {"a\u3000.skn", "a\\u{3000}.skn", true},
        {"\xC0\xAF.skn", "\\xC0\\xAF.skn", false},  // an overlong "/"
    };
    std::set<std::string> shown;
    for (const NameCase& name : cases) {
        EXPECT_EQ(quillmere::ShownFileName(name.Raw), name.Shown) << name.Raw;
        EXPECT_EQ(quillmere::IsStorableFileName(name.Raw), name.Storable) << name.Raw;
        shown.insert(quillmere::ShownFileName(name.Raw));
    }
    // Every raw name must give a different shown text. For example, the literal name "a\xFF.skn"
    // is shown with its backslash doubled, so it cannot be confused with a name holding the byte
    // 0xFF.
    EXPECT_EQ(shown.size(), cases.size());
}

}  // namespace
