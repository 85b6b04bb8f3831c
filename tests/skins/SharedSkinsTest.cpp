// The skin manager of an installed program: the user's skins and the installed ones in one list;
// only the user's folder is written.

#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "SkinData.h"
#include "SkinServer.h"
#include "SkinsDown.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using quillmere::test::FolderNames;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

QStringList Entries(const QListWidget* list) {
    QStringList entries;
    for (int row = 0; row < list->count(); ++row) entries << list->item(row)->text();
    entries.sort();
    return entries;
}

TEST(SharedSkins, BeforeTheUserHasAFolderTheInstalledSkinsAreListedAndDownloadsGoToTheUser) {
    TempFolder installed;
    TempFolder user;
    WriteAll(installed.Path() / "a.skn", "QListWidget { color: navy; }");
    const fs::path userSkins = user.Path() / "Quillmere/Skins";
    quillmere::test::SkinServer server;
    server.Serve("/skins/skinslist.txt", server.Url("/skins/new.skn") + "\r\n");
    server.Serve("/skins/new.skn", "QListWidget { color: teal; }");

    quillmere::TSkinData skinData;
    const QString skins = QString::fromStdString(userSkins.string());
    TSkinsDownForm form(
        {skins, skins + "/UrlListFile.txt", QString::fromStdString(installed.Path().string())},
        skinData, nullptr, QString::fromStdString(server.Url("/skins/skinslist.txt")));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* list = form.findChild<QListWidget*>("ListBox");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Entries(list), QStringList({"a.skn"}));
    EXPECT_EQ(form.findChild<QLabel*>("TipsLbl")->text(), "总共1种皮肤，请选用...");

    QTest::mouseClick(form.findChild<QPushButton*>("DownBt"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Entries(list).size() == 2; }, 10000));
    EXPECT_EQ(Entries(list), QStringList({"a.skn", "new.skn"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(userSkins / "UrlListFile.txt"); }));
    EXPECT_EQ(FolderNames(userSkins), std::vector<std::string>({"new.skn"}));
    EXPECT_EQ(FolderNames(installed.Path()), std::vector<std::string>({"a.skn"}));
    qApp->setStyleSheet(QString());
}

// The skin server offers the installed skins too. A download never stores a copy of one: a skin
// of an installed skin's name counts as there already, one that is byte for byte an installed skin
// is not stored under any name, and with "覆盖本地皮肤" a copy of an installed skin goes so that
// the installed skin shows again.
TEST(SharedSkins, ADownloadedSkinThatIsAnInstalledOneIsNotStored) {
    const std::string navy = "QListWidget { color: navy; }";
    const std::string teal = "QListWidget { color: teal; }";
    const std::string olive = "QListWidget { color: olive; }";
    struct Case {
        const char* Name;
        bool Overwrite;
        std::vector<std::string> UserHas;  // old copies of the installed a.skn, by name
        std::vector<std::string> Requested;
        std::vector<std::string> Stored;
        QString Summary;
    };
    const std::vector<Case> cases = {
        {"an installed name is there already",
         false,
         {},
         {"/skins/copy.skn", "/skins/new.skn"},
         {"new.skn"},
         "皮肤文件：下载失败0个，下载成功2个!"},
        {"overwriting fetches it and keeps no copy",
         true,
         {"a.skn", "copy.skn"},
         {"/skins/a.skn", "/skins/copy.skn", "/skins/new.skn"},
         {"copy.skn", "new.skn"},
         "皮肤文件：下载失败0个，下载成功3个!"},
    };
    for (const Case& c : cases) {
        TempFolder installed;
        TempFolder user;
        WriteAll(installed.Path() / "a.skn", navy);
        WriteAll(installed.Path() / "b.skn", teal);
        const fs::path userSkins = user.Path() / "Quillmere/Skins";
        fs::create_directories(userSkins);
        for (const std::string& name : c.UserHas) WriteAll(userSkins / name, "QLabel { }");
        quillmere::test::SkinServer server;
        server.Serve("/skins/skinslist.txt", server.Url("/skins/a.skn") + "\n" +
                                                 server.Url("/skins/copy.skn") + "\n" +
                                                 server.Url("/skins/new.skn") + "\n");
        server.Serve("/skins/a.skn", navy);
        server.Serve("/skins/copy.skn", teal);  // b.skn under another name
        server.Serve("/skins/new.skn", olive);

        quillmere::TSkinData skinData;
        const QString skins = QString::fromStdString(userSkins.string());
        TSkinsDownForm form(
            {skins, skins + "/UrlListFile.txt", QString::fromStdString(installed.Path().string())},
            skinData, nullptr, QString::fromStdString(server.Url("/skins/skinslist.txt")));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (c.Overwrite) form.findChild<QCheckBox*>("OverrideChk")->setChecked(true);
        auto* down = form.findChild<QPushButton*>("DownBt");
        QTest::mouseClick(down, Qt::LeftButton);
        auto* tip = form.findChild<QLabel*>("TipsLbl");
        EXPECT_TRUE(QTest::qWaitFor([&] { return tip->text() == c.Summary; }, 20000))
            << c.Name << ": " << tip->text().toStdString();
        std::vector<std::string> requested;
        for (const std::string& path : server.Requests()) {
            if (path != "/skins/skinslist.txt") requested.push_back(path);
        }
        EXPECT_EQ(requested, c.Requested) << c.Name;
        // A copy under a name of its own that the user had stays: only what was fetched counts.
        EXPECT_EQ(FolderNames(userSkins), c.Stored) << c.Name;
        if (c.Overwrite) {
            EXPECT_EQ(quillmere::test::ReadAll(userSkins / "copy.skn"), "QLabel { }");
        }
        EXPECT_EQ(FolderNames(installed.Path()), std::vector<std::string>({"a.skn", "b.skn"}));
        qApp->setStyleSheet(QString());
    }
}

}  // namespace
