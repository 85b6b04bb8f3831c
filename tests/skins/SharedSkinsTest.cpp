// The skin manager of an installed program: the user's skins and the installed ones in one list;
// only the user's folder is written.

#include <filesystem>

#include <gtest/gtest.h>

#include <QApplication>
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

}  // namespace
