// The help pages say what the program does: the skins it ships, and where an installed and a
// portable program keep their files.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "ProgramFolders.h"
#include "QStringPrinter.h"
#include "TempFolder.h"

namespace quillmere_test {
namespace {

namespace fs = std::filesystem;

const fs::path SourceDir = QUILLMERE_SOURCE_DIR;

QString Page(const char* name) {
    QFile file(QString::fromStdString((SourceDir / "help/chm" / name).string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SourceDir / "help/chm")) {
        if (entry.path().extension() == ".html") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of the skin files in a folder of the source tree.
std::set<QString> SkinsIn(const fs::path& folder) {
    std::set<QString> names;
    for (const auto& entry : fs::directory_iterator(SourceDir / folder)) {
        // In the file system's own encoding, whatever the system's code page.
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        if (name.contains(".skn")) names.insert(name);
    }
    return names;
}

QString ChineseCount(std::size_t count) {
    const QStringList digits = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    return count < static_cast<std::size_t>(digits.size()) ? digits[static_cast<int>(count)]
                                                           : QString::number(count);
}

// The skins page lists every skin the program ships, and says how many; no page names a skin
// file the program does not ship (a name the user picks stands in <var>), nor a skin that only
// the skin server offers.
TEST(HelpPages, NameEveryBundledSkinAndNoOther) {
    const std::set<QString> bundled = SkinsIn("skins/Skins");
    ASSERT_GE(bundled.size(), 6u);

    const QString skins = Page("skins.html");
    const QRegularExpression list(QStringLiteral("<ul class=\"bundled-skins\">(.*?)</ul>"),
                                  QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch listed = list.match(skins);
    ASSERT_TRUE(listed.hasMatch());
    std::set<QString> names;
    const QRegularExpression item(QStringLiteral("<li>\\s*([^<]*?)\\s*</li>"));
    for (const QRegularExpressionMatch& match : item.globalMatch(listed.captured(1))) {
        names.insert(match.captured(1));
    }
    EXPECT_EQ(names, bundled);
    EXPECT_TRUE(skins.contains("程序自带" + ChineseCount(bundled.size()) + "种皮肤"));

    std::set<QString> serverOnly;
    for (const QString& name : SkinsIn("skinserver/skins")) {
        if (!bundled.contains(name)) serverOnly.insert(name.section(".skn", 0, 0));
    }
    ASSERT_FALSE(serverOnly.empty());
    const QRegularExpression placeholder(QStringLiteral("<var>.*?</var>"));
    // Outside a placeholder, ".skn" either stands alone (the extension itself: “.skn”) or ends
    // the name of a bundled skin.
    const QString boundaries = QStringLiteral(" \t\n“”\"'<>（(，、：");
    for (const std::string& name : PageNames()) {
        SCOPED_TRACE(name);
        const QString text = Page(name.c_str()).remove(placeholder);
        for (qsizetype at = text.indexOf(".skn"); at >= 0; at = text.indexOf(".skn", at + 1)) {
            if (at == 0 || boundaries.contains(text[at - 1])) continue;
            const bool bundledName = std::any_of(
                bundled.begin(), bundled.end(),
                [&text, at](const QString& skin) { return text.left(at + 4).endsWith(skin); });
            EXPECT_TRUE(bundledName) << text.mid(std::max<qsizetype>(0, at - 8), 12).toStdString();
        }
        for (const QString& other : serverOnly) {
            EXPECT_FALSE(text.contains(other)) << other.toStdString();
        }
    }
}

// Where the settings file and the user's skins lie, in both layouts on both systems, named in
// every page that says where they are; and the rule that picks the layout.
TEST(HelpPages, NameBothLayoutsAndWhichOneApplies) {
    QString settingsFile = QStringLiteral("~/.config/Quillmere/Quillmere.ini");
    QString userSkins = QStringLiteral("~/.local/share/Quillmere/Skins");
#ifndef _WIN32
    // The installed program's folders under a home folder, as the program finds them.
    {
        quillmere::test::TempFolder root;
        fs::create_directories(root.Path() / "usr/bin");
        fs::create_directories(root.Path() / "usr/share/quillmere");
        const QString home = QStringLiteral("/home/someone");
        const quillmere::ProgramFolders installed = quillmere::FindProgramFolders(
            QString::fromStdString((root.Path() / "usr/bin").string()), "Quillmere",
            {home + "/.config", home + "/.local/share"});
        ASSERT_TRUE(installed.Installed);
        settingsFile = QString(installed.SettingsFile).replace(home, "~");
        userSkins = QString(installed.Skins.SkinDir).replace(home, "~");
        while (userSkins.endsWith('/')) userSkins.chop(1);
    }
#endif
    const QString windowsSettings = QStringLiteral("%APPDATA%\\Quillmere\\Quillmere.ini");
    const QString windowsSkins = QStringLiteral("%APPDATA%\\Quillmere\\Skins");

    for (const char* name : {"index.html", "settings.html"}) {
        const QString page = Page(name);
        EXPECT_TRUE(page.contains(settingsFile)) << name << " " << settingsFile.toStdString();
        EXPECT_TRUE(page.contains(windowsSettings)) << name;
    }
    for (const char* name : {"index.html", "skins.html", "skins-download.html"}) {
        const QString page = Page(name);
        EXPECT_TRUE(page.contains(userSkins)) << name << " " << userSkins.toStdString();
        EXPECT_TRUE(page.contains(windowsSkins)) << name;
    }
    for (const char* name : {"index.html", "settings.html", "skins.html", "skins-download.html"}) {
        const QString page = Page(name);
        EXPECT_TRUE(page.contains("便携方式") && page.contains("安装方式")) << name;
    }
    // What makes a program an installed one, as the program decides it.
    const QString index = Page("index.html");
    for (const char* rule : {"bin", "share/quillmere", "Program Files"}) {
        EXPECT_TRUE(index.contains(rule)) << rule;
    }
}

}  // namespace
}  // namespace quillmere_test
