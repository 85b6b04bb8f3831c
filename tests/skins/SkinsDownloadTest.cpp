// The skin manager's download run, through its dialog, against a real HTTP server on loopback:
// what it fetches, stores, refuses and leaves behind.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "BackgroundJob.h"
#ifndef _WIN32
#include "MountedTmpfs.h"
#endif
#include "FacesDrawing.h"
#include "QStringPrinter.h"
#include "SkinServer.h"
#include "SkinsDownFixture.h"
#include "TestSystem.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere::test::skins;
using quillmere::test::FolderNames;
using quillmere::test::ReadAll;
using quillmere::test::SkinServer;
using quillmere::test::TempFolder;
using quillmere::test::WriteAll;

// Pads to two digits: 1 gives "s01.skn" and 12 gives "s12.skn". Sorted comparisons therefore
// follow the number order.
std::string SkinName(int number) {
    return (number < 10 ? "s0" : "s") + std::to_string(number) + ".skn";
}

class SkinsDownloadTest : public SkinsDownTest {
protected:
    // The address the list names for a skin, so tips and requests can be matched against it.
    std::string SkinUrl(const std::string& name) const { return FServer.Url("/skins/" + name); }

    // Serves s01.skn … and a list naming them; the first `failing` of them answer 404.
    void ServeSkins(int count, int failing = 0) {
        // Starts with a ";" remark line, which the run skips, and ends each line with CRLF.
        std::string list = "; Quillmere skins\r\n";
        for (int number = 1; number <= count; ++number) {
            const std::string name = SkinName(number);
            if (number <= failing) {
                FServer.Fail("/skins/" + name, 404);
            } else {
                // Skin number n gets colour "#0000" followed by 10+n, so s01.skn holds #000011.
                FServer.Serve("/skins/" + name,
                              Sheet("#0000" + std::to_string(10 + number)).toStdString());
            }
            list += SkinUrl(name) + "\r\n";
        }
        ServeList(list);
    }
    void ServeList(const std::string& text) { FServer.Serve("/skins/skinslist.txt", text); }

    // Presses 下载 with the two options set, waits for the run to end (下载 can be pressed
    // again), and keeps the progress texts the status line showed meanwhile.
    void Run(bool downloadAll = false, bool overwrite = false) {
        // Clicking toggles each check box. This assumes the freshly opened form has both
        // unchecked.
        if (downloadAll) Press("DownAllChk");
        if (overwrite) Press("OverrideChk");
        // Whatever the label still owes the screen is painted before the run's texts count.
        Child<QLabel>("TipsLbl")->repaint();
        FPainted = std::make_unique<PaintedTexts>(Child<QLabel>("TipsLbl"));
        Press("DownBt");
        // DownBt is disabled while a run lasts. It turning enabled again marks the end of the run.
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return Child<QPushButton>("DownBt")->isEnabled(); }, 60000));
        // The text the run ended with is no progress text.
        FDuringRun = FPainted->Texts;
        // Drops the final painted text when it is the label's current one, which is the summary.
        if (!FDuringRun.isEmpty() && FDuringRun.back() == Tip()) FDuringRun.pop_back();
    }

    // The skin files asked of the server, the list left out.
    std::vector<std::string> SkinRequests() const {
        // The list request is left out, so tests compare only skin fetches.
        std::vector<std::string> skins;
        for (const std::string& path : FServer.Requests()) {
            if (path != "/skins/skinslist.txt") skins.push_back(path);
        }
        return skins;
    }

    static QString Summary(int failed, int succeeded) {
        return QStringLiteral("皮肤文件：下载失败%1个，下载成功%2个!").arg(failed).arg(succeeded);
    }
    // The two texts of a list that was fetched, then the two of every skin tried.
    QStringList ListTips() const { return {"正在下载皮肤网址列表...", "下载皮肤网址列表 成功！"}; }
    // Takes the skin's address from the name. A case whose address is not "/skins/" plus the name
    // uses the three-argument form.
    QStringList SkinTips(const std::string& name, bool fetched) const {
        return SkinTips(name, SkinUrl(name), fetched);
    }
    static QStringList SkinTips(const std::string& name, const std::string& url, bool fetched) {
        return {QString::fromStdString("正在下载" + name + "..."),
                QString::fromStdString("下载" + url) + (fetched ? "成功" : "失败")};
    }

    // The run ended with the summary, and the status line showed it once the event loop ran. (Qt
    // Test's QTRY_ macros would report nothing to GoogleTest, hence qWaitFor.)
    void ExpectSummary(int failed, int succeeded) {
        // The run must also remove its own UrlListFile.txt from the program folder.
        EXPECT_EQ(Tip(), Summary(failed, succeeded));
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !FPainted->Texts.isEmpty() &&
                   FPainted->Texts.back() == Summary(failed, succeeded);
        }));
        EXPECT_FALSE(fs::exists(FProgram.Path() / "UrlListFile.txt"));
    }

    std::unique_ptr<PaintedTexts> FPainted;
    QStringList FDuringRun;
};

