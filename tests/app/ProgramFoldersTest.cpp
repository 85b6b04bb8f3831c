// Where the program's files live: beside a portable program, under the XDG base directories for
// an installed one.

#include "ProgramFolders.h"

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <shlobj.h>
#endif

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Main.h"
#include "ModalDialog.h"
#include "QuillmereApplication.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;
using quillmere::test::InModalDialog;
using quillmere::test::ScopedEnvironment;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// Converts a std::filesystem path into the QString that FindProgramFolders takes; path.string()
// keeps the platform's own separators, so the Windows tests turn them into forward slashes with
// QDir::fromNativeSeparators before building expected paths.
QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Each case builds a tree under a fresh temporary root and checks only whether the program folder
// counts as installed. Across these cases that happens just when the folder is named bin and a
// folder share/quillmere sits beside it: usr/bin with usr/share/quillmere is installed, usr/games
// with the same data is not, and usr/bin with share/other is not.
TEST(ProgramFolders, TheLayoutFollowsWhereTheProgramLies) {
    struct Case {
        const char* Name;
        const char* ProgramDir;
        // Builds the surrounding files before the program folder itself is created.
        std::function<void(const fs::path&)> Make;
        bool Installed;
    };
    // Returns a maker that creates one folder, relative to the root it is given. The captured
    // pointer is a string literal, so it outlives the maker.
    const auto folder = [](const char* relative) {
        return [relative](const fs::path& root) { fs::create_directories(root / relative); };
    };
    const std::vector<Case> cases = {
        {"the build folder", "build/bin", folder("build/bin"), false},
        {"an unpacked folder", "quillmere", folder("quillmere/Skins"), false},
        {"a prefix with the program's data", "usr/bin", folder("usr/share/quillmere"), true},
        {"the root as the prefix", "bin", folder("share/quillmere"), true},
        {"a prefix without the program's data", "usr/bin", folder("usr/share/other"), false},
        {"the data a file, not a folder", "usr/bin",
         [](const fs::path& root) {
             // Only the parent is made a folder, so that the next line can put a plain file where
             // the data folder would be. The name then exists but is no directory, and the case
             // expects a portable program.
             fs::create_directories(root / "usr/share");
             WriteAll(root / "usr/share/quillmere", "");
         },
         false},
        {"another folder than bin", "usr/games", folder("usr/share/quillmere"), false},
    };
    for (const Case& c : cases) {
        // A new temporary root for each case, so no case sees the folders of another.
        TempFolder root;
        c.Make(root.Path());
        // Runs after Make. create_directories also succeeds when Make has already made this
        // folder, as it has for build/bin.
        fs::create_directories(root.Path() / c.ProgramDir);
        const QString programDir = Q(root.Path() / c.ProgramDir);
        // The user's folders are passed as fixed strings so that the result does not depend on
        // this process's environment. They are never created, and only Installed is checked.
        const quillmere::ProgramFolders folders = quillmere::FindProgramFolders(
            programDir, "Quillmere", {"/home/u/.config", "/home/u/.local/share"});
        EXPECT_EQ(folders.Installed, c.Installed) << c.Name;
    }
}

#ifdef _WIN32
// SHGetKnownFolderPath allocates the string it returns, and the caller must free it with
// CoTaskMemFree. That happens only after the text has been copied into the QString.
QString ProgramFilesFolder() {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &path)));
    const QString folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

// On Windows a program in a folder under Program Files is installed: the user's files go to
// %APPDATA%\Quillmere, its own skins and help stay beside it. Anywhere else it is portable.
TEST(ProgramFolders, OnWindowsAProgramUnderProgramFilesIsInstalled) {
    // Installed under Program Files, the program's own folder is its DataDir, and shared skins and
    // help sit beside it. Settings, the user's skins and the URL list go under roaming/Quillmere,
    // with the list inside the skin folder rather than beside the program.
    const QString programFiles = ProgramFilesFolder();
    const QString roaming = "C:/Users/u/AppData/Roaming";
    const QString dir = programFiles + "/Quillmere";
    const quillmere::ProgramFolders installed =
        quillmere::FindProgramFolders(dir, "Quillmere", {roaming, roaming});
    EXPECT_TRUE(installed.Installed);
    EXPECT_EQ(installed.DataDir, dir);
    EXPECT_EQ(installed.SettingsFile, roaming + "/Quillmere/Quillmere.ini");
    EXPECT_EQ(installed.Skins.SkinDir, roaming + "/Quillmere/Skins");
    EXPECT_EQ(installed.Skins.ListFile, roaming + "/Quillmere/Skins/UrlListFile.txt");
    EXPECT_EQ(installed.Skins.SharedSkinDir, dir + "/Skins");
    EXPECT_EQ(installed.HelpFile, dir + "/ZORVEX.CHM");

    // Written as Windows writes it: backslashes, another case.
    EXPECT_TRUE(quillmere::FindProgramFolders(
                    QDir::toNativeSeparators(programFiles.toUpper() + "/Quillmere"), "Quillmere",
                    {roaming, roaming})
                    .Installed);
    // These cases stay portable: a folder elsewhere; a sibling whose name only begins with the
    // Program Files path, which a plain string-prefix test would take as installed; Program Files
    // itself rather than a folder under it; and a drive root.
    for (const QString& portable : {QString("C:/Tools/Quillmere"), programFiles + " Old/Quillmere",
                                    programFiles, QString("D:/")}) {
        EXPECT_FALSE(
            quillmere::FindProgramFolders(portable, "Quillmere", {roaming, roaming}).Installed)
            << portable.toStdString();
    }
}

