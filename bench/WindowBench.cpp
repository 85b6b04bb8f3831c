// How long the main window is busy with a large output: common Chinese text side by side (2,000
// characters at 72 points and 32,767 at the default 18, about 490 and 500 distinct; 32,767 at 72
// points would be over 300 MB, which the window refuses), from the output command until the
// editor area has been painted, with the engine cold (a new window each time, so nothing is drawn
// yet); and one resize step of the window with that output shown. Then the editor at any picture
// size: how soon the window answers Esc, a new Enter and closing during a build; one key typed
// into pictures of 500,000 and 2 million lines; 10,000 held keys replayed; the copy command right
// after Enter; and the memory a 248 MB picture takes. Each figure is printed beside its goal as a
// ratio (1 or less meets it).
//
// A large output is painted from its start while the whole text is made on another thread: the
// time to "drawn" is until the view shows the picture, and whole_ms until the editor holds the
// whole text, ready for editing and copying.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "AppOptions.h"
#include "BackgroundJob.h"
#include "FaceLookup.h"
#include "Main.h"
#include "PictureLines.h"
#include "PictureMemo.h"
#include "PictureOutput.h"
#include "PictureText.h"
#include "QuillmereApplication.h"

namespace {

// Characters picked from the 500 most common ones by a fixed pseudo-random walk, so that
// repeats occur as in real text.
QString CommonText(int count) {
    static const QString common = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下"
        "过"
        "子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两"
        "体"
        "制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线"
        "内"
        "数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并"
        "提"
        "直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见"
        "计"
        "别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七"
        "海"
        "口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场"
        "身"
        "车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广"
        "石"
        "记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办"
        "青"
        "省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江"
        "型"
        "眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严");
    QString text;
    long long seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 48271 % 2147483647;
        text += common[static_cast<qsizetype>(seed % common.size())];
    }
    return text;
}

struct Window {
    QTemporaryDir Dir;
    std::unique_ptr<TMainForm> Form;
    QLineEdit* Edit = nullptr;
    quillmere::PictureMemo* Memo = nullptr;

    Window(const QString& text, int points, bool horizontal = true) {
        Form = std::make_unique<TMainForm>(quillmere::FindProgramFolders(Dir.path()));
        Form->FOptions.FontHeight = points;
        Form->FOptions.Horizontal = horizontal;
        Form->SyncArrangement();
        Form->resize(800, 600);
        Form->show();
        Edit = Form->findChild<QLineEdit*>(QStringLiteral("Edit"));
        Memo = Form->findChild<quillmere::PictureMemo*>(QStringLiteral("Memo"));
        Edit->setText(text);
        QApplication::processEvents();
    }

    // Enter in the input box, then everything the window does until the output is painted.
    void EnterToDrawn() {
        Form->ToolsMenuTxtOutClick();
        QApplication::processEvents();
        Memo->viewport()->repaint();
    }

