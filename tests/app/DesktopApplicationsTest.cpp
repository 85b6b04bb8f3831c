// Whether the desktop has an application for a type of file, read from its own files.

#include "DesktopApplications.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::TempFolder;

// An application entry with no MimeType line, so on its own it answers for no type; the cases give
// it one through a MimeType line, an association or a default.
const std::string Reader = "[Desktop Entry]\nType=Application\nName=Reader\nExec=reader %f\n";
const std::string ChmReader = Reader + "MimeType=application/x-chm;\n";

// `text` followed by a remark that makes it `size` bytes long.
std::string Padded(const std::string& text, std::uint64_t size) {
    // The remark starts on a line of its own because every caller's text ends with "\n", and the
    // sizes add up exactly: a 60-byte text padded to 100 gives 60 + 1 + 38 + 1 = 100 bytes.
    // Callers pass a size of at least text.size() + 2.
    return text + "#" + std::string(size - text.size() - 2, 'x') + "\n";
}

// A desktop in a temporary folder: the user's and the system's configuration and data folders.
class Desktop {
public:
    fs::path Path(const std::string& relative) const { return FRoot.Path() / relative; }
    void Write(const std::string& relative, const std::string& text) const {
        // Sub-folders such as home/applications/kde do not exist yet, so they are made before the
        // file is written.
        fs::create_directories(Path(relative).parent_path());
        quillmere::test::WriteAll(Path(relative), text);
    }
    quillmere::DesktopFolders Folders() const {
        const auto q = [this](const char* relative) {
            return QString::fromStdString(Path(relative).string());
        };
        // The user's folder comes first in each list (config before etc, home before usr), which
        // the hiding cases depend on. The desktop name "xfce" is why etc/xfce-mimeapps.list is
        // read.
        return {{q("config"), q("etc")}, {q("home"), q("usr")}, {"xfce"}};
    }

private:
    TempFolder FRoot;
};

