/*
 * Tests loading and saving the program's options in an INI-style settings file. LoadOptions and
 * ReadOptions turn the file's bytes (code page bytes, or UTF-16 with its mark) into a TAppOptions,
 * and SaveOptions writes them back, rewriting keys in place and keeping every other line. The
 * SettingsFile fixture gives each test a fresh temporary folder with FPath inside it. LoadFrom
 * puts raw bytes there before loading, Save asserts that the outcome is Ok, and FolderEntries
 * lists the folder so a test can check that a save left no stray file.
 */
#include "SettingsFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "AppOptionsPrinter.h"
#include "SettingsSection.h"
#include "TempFolder.h"
#include "Utf8.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadAll;
using test::SectionLine;
using test::Utf16File;
using test::WriteAll;

// The exact bytes that saving default options into an empty folder writes: the section line and
// then the eight keys, each ended by CR LF. Fill texts are stored between a leading "a" and a
// trailing "b", so "SolidEd=a#b" holds "#".
const std::string FirstRunFile = SectionLine +
                                 "\r\n"
                                 "OpenLastChk=0\r\n"
                                 "LastDoc=\r\n"
                                 "SkinName=\r\n"
                                 "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
                                 "FontHeightSe=18\r\n"
                                 "FontHovz=1\r\n"
                                 "SolidEd=a#b\r\n"
                                 "BlankEd=a b\r\n";

