// How long the main window is busy with a large output: common Chinese text side by side (2,000
// characters at 72 points and 32,767 at the default 18, about 490 and 500 distinct; 32,767 at 72
// points would be over 300 MB, which the window refuses), from the output command until
// the editor area has been laid out and painted, with the engine cold (a new window each time, so
// nothing is drawn yet); and one resize step of the window with that output shown. Each figure
// is printed beside its goal as a ratio (1 or less meets it).
//
// A large output is painted from its start while the whole text is made on another thread: the
// time to "drawn" is until the view shows the picture, and whole_ms until the editor holds the
// whole text, ready for editing and copying.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "AppOptions.h"
#include "FontConfig.h"
#include "Main.h"
#include "PictureText.h"
#include "PlainTextMemo.h"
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
    quillmere::PlainTextMemo* Memo = nullptr;

    Window(const QString& text, int points, bool horizontal = true) {
        Form = std::make_unique<TMainForm>(quillmere::FindProgramFolders(Dir.path()));
        Form->FOptions.FontHeight = points;
        Form->FOptions.Horizontal = horizontal;
        Form->SyncArrangement();
        Form->resize(800, 600);
        Form->show();
        Edit = Form->findChild<QLineEdit*>(QStringLiteral("Edit"));
        Memo = Form->findChild<quillmere::PlainTextMemo*>(QStringLiteral("Memo"));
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
    const double goalMs = state.range(0) <= 2000 ? 60 : 500;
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
        shown = window->Memo->document()->characterCount();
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
    Report(state, 50, window.Memo->document()->characterCount());
    state.counters["ms_over_goal"] = totalMs / static_cast<double>(state.iterations()) / 50;
}
BENCHMARK(BM_WindowResizeStep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quillmere::EnsureFontConfig();
    quillmere::QuillmereApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
