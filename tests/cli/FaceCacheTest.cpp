// The tool's cache of face lookups, against everything that may change what a face name
// resolves to, run as the tool runs.

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "BrokenFonts.h"
#include "CliFixture.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere::test::cli;
using quillmere::test::ReadAll;
using quillmere::test::WithoutLineHeight;
using quillmere::test::WriteAll;

class FaceCacheTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directories(FDir / "fonts");
        fs::create_directories(FDir / "conf.d");
        FEnvironment.Set("FONTCONFIG_FILE", (FDir / "fonts.conf").string());
        WriteConfig("DejaVu Sans");
    }

public:
    // A configuration over the system's with a font folder, a configuration folder and a cache
    // folder of its own, and the face "Probe Face" standing for the given families.
    void WriteConfig(const std::string& probeFamilies) {
        std::string prefer;
        for (size_t start = 0; start <= probeFamilies.size();) {
            const size_t end = std::min(probeFamilies.find(',', start), probeFamilies.size());
            prefer += "<family>" + probeFamilies.substr(start, end - start) + "</family>";
            start = end + 1;
        }
        std::ofstream(FDir / "fonts.conf", std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
               "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
               "<dir>"
            << (FDir / "fonts").string() << "</dir>\n"
            << "<cachedir>" << (FDir / "fc-cache").string() << "</cachedir>\n"
            << "<include ignore_missing=\"yes\">" << (FDir / "conf.d").string() << "</include>\n"
            << "<include ignore_missing=\"yes\">" << (FDir / "extra.conf").string()
            << "</include>\n"
            << "<alias binding=\"strong\"><family>Probe Face</family><prefer>" << prefer
            << "</prefer></alias>\n</fontconfig>\n";
    }

protected:
    fs::path CacheFile() const { return FDir / "cache" / "quillmere" / "faces"; }

    // The font file "Probe Face" resolves to, as the tool tells it.
    std::string Resolved(const fs::path& workingFolder = {}) {
        // The tool starts in the folder the tests are in.
        const fs::path testsFolder = fs::current_path();
        if (!workingFolder.empty()) fs::current_path(workingFolder);
        const RunResult result = Run({"--verbose", "-f", "Probe Face", "x"});
        fs::current_path(testsFolder);
        EXPECT_EQ(result.Status, 0) << result.Err;
        const std::string marker = " resolved to ";
        const size_t at = result.Err.find(marker);
        if (at == std::string::npos) return result.Err;
        std::string file = result.Err.substr(at + marker.size());
        if (!file.empty() && file.back() == '\n') file.pop_back();
        return fs::path(file).filename().string();
    }

    // Runs the tool until its cache holds the face: a run right after a change to fontconfig's
    // files leaves the cache alone, since it cannot tell which version fontconfig read.
    void WarmCache() {
        for (int run = 0; run < 50; ++run) {
            Resolved();
            if (fs::is_regular_file(CacheFile()) &&
                ReadAll(CacheFile()).find("face\tProbe Face\t") != std::string::npos) {
                return;
            }
        }
        FAIL() << "the cache never held the face";
    }

    // Rewrites the warm cache's answer for "Probe Face" (DejaVu Sans) to name another file.
    void PointStoredAnswerAt(const std::string& cache, const fs::path& file) {
        const size_t at = cache.find("/DejaVuSans.ttf\n");
        ASSERT_NE(at, std::string::npos) << cache;
        const size_t start = cache.rfind('\t', at) + 1;
        std::string changed = cache;
        changed.replace(start, at + std::string("/DejaVuSans.ttf").size() - start, file.string());
        std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << changed;
    }

    const fs::path GridFont = fs::path(QUILLMERE_TEST_DATA) / "QuillmereGrid.ttf";
};

TEST_F(FaceCacheTest, AnswersFromTheCacheWhileNothingChanged) {
    WarmCache();
    EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
    // A cached answer pointed elsewhere shows that the file, not fontconfig, answered.
    PointStoredAnswerAt(ReadAll(CacheFile()), GridFont);
    EXPECT_EQ(Resolved(), "QuillmereGrid.ttf");
}