// Drops every CR and LF, so "a\r\nb\n" becomes "ab". Comparisons then ignore how a save rewrote
// the line ends.
std::string WithoutLineEnds(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

class SettingsFile : public ::testing::Test {
protected:
    test::TempFolder FFolder;
    // This initializer uses FFolder, which is declared above it and so is constructed first;
    // swapping the two declarations would read a folder that does not exist yet.
    fs::path FPath = FFolder.Path() / "Quillmere.ini";

    // Overwrites FPath with exactly these bytes before loading, so each call starts from a known
    // file; loading by itself writes nothing.
    TAppOptions LoadFrom(const std::string& bytes) {
        WriteAll(FPath, bytes);
        return LoadOptions(FPath);
    }

    // A failing ASSERT_TRUE inside this void helper returns only from the helper, not from the
    // calling test. The outcome's Message is printed with the failure.
    void Save(const TAppOptions& options) {
        const Outcome result = SaveOptions(FPath, options);
        ASSERT_TRUE(result.Ok()) << result.Message;
    }

    // Sorted so the result does not depend on the order of directory iteration; tests compare it
    // to detect temporary or extra files that a save left behind.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The folder and the app name plus ".ini" are joined by exactly one slash, whether or not the
// folder already ends in one; "/" gives "/Quillmere.ini".
TEST(SettingsFilePath, JoinsFolderAndAppNameWithOneSlash) {
    EXPECT_EQ(SettingsFilePath("/opt/quillmere", "Quillmere"), "/opt/quillmere/Quillmere.ini");
    EXPECT_EQ(SettingsFilePath("/opt/quillmere/", "Quillmere"), "/opt/quillmere/Quillmere.ini");
    EXPECT_EQ(SettingsFilePath("/", "Quillmere"), "/Quillmere.ini");
}

// With no file at FPath, these defaults come back. They are also the fields of a default-built
// TAppOptions, since the missing-file ReadOptions case further down compares against
// TAppOptions{}.
TEST_F(SettingsFile, FirstRunGivesDefaultsThatDrawSomething) {
    const TAppOptions loaded = LoadOptions(FPath);
    EXPECT_FALSE(loaded.OpenLast);
    EXPECT_EQ(loaded.LastDoc, "");
    EXPECT_EQ(loaded.SkinName, "");
    EXPECT_EQ(loaded.FontName, "宋体");
    EXPECT_EQ(loaded.FontHeight, 18);
    EXPECT_TRUE(loaded.Horizontal);
    EXPECT_EQ(loaded.SolidText, "#");
    EXPECT_EQ(loaded.BlankText, " ");
    EXPECT_FALSE(fs::exists(FPath)) << "loading must write nothing";
}

// Saving the defaults creates only the settings file, and it holds exactly FirstRunFile.
TEST_F(SettingsFile, FirstRunSaveWritesTheNineLines) {
    Save(LoadOptions(FPath));
    EXPECT_EQ(ReadAll(FPath), FirstRunFile);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Quillmere.ini"});
}

// Each case puts one or more lines under the section line. The expected TAppOptions uses
// designated initializers, so unnamed fields keep their defaults and the initializers must follow
// the declaration order of the fields.
TEST_F(SettingsFile, StoredValuesGiveTheirFields) {
    struct Case {
        std::string Lines;  // under the section line
        TAppOptions Loaded;
    };
    // Wrapped as "a" + 3000 '#' + "b", the value loads as only 2045 '#': a long value is cut
    // short, and its first and last characters are then dropped as for any fill text.
    const std::string big(3000, '#');
    // Font height accepts decimal, 0x and $ hex ("0x14" and "$14" give 20), zero and negatives;
    // text, an empty value or 4294967296 falls back to 18. FontHovz is false only for 0, even
    // "true" and -1 give true, while OpenLastChk is true only for 1. Names are trimmed,
    // surrounding double or single quotes are removed, and a NUL ends the value ("ab\0cd" gives
    // "ab").
    const Case cases[] = {
        {"FontHeightSe=0x14", {.FontHeight = 20}},
        {"FontHeightSe=$14", {.FontHeight = 20}},
        {"FontHeightSe=-5", {.FontHeight = -5}},
        {"FontHeightSe=0", {.FontHeight = 0}},
        {"FontHeightSe=abc", {.FontHeight = 18}},
        {"FontHeightSe=", {.FontHeight = 18}},
        {"FontHeightSe=4294967296", {.FontHeight = 18}},
        {"FontHovz=0", {.Horizontal = false}},
        {"FontHovz=2", {.Horizontal = true}},
        {"FontHovz=-1", {.Horizontal = true}},
        {"FontHovz=true", {.Horizontal = true}},
        {"OpenLastChk=1", {.OpenLast = true}},
        {"OpenLastChk=true", {.OpenLast = false}},
        {"FontNameCbb=", {.FontName = ""}},
        {"FontNameCbb=  Noto Serif CJK SC  ", {.FontName = "Noto Serif CJK SC"}},
        {"LastDoc=/home/me/a.txt", {.LastDoc = "/home/me/a.txt"}},
        {"SkinName=\"/skins/Blue Sky.skn\"", {.SkinName = "/skins/Blue Sky.skn"}},
        {"SkinName='/skins/x.skn'", {.SkinName = "/skins/x.skn"}},
        {"SkinName=ab\0cd"s, {.SkinName = "ab"}},
        // A key that is present keeps its value; only a missing one gives the visible default.
        {"SolidEd=", {.SolidText = ""}},
        {"SolidEd=ab", {.SolidText = ""}},
        {"SolidEd=a", {.SolidText = ""}},
        {"SolidEd=a#b", {.SolidText = "#"}},
        {"SolidEd=x#y", {.SolidText = "#"}},
        {"SolidEd=###", {.SolidText = "#"}},
        {"SolidEd=a b", {.SolidText = " "}},
        {"SolidEd=  a  #  b  ", {.SolidText = "  #  "}},
        {"SolidEd=\"a#b\"", {.SolidText = "#"}},
        {"BlankEd=ab", {.BlankText = ""}},
        {"BlankEd=a..b", {.BlankText = ".."}},
        {"SolidEd=a" + big + "b", {.SolidText = big.substr(0, 2045)}},
        {"solided=a*b\r\nFONTHOVZ=0\r\nfontheightse=7",
         {.FontHeight = 7, .Horizontal = false, .SolidText = "*"}},
        {"FontHovz=0\r\nFontHovz=1", {.Horizontal = false}},
        {"FontHovz\r\nFontHovz=0", {.Horizontal = false}},
        {";FontHovz=0", {.Horizontal = true}},
        {"[Other]\r\nFontHovz=0", {.Horizontal = true}},
        {"[Other]\r\nFontHovz=0\r\n" + SectionLine + "\r\nFontHeightSe=9", {.FontHeight = 9}},
    };
    // Fill texts are trimmed, unquoted and then lose their first and last characters: "  a  #  b
    // " gives "  #  ". Keys match whatever their case, the first of two duplicates wins, and lines
    // without '=', ';' lines and other sections are ignored, though the section repeated later is
    // read again.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadFrom(SectionLine + "\r\n" + c.Lines + "\r\n"), c.Loaded) << c.Lines;
    }
}

// Values in code page 936 bytes load as UTF-8.
TEST_F(SettingsFile, ReadsAFileTheWindowsProgramWrote) {
    // Code page 936 bytes: 蓝色 C0B6 C9AB, 黑体 BADA CCE5, 报价 B1A8 BCDB, ■ A1F6, ideographic
    // space A1A1.
    const std::string windowsFile = SectionLine +
                                    "\r\n"
                                    "OpenLastChk=1\r\n"
                                    "LastDoc=D:\\\xB1\xA8\xBC\xDB.txt\r\n"
                                    "SkinName=C:\\Quillmere\\Skins\\\xC0\xB6\xC9\xAB.skn\r\n"
                                    "FontNameCbb=\xBA\xDA\xCC\xE5\r\n"
                                    "FontHeightSe=24\r\n"
                                    "FontHovz=0\r\n"
                                    "SolidEd=a\xA1\xF6"
                                    "b\r\n"
                                    "BlankEd=a\xA1\xA1"
                                    "b\r\n";
    const TAppOptions loaded = LoadFrom(windowsFile);
    const TAppOptions expected{.OpenLast = true,
                               .LastDoc = "D:\\报价.txt",
                               .SkinName = "C:\\Quillmere\\Skins\\蓝色.skn",
                               .FontName = "黑体",
                               .FontHeight = 24,
                               .Horizontal = false,
                               .SolidText = "■",
                               .BlankText = "　"};
    EXPECT_EQ(loaded, expected);

    // Saving the unchanged options reproduces the input byte for byte: values go back in the same
    // code page, and every key keeps its line and its place.
    Save(loaded);
    EXPECT_EQ(ReadAll(FPath), windowsFile);
}

// A single byte 0x80 must load as the euro sign, not as a replacement character.
TEST_F(SettingsFile, ReadsTheEuroSignOfCodePage936) {
    EXPECT_EQ(LoadFrom(SectionLine + "\r\nLastDoc=\x80"
                                     "5.txt\r\n")
                  .LastDoc,
              "€5.txt");
}

// The loop variable is a std::string copy of each literal, so text + " " concatenates strings
// rather than adding to a pointer. Each text must survive a save and a load although loading
// trims, unquotes and strips the wrapper; BlankText adds a trailing space as a further case.
TEST_F(SettingsFile, FillTextsComeBackExactlyAsSaved) {
    for (const std::string text : {"", " ", "  ", " # ", "#  ", "\t#", "\"#\"", "'", "\"", " '#' ",
                                   "a", "ab", "中 文", " 中", "😀"}) {
        const TAppOptions saved{.SolidText = text, .BlankText = text + " "};
        Save(saved);
        EXPECT_EQ(LoadOptions(FPath), saved) << "fill text: [" << text << "]";
    }
}

// A character that the code page lacks must be written as a multibyte sequence, not as '?' (no '?'
// may appear anywhere in the file), and must load back unchanged.
TEST_F(SettingsFile, CharactersOutsideCodePage936SurviveASave) {
    const TAppOptions saved{.SkinName = "/home/me/skins/\xF0\xA0\x80\x80.skn",  // U+20000
                            .FontName = "Noto Color Emoji",
                            .SolidText = "😀"};
    Save(saved);
    const std::string bytes = ReadAll(FPath);
    EXPECT_NE(bytes.find("SolidEd=a\x94\x39\xFC\x36"
                         "b\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    EXPECT_EQ(LoadOptions(FPath), saved);
}

// Existing keys are rewritten where they stand, keeping the file's own spelling of the key, and
// the quotes are dropped. Comment lines, unknown keys and the other section stay as they were.
// Missing keys go after the section's last key, before the blank line, in FirstRunFile order with
// the present keys skipped.
TEST_F(SettingsFile, UpdatesKeysInPlaceAndKeepsEverythingElse) {
    const std::string before = "; written by hand\r\n" + SectionLine +
                               "\r\n"
                               "fonthovz=0\r\n"
                               "SKINNAME=\"/skins/Blue Sky.skn\"\r\n"
                               "Comment=keep me\r\n"
                               "\r\n"
                               "[Window]\r\n"
                               "Left=10\r\n";
    TAppOptions options = LoadFrom(before);
    EXPECT_FALSE(options.Horizontal);
    EXPECT_EQ(options.SkinName, "/skins/Blue Sky.skn");
    // Flipped so the in-place rewrite of "fonthovz" is visible in the saved bytes.
    options.Horizontal = true;
    Save(options);
    EXPECT_EQ(ReadAll(FPath), "; written by hand\r\n" + SectionLine +
                                  "\r\n"
                                  "fonthovz=1\r\n"
                                  "SKINNAME=/skins/Blue Sky.skn\r\n"
                                  "Comment=keep me\r\n"
                                  "OpenLastChk=0\r\n"
                                  "LastDoc=\r\n"
                                  "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
                                  "FontHeightSe=18\r\n"
                                  "SolidEd=a#b\r\n"
                                  "BlankEd=a b\r\n"
                                  "\r\n"
                                  "[Window]\r\n"
                                  "Left=10\r\n");
}

// CR and LF inside a value are saved as spaces, a CR LF pair as one ("one\r\ntwo" gives "one
// two"), so "FontHovz=0" stays inside LastDoc and Horizontal keeps its default of true.
TEST_F(SettingsFile, AValueNeverAddsALineOrAKey) {
    const TAppOptions saved{.LastDoc = "one\r\ntwo\nFontHovz=0", .FontName = "Sans\rSerif"};
    Save(saved);
    const TAppOptions loaded = LoadOptions(FPath);
    EXPECT_EQ(loaded.LastDoc, "one two FontHovz=0");
    EXPECT_EQ(loaded.FontName, "Sans Serif");
    EXPECT_TRUE(loaded.Horizontal);
}

TEST_F(SettingsFile, BadBytesSpoilOnlyTheirOwnValue) {
    const std::string before = SectionLine +
                               "\r\n"
                               "Note=\xFF\x80\x81\r\n"
                               "SkinName=ab\xFF"
                               "cd\r\n"
                               "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
                               "FontHeightSe=30\r\n";
    // The 0xFF byte becomes U+FFFD (EF BF BD) only in SkinName; the keys after it still load, and
    // the unknown "Note" key keeps its raw bytes through the save.
    TAppOptions options = LoadFrom(before);
    EXPECT_EQ(options.SkinName,
              "ab\xEF\xBF\xBD"
              "cd");
    EXPECT_EQ(options.FontName, "宋体");
    EXPECT_EQ(options.FontHeight, 30);
    Save(options);
    EXPECT_EQ(ReadAll(FPath), SectionLine +
                                  "\r\n"
                                  "Note=\xFF\x80\x81\r\n"
                                  // The skin name is only stored: its bytes go back as they came.
                                  "SkinName=ab\xFF"
                                  "cd\r\n"
                                  "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
                                  "FontHeightSe=30\r\n"
                                  "OpenLastChk=0\r\n"
                                  "LastDoc=\r\n"
                                  "FontHovz=1\r\n"
                                  "SolidEd=a#b\r\n"
                                  "BlankEd=a b\r\n");
}

// A file loaded and saved again: a section that is missing is added right after the last line,
// and values the program only stores keep their bytes until the program changes them.
TEST_F(SettingsFile, SavingAddsTheSectionDirectlyAndKeepsStoredBytes) {
    struct Case {
        std::string Before;
        std::optional<std::string> NewSkinName;  // what the program chose, if anything
        std::string After;
    };
    const std::string otherKeys =
        "OpenLastChk=0\r\n"
        "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
        "FontHeightSe=18\r\n"
        "FontHovz=1\r\n"
        "SolidEd=a#b\r\n"
        "BlankEd=a b\r\n";
    // With no section in the file, FirstRunFile is appended after the last line. A last line with
    // no line end gets CR LF first, and a trailing blank line is kept. Stored bytes that are not
    // valid in the code page, quoted ones too, stay as they are. Once the program sets a new skin
    // name, that name is written in the code page, while LastDoc keeps its byte but loses its
    // quotes.
    const Case cases[] = {
        {"[Other]\r\nA=1\r\n", {}, "[Other]\r\nA=1\r\n" + FirstRunFile},
        {"; note", {}, "; note\r\n" + FirstRunFile},
        {"[Other]\r\nA=1\r\n\r\n", {}, "[Other]\r\nA=1\r\n\r\n" + FirstRunFile},
        {SectionLine + "\r\nLastDoc=C:\\\xFF\xFE.txt\r\nSkinName=Skins\\\x81.skn\r\n",
         {},
         SectionLine + "\r\nLastDoc=C:\\\xFF\xFE.txt\r\nSkinName=Skins\\\x81.skn\r\n" + otherKeys},
        {SectionLine + "\r\nLastDoc=\x80\r\nSkinName=\" \xFF \"\r\n",
         {},
         SectionLine + "\r\nLastDoc=\x80\r\nSkinName=\" \xFF \"\r\n" + otherKeys},
        {SectionLine + "\r\nLastDoc='\xFF'\r\nSkinName=\xFF.skn\r\n", "新.skn",
         SectionLine + "\r\nLastDoc=\xFF\r\nSkinName=\xD0\xC2.skn\r\n" + otherKeys},
    };
    // LoadFrom overwrites the file on each pass, so no case sees the previous case's save.
    for (const Case& c : cases) {
        TAppOptions options = LoadFrom(c.Before);
        if (c.NewSkinName) options.SkinName = *c.NewSkinName;
        Save(options);
        EXPECT_EQ(ReadAll(FPath), c.After) << c.Before;
    }
}

TEST_F(SettingsFile, GarbageLoadsWhatItCanAndIsWrittenBackWithItsOtherLines) {
    // A fixed seed keeps the garbage identical on every run.
    std::mt19937 random(7);
    std::string binary(100'000, '\0');
    for (char& c : binary) {
        c = static_cast<char>(random() % 256);
        // CR and LF become NUL, so the whole binary block is one line.
        if (c == '\r' || c == '\n') c = '\0';
    }
    binary[0] = 'B';  // not "[", so it starts no section
    const std::string hugeLine(4'000'000, 'z');
    // About 8.1 MB in all (two 4,000,000-byte halves plus 100,000 bytes), so the size bound must
    // allow at least that. The section line is ended by a lone CR, the section occurs a second
    // time with LF line ends, and the file has no final line end.
    const std::string before = binary + "\n" + SectionLine +
                               "\r"
                               "no equals sign on this line\r\n" +
                               hugeLine + "=" + hugeLine +
                               "\r\n"
                               "FontHeightSe=33\r\n" +
                               "\0\0\0"s + "\r\n" + SectionLine +
                               "\r\n"
                               "FontHovz=0\n"
                               "SolidEd=a*b";  // no final line end

    const TAppOptions loaded = LoadFrom(before);
    // FontHeight comes from the first occurrence of the section; Horizontal and SolidText come
    // from the second.
    EXPECT_EQ(loaded, (TAppOptions{.FontHeight = 33, .Horizontal = false, .SolidText = "*"}));

    Save(loaded);
    // Every line end becomes CR LF and a final one is added. Missing keys go after the first
    // section's last line (the NUL line), and the second section keeps its own keys.
    EXPECT_EQ(ReadAll(FPath), binary + "\r\n" + SectionLine +
                                  "\r\n"
                                  "no equals sign on this line\r\n" +
                                  hugeLine + "=" + hugeLine +
                                  "\r\n"
                                  "FontHeightSe=33\r\n" +
                                  "\0\0\0"s +
                                  "\r\n"
                                  "OpenLastChk=0\r\n"
                                  "LastDoc=\r\n"
                                  "SkinName=\r\n"
                                  "FontNameCbb=\xCB\xCE\xCC\xE5\r\n"
                                  "BlankEd=a b\r\n" +
                                  SectionLine +
                                  "\r\n"
                                  "FontHovz=0\r\n"
                                  "SolidEd=a*b\r\n");
}

// Random bytes of these sizes hold no section, so they load as the defaults. After a save, every
// original byte except line ends must remain, followed by FirstRunFile.
TEST_F(SettingsFile, RandomBytesLoadAsDefaultsAndSurviveASave) {
    std::mt19937 random(2024);
    for (const size_t size : {1u, 2u, 100u, 4096u, 70'000u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 256);
        SCOPED_TRACE(size);
        EXPECT_EQ(LoadFrom(bytes), TAppOptions{});
        Save(TAppOptions{});
        // Line ends may change (to CR LF, and one is added), but no other byte may.
        EXPECT_EQ(WithoutLineEnds(ReadAll(FPath)),
                  WithoutLineEnds(bytes) + WithoutLineEnds(FirstRunFile));
    }
}

// A file of NUL bytes only is not an error; it gives the defaults.
TEST_F(SettingsFile, NulBytesOnlyLoadAsDefaults) {
    EXPECT_EQ(LoadFrom(std::string(1000, '\0')), TAppOptions{});
}

// Each failing save must name its path in UTF-8, and must neither create nor change a file.
// Loading such a path gives the defaults.
TEST_F(SettingsFile, AFailedSaveReportsThePathAndLeavesTheOldFile) {
    struct Case {
        const char* Name;
        fs::path Path;
    };
    // The folder of the path is a plain file: nothing can be created in it.
    const fs::path plainFile = FFolder.Path() / "not-a-folder";
    WriteAll(plainFile, FirstRunFile);
    // A folder stands where the file should be.
    const fs::path folderInTheWay = FFolder.Path() / "Quillmere.ini";
    fs::create_directory(folderInTheWay);
    WriteAll(folderInTheWay / "inside", "kept");

    // The same in a folder of a Chinese name, which the message shows in its own characters.
    const fs::path chineseFile = FFolder.Path() / quillmere::PathFromUtf8("工具");
    WriteAll(chineseFile, FirstRunFile);

    const Case cases[] = {
        {"folder is a file", plainFile / "Quillmere.ini"},
        {"path is a folder", folderInTheWay},
        {"folder of a Chinese name is a file", chineseFile / "Quillmere.ini"},
    };
    // Taken after the setup, so any file that a failed save creates shows up as a difference at
    // the end.
    const std::vector<std::string> entries = FolderEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Outcome result = SaveOptions(c.Path, TAppOptions{.FontHeight = 40});
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.Message, "Unable to write to " + quillmere::Utf8FromPath(c.Path));
        EXPECT_EQ(LoadOptions(c.Path), TAppOptions{});
    }
    EXPECT_EQ(ReadAll(plainFile), FirstRunFile);
    EXPECT_EQ(ReadAll(folderInTheWay / "inside"), "kept");
    EXPECT_EQ(FolderEntries(), entries);
}

// A settings file in UTF-16 with its mark is read as such, and written back in UTF-16 with its
// mark, every other line kept; it never turns into code page bytes.
TEST_F(SettingsFile, AUtf16FileIsReadAndWrittenBackAsUtf16) {
    // Characters beyond GBK where the settings' code page is GB18030 (Linux, Windows); a system
    // with code page 936 alone (Wine) holds only GBK's.
#ifdef _WIN32
    const bool gb18030 = IsValidCodePage(54936) != 0;
#else
    // Elsewhere, code points beyond GBK are assumed to be available.
    const bool gb18030 = true;
#endif
    // Without GB18030, characters inside GBK take the place of those beyond it.
    const std::u16string face = gb18030 ? u"\U0001F600" : u"表";
    const std::u16string rare = gb18030 ? u"\U00020000" : u"丽";
    const std::string faceUtf8 = gb18030 ? "\U0001F600" : "表";
    const std::u16string before = u"; 注释 " + face + u"\r\n" + u"[基本设置]\r\n" +
                                  u"FontNameCbb=黑体\r\n" + u"FontHeightSe=24\r\n" +
                                  u"FontHovz=0\r\n" + u"SolidEd=a好b\r\n" + u"Note=\u00E9" + rare +
                                  u"\r\n" + u"[其他]\r\n" + u"A=1\r\n";
    // Keys in the UTF-16 text load like code page ones.
    const TAppOptions loaded = LoadFrom(Utf16File(before));
    EXPECT_EQ(loaded,
              (TAppOptions{
                  .FontName = "黑体", .FontHeight = 24, .Horizontal = false, .SolidText = "好"}));

    TAppOptions changed = loaded;
    changed.FontHeight = 30;
    changed.LastDoc = "D:\\报价 " + faceUtf8 + ".txt";
    Save(changed);
    // The changed height is rewritten in place. Missing keys go after "Note" and before the next
    // section with no blank line, and the file stays UTF-16 with its mark, so the emoji in LastDoc
    // survives.
    EXPECT_EQ(ReadAll(FPath),
              Utf16File(u"; 注释 " + face + u"\r\n" + u"[基本设置]\r\n" + u"FontNameCbb=黑体\r\n" +
                        u"FontHeightSe=30\r\n" + u"FontHovz=0\r\n" + u"SolidEd=a好b\r\n" +
                        u"Note=\u00E9" + rare + u"\r\n" + u"OpenLastChk=0\r\n" +
                        u"LastDoc=D:\\报价 " + face + u".txt\r\n" + u"SkinName=\r\n" +
                        u"BlankEd=a b\r\n" + u"[其他]\r\n" + u"A=1\r\n"));
    EXPECT_EQ(LoadOptions(FPath), changed);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Quillmere.ini"});
}

// UTF-16 that holds what UTF-16 text cannot (a surrogate without its pair, a last odd byte) reads
// what it can, and is never written over: a save could not give those units back.
TEST_F(SettingsFile, AUtf16FileThatCannotBeGivenBackIsNotWritten) {
    // substr(2) drops the two-byte mark that Utf16File puts at the start, so the tail continues
    // the same text after the lone surrogate unit. The second file ends with an odd single byte.
    const std::vector<std::string> files = {
        Utf16File(u"[基本设置]\r\nFontHeightSe=24\r\nNote=") + std::string("\x00\xD8", 2) +
            Utf16File(u"x\r\n").substr(2),
        Utf16File(u"[基本设置]\r\nFontHeightSe=24\r\n") + "A",
    };
    for (const std::string& file : files) {
        // What can be read still loads; the save must fail, leaving the file byte for byte and
        // creating no other file.
        EXPECT_EQ(LoadFrom(file).FontHeight, 24);
        const Outcome result = SaveOptions(FPath, TAppOptions{.FontHeight = 40});
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.Message, "Unable to write to " + quillmere::Utf8FromPath(FPath));
        EXPECT_EQ(ReadAll(FPath), file);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Quillmere.ini"});
    }
}

// A file is read within a bound: one larger, whatever it holds, is refused with the reason and
// never written over; so is anything else that cannot be read whole. Nothing there at all gives
// the defaults.
TEST_F(SettingsFile, AFileThatCannotBeReadWholeIsRefusedAndLeftAlone) {
    struct Case {
        const char* Name;
        // Make creates the case's path on disk and returns it; Reason is the exact text
        // ReadOptions must report.
        std::function<fs::path()> Make;
        std::string Reason;
    };
    const Case cases[] = {
        {"larger than the bound",
         [this] {
             WriteAll(FPath, SectionLine + "\r\nFontHeightSe=9\r\n");
             // Zero bytes pad the file after its real content, so the section line still starts
             // it, as is checked after the refused save.
             fs::resize_file(FPath, MaxSettingsFileBytes + 1);
             return FPath;
         },
         "larger than " + std::to_string(MaxSettingsFileBytes) + " bytes"},
        {"a folder",
         [this] {
             fs::create_directory(FFolder.Path() / "folder.ini");
             return FFolder.Path() / "folder.ini";
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path path = c.Make();
        // Recorded only for a regular file, so the refused save can be shown not to change its
        // size.
        const auto size = fs::is_regular_file(path) ? fs::file_size(path) : 0;
        std::string failure;
        // ReadOptions reports the refusal with std::nullopt and a reason, while LoadOptions on the
        // same path falls back to the defaults.
        EXPECT_EQ(ReadOptions(path, failure), std::nullopt);
        EXPECT_EQ(failure, c.Reason);
        EXPECT_EQ(LoadOptions(path), TAppOptions{});
        EXPECT_FALSE(SaveOptions(path, TAppOptions{.FontHeight = 40}).Ok());
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(fs::file_size(path), size);
            EXPECT_EQ(ReadAll(path).substr(0, SectionLine.size()), SectionLine);
        }
        // Removing the path lets later steps reuse FPath with a new file.
        fs::remove_all(path);
    }
    std::string failure;
    // A missing file is not a failure: it reads as the defaults.
    EXPECT_EQ(ReadOptions(FFolder.Path() / "none.ini", failure), TAppOptions{});
    // A file right at the bound is read.
    WriteAll(FPath, SectionLine + "\r\nFontHeightSe=9\r\n");
    // Exactly MaxSettingsFileBytes is still accepted, so the bound is inclusive. The zero-byte
    // padding does not disturb the key that was read.
    fs::resize_file(FPath, MaxSettingsFileBytes);
    EXPECT_EQ(ReadOptions(FPath, failure), TAppOptions{.FontHeight = 9}) << failure;
}

// Permission bits do not stop a privileged user (root), so the read-only cases only mean
// something without such privileges.
bool PermissionBitsApply(const fs::path& scratch) {
    // Makes a folder the owner can list but not write, then tries to create a file in it. Full
    // rights are restored before removal, so remove_all can succeed. Returns true when the
    // creation failed, so the bits are enforced.
    fs::create_directory(scratch);
    fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    const bool created = std::ofstream(scratch / "probe").is_open();
    fs::permissions(scratch, fs::perms::owner_all);
    fs::remove_all(scratch);
    return !created;
}

TEST_F(SettingsFile, ReadOnlyFolderOrFileIsNotWritten) {
    struct Case {
        const char* Name;
        fs::perms FolderPerms;
        fs::perms FilePerms;
    };
    // No write bit for anyone.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
    // The write-only file must not be written either, even though its bits would allow writing it.
    const Case cases[] = {
        {"read-only folder", readOnly | fs::perms::owner_exec, fs::perms::owner_all},
        {"read-only file", fs::perms::owner_all, readOnly},
        {"unreadable file", fs::perms::owner_all, fs::perms::owner_write},
    };
    // Skipped, not failed, when the bits are not enforced, since the failures asserted below could
    // not occur.
    if (!PermissionBitsApply(FFolder.Path() / "scratch")) {
        GTEST_SKIP() << "this user writes regardless of permission bits (root)";
    }
    const std::string old = SectionLine + "\r\nFontHeightSe=9";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteAll(FPath, old);
        fs::permissions(FPath, c.FilePerms);
        fs::permissions(FFolder.Path(), c.FolderPerms);
        // The rights are restored right after the save and before any expectation, so a failure
        // cannot leave the folder locked, and ReadAll and the next WriteAll can work.
        const Outcome result = SaveOptions(FPath, TAppOptions{.FontHeight = 40});
        fs::permissions(FFolder.Path(), fs::perms::owner_all);
        // Restores read as well, which the write-only case removed.
        fs::permissions(FPath, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.Message, "Unable to write to " + quillmere::Utf8FromPath(FPath));
        EXPECT_EQ(ReadAll(FPath), old);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Quillmere.ini"});
    }
}

TEST_F(SettingsFile, SaveReplacesTheFileKeepingItsModeAndLink) {
    const fs::path realFile = FFolder.Path() / "real.ini";
    WriteAll(realFile, FirstRunFile);
    // Group read is set so that a kept mode differs from one a new file might get.
    fs::permissions(realFile,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The relative target resolves inside the same folder.
    fs::create_symlink("real.ini", FPath);

    // The save must write through the link: the link stays, real.ini gets the new value and keeps
    // its mode, and no temporary file remains.
    Save(TAppOptions{.FontHeight = 40});

    EXPECT_TRUE(fs::is_symlink(FPath));
    EXPECT_EQ(LoadOptions(realFile).FontHeight, 40);
    EXPECT_EQ(fs::status(realFile).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Quillmere.ini", "real.ini"}));
}

}  // namespace
}  // namespace quillmere
