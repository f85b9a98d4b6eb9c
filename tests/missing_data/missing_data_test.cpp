// The whole program started from a folder that lacks some or all of its data:
// no data/, no bank folder, or damaged copies of some files. It must still
// open, run every screen and end normally, reporting each file it fails to
// load with the loader's own message once per load. Loads happen when a
// screen starts, and on every particle the title and the result spawn (the
// particle texture goes to the cache each time); other frames are quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dinput/dinput_api.h"
#include "platform/dinput/dinput_testing.h"
#include "platform/win32/win_testing.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using programrun::CurrentScreen;
using programrun::Screen;

const std::string TEXTURE_FAILED = "テクスチャの読み込みに失敗しました";
const std::string MODEL_FAILED = "モデルの読み込みに失敗しました";
const std::string BANK_FAILED = "retValue == AK_Success";
const char BANK_DIR[] = "wwisePrj/GeneratedSoundBanks/Windows";

// Assertion messages by kind, counted.
using Counts = std::map<std::string, int>;

Counts Tally(const std::vector<std::string>& messages) {
    Counts c;
    for (const std::string& m : messages) ++c[m];
    return c;
}

std::string Show(const Counts& c) {
    std::string s = "{";
    for (const auto& [m, n] : c) s += " \"" + m + "\" x" + std::to_string(n);
    return s + " }";
}

// What one run saw: the reports of the start-up (with the title's first
// initialisation), of each later screen's first step (where its files
// load), and of the other steps on each screen; the screens in the order
// they came; and everything written to stderr.
struct RunLog {
    int result = -1;
    Counts startup;
    std::vector<std::pair<Screen, Counts>> entries;
    std::map<Screen, Counts> quiet;
    std::vector<Screen> screens;
    std::string stderrText;

    int Total(const std::string& message) const {
        int n = startup.count(message) ? startup.at(message) : 0;
        for (const auto& [screen, c] : entries) n += c.count(message) ? c.at(message) : 0;
        for (const auto& [screen, c] : quiet) n += c.count(message) ? c.at(message) : 0;
        return n;
    }
    // The reports of the n-th visit (from 0) of a screen after the start-up.
    Counts Entry(Screen screen, int n) const {
        for (const auto& [s, c] : entries)
            if (s == screen && n-- == 0) return c;
        return {};
    }
};

// Title for 40 steps, the game for 120 with the car driven and the
// wireframe key held for a while, the result for 40, the title again for
// 40, the game again for 40, the result and the title once more.
RunLog RunThroughScreens() {
    const int ENTER_AT[] = {40, 160, 200, 240, 280, 320};
    RunLog log;
    bool sawStartup = false;
    Screen last = Screen::Other;
    win32test::TakeAssertions();
    testing::internal::CaptureStderr();
    log.result = programrun::Run([&](int step) {
        const Counts reports = Tally(win32test::TakeAssertions());
        const Screen now = CurrentScreen();
        if (!sawStartup) {
            sawStartup = true;
            log.startup = reports;
        } else if (now != last) {
            log.entries.push_back({now, reports});
        } else {
            for (const auto& [m, n] : reports) log.quiet[now][m] += n;
        }
        if (now != last) log.screens.push_back(now);
        last = now;

        programrun::PressEnterAt(ENTER_AT, step);
        if (step == 50) dinputtest::SetKey(DIK_W, true);
        if (step == 80) dinputtest::SetKey(DIK_A, true);
        if (step == 100) dinputtest::SetKey(DIK_1, true);
        if (step == 120) dinputtest::ClearKeys();
        return step < 360;
    });
    for (const auto& [m, n] : Tally(win32test::TakeAssertions())) log.quiet[last][m] += n;
    log.stderrText = testing::internal::GetCapturedStderr();
    return log;
}

// Every file the game loads.
const char* const TEXTURES[] = {
    "data/TEXTURE/BG/WtoBline.png", "data/TEXTURE/BG/WtoB.png", "data/TEXTURE/whiteCircle.png",
    "data/TEXTURE/sky000.jpg",      "data/TEXTURE/kusa.jpg",
};
const char* const MODELS[] = {
    "data/MODEL/car/Sbody.x",    "data/MODEL/car/Stire.x",     "data/MODEL/siro/00_body.x",
    "data/MODEL/siro/01_head.x", "data/MODEL/siro/02_Lude.x",  "data/MODEL/siro/03_Lte.x",
    "data/MODEL/siro/04_Rude.x", "data/MODEL/siro/05_Rte.x",   "data/MODEL/siro/06_Lmomo.x",
    "data/MODEL/siro/07_Lasi.x", "data/MODEL/siro/08_Rmomo.x", "data/MODEL/siro/09_Rasi.x",
};
// Model loads of one start of the game screen: the car's body and four
// tyres, and the figure's ten parts.
constexpr int MODEL_LOADS_PER_GAME = 1 + 4 + 10;

class MissingDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!programrun::Available()) GTEST_SKIP() << "no display for an OpenGL device";
        m_home = fs::current_path();
        m_source = fs::path(DRIVEGAME_SOURCE_DIR);
        char pattern[] = "/tmp/drivegame-missing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        if (m_dir.empty()) return;
        fs::current_path(m_home);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    void CopyData() { fs::copy(m_source / "data", m_dir / "data", fs::copy_options::recursive); }
    void CopyBanks() {
        fs::create_directories(m_dir / BANK_DIR);
        fs::copy(m_source / BANK_DIR, m_dir / BANK_DIR, fs::copy_options::recursive);
    }
    void Remove(const std::string& relative) { ASSERT_TRUE(fs::remove(m_dir / relative)) << relative; }
    void Write(const std::string& relative, const std::string& bytes) {
        std::ofstream out(m_dir / relative, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Keeps the first `bytes` bytes of a file.
    void Truncate(const std::string& relative, uintmax_t bytes) { fs::resize_file(m_dir / relative, bytes); }

    RunLog RunHere() {
        fs::current_path(m_dir);
        RunLog log = RunThroughScreens();
        fs::current_path(m_home);
        return log;
    }

    // Every screen in turn, twice round, and a normal end; the loader's
    // message on stderr for every file named.
    static void ExpectRanAndNamed(const RunLog& log, const std::vector<std::string>& named) {
        const std::vector<Screen> expected = {Screen::Title, Screen::Game,   Screen::Result, Screen::Title,
                                              Screen::Game,  Screen::Result, Screen::Title};
        EXPECT_EQ(log.screens, expected);
        EXPECT_EQ(log.result, 0);
        for (const std::string& file : named)
            EXPECT_NE(log.stderrText.find(file), std::string::npos) << file << " is not reported in:\n"
                                                                    << log.stderrText.substr(0, 4000);
    }

    // Reports of one kind only, and the same on every visit of a screen:
    // each visit loads its files again and reports each failure again.
    static void ExpectRepeatable(const RunLog& log) {
        for (const auto& [m, n] : log.startup)
            EXPECT_TRUE(m == TEXTURE_FAILED || m == MODEL_FAILED || m == BANK_FAILED) << m;
        EXPECT_EQ(Show(log.Entry(Screen::Game, 0)), Show(log.Entry(Screen::Game, 1)));
        EXPECT_EQ(Show(log.Entry(Screen::Result, 0)), Show(log.Entry(Screen::Result, 1)));
        EXPECT_EQ(Show(log.Entry(Screen::Title, 0)), Show(log.Entry(Screen::Title, 1)));
        for (const auto& [screen, c] : log.entries)
            for (const auto& [m, n] : c) EXPECT_TRUE(m == TEXTURE_FAILED || m == MODEL_FAILED) << m;
        // Nothing is loaded while driving; the title and the result hand
        // the particle texture to the cache with every particle they spawn.
        EXPECT_TRUE(log.quiet.count(Screen::Game) == 0) << Show(log.quiet.at(Screen::Game));
        for (const auto& [screen, c] : log.quiet)
            for (const auto& [m, n] : c) EXPECT_EQ(m, TEXTURE_FAILED);
    }

    fs::path m_home, m_source, m_dir;
};

TEST_F(MissingDataTest, EmptyFolderRunsEveryScreenAndNamesEveryFile) {
    const RunLog log = RunHere();
    std::vector<std::string> named(std::begin(TEXTURES), std::end(TEXTURES));
    named.insert(named.end(), std::begin(MODELS), std::end(MODELS));
    ExpectRanAndNamed(log, named);
    ExpectRepeatable(log);
    // Both banks once, at start-up.
    EXPECT_EQ(log.startup.at(BANK_FAILED), 2);
    EXPECT_EQ(log.Total(BANK_FAILED), 2);
    EXPECT_NE(log.stderrText.find("Init.bnk"), std::string::npos);
    EXPECT_NE(log.stderrText.find("main.bnk"), std::string::npos);
    // Every model of the game screen, on each visit.
    EXPECT_EQ(log.Entry(Screen::Game, 0).at(MODEL_FAILED), MODEL_LOADS_PER_GAME);
    EXPECT_EQ(log.Total(MODEL_FAILED), 2 * MODEL_LOADS_PER_GAME);
    // The particles' texture, once for each particle spawned.
    EXPECT_GT(log.quiet.at(Screen::Title).at(TEXTURE_FAILED), 40);
}

TEST_F(MissingDataTest, NoBankFolderOnlyTheBanksAreReported) {
    CopyData();
    const RunLog log = RunHere();
    ExpectRanAndNamed(log, {"Init.bnk", "main.bnk"});
    ExpectRepeatable(log);
    EXPECT_EQ(Show(log.startup), Show({{BANK_FAILED, 2}}));
    EXPECT_EQ(log.Total(BANK_FAILED), 2);
    EXPECT_EQ(log.Total(TEXTURE_FAILED) + log.Total(MODEL_FAILED), 0);
}

TEST_F(MissingDataTest, NoDataFolderWithBanksReportsTexturesAndModels) {
    CopyBanks();
    const RunLog log = RunHere();
    std::vector<std::string> named(std::begin(TEXTURES), std::end(TEXTURES));
    named.insert(named.end(), std::begin(MODELS), std::end(MODELS));
    ExpectRanAndNamed(log, named);
    ExpectRepeatable(log);
    EXPECT_EQ(log.Total(BANK_FAILED), 0);
    EXPECT_EQ(log.Total(MODEL_FAILED), 2 * MODEL_LOADS_PER_GAME);
}

TEST_F(MissingDataTest, DamagedAndPartialDataReportsOnlyWhatFails) {
    CopyData();
    CopyBanks();
    // Images cut off mid-way, not images at all, or missing; a model's
    // material texture missing.
    Truncate("data/TEXTURE/sky000.jpg", 1000);
    Write("data/TEXTURE/kusa.jpg", "this is not a picture\n");
    Remove("data/TEXTURE/whiteCircle.png");
    Remove("data/TEXTURE/car/tire.png");
    // A model cut off mid-mesh, one missing, one with an endless token.
    Truncate("data/MODEL/car/Sbody.x", 4000);
    Remove("data/MODEL/siro/05_Rte.x");
    Write("data/MODEL/siro/09_Rasi.x", "xof 0303txt 0032\nMesh " + std::string(200000, 'A') + " {\n");
    // A garbled bank, and the game screen's music missing beside its bank.
    Write(std::string(BANK_DIR) + "/Init.bnk", std::string(5000, '\xff'));
    Remove(std::string(BANK_DIR) + "/game.ogg");

    const RunLog log = RunHere();
    ExpectRanAndNamed(log,
                      {"data/TEXTURE/sky000.jpg", "data/TEXTURE/kusa.jpg", "data/TEXTURE/whiteCircle.png",
                       "data/TEXTURE/car/tire.png", "data/MODEL/car/Sbody.x", "data/MODEL/siro/05_Rte.x",
                       "data/MODEL/siro/09_Rasi.x", "Init.bnk", "game.ogg"});
    ExpectRepeatable(log);
    EXPECT_EQ(log.Total(BANK_FAILED), 1);
    // The body, one part and the part with the endless token, on each visit.
    EXPECT_EQ(log.Entry(Screen::Game, 0).at(MODEL_FAILED), 3);
    // The sky, the grass and the tyre texture of each of the four tyres.
    EXPECT_EQ(log.Entry(Screen::Game, 0).at(TEXTURE_FAILED), 2 + 4);
    // The particle texture is there: the title and the result stay quiet.
    EXPECT_TRUE(log.quiet.empty()) << log.quiet.size();
    // Nothing else is reported: the files that loaded are not named.
    for (const char* fine : {"WtoB.png", "00_body.x", "Stire.x", "title.ogg"})
        EXPECT_EQ(log.stderrText.find(fine), std::string::npos) << fine << " in:\n"
                                                                << log.stderrText.substr(0, 4000);
}

}  // namespace