// A stored answer naming a file that no face can be drawn from gives way to fontconfig's.
TEST_F(FaceCacheTest, AStoredFaceThatCannotBeDrawnFromIsLookedUpAgain) {
    // Made first: the folder that holds the configuration is among what the cache watches.
    const fs::path flat = FDir / "NoLineHeight.ttf";
    WriteAll(flat, WithoutLineHeight(ReadAll(GridFont)));
    const fs::path empty = FDir / "empty.ttf";
    WriteAll(empty, "");
    WarmCache();
    // The run that first stored the answer made the cache's folder beside the configuration,
    // which the cache watches: the next run stores it again.
    EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
    const std::string cache = ReadAll(CacheFile());
    for (const fs::path& stored :
         {fs::path(QUILLMERE_TEST_DATA) / "make_grid_font.py", flat, empty}) {
        SCOPED_TRACE(stored.string());
        PointStoredAnswerAt(cache, stored);
        EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
        PointStoredAnswerAt(cache, stored);
        const RunResult drawn = Run({"-f", "Probe Face", "-s", "10", "--trim", "x"});
        EXPECT_EQ(drawn.Status, 0) << drawn.Err;
        EXPECT_NE(drawn.Out.find('#'), std::string::npos) << drawn.Out;
    }
}

// fontconfig finds a font folder written relative to the working folder there: from another
// folder the same configuration draws other fonts, so no answer is kept for it. A folder relative
// to the configuration file is the same from anywhere.
TEST_F(FaceCacheTest, AFontFolderOfTheWorkingFolderKeepsNoAnswer) {
    for (const std::string folder : {"A", "B"}) {
        fs::create_directories(FDir / folder / "fonts");
        fs::copy_file(GridFont, FDir / folder / "fonts" / (folder + "Grid.ttf"));
    }
    const auto writeConfig = [this](const std::string& dir) {
        std::ofstream(FDir / "fonts.conf", std::ios::binary | std::ios::trunc)
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
            << dir << "\n<cachedir>" << (FDir / "fc-cache").string() << "</cachedir>\n"
            << "<alias binding=\"strong\"><family>Probe Face</family>"
               "<prefer><family>Quillmere Grid</family></prefer></alias>\n</fontconfig>\n";
    };
    writeConfig("<dir prefix=\"cwd\">fonts</dir>");
    for (int run = 0; run < 10; ++run) EXPECT_EQ(Resolved(FDir / "A"), "AGrid.ttf");
    EXPECT_EQ(Resolved(FDir / "B"), "BGrid.ttf");
    EXPECT_FALSE(fs::exists(CacheFile()));

    writeConfig("<dir prefix=\"relative\">A/fonts</dir>");
    WarmCache();
    EXPECT_EQ(Resolved(FDir / "B"), "AGrid.ttf");
}

struct CacheChange {
    const char* Name;
    std::function<void(FaceCacheTest&, const fs::path&dir)> Before, After;
    std::string Expected;
};

