// Speed of the picture-text engine, each figure beside a baseline measured in the same binary,
// and the ratio printed at the end:
// - composing from drawn cells (warm) against memcpy of the same bytes;
// - a cold engine (no face opened, no glyph drawn; fontconfig's answers, which a process pays
//   for once, already known: bench/whole-process.sh measures whole processes) against a bare
//   FreeType loop that loads and renders the same glyphs with the same flags on the same number
//   of threads, each with its own library and faces as the engine's threads have. Both count
//   the CPU time of all their threads as well as the wall time.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontMatch_p.h"
#include "PictureText.h"
#include "Utf8.h"

namespace {

using namespace quillmere;

// Common Chinese text: a few hundred distinct characters, repeated to the wanted length.
std::string CommonChineseText(size_t characters) {
    static const std::u32string Source =
        U"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能"
        U"下过"
        U"子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都"
        U"两体"
        U"制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新"
        U"线内"
        U"数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通"
        U"并提"
        U"直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组"
        U"见计"
        U"别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领"
        U"七海"
        U"口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安"
        U"场身"
        U"车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群"
        U"广石"
        U"记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半"
        U"办青"
        U"省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查"
        U"江型"
        U"眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严";
    std::string text;
    for (size_t i = 0; i < characters; ++i) AppendUtf8(text, Source[i % Source.size()]);
    return text;
}

std::string DistinctIdeographs(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) AppendUtf8(text, U'\u4E00' + static_cast<char32_t>(i));
    return text;
}

const FontSpec Song{"宋体", 18, 96};

size_t OutputBytes(const TextLines& lines) { return lines.Text().size(); }