// Listed is the number of skins in the list, and the first Failing of them answer 404. Failed and
// Succeeded give the expected summary.
struct CapCase {
    const char* Name;
    int Listed, Failing;
    bool DownloadAll;
    int Failed, Succeeded;
};

void PrintTo(const CapCase& c, std::ostream* out) { *out << c.Name; }

class SkinsDownloadCapTest : public SkinsDownloadTest,
                             public ::testing::WithParamInterface<CapCase> {};

// Without "下载全部皮肤" a run stops after the eleventh success, and after the fortieth skin tried
// when much of the list fails.
TEST_P(SkinsDownloadCapTest, OneRunStopsAfterTheEleventhSuccessOrFortiethTryUnlessAllAreWanted) {
    const CapCase& run = GetParam();
    ServeSkins(run.Listed, run.Failing);
    Open();
    Run(run.DownloadAll);

    ExpectSummary(run.Failed, run.Succeeded);
    // Skins are tried in list order, so exactly the first `tried` of them appear, both in the tips
    // and in the requests.
    const int tried = run.Failed + run.Succeeded;
    QStringList tips = ListTips();
    std::vector<std::string> asked;
    QStringList listed;
    for (int number = 1; number <= tried; ++number) {
        tips << SkinTips(SkinName(number), number > run.Failing);
        asked.push_back("/skins/" + SkinName(number));
        // Only fetched skins are stored, and so only they are listed after the rescan.
        if (number > run.Failing) listed << QString::fromStdString(SkinName(number));
    }
    // Every progress text was on screen before the next fetch began.
    EXPECT_EQ(FDuringRun, tips);
    EXPECT_EQ(SkinRequests(), asked);
    EXPECT_EQ(Entries(), listed);
    EXPECT_EQ(FolderNames(Skins()).size(), static_cast<size_t>(run.Succeeded));
}