// These cases count application/x-chm and its alias application/vnd.ms-htmlhelp as the same type
// of help file. Each case builds a fresh Desktop, so no files carry over from one case to the
// next.
TEST(DesktopApplications, FindsAReaderForATypeOrItsAlias) {
    struct Case {
        const char* Name;
        std::function<void(const Desktop&)> Make;
        bool Found;
    };
    const std::vector<Case> cases = {
        {"nothing installed", [](const Desktop&) {}, false},
        {"an entry for the alias",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop",
                     Reader + "MimeType=text/plain;application/x-chm;\n");
         },
         true},
        {"an entry in a sub-folder of the user's",
         [](const Desktop& d) {
             d.Write("home/applications/kde/r.desktop",
                     Reader + "MimeType=application/vnd.ms-htmlhelp\n");
         },
         true},
        {"an entry for other types only",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader + "MimeType=text/html;\n");
         },
         false},
        {"a hidden entry",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop",
                     Reader + "Hidden=true\nMimeType=application/x-chm;\n");
         },
         false},
        {"the user hides the system's entry",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader + "MimeType=application/x-chm;\n");
             // The user's entry shares the system entry's file name r.desktop, and that shared
             // name is what lets it hide the system's entry.
             d.Write("home/applications/r.desktop", "[Desktop Entry]\nHidden=true\n");
         },
         false},
        {"a link, not an application",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop",
                     "[Desktop Entry]\nType=Link\nURL=http://x/\nMimeType=application/x-chm;\n");
         },
         false},
        {"the type in another group",
         [](const Desktop& d) {
             // The MimeType line comes after the [Desktop Action open] header, so it belongs to
             // that group; only the [Desktop Entry] group names the application's types.
             d.Write("usr/applications/r.desktop",
                     Reader + "[Desktop Action open]\nExec=r\nMimeType=application/x-chm;\n");
         },
         false},
        {"an association the user removed",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader + "MimeType=application/x-chm;\n");
             d.Write("config/mimeapps.list",
                     "[Removed Associations]\napplication/x-chm=r.desktop;\n");
         },
         false},
        {"an association the user added",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader);
             d.Write("config/mimeapps.list",
                     "[Added Associations]\napplication/x-chm=r.desktop;\n");
         },
         true},
        {"the desktop's own default",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader);
             // gone.desktop is installed nowhere, so it is passed over and r.desktop, the next in
             // the list, answers.
             d.Write(
                 "etc/xfce-mimeapps.list",
                 "[Default Applications]\napplication/vnd.ms-htmlhelp=gone.desktop;r.desktop\n");
         },
         true},
        {"a default that is not installed",
         [](const Desktop& d) {
             d.Write("config/mimeapps.list",
                     "[Default Applications]\napplication/vnd.ms-htmlhelp=gone.desktop;\n");
         },
         false},
        {"an entry as large as an entry may be",
         [](const Desktop& d) {
             // An entry of exactly the limit is still read, while one byte more (the next case)
             // rejects it.
             d.Write("usr/applications/r.desktop",
                     Padded(ChmReader, quillmere::DesktopEntryMaxBytes));
         },
         true},
        {"an entry larger than an entry may be",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop",
                     Padded(ChmReader, quillmere::DesktopEntryMaxBytes + 1));
         },
         false},
        {"an entry grown to a sparse MiB",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", ChmReader);
             // The real text stays at the start of the file, with zeros after it, yet the entry is
             // not found: its size alone turns it away.
             fs::resize_file(d.Path("usr/applications/r.desktop"), 1 << 20);
         },
         false},
        {"an association list larger than a list may be",
         [](const Desktop& d) {
             d.Write("usr/applications/r.desktop", Reader);
             d.Write("config/mimeapps.list",
                     Padded("[Added Associations]\napplication/x-chm=r.desktop;\n",
                            quillmere::AssociationListMaxBytes + 1));
         },
         false},
        {"a pipe named like an entry",
         [](const Desktop& d) {
             fs::create_directories(d.Path("usr/applications"));
             // A FIFO has no writer here, so opening it to read would wait forever; the look-up
             // returning false shows it never reads either one. The config folder already exists
             // because every case makes it first.
             ASSERT_EQ(mkfifo(d.Path("usr/applications/p.desktop").c_str(), 0600), 0);
             ASSERT_EQ(mkfifo(d.Path("config/mimeapps.list").c_str(), 0600), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        const Desktop desktop;
        fs::create_directories(desktop.Path("config"));
        c.Make(desktop);
        EXPECT_EQ(quillmere::HasApplicationFor(quillmere::HtmlHelpTypes(), desktop.Folders()),
                  c.Found)
            << c.Name;
    }
}

// One look-up visits so many paths and reads so many bytes, whatever the folders hold: the reader
// lies in the system's folder, behind what the user's folder holds.
TEST(DesktopApplications, OneLookUpIsBounded) {
    struct Case {
        const char* Name;
        int Files;
        std::uint64_t Size;  // of every file, which starts as an application that is no reader
        bool Found;
    };
    constexpr std::uint64_t Largest = quillmere::DesktopEntryMaxBytes;
    // The number of largest entries that fit into one look-up's byte budget. For example, with a
    // budget of 10 entries, 9 fillers still leave room for r.desktop in usr, while 10 fillers use
    // up the budget before usr is reached.
    constexpr int Filling = static_cast<int>(quillmere::DesktopScanMaxBytes / Largest);
    const std::vector<Case> cases = {
        // Files too large to be entries are never read, so they cost no bytes.
        {"a thousand sparse MiB", 1000, 1 << 20, true},
        {"as many sparse MiB as paths are visited", quillmere::DesktopScanMaxPaths, 1 << 20, false},
        {"the bytes of one look-up less one entry", Filling - 1, Largest, true},
        {"the bytes of one look-up", Filling, Largest, false},
    };
    for (const Case& c : cases) {
        const Desktop desktop;
        desktop.Write("usr/applications/r.desktop", ChmReader);
        fs::create_directories(desktop.Path("home/applications"));
        // Files meant to be too large start as the plain Reader and are then grown sparsely. The
        // others are padded to exactly c.Size.
        const std::string entry = c.Size > Largest ? Reader : Padded(Reader, c.Size);
        for (int number = 0; number < c.Files; ++number) {
            const fs::path path =
                desktop.Path("home/applications/a" + std::to_string(number) + ".desktop");
            quillmere::test::WriteAll(path, entry);
            if (c.Size > Largest) fs::resize_file(path, c.Size);
        }
        EXPECT_EQ(quillmere::HasApplicationFor(quillmere::HtmlHelpTypes(), desktop.Folders()),
                  c.Found)
            << c.Name;
    }
}

TEST(DesktopApplications, TheFoldersComeFromXdgWithTheirDefaults) {
    quillmere::test::ScopedEnvironment environment;
    environment.Set("HOME", "/home/u");
    // With both unset, the configuration folders fall back to $HOME/.config and /etc/xdg.
    environment.Unset("XDG_CONFIG_HOME");
    environment.Unset("XDG_CONFIG_DIRS");
    environment.Set("XDG_DATA_HOME", "/d/home");
    // The relative entry is dropped, and only the absolute folders are kept, in their order.
    environment.Set("XDG_DATA_DIRS", "/d/one:relative:/d/two");
    // The names are split at ":" and lower-cased, so "GNOME" is compared as "gnome".
    environment.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const quillmere::DesktopFolders folders = quillmere::DesktopFoldersFromEnvironment();
    EXPECT_EQ(folders.ConfigDirs, QStringList({"/home/u/.config", "/etc/xdg"}));
    EXPECT_EQ(folders.DataDirs, QStringList({"/d/home", "/d/one", "/d/two"}));
    EXPECT_EQ(folders.DesktopNames, QStringList({"ubuntu", "gnome"}));
}

}  // namespace
}  // namespace quillmere_test