    // Then until the editor holds the whole text, painted.
    void DrawnToWhole() {
        while (Memo->ShowsPart()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Memo->viewport()->repaint();
    }
};

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The size each text is shown at: 72 points for 2,000 characters, the default 18 for more.
int PointsFor(int64_t characters) { return characters <= 2000 ? 72 : 18; }

void Report(benchmark::State& state, double goalMs, qsizetype shown) {
    state.counters["goal_ms"] = goalMs;
    state.counters["characters_shown"] = static_cast<double>(shown);
}

// Side by side when the second argument is 1, stacked when it is 0: 2,000 characters at 72
// points stacked are 192,000 short lines rather than 96 long ones.
void BM_WindowEnterToDrawnCold(benchmark::State& state) {
    const QString text = CommonText(static_cast<int>(state.range(0)));
    const double goalMs = state.range(0) <= 2000 ? 30 : 500;
    const int points = PointsFor(state.range(0));
    const bool horizontal = state.range(1) != 0;
    qsizetype shown = 0;
    double totalMs = 0;
    double wholeMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new engine: nothing drawn yet.
        auto window = std::make_unique<Window>(text, points, horizontal);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window->EnterToDrawn();
        totalMs += MsSince(start);
        state.PauseTiming();
        window->DrawnToWhole();
        wholeMs += MsSince(start);
        shown = static_cast<qsizetype>(window->Memo->Lines().Bytes());
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Report(state, goalMs, shown);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ms_over_goal"] = totalMs / iterations / goalMs;
    state.counters["whole_ms"] = wholeMs / iterations;
}
BENCHMARK(BM_WindowEnterToDrawnCold)
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
// The largest input the window takes: once is enough to see it against its goal.
BENCHMARK(BM_WindowEnterToDrawnCold)
    ->Args({32767, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Distinct characters: each glyph the window draws for the build is drawn once, so that twice
// the characters take about twice the time however far the text's glyphs outgrow the engine's
// cache. 3,000 and 6,000 distinct CJK characters side by side at 72 points, from the output
// command until the editor holds the whole text, each with a new engine; the ratio of the two
// is printed beside its goal.
QString DistinctText(int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += QChar(static_cast<char16_t>(0x4E00 + i));
    return text;
}

void BM_WindowWholeDistinctCold(benchmark::State& state) {
    double ms[2] = {0, 0};
    const int counts[2] = {3000, 6000};
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            state.PauseTiming();
            auto window = std::make_unique<Window>(DistinctText(counts[k]), 72);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            window->EnterToDrawn();
            window->DrawnToWhole();
            ms[k] += MsSince(start);
            state.PauseTiming();
            window.reset();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["whole_3000_ms"] = ms[0] / iterations;
    state.counters["whole_6000_ms"] = ms[1] / iterations;
    state.counters["ratio_6000_3000"] = ms[1] / ms[0];
    state.counters["ratio_goal"] = 2.5;
}
BENCHMARK(BM_WindowWholeDistinctCold)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The engine's share of the same work: the same text and font composed by a new engine.
void BM_EngineComposeCold(benchmark::State& state) {
    const std::string text = CommonText(static_cast<int>(state.range(0))).toStdString();
    const quillmere::TAppOptions options;
    const quillmere::FontSpec font{options.FontName, PointsFor(state.range(0)), 96};
    for (auto _ : state) {
        quillmere::PictureTextEngine engine;
        const quillmere::TextLines lines =
            engine.ComposeText(true, text, font, {options.SolidText, options.BlankText});
        benchmark::DoNotOptimize(lines.Text().data());
    }
}
BENCHMARK(BM_EngineComposeCold)
    ->Arg(2000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The estimate the window makes before it writes anything: every distinct character sized by a
// new engine (drawn and kept for the writing where the cells fit the engine's cache).
void BM_EngineEstimateCold(benchmark::State& state) {
    const std::string text = CommonText(static_cast<int>(state.range(0))).toStdString();
    const quillmere::TAppOptions options;
    const quillmere::FontSpec font{options.FontName, PointsFor(state.range(0)), 96};
    for (auto _ : state) {
        quillmere::PictureTextEngine engine;
        benchmark::DoNotOptimize(
            engine.EstimateOutput(true, text, font, {options.SolidText, options.BlankText}));
    }
}
BENCHMARK(BM_EngineEstimateCold)
    ->Arg(2000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One step of a resize (the window one pixel wider, then back) with the 2,000-character output
// shown: laid out again and painted.
void BM_WindowResizeStep(benchmark::State& state) {
    Window window(CommonText(2000), PointsFor(2000));
    window.EnterToDrawn();
    window.DrawnToWhole();
    int step = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.Form->resize(window.Form->width() + (step++ % 2 == 0 ? 1 : -1),
                            window.Form->height());
        QApplication::processEvents();
        window.Memo->viewport()->repaint();
        totalMs += MsSince(start);
    }
    Report(state, 50, static_cast<qsizetype>(window.Memo->Lines().Bytes()));
    state.counters["ms_over_goal"] = totalMs / static_cast<double>(state.iterations()) / 50;
}
BENCHMARK(BM_WindowResizeStep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// ---- The editor at any picture size

// The picture that stands for every large one: 你 repeated, at the given size.
QString Repeated(int count) { return QString(count, QChar(u'你')); }

// The window's resident memory now, in bytes.
double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Waits, answering events, for `ms` milliseconds.
void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Esc, a new Enter and closing while a 184 MB picture (你 × 20,000 at 72 points side by side) is
// being made, half a second into the making: how long the window takes to answer. Goal: 100 ms.
void BM_WindowAnswersDuringABuild(benchmark::State& state) {
    const int way = static_cast<int>(state.range(0));
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(Repeated(20000), 72);
        window->EnterToDrawn();
        Pump(500);
        const bool making = window->Memo->ShowsPart();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (way == 0) {
            window->Form->findChild<quillmere::PictureOutput*>()->Stop();
        } else if (way == 1) {
            window->Edit->setText(QStringLiteral("你好"));
            window->Form->ToolsMenuTxtOutClick();
        } else {
            window->Form->close();
            window.reset();
        }
        QApplication::processEvents();
        worstMs = std::max(worstMs, MsSince(start));
        state.PauseTiming();
        if (!making) state.SkipWithError("the picture was whole before the window was asked");
        window.reset();
        quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(30));
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["goal_ms"] = 100;
    state.counters["ms_over_goal"] = worstMs / 100;
}
BENCHMARK(BM_WindowAnswersDuringABuild)
    ->ArgName("esc_enter_close")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// One key typed into a shown stacked picture of 500,000 and of 2 million lines, in the middle of
// the view, until the editor has painted it. Goal: 10 ms, the same at both sizes.
void BM_WindowKeyInALargePicture(benchmark::State& state) {
    const auto lines = state.range(0);
    Window window(Repeated(static_cast<int>(lines / 96)), 72, false);  // 96 lines a character
    window.EnterToDrawn();
    window.DrawnToWhole();
    const QPoint middle = window.Memo->viewport()->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, middle,
                      window.Memo->viewport()->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.Memo->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, middle,
                        window.Memo->viewport()->mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window.Memo->viewport(), &release);
    double totalMs = 0;
    double worstMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(window.Memo, &key);
        window.Memo->viewport()->repaint();
        const double ms = MsSince(start);
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
    }
    state.counters["lines"] = static_cast<double>(window.Memo->Lines().LineCount());
    state.counters["key_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = worstMs;
    state.counters["goal_ms"] = 10;
    state.counters["ms_over_goal"] = worstMs / 10;
}
BENCHMARK(BM_WindowKeyInALargePicture)
    ->Arg(500000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->UseRealTime();

// 10,000 keys held while a part of a 1.9 million-line picture (你 × 20,000 at 72 points
// stacked) is shown, replayed as one edit when the whole arrives: from the whole's arrival until
// they are in and painted. Goal: 1 s.
void BM_WindowHeldKeysReplay(benchmark::State& state) {
    Window window(Repeated(20000), 72, false);
    window.EnterToDrawn();
    window.DrawnToWhole();
    const QString whole = window.Memo->Text();
    const QString part = whole.left(whole.indexOf(u'\n', 0) + 1);
    const std::u32string characters = whole.left(4096).toStdU32String();
    double totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = quillmere::PictureLines::FromText(whole.toStdString(),
                                                       window.Memo->FrozenMeasure(characters));
        window.Memo->ShowPart(part);
        for (int i = 0; i < 10000; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(window.Memo, &key);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window.Memo->ShowWhole(std::move(lines));
        window.Memo->viewport()->repaint();
        totalMs += MsSince(start);
    }
    state.counters["lines"] = static_cast<double>(window.Memo->Lines().LineCount());
    state.counters["replay_ms"] = totalMs / static_cast<double>(state.iterations());
    state.counters["goal_ms"] = 1000;
    state.counters["ms_over_goal"] = totalMs / static_cast<double>(state.iterations()) / 1000;
}
BENCHMARK(BM_WindowHeldKeysReplay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The copy command right after Enter, 2,000 CJK characters at 72 points stacked (20 MB): until
// the whole picture is on the clipboard. Goal: 150 ms; and the first paint within 30 ms.
void BM_WindowCopyReadyAfterEnter(benchmark::State& state) {
    const QString text = CommonText(2000);
    double copyMs = 0;
    double paintMs = 0;
    qsizetype copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(text, 72, false);
        QApplication::clipboard()->clear();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        window->EnterToDrawn();
        paintMs += MsSince(start);
        window->Form->ToolsMenuCopyTextClick();
        const auto copiedYet = [] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            return data != nullptr && data->hasText();
        };
        while (!copiedYet()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        copyMs += MsSince(start);
        state.PauseTiming();
        copied = QApplication::clipboard()->text().size();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["characters_copied"] = static_cast<double>(copied);
    state.counters["copy_ms"] = copyMs / iterations;
    state.counters["copy_goal_ms"] = 150;
    state.counters["copy_over_goal"] = copyMs / iterations / 150;
    state.counters["first_paint_ms"] = paintMs / iterations;
    state.counters["first_paint_goal_ms"] = 30;
    state.counters["first_paint_over_goal"] = paintMs / iterations / 30;
}
BENCHMARK(BM_WindowCopyReadyAfterEnter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The window's memory while it shows a 248 MB picture (你 × 30,000 at 60 points side by side),
// against its goal of twice the picture's bytes and 200 MiB.
void BM_WindowMemoryWithALargePicture(benchmark::State& state) {
    double resident = 0;
    double bytes = 0;
    for (auto _ : state) {
        Window window(Repeated(30000), 60);
        window.EnterToDrawn();
        window.DrawnToWhole();
        QApplication::processEvents();
        resident = ResidentBytes();
        bytes = static_cast<double>(window.Memo->Lines().Bytes());
    }
    const double goal = 2 * bytes + 200.0 * (1 << 20);
    state.counters["picture_MiB"] = bytes / (1 << 20);
    state.counters["resident_MiB"] = resident / (1 << 20);
    state.counters["goal_MiB"] = goal / (1 << 20);
    state.counters["ratio_goal"] = resident / goal;
}
BENCHMARK(BM_WindowMemoryWithALargePicture)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quillmere::EnsureFontConfig();
    quillmere::QuillmereApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quillmere::BackgroundJob::WaitForAbandoned(std::chrono::seconds(30));
    return 0;
}