// FirstFiveFail tries 16, of which 5 fail and 11 succeed. FirstThirtyFiveFail reaches 40 tries
// with 35 failed and 5 stored. FirstTwentyNineFail hits both caps at once: 29 + 11 = 40. With
// DownloadAll every listed skin is tried.
INSTANTIATE_TEST_SUITE_P(Runs, SkinsDownloadCapTest,
                         ::testing::Values(CapCase{"TwentyNew", 20, 0, false, 0, 11},
                                           CapCase{"TwentyNewAll", 20, 0, true, 0, 20},
                                           CapCase{"FirstFiveFail", 20, 5, false, 5, 11},
                                           CapCase{"FirstFiveFailAll", 20, 5, true, 5, 15},
                                           CapCase{"FirstTwentyNineFail", 60, 29, false, 29, 11},
                                           CapCase{"FirstThirtyFiveFail", 60, 35, false, 35, 5},
                                           CapCase{"HundredFail", 100, 100, false, 40, 0},
                                           CapCase{"SixtyFailAll", 60, 60, true, 60, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SkinsDownloadTest, SkinsAlreadyPresentAreLeftAloneUnlessOverwriting) {
    // All three listed skins are already present and overwriting is off.
    ServeSkins(3);
    for (int number = 1; number <= 3; ++number) WriteAll(Skins() / SkinName(number), "old");
    Open();
    Run();
    ExpectSummary(0, 0);
    EXPECT_EQ(FDuringRun, ListTips());
    // A file already present is not requested at all. It counts neither as a failure nor as a
    // success.
    EXPECT_TRUE(SkinRequests().empty());
    EXPECT_EQ(ReadAll(Skins() / "s01.skn"), "old");
}

TEST_F(SkinsDownloadTest, OverwritingReplacesAFileOnlyWhenItsFetchSucceeds) {
    ServeSkins(2);
    // Replaces s02's route from ServeSkins with one whose connection drops halfway.
    FServer.CutOff("/skins/s02.skn", Sheet("#000099").toStdString());
    WriteAll(Skins() / "s01.skn", "old");
    WriteAll(Skins() / "s02.skn", "old");
    Open();
    Run(false, true);
    ExpectSummary(1, 1);
    EXPECT_EQ(ReadAll(Skins() / "s01.skn"), Sheet("#000011").toStdString());
    // A failed fetch keeps the skin that was there, and leaves nothing half-fetched.
    EXPECT_EQ(ReadAll(Skins() / "s02.skn"), "old");
    // No temporary or partial file is left beside the two skins.
    EXPECT_EQ(FolderNames(Skins()), (std::vector<std::string>{"s01.skn", "s02.skn"}));
}

// Windows mounts no file system for a test (the build leaves this test out there).
#ifndef _WIN32
TEST_F(SkinsDownloadTest, AReadOnlySkinsFolderFailsEverySkinAndKeepsWhatItHolds) {
    // Mounting needs root. Without it, or without tmpfs, the test is skipped rather than failed.
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    quillmere::test::MountedTmpfs skins(Skins(), "256k");
    if (!skins.Error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << skins.Error();
    // Written before the mount turns read-only, so there is a file the run must keep.
    WriteAll(Skins() / "s01.skn", "old");
    ASSERT_TRUE(skins.MakeReadOnly());
    ServeSkins(3);
    Open();
    Run(false, true);  // overwriting, so that every skin is tried
    ExpectSummary(3, 0);
    EXPECT_EQ(ReadAll(Skins() / "s01.skn"), "old");
    EXPECT_EQ(FolderNames(Skins()), (std::vector<std::string>{"s01.skn"}));
    EXPECT_EQ(Entries(), QStringList{"s01.skn"});
}
#endif

// Both lines name the file x.skn. Only the first is fetched, and the second counts as neither a
// success nor a failure.
TEST_F(SkinsDownloadTest, TheFirstOfTwoLinesNamingOneFileWins) {
    FServer.Serve("/first/x.skn", "first");
    FServer.Serve("/second/x.skn", "second");
    ServeList(FServer.Url("/first/x.skn") + "\n" + FServer.Url("/second/x.skn") + "\n");
    Open();
    Run();
    ExpectSummary(0, 1);
    EXPECT_EQ(ReadAll(Skins() / "x.skn"), "first");
    EXPECT_EQ(SkinRequests(), std::vector<std::string>{"/first/x.skn"});
}

TEST_F(SkinsDownloadTest, WhatCountsAsASkinLineAndWhereItGoes) {
    FServer.Serve("/skins/a.skn", "a");
    FServer.Serve("/skins/b.skn", "b");
    FServer.Serve("/skins/readme.txt", "read me");
    std::string secure = SkinUrl("b.skn");
    secure.insert(4, "s");
    std::string capitals = SkinUrl("b.skn");
    // Upper-cases the scheme to "HTTP".
    capitals.replace(0, 4, "HTTP");
    // Blanks and tabs around the a.skn line are trimmed. The https and upper-case "HTTP" lines,
    // the ";" remark and the empty line are not skin lines: they add no texts, requests or counts.
    // A lone "\r" ends the line before readme.txt. The result is 1 failed and 2 succeeded.
    ServeList(" \t " + SkinUrl("a.skn") + "\t \r\n" + secure + "\r\n" + capitals +
              "\r\n; a remark\r\n\r\n" + SkinUrl("") + "\r" + SkinUrl("readme.txt") + "\n");
    Open();
    Run();

    ExpectSummary(1, 2);
    QStringList tips = ListTips();
    // A line that ends with "/" names no file: it fails without asking the server.
    tips << SkinTips("a.skn", true) << SkinTips("", SkinUrl(""), false)
         << SkinTips("readme.txt", true);
    EXPECT_EQ(FDuringRun, tips);
    EXPECT_EQ(SkinRequests(), (std::vector<std::string>{"/skins/a.skn", "/skins/readme.txt"}));
    // A file without ".skn" in its name is stored but not offered.
    EXPECT_EQ(FolderNames(Skins()), (std::vector<std::string>{"a.skn", "readme.txt"}));
    EXPECT_EQ(Entries(), QStringList({"a.skn"}));
}

TEST_F(SkinsDownloadTest, NamesThatWouldLeaveTheSkinsFolderAreNeverFetched) {
    // "/x/.." is served so that its absence from the requests shows the run refused it, not the
    // server.
    FServer.Serve("/x/..", "parent");
    const std::string parent = FServer.Url("/x/..");
    const std::string backslash = FServer.Url("/x/..\\..\\evil.skn");
    const std::string dot = FServer.Url("/x/.");
    ServeList(parent + "\n" + backslash + "\n" + dot + "\n");
    Open();
    Run();
    ExpectSummary(3, 0);
    QStringList tips = ListTips();
    // The backslashed name fails whole, like ".." and ".", before any request.
    tips << SkinTips("..", parent, false) << SkinTips("..\\..\\evil.skn", backslash, false)
         << SkinTips(".", dot, false);
    EXPECT_EQ(FDuringRun, tips);
    EXPECT_TRUE(SkinRequests().empty());
    EXPECT_TRUE(FolderNames(Skins()).empty());
    // Nothing landed beside Skins in the program folder either.
    EXPECT_EQ(FolderNames(FProgram.Path()), std::vector<std::string>{"Skins"});
}

TEST_F(SkinsDownloadTest, ASkinThatCannotBeFetchedWholeIsCountedAndNotStored) {
    FServer.CutOff("/skins/cut.skn", Sheet("#000001").toStdString());
    WriteAll(FProgram.Path() / "secret.skn", "secret");
    FServer.Redirect("/skins/local.skn", "file://" + (FProgram.Path() / "secret.skn").string());
    FServer.Serve("/skins/ok.skn", "ok");
    ServeList(SkinUrl("cut.skn") + "\n" + SkinUrl("local.skn") + "\n" + SkinUrl("ok.skn"));
    Open();
    Run();
    // The cut-off skin and the redirect each count as one failure.
    ExpectSummary(2, 1);
    EXPECT_EQ(FolderNames(Skins()), std::vector<std::string>{"ok.skn"});
}

TEST_F(SkinsDownloadTest, AnEmptyListStillRescansAndSummarises) {
    AddSkin("a.skn", "red");
    ServeList("");
    Open();
    ClickEntry("a.skn");
    // Written after the dialog opened. Only a rescan at the end of the run can list it.
    AddSkin("b.skn", "green");  // appears meanwhile; the rescan shows it
    Run();
    ExpectSummary(0, 0);
    EXPECT_EQ(FDuringRun, ListTips());
    EXPECT_EQ(Entries(), QStringList({"a.skn", "b.skn"}));
    // The rescan forgets the choice; the look stays.
    EXPECT_EQ(FForm->SkinFile(), "");
    EXPECT_EQ(qApp->styleSheet(), Sheet("red"));
}

TEST_F(SkinsDownloadTest, AMissingSkinsFolderIsCreatedAndFilled) {
    // The dialog opens on a missing folder, and the run creates it before storing.
    fs::remove(Skins());
    ServeSkins(2);
    Open();
    EXPECT_EQ(Tip(), "皮肤文件夹不存在，请重新安装本软件！");
    Run();
    ExpectSummary(0, 2);
    EXPECT_EQ(Entries(), QStringList({"s01.skn", "s02.skn"}));
}

TEST_F(SkinsDownloadTest, ASkinsFolderThatCannotBeMadeEndsTheRun) {
    fs::remove(Skins());
    // A regular file stands where the folder belongs, so creating the folder fails.
    WriteAll(Skins(), "a file where the folder belongs");
    ServeSkins(2);
    Open();
    Run();
    EXPECT_EQ(Tip(), "创建皮肤文件夹失败，请重新安装本软件！");
    // The run ends before even the list is fetched: no progress texts and no requests at all.
    EXPECT_TRUE(FDuringRun.isEmpty());
    EXPECT_TRUE(FServer.Requests().empty());
}

TEST_F(SkinsDownloadTest, AListThatCannotBeFetchedEndsTheRunAndChangesNothing) {
    // The arranges build on one another. The first leaves the list address without any route set
    // up, and the later two each set one for it.
    const std::vector<std::pair<const char*, std::function<void()>>> faults = {
        {"404", [] {}},
        {"dropped", [this] { FServer.CutOff("/skins/skinslist.txt", SkinUrl("a.skn")); }},
        {"to a local file",
         [this] {
             WriteAll(FProgram.Path() / "local.txt", SkinUrl("a.skn"));
             FServer.Redirect("/skins/skinslist.txt",
                              "file://" + (FProgram.Path() / "local.txt").string());
         }},
    };
    AddSkin("a.skn", "red");
    FServer.Serve("/skins/a.skn", "new");
    for (const auto& [name, arrange] : faults) {
        arrange();
        Open();
        // A choice is made so that a failed list can be seen to leave it, unlike a completed run's
        // rescan.
        ClickEntry("a.skn");
        Run();
        EXPECT_EQ(Tip(), "下载皮肤网址列表失败，请检查是否正常联网!") << name;
        EXPECT_EQ(FDuringRun, QStringList{"正在下载皮肤网址列表..."}) << name;
        EXPECT_EQ(Entries(), QStringList({"a.skn"})) << name;
        EXPECT_EQ(FForm->SkinFile(), SkinPath("a.skn")) << name;
        EXPECT_FALSE(fs::exists(FProgram.Path() / "UrlListFile.txt")) << name;
        EXPECT_TRUE(SkinRequests().empty()) << name;
        // Stops recording this form's label. Run() creates a fresh recorder for the next form.
        FPainted.reset();
    }
}

// The first status line keeps its words; the second says what happened, and goes with the next
// run, the dialog keeping its designed size whenever there is no second line.
TEST_F(SkinsDownloadTest, AListThatCannotBeFetchedSaysWhyOnASecondLine) {
    FServer.Fail("/skins/skinslist.txt", 404);
    TSkinsDownForm& form = Open();
    auto* reason = Child<QLabel>("ReasonLbl");
    EXPECT_FALSE(reason->isVisible());
    Run();
    EXPECT_EQ(Tip(), "下载皮肤网址列表失败，请检查是否正常联网!");
    const std::string host = FServer.Url("").substr(7);
    EXPECT_EQ(reason->text(), QString::fromStdString(host) + "：服务器回答 HTTP 404");
    // The host and the skins' addresses and names read right in both lines; Chinese keeps the
    // Song face.
    for (QLabel* line : {Child<QLabel>("TipsLbl"), reason}) {
        // Each status line must draw the host and a mixed l/1/I address in one Latin face, and the
        // Chinese words in a Chinese face.
        EXPECT_EQ(quillmere::test::FacesDrawing(QString::fromStdString(host), line->font()),
                  QStringList({"DejaVu Serif Condensed"}));
        EXPECT_EQ(quillmere::test::FacesDrawing("http://skins.example/l1I.skn", line->font()),
                  QStringList({"DejaVu Serif Condensed"}));
        EXPECT_EQ(quillmere::test::FacesDrawing("服务器回答", line->font()),
                  QStringList({"AR PL UMing CN"}));
    }
    EXPECT_TRUE(reason->isVisible());
    // The second line sits right below the first (y 197, 16 tall), and the dialog grows by those
    // 16 pixels: 219 becomes 235.
    EXPECT_EQ(reason->geometry(), QRect(8, 213, 321, 16));
    EXPECT_EQ(reason->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(form.size(), QSize(337, 235));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());

    // A successful run hides the reason line and returns the dialog to its designed height.
    ServeSkins(1);
    Run();
    ExpectSummary(0, 1);
    EXPECT_FALSE(reason->isVisible());
    EXPECT_EQ(form.size(), QSize(337, 219));
}

// Hostile answers for a skin that is already there, with "覆盖本地皮肤" on and off: the old
// skin stays byte for byte and nothing else is left in either folder.
struct HostileAnswer {
    // Arrange sets up the server's answer for the skin's path. The program folder is passed for
    // answers that need a file of their own.
    const char* Name;
    std::function<void(SkinServer&, const std::string& path, const fs::path& program)> Arrange;
};

const std::string NewSheet = "QListWidget { color: #0000aa; }";

// All of these answers are refused. Without overwriting, none is requested, since the skin is
// already present. With overwriting, each is fetched once and counted as a failure.
const std::vector<HostileAnswer> HostileAnswers = {
    {"NoContent",
     [](SkinServer& s, const std::string& p, const fs::path&) { s.Answer(p, 204, ""); }},
    {"NotModified",
     [](SkinServer& s, const std::string& p, const fs::path&) { s.Answer(p, 304, ""); }},
    {"PartialContent",
     [](SkinServer& s, const std::string& p, const fs::path&) {
         // The range names a 31-byte whole, the length of NewSheet, but only its first 10 bytes
         // are sent.
         s.Answer(p, 206, NewSheet.substr(0, 10), {{"Content-Range", "bytes 0-9/31"}});
     }},
    {"MultipleChoices",
     [](SkinServer& s, const std::string& p, const fs::path&) { s.Answer(p, 300, NewSheet); }},
    {"NotFound", [](SkinServer& s, const std::string& p, const fs::path&) { s.Fail(p, 404); }},
    {"EmptyOk", [](SkinServer& s, const std::string& p, const fs::path&) { s.Serve(p, ""); }},
    {"ErrorPageAsOk",
     [](SkinServer& s, const std::string& p, const fs::path&) {
         s.Serve(p, "<html><body><h1>404 Not Found</h1></body></html>");
     }},
    {"ContentLengthShorterThanTheBody",
     [](SkinServer& s, const std::string& p, const fs::path&) {
         // Announces only NewSheet's 31 bytes, then sends extra sheet text after them.
         s.Overlong(p, NewSheet + " QLabel { color: red; }", NewSheet.size());
     }},
    {"Dropped",
     [](SkinServer& s, const std::string& p, const fs::path&) { s.CutOff(p, NewSheet); }},
    {"NotAStyleSheet",
     [](SkinServer& s, const std::string& p, const fs::path&) { s.Serve(p, "QListWidget {"); }},
    {"NamesAPipe",
     [](SkinServer& s, const std::string& p, const fs::path& program) {
         if (!quillmere::test::MakeFifo(program / "pipe")) {
             GTEST_SKIP() << "no named pipes among the files here";
         }
         // A well-formed sheet, but it names a pipe that the sheet check refuses.
         s.Serve(p, "QListWidget { image: url(" + (program / "pipe").string() + "); }");
     }},
};

void PrintTo(const HostileAnswer& c, std::ostream* out) { *out << c.Name; }

class SkinsHostileAnswerTest
    : public SkinsDownloadTest,
      public ::testing::WithParamInterface<std::tuple<HostileAnswer, bool>> {};

TEST_P(SkinsHostileAnswerTest, AGoodSkinIsNeverReplacedByABadAnswer) {
    const auto& [answer, overwrite] = GetParam();
    const std::string old = Sheet("#00cc00").toStdString();
    WriteAll(Skins() / "s.skn", old);
    answer.Arrange(FServer, "/skins/s.skn", FProgram.Path());
    ServeList(SkinUrl("s.skn") + "\r\n");
    Open();
    Run(false, overwrite);
    ExpectSummary(overwrite ? 1 : 0, 0);
    EXPECT_EQ(ReadAll(Skins() / "s.skn"), old);
    EXPECT_EQ(FolderNames(Skins()), std::vector<std::string>{"s.skn"});
    std::vector<std::string> program = {"Skins"};
    // NamesAPipe leaves its pipe in the program folder. Any other entry there besides Skins would
    // be a leftover.
    if (fs::exists(FProgram.Path() / "pipe")) program.push_back("pipe");
    EXPECT_EQ(FolderNames(FProgram.Path()), program);
    EXPECT_EQ(SkinRequests().size(), overwrite ? 1u : 0u);
}

// Each answer runs both ways, for example "NotFoundOverwriting" and "NotFoundKeeping".
INSTANTIATE_TEST_SUITE_P(Answers, SkinsHostileAnswerTest,
                         ::testing::Combine(::testing::ValuesIn(HostileAnswers), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "Overwriting" : "Keeping");
                         });

TEST_F(SkinsDownloadTest, AGoodAnswerReplacesTheOldSkinDecoded) {
    // NewSheet as gzip compresses it.
    const std::string gzipped(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\x0b\xf4\xc9\x2c\x2e\x09\xcf\x4c\x49\x4f"
        "\x2d\x51\xa8\x56\x48\xce\xcf\xc9\x2f\xb2\x52\x50\x36\x00\x82\xc4\x44\x6b\x85\x5a"
        "\x00\x4d\x05\x80\xf4\x1f\x00\x00\x00",
        49);
    WriteAll(Skins() / "s.skn", Sheet("#00cc00").toStdString());
    FServer.Answer("/skins/s.skn", 200, gzipped, {{"Content-Encoding", "gzip"}});
    ServeList(SkinUrl("s.skn") + "\r\n");
    Open();
    Run(false, true);
    ExpectSummary(0, 1);
    // The answer carries Content-Encoding: gzip, and the file must equal NewSheet. The run stores
    // the decoded body, not the bytes sent.
    EXPECT_EQ(ReadAll(Skins() / "s.skn"), NewSheet);
    EXPECT_EQ(FolderNames(Skins()), std::vector<std::string>{"s.skn"});
}

// Every way of closing the dialog, the end of the program included, ends a run whose server
// has stopped sending, at once and without leftovers.
struct CloseWay {
    // Close receives the base fixture, because the case table is built outside any test class.
    const char* Name;
    std::function<void(SkinsDownloadTest&)> Close;
};

void PrintTo(const CloseWay& c, std::ostream* out) { *out << c.Name; }

class SkinsCloseDuringRunTest : public SkinsDownloadTest,
                                public ::testing::WithParamInterface<CloseWay> {
public:
    // Public wrappers, because the closing lambdas reach Press and FForm from outside the fixture,
    // where they are protected.
    void CloseWith(const char* button) { Press(button); }
    void Forget() { FForm.reset(); }
    TSkinsDownForm* Form() { return FForm.get(); }
};

TEST_P(SkinsCloseDuringRunTest, ClosingEndsAStalledRunAtOnceAndLeavesNothing) {
    const std::string old = Sheet("#00cc00").toStdString();
    WriteAll(Skins() / "s.skn", old);
    FServer.Serve("/skins/a.skn", Sheet("#0000aa").toStdString());
    // a.skn is fetched whole first. s.skn then sends half of its body and stalls, and overwriting
    // makes the run fetch it.
    FServer.Stall("/skins/s.skn", NewSheet);
    ServeList(SkinUrl("a.skn") + "\r\n" + SkinUrl("s.skn") + "\r\n");
    Open();
    Press("OverrideChk");
    Press("DownBt");
    // The run waits on the stalled body, and the window goes on painting meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([this] { return SkinRequests().size() == 2; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Tip() == "正在下载s.skn..."; }));
    EXPECT_FALSE(Child<QPushButton>("DownBt")->isEnabled());

    QElapsedTimer closing;
    closing.start();
    GetParam().Close(*this);
    // The closing must return within a second, without waiting for the stalled fetch.
    EXPECT_LT(closing.elapsed(), 1000);
    // ProgramEnds destroys the form, so there is nothing left to check for visibility.
    if (Form() != nullptr) {
        EXPECT_FALSE(Form()->isVisible());
    }
    // The window never waits for the run: its thread removes what was in flight as it ends.
    const std::vector<std::string> kept = {"a.skn", "s.skn"};
    // Polls, because the run's thread cleans up after the window is gone. The end state is a.skn
    // kept and s.skn unchanged, with no partial file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FolderNames(Skins()) == kept; }, 10000));
    EXPECT_EQ(FolderNames(Skins()), kept);
    EXPECT_EQ(ReadAll(Skins() / "s.skn"), old);
    // Waits for the abandoned background work to finish. Only then has the list file surely been
    // removed from the program folder.
    EXPECT_TRUE(quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(10)));
    EXPECT_EQ(FolderNames(FProgram.Path()), std::vector<std::string>{"Skins"});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SkinsCloseDuringRunTest,
    ::testing::Values(CloseWay{"Escape",
                               [](SkinsDownloadTest& test) {
                                   // Every test given these ways belongs to
                                   // SkinsCloseDuringRunTest, the only suite that instantiates
                                   // them.
                                   auto& self = static_cast<SkinsCloseDuringRunTest&>(test);
                                   QTest::keyClick(self.Form(), Qt::Key_Escape);
                               }},
                      CloseWay{"CloseBox",
                               [](SkinsDownloadTest& test) {
                                   static_cast<SkinsCloseDuringRunTest&>(test).Form()->close();
                               }},
                      CloseWay{"CloseButton",
                               [](SkinsDownloadTest& test) {
                                   static_cast<SkinsCloseDuringRunTest&>(test).CloseWith("Closebt");
                               }},
                      CloseWay{"ProgramEnds",
                               [](SkinsDownloadTest& test) {
                                   static_cast<SkinsCloseDuringRunTest&>(test).Forget();
                               }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SkinsDownloadTest, WhatAKilledRunLeftBehindGoesAtTheNextRun) {
    // Left by a program that is gone, and by an earlier run of this one; another program's
    // fetch in flight stays.
    const std::vector<std::string> leftovers = {".download2147483646-0.part",
                                                ".download" + std::to_string(getpid()) + "-1.part"};
    for (const std::string& name : leftovers) {
        WriteAll(Skins() / name, "half");
        WriteAll(FProgram.Path() / name, "half");
    }
    // Expected to be kept. The check below requires it to remain untouched after the run.
    WriteAll(Skins() / ".download1-0.part", "in flight");
    WriteAll(FProgram.Path() / "UrlListFile.txt", "left by the killed run");
    ServeSkins(1);
    Open();
    Run();
    ExpectSummary(0, 1);
    // Both leftovers are gone from both folders, the stale UrlListFile.txt is gone too, and the
    // new skin is stored.
    EXPECT_EQ(FolderNames(Skins()), (std::vector<std::string>{".download1-0.part", "s01.skn"}));
    EXPECT_EQ(FolderNames(FProgram.Path()), std::vector<std::string>{"Skins"});
}

}  // namespace