// Installed anywhere else, the installer's uninstaller beside the program marks it installed:
// the user's files go to %APPDATA%\Quillmere as they do for a copy under Program Files. An
// unpacked copy has none and keeps everything beside itself.
TEST(ProgramFolders, OnWindowsTheInstallersUninstallerMarksAnInstalledCopyAnywhere) {
    TempFolder root;
    const QString roaming = "C:/Users/u/AppData/Roaming";
    // A non-ASCII folder name in the path shows that the check does not depend on ASCII names.
    const QString dir = QDir::fromNativeSeparators(Q(root.Path())) + "/软件/Quillmere";
    ASSERT_TRUE(QDir().mkpath(dir));
    // With nothing beside the program, the copy is portable.
    EXPECT_FALSE(quillmere::FindProgramFolders(dir, "Quillmere", {roaming, roaming}).Installed);
    // A folder of that name is no uninstaller.
    ASSERT_TRUE(QDir().mkpath(dir + "/uninstall.exe"));
    EXPECT_FALSE(quillmere::FindProgramFolders(dir, "Quillmere", {roaming, roaming}).Installed);
    // Windows file names ignore case, so the file Uninstall.exe could not be created while a
    // directory of that name still exists.
    ASSERT_TRUE(QDir(dir).rmdir("uninstall.exe"));
    // Opening for writing creates an empty file; only its existence as a file matters, not its
    // contents.
    QFile uninstaller(dir + "/Uninstall.exe");
    ASSERT_TRUE(uninstaller.open(QIODevice::WriteOnly));
    uninstaller.close();
    // The folder is passed with backslashes, yet the expected paths below use forward slashes: the
    // result comes back in that form.
    const quillmere::ProgramFolders installed = quillmere::FindProgramFolders(
        QDir::toNativeSeparators(dir), "Quillmere", {roaming, roaming});
    EXPECT_TRUE(installed.Installed);
    EXPECT_EQ(installed.SettingsFile, roaming + "/Quillmere/Quillmere.ini");
    EXPECT_EQ(installed.Skins.SkinDir, roaming + "/Quillmere/Skins");
    EXPECT_EQ(installed.Skins.SharedSkinDir, dir + "/Skins");
    EXPECT_EQ(installed.HelpFile, dir + "/ZORVEX.CHM");
}
#endif

// An empty temporary folder that is not named bin is portable. Every file then lies directly in
// it, the URL list beside the program rather than in Skins, and an empty SharedSkinDir means there
// is no second skin folder.
TEST(ProgramFolders, APortableProgramKeepsEverythingBesideItself) {
    TempFolder root;
    const QString dir = Q(root.Path());
    const quillmere::ProgramFolders folders = quillmere::FindProgramFolders(
        dir, "Quillmere", {"/home/u/.config", "/home/u/.local/share"});
    EXPECT_FALSE(folders.Installed);
    EXPECT_EQ(folders.DataDir, dir);
    EXPECT_EQ(folders.SettingsFile, dir + "/Quillmere.ini");
    EXPECT_EQ(folders.Skins.SkinDir, dir + "/Skins");
    EXPECT_EQ(folders.Skins.ListFile, dir + "/UrlListFile.txt");
    EXPECT_TRUE(folders.Skins.SharedSkinDir.isEmpty());
    EXPECT_EQ(folders.HelpFile, dir + "/ZORVEX.CHM");
    EXPECT_EQ(folders.HelpPages, dir + "/help/index.html");
}