TEST_F(FaceCacheTest, AChangeNeverGivesAStaleFace) {
    const auto noChange = [](FaceCacheTest&, const fs::path&) {};
    const std::string probeToGrid =
        "<?xml version=\"1.0\"?>\n<fontconfig><alias binding=\"strong\"><family>Probe Face"
        "</family><prefer><family>Quillmere Grid</family></prefer></alias></fontconfig>\n";
    const std::vector<CacheChange> changes = {
        {"changed alias",
         [&](FaceCacheTest&, const fs::path& dir) { fs::copy(GridFont, dir / "fonts"); },
         [](FaceCacheTest& test, const fs::path&) { test.WriteConfig("Quillmere Grid"); },
         "QuillmereGrid.ttf"},
        {"added font",
         [](FaceCacheTest& test, const fs::path&) {
             test.WriteConfig("Quillmere Grid,DejaVu Sans");
         },
         [&](FaceCacheTest&, const fs::path& dir) { fs::copy(GridFont, dir / "fonts"); },
         "QuillmereGrid.ttf"},
        {"removed font",
         [&](FaceCacheTest& test, const fs::path& dir) {
             fs::copy(GridFont, dir / "fonts");
             test.WriteConfig("Quillmere Grid,DejaVu Sans");
         },
         [](FaceCacheTest&, const fs::path& dir) {
             fs::remove(dir / "fonts" / "QuillmereGrid.ttf");
         },
         "DejaVuSans.ttf"},
        {"file added to an included folder",
         [&](FaceCacheTest&, const fs::path& dir) { fs::copy(GridFont, dir / "fonts"); },
         [&](FaceCacheTest&, const fs::path& dir) {
             std::ofstream(dir / "conf.d" / "50-probe.conf") << probeToGrid;
         },
         "QuillmereGrid.ttf"},
        {"included file that appears",
         [&](FaceCacheTest&, const fs::path& dir) { fs::copy(GridFont, dir / "fonts"); },
         [&](FaceCacheTest&, const fs::path& dir) {
             std::ofstream(dir / "extra.conf") << probeToGrid;
         },
         "QuillmereGrid.ttf"},
        {"no change", noChange, noChange, "DejaVuSans.ttf"},
    };
    for (const CacheChange& change : changes) {
        SCOPED_TRACE(change.Name);
        fs::remove_all(FDir / "fonts");
        fs::remove_all(FDir / "conf.d");
        fs::remove_all(FDir / "cache");
        fs::create_directories(FDir / "cache");
        fs::remove(FDir / "extra.conf");
        fs::create_directories(FDir / "fonts");
        fs::create_directories(FDir / "conf.d");
        WriteConfig("DejaVu Sans");
        change.Before(*this, FDir);
        WarmCache();
        change.After(*this, FDir);
        EXPECT_EQ(Resolved(), change.Expected);
    }
}

TEST_F(FaceCacheTest, AHostileCacheFileIsReplacedWhole) {
    WarmCache();
    const std::string good = ReadAll(CacheFile());
    const std::vector<std::string> hostile = {
        "",
        std::string(3 << 20, 'x'),
        good.substr(0, good.size() / 2),
        good.substr(0, good.find("face\t")) + "face\tProbe Face\t0\t1\t1\t9\t0\t1\t0\t" +
            GridFont.string() + "\n",
        good.substr(0, good.find("face\t")) + "face\tProbe Face\t-1\t1\t1\t1\t0\t1\t0\t" +
            GridFont.string() + "\n",
        good.substr(0, good.find("face\t")) + "face\tProbe Face\t0\t1\t1\t1\t0\t1\t0\t/dev/zero\n",
        std::string("quillmere-faces 1\ncontext 0\n") + "face\tProbe Face\t0\t1\t1\t1\t0\t1\t0\t" +
            GridFont.string() + "\n",
        good + "file\t1\t2\t3\t4\t5\t32768\t0\t1\t1\t9\t0\t1\t0\t" + GridFont.string() + "\n",
        good + "file\t1\t2\t3\t4\t5\t32768\t0\t1\t1\t1\t0\t1\t0\t\n",
    };
    for (const std::string& bytes : hostile) {
        SCOPED_TRACE(bytes.substr(0, 80));
        std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
        WarmCache();
        EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
    }
}