void BM_ComposeWarm(benchmark::State& state) {
    const std::string text = CommonChineseText(10'000);
    PictureTextEngine engine;
    const FillTexts fill{"顶", "。"};
    size_t bytes = OutputBytes(engine.ComposeText(true, text, Song, fill));
    for (auto _ : state) {
        TextLines lines = engine.ComposeText(true, text, Song, fill);
        benchmark::DoNotOptimize(lines.Text().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ComposeWarm)->Unit(benchmark::kMillisecond);

// The same with one-byte fills (0), filled from the ink eight pixels at a time, and with fills
// of different lengths (1), filled a pixel at a time.
void BM_ComposeWarmOtherFills(benchmark::State& state) {
    const std::string text = CommonChineseText(10'000);
    PictureTextEngine engine;
    const FillTexts fill = state.range(0) == 0 ? FillTexts{"#", " "} : FillTexts{"好", " "};
    size_t bytes = OutputBytes(engine.ComposeText(true, text, Song, fill));
    for (auto _ : state) {
        TextLines lines = engine.ComposeText(true, text, Song, fill);
        benchmark::DoNotOptimize(lines.Text().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ComposeWarmOtherFills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same byte count as BM_ComposeWarm's output, copied into a fresh buffer.
void BM_MemcpyOfComposeOutput(benchmark::State& state) {
    PictureTextEngine engine;
    const size_t bytes =
        OutputBytes(engine.ComposeText(true, CommonChineseText(10'000), Song, {"顶", "。"}));
    const std::vector<char> source(bytes, 'x');
    for (auto _ : state) {
        std::string target;
        target.resize(bytes);  // a fresh buffer, as the composed lines are
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyOfComposeOutput)->Unit(benchmark::kMillisecond);

constexpr size_t ColdGlyphs = 3000;

void BM_ComposeCold(benchmark::State& state) {
    const std::string text = DistinctIdeographs(ColdGlyphs);
    for (auto _ : state) {
        PictureTextEngine engine;  // nothing drawn yet
        TextLines lines = engine.ComposeText(true, text, Song, {"#", " "});
        benchmark::DoNotOptimize(lines.Text().data());
    }
    state.counters["glyphs_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * ColdGlyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeCold)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The threads the engine draws a cold text of this size on.
unsigned EngineThreads() { return std::thread::hardware_concurrency() >= 2 ? 2 : 1; }

// Loads and renders the same glyphs with the same flags in a bare FreeType loop: each character
// from the face 宋体 resolves to, or, where that face lacks it, from the fallback face the engine
// takes (chosen before timing). The faces are opened anew each iteration, as a new engine does.
void BM_BareFreeTypeLoop(benchmark::State& state) {
    const FontFile primary = MatchFace(Song.Name);
    const auto fallbacks = FallbackFontsFor(Song.Name);
    struct Glyph {
        size_t Font;
        char32_t Character;
    };
    std::vector<FontFile> fonts{primary};
    std::vector<Glyph> glyphs;
    {
        FT_Library library;
        FT_Face face;
        FT_Init_FreeType(&library);
        FT_New_Face(library, primary.Path.c_str(), primary.Index, &face);
        for (size_t i = 0; i < ColdGlyphs; ++i) {
            const char32_t c = U'\u4E00' + static_cast<char32_t>(i);
            size_t font = 0;
            if (FT_Get_Char_Index(face, c) == 0) {
                const FontFile other =
                    fallbacks->FirstFontFor(c, [](const FontFile&) { return true; });
                if (!other.Path.empty()) {
                    fonts.push_back(other);
                    font = fonts.size() - 1;
                }
            }
            glyphs.push_back({font, c});
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    const int em = static_cast<int>(EmPixels(Song.Points, Song.Ppi));
    // Each thread draws its share with its own library and faces, as the engine's threads do.
    auto draw = [&](size_t begin, size_t end) {
        FT_Library library;
        FT_Init_FreeType(&library);
        std::map<std::pair<std::string, int>, FT_Face> faces;
        for (size_t i = begin; i < end; ++i) {
            const Glyph& glyph = glyphs[i];
            const FontFile& font = fonts[glyph.Font];
            FT_Face& face = faces[{font.Path, font.Index}];
            if (face == nullptr) {
                FT_New_Face(library, font.Path.c_str(), font.Index, &face);
                FT_Set_Pixel_Sizes(face, 0, em);
            }
            const FT_Render_Mode mode =
                font.Render.Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, glyph.Character),
                              FreeTypeLoadFlags(font.Render)) == 0 &&
                face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
                FT_Render_Glyph(face->glyph, mode);
            }
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        for (auto& [key, face] : faces) FT_Done_Face(face);
        FT_Done_FreeType(library);
    };
    const unsigned threads = EngineThreads();
    for (auto _ : state) {
        if (threads < 2) {
            draw(0, glyphs.size());
            continue;
        }
        std::thread helper(draw, glyphs.size() / 2, glyphs.size());
        draw(0, glyphs.size() / 2);
        helper.join();
    }
    state.counters["threads"] = threads;
    state.counters["glyphs_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * ColdGlyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareFreeTypeLoop)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The console report, then the ratios the figures stand for.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own reporter chooses by default.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const auto iterations = static_cast<double>(run.iterations);
            FTimes[run.run_name.function_name] = {run.real_accumulated_time / iterations,
                                                  run.cpu_accumulated_time / iterations};
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("warm compose / memcpy of its output (wall)", "BM_ComposeWarm",
              "BM_MemcpyOfComposeOutput", false);
        Ratio("cold engine / bare FreeType loop, same threads (wall)", "BM_ComposeCold",
              "BM_BareFreeTypeLoop", false);
        Ratio("cold engine / bare FreeType loop, same threads (CPU of all threads)",
              "BM_ComposeCold", "BM_BareFreeTypeLoop", true);
    }

private:
    void Ratio(const char* what, const std::string& measured, const std::string& baseline,
               bool cpu) {
        const auto a = FTimes.find(measured), b = FTimes.find(baseline);
        if (a == FTimes.end() || b == FTimes.end()) return;
        const double top = cpu ? a->second.second : a->second.first;
        const double bottom = cpu ? b->second.second : b->second.first;
        if (bottom > 0) std::printf("%s: %.2f\n", what, top / bottom);
    }

    std::map<std::string, std::pair<double, double>> FTimes;  // real, CPU seconds an iteration
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