// The folders the program is started with: from its own folder, cleaned, and this process's user.
TEST(ProgramFolders, ThisProgramsFoldersFollowItsCleanedFolderAndTheUsersOwn) {
    TempFolder root;
    TempFolder home;
    // Runs in this process, while the one-argument FindProgramFolders below reads the user's
    // folders from XDG_CONFIG_HOME and XDG_DATA_HOME.
    ScopedEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", (home.Path() / "config").string());
    environment.Set("XDG_DATA_HOME", (home.Path() / "data").string());
    fs::create_directories(root.Path() / "usr/bin");
    fs::create_directories(root.Path() / "usr/share/quillmere");

    const QString portable = Q(root.Path());
    // "/./" is cleaned away: ProgramDir comes back equal to the root, with no dot or trailing
    // separator.
    const quillmere::ProgramFolders beside = quillmere::FindProgramFolders(portable + "/./");
    EXPECT_FALSE(beside.Installed);
    EXPECT_EQ(beside.ProgramDir, portable);
    EXPECT_EQ(beside.SettingsFile, portable + "/Quillmere.ini");
    // Cleaning keeps the filesystem root as "/" rather than emptying it.
    EXPECT_EQ(quillmere::FindProgramFolders("/").ProgramDir, "/");

    const QString bin = Q(root.Path() / "usr/bin");
    // Even with a trailing separator, the folder is still recognized as bin beside
    // share/quillmere.
    const quillmere::ProgramFolders installed = quillmere::FindProgramFolders(bin + "/");
    EXPECT_TRUE(installed.Installed);
    EXPECT_EQ(installed.ProgramDir, bin);
    // Settings go to XDG_CONFIG_HOME/Quillmere and skins to XDG_DATA_HOME/Quillmere, using the
    // values set above.
    EXPECT_EQ(installed.SettingsFile, Q(home.Path() / "config/Quillmere/Quillmere.ini"));
    EXPECT_EQ(installed.Skins.SkinDir, Q(home.Path() / "data/Quillmere/Skins"));
}

TEST(ProgramFolders, AnInstalledProgramWritesOnlyUnderTheUsersFolders) {
    TempFolder root;
    fs::create_directories(root.Path() / "usr/bin");
    fs::create_directories(root.Path() / "usr/share/quillmere");
    const QString prefix = Q(root.Path() / "usr");
    const quillmere::ProgramFolders folders = quillmere::FindProgramFolders(
        prefix + "/bin", "Quillmere", {"/home/u/.config", "/home/u/.local/share"});
    EXPECT_TRUE(folders.Installed);
    // The data folder uses the lowercase name under share, while the user's folders use the name
    // passed in, "Quillmere".
    EXPECT_EQ(folders.DataDir, prefix + "/share/quillmere");
    EXPECT_EQ(folders.SettingsFile, "/home/u/.config/Quillmere/Quillmere.ini");
    EXPECT_EQ(folders.Skins.SkinDir, "/home/u/.local/share/Quillmere/Skins");
    EXPECT_EQ(folders.Skins.ListFile, "/home/u/.local/share/Quillmere/Skins/UrlListFile.txt");
    EXPECT_EQ(folders.Skins.SharedSkinDir, prefix + "/share/quillmere/Skins");
    EXPECT_EQ(folders.HelpFile, prefix + "/share/quillmere/ZORVEX.CHM");
    EXPECT_EQ(folders.HelpPages, prefix + "/share/quillmere/help/index.html");
}

TEST(ProgramFolders, TheUsersFoldersComeFromXdgWithTheirDefaults) {
    struct Case {
        const char* Name;
        std::optional<std::string> Config;
        std::optional<std::string> Data;
        QString ExpectedConfig;
        QString ExpectedData;
    };
    // An unset, empty or relative value falls back to HOME with the XDG defaults, so "data/" is
    // treated as unset. Trailing separators are dropped: "/x/data//" becomes "/x/data".
    const std::vector<Case> cases = {
        {"set", "/x/config", "/x/data", "/x/config", "/x/data"},
        {"unset", std::nullopt, std::nullopt, "/home/u/.config", "/home/u/.local/share"},
        {"empty", "", "", "/home/u/.config", "/home/u/.local/share"},
        {"relative, which does not count", "config", "data/", "/home/u/.config",
         "/home/u/.local/share"},
        {"with a trailing separator", "/x/config/", "/x/data//", "/x/config", "/x/data"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.Set("HOME", "/home/u");
        // Both branches return nothing, so the conditional serves as a statement that picks Set or
        // Unset.
        c.Config ? environment.Set("XDG_CONFIG_HOME", *c.Config)
                 : environment.Unset("XDG_CONFIG_HOME");
        c.Data ? environment.Set("XDG_DATA_HOME", *c.Data) : environment.Unset("XDG_DATA_HOME");
        const quillmere::UserFolders user = quillmere::UserFoldersFromEnvironment();
        EXPECT_EQ(user.ConfigHome, c.ExpectedConfig) << c.Name;
        EXPECT_EQ(user.DataHome, c.ExpectedData) << c.Name;
    }
}

// Every file under `folder` with its size and time, to see that nothing there changed.
std::set<std::string> Snapshot(const fs::path& folder) {
    // Folders are listed by path alone and regular files with their size and write time, so an
    // added, removed or rewritten file makes two snapshots differ.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = entry.path().string();
        if (entry.is_regular_file()) {
            line += " " + std::to_string(entry.file_size()) + " " +
                    std::to_string(entry.last_write_time().time_since_epoch().count());
        }
        files.insert(line);
    }
    return files;
}

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
    // Sorted, so that comparisons do not depend on the order in which the dialog lists skins.
    entries.sort();
    return entries;
}