// A font file drawn from as it is (--font-file) is described by fontconfig's rules once: the
// description is kept with the file's identity and times, by its absolute path, and used while
// the file is unchanged, so that no run but the first starts fontconfig.
TEST_F(FaceCacheTest, AFontFileIsDescribedOnceWhileItIsUnchanged) {
    const fs::path font = FDir / "Drawn.ttf";
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font);
    const std::vector<std::string> args = {"--font-file", font.string(), "-s", "12", "Hi"};
    const std::string drawn = Run(args).Out;
    ASSERT_FALSE(drawn.empty());
    // A run right after fontconfig's files changed stores nothing; later ones do.
    const std::string record = "\t" + font.string() + "\n";
    for (int run = 0; run < 50; ++run) {
        if (fs::exists(CacheFile()) && ReadAll(CacheFile()).find(record) != std::string::npos) {
            break;
        }
        EXPECT_EQ(Run(args).Out, drawn);
    }
    const std::string cache = ReadAll(CacheFile());
    const size_t at = cache.find(record);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Run(args).Out, drawn);

    // The stored description, changed to draw without antialiasing, shows that it answered.
    const size_t line = cache.rfind("\nfile\t", at) + 1;
    size_t field = line;
    for (int skip = 0; skip < 8; ++skip) field = cache.find('\t', field) + 1;
    ASSERT_EQ(cache.substr(field, 2), "1\t");
    std::string changed = cache;
    changed[field] = '0';
    WriteAll(CacheFile(), changed);
    EXPECT_NE(Run(args).Out, drawn);

    // A file changed since is described afresh.
    fs::last_write_time(font, fs::file_time_type::clock::now());
    EXPECT_EQ(Run(args).Out, drawn);
}

TEST_F(FaceCacheTest, ACacheThatCannotBeWrittenIsNotUsed) {
    FEnvironment.Set("XDG_CACHE_HOME", "/dev/null/cache");
    fs::copy(GridFont, FDir / "fonts");
    for (int run = 0; run < 3; ++run) EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
    const RunResult result =
        Run({"--font", "Quillmere Grid", "--size", "10", "--dpi", "72", "--blank", ".", "B"});
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, "  #..\n" + Times(9, "  ..."));
}

// The cache's folders are made only below a folder that is there: the home folder (its .cache
// made where missing), or the folder XDG_CACHE_HOME names. A home or cache folder that is not
// there is never made, and the tool draws all the same.
TEST_F(FaceCacheTest, FoldersAreMadeOnlyBelowAHomeOrCacheFolderThatIsThere) {
    struct Case {
        const char* Name;
        std::string Home;                  // under the test's folder
        std::optional<std::string> Cache;  // XDG_CACHE_HOME, under the test's folder; unset if none
        std::string Made;                  // the cache file the runs make, under the test's folder
    };
    fs::create_directories(FDir / "home");
    fs::create_directories(FDir / "there");
    const std::vector<Case> cases = {
        {"a missing home", "nohome", std::nullopt, ""},
        {"a missing cache folder", "home", "nocache", ""},
        {"a home without .cache", "home", std::nullopt, "home/.cache/quillmere/faces"},
        {"a cache folder that is there", "nohome", "there", "there/quillmere/faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        quillmere::test::ScopedEnvironment environment;
        environment.Set("HOME", (FDir / c.Home).string());
        if (c.Cache) {
            environment.Set("XDG_CACHE_HOME", (FDir / *c.Cache).string());
        } else {
            environment.Unset("XDG_CACHE_HOME");
        }
        // Runs enough for the cache to be stored where it may be.
        for (int run = 0; run < 5; ++run) EXPECT_EQ(Resolved(), "DejaVuSans.ttf");
        if (!c.Made.empty()) {
            for (int run = 0; run < 50 && !fs::exists(FDir / c.Made); ++run) Resolved();
            EXPECT_TRUE(fs::is_regular_file(FDir / c.Made));
        }
        // fontconfig keeps caches of its own, which may go elsewhere; the tool's never do.
        for (const char* folder :
             {"nohome/.cache/quillmere", "nocache/quillmere", "home/.cache/quillmere"}) {
            EXPECT_EQ(fs::exists(FDir / folder), c.Made.rfind(folder, 0) == 0) << folder;
        }
        fs::remove_all(FDir / "home" / ".cache");
        fs::remove_all(FDir / "there" / "quillmere");
    }
}

}  // namespace
