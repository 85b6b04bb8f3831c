#pragma once

// The skin manager over a program folder of the test's own, with a real HTTP server on loopback
// for its downloads: the fixture of the manager's tests and of its download run's.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QTest>

#include "NamedChild.h"
#include "SkinData.h"
#include "SkinServer.h"
#include "SkinsDown.h"
#include "TempFolder.h"

namespace quillmere::test::skins {

namespace fs = std::filesystem;

inline QString Sheet(const std::string& colour) {
    return QString::fromStdString("QListWidget { color: " + colour + "; }");
}

// Records every text the status label shows on screen, in the order it was painted.
class PaintedTexts final : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }

    QStringList Texts;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FLabel && event->type() == QEvent::Paint &&
            (Texts.isEmpty() || Texts.back() != FLabel->text())) {
            Texts.push_back(FLabel->text());
        }
        return false;
    }

private:
    QLabel* FLabel;
};

// A program folder of its own with a Skins folder inside, and the skin manager over it.
class SkinsDownTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(Skins()); }
    void TearDown() override {
        FForm.reset();
        qApp->setStyleSheet(QString());
    }

    fs::path Skins() const { return FProgram.Path() / "Skins"; }
    QString SkinPath(const std::string& name) const {
        return QString::fromStdString((Skins() / name).string());
    }
    void AddSkin(const std::string& name, const std::string& colour) {
        WriteAll(Skins() / name, Sheet(colour).toStdString());
    }

    TSkinsDownForm& Open() {
        const QString program = QString::fromStdString(FProgram.Path().string());
        FForm = std::make_unique<TSkinsDownForm>(
            SkinFolders{program + "/Skins", program + "/UrlListFile.txt", {}}, FSkinData, nullptr,
            QString::fromStdString(ListAddress()));
        FForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        return *FForm;
    }

    template <typename T>
    T* Child(const char* name) {
        return quillmere::test::NamedChild<T>(FForm.get(), name);
    }
    QListWidget* List() { return Child<QListWidget>("ListBox"); }
    QString Tip() { return Child<QLabel>("TipsLbl")->text(); }
    void Press(const char* button) {
        QTest::mouseClick(Child<QAbstractButton>(button), Qt::LeftButton);
    }
    QStringList Entries() {
        QStringList entries;
        for (int row = 0; row < List()->count(); ++row) entries << List()->item(row)->text();
        entries.sort();
        return entries;
    }
    void ClickEntry(const QString& entry) {
        const auto found = List()->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(found.front()).center());
    }

    std::string ListAddress() const { return FServer.Url("/skins/skinslist.txt"); }

    SkinServer FServer;
    TempFolder FProgram;
    quillmere::TSkinData FSkinData;
    std::unique_ptr<TSkinsDownForm> FForm;
};

}  // namespace quillmere::test::skins