// The program in <prefix>/bin with its skins in <prefix>/share/quillmere, run by a user whose
// folders lie elsewhere.
TEST(InstalledProgram, KeepsItsFilesInTheUsersFoldersAndListsBothSkinFolders) {
    TempFolder root;
    TempFolder home;
    const fs::path prefix = root.Path() / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share/quillmere/Skins");
    // Navy and olive mark the installed skins, so the style sheet shows which file was applied.
    WriteAll(prefix / "share/quillmere/Skins/installed.skn", "QPlainTextEdit { color: navy; }");
    WriteAll(prefix / "share/quillmere/Skins/shared.skn", "QPlainTextEdit { color: olive; }");
    const fs::path userSkins = home.Path() / "data/Quillmere/Skins";
    fs::create_directories(userSkins);
    WriteAll(userSkins / "own.skn", "QPlainTextEdit { color: teal; }");
    // The user's shared.skn has the same name as an installed one but a different colour, maroon.
    WriteAll(userSkins / "shared.skn", "QPlainTextEdit { color: maroon; }");
    // Only the installed tree is snapshotted: the user's home is expected to change.
    const std::set<std::string> before = Snapshot(root.Path());

    ScopedEnvironment environment;
    environment.Set("HOME", home.Path().string());
    environment.Set("XDG_CONFIG_HOME", (home.Path() / "config").string());
    environment.Set("XDG_DATA_HOME", (home.Path() / "data").string());
    // The one-argument form takes its user folders from the variables set just above.
    const quillmere::ProgramFolders folders = quillmere::FindProgramFolders(Q(prefix / "bin"));
    ASSERT_TRUE(folders.Installed);

    {
        TMainForm form(folders);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        InModalDialog(
            [&] { QTest::keyClick(&form, Qt::Key_F11); },
            [&](QDialog* skins) {
                auto* list = skins->findChild<QListWidget*>("ListBox");
                ASSERT_NE(list, nullptr);
                // The user's copy of an installed skin is the one entry of that name.
                EXPECT_EQ(Entries(list), QStringList({"installed.skn", "own.skn", "shared.skn"}));
                // Choosing shared.skn applies the user's copy (maroon), not the installed olive
                // one.
                list->setCurrentItem(list->findItems("shared.skn", Qt::MatchExactly).front());
                EXPECT_EQ(qApp->styleSheet(), "QPlainTextEdit { color: maroon; }");
                list->setCurrentItem(list->findItems("installed.skn", Qt::MatchExactly).front());
                // An installed skin is no file of the user's: it stays, as an undeletable file
                // does.
                skins->findChild<QPushButton*>("DeleteBt")->click();
                EXPECT_EQ(Entries(list), QStringList({"own.skn", "shared.skn"}));
                // Refresh reads the folders again, so the undeleted installed skin reappears.
                skins->findChild<QPushButton*>("RefleshBt")->click();
                EXPECT_EQ(Entries(list), QStringList({"installed.skn", "own.skn", "shared.skn"}));
                // Reselected before closing, so that it is the skin the form keeps.
                list->setCurrentItem(list->findItems("installed.skn", Qt::MatchExactly).front());
                skins->findChild<QPushButton*>("Closebt")->click();
            });
        // The chosen skin is stored as the full path into the installed tree.
        EXPECT_EQ(form.FOptions.SkinName,
                  (prefix / "share/quillmere/Skins/installed.skn").string());
        EXPECT_EQ(qApp->styleSheet(), "QPlainTextEdit { color: navy; }");
        form.close();
        // The settings file is checked only after FormDestroy has run.
        quillmere::RunGuarded([&form] { form.FormDestroy(); });
    }
    // Clears the application-wide style sheet so that later tests do not start in navy.
    qApp->setStyleSheet(QString());

    const fs::path settings = home.Path() / "config/Quillmere/Quillmere.ini";
    ASSERT_TRUE(fs::is_regular_file(settings));
    EXPECT_NE(quillmere::test::ReadAll(settings).find("installed.skn"), std::string::npos);
    // Nothing in the installed tree was written, even though a skin was deleted from the list
    // there.
    EXPECT_EQ(Snapshot(root.Path()), before);
}

}  // namespace
}  // namespace quillmere_test
