// Reports that a data file can repeat without end collapse into a few lines.
#include "platform/win32/report_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win_api.h"
#include "platform/win32/win_assert.h"
#include "platform/win32/win_testing.h"
#include "support/alloc_counter.h"

extern char** environ;

namespace {

constexpr uint64_t kFrame = 16667;  // microseconds: 60 frames a second
constexpr uint64_t kSecond = 1000000;
constexpr uint64_t kMinute = 60 * kSecond;

class ReportLines : public ::testing::Test {
protected:
    void SetUp() override {
        reportstest::SetClock([this] { return now; });
        reportstest::Reset();
    }
    void TearDown() override {
        reportstest::SetClock(nullptr);
        reportstest::Reset();
    }
    uint64_t now = 1000;
};

TEST_F(ReportLines, ABurstShowsItsFirstDifferentLinesThenOneCount) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < 70000; ++i) reports::Line("load", "file " + std::to_string(i) + " is missing");
    reports::Line("other", "a line of its own");
    reports::Flush();
    const std::string err = testing::internal::GetCapturedStderr();

    const std::vector<std::string> printed = reportstest::TakePrinted();
    ASSERT_EQ(printed.size(), (size_t)reports::kShownPerBurst + 2);
    EXPECT_EQ(printed[0], "file 0 is missing");
    EXPECT_EQ(printed[reports::kShownPerBurst - 1], "file 19 is missing");
    EXPECT_EQ(printed[reports::kShownPerBurst], "a line of its own")
        << "another place has a budget of its own";
    EXPECT_EQ(printed.back(), "load: 69980 more like this not shown");
    EXPECT_NE(err.find("file 19 is missing\n"), std::string::npos);
    EXPECT_EQ(err.find("file 20 is missing"), std::string::npos);
    EXPECT_EQ(reportstest::GetCounters().printed, (uint64_t)reports::kShownPerBurst + 2);
    EXPECT_EQ(reportstest::GetCounters().held, 69980u);

    reports::Flush();
    EXPECT_TRUE(reportstest::TakePrinted().empty()) << "a count is printed once";
}

TEST_F(ReportLines, ALineAlreadyShownInTheBurstIsCounted) {
    for (int i = 0; i < 3; ++i) reports::Line("texture", "sky.png is missing");
    reports::Line("texture", "grass.png is missing");
    reports::Flush();
    const std::vector<std::string> expected = {"sky.png is missing", "grass.png is missing",
                                               "texture: 2 more like this not shown"};
    EXPECT_EQ(reportstest::TakePrinted(), expected);
}

TEST_F(ReportLines, APlaceReportingEveryFramePrintsAFewLinesAMinute) {
    // One report and one flush per frame, for an hour of frames in one burst.
    std::vector<uint64_t> times;
    std::vector<std::string> printed;
    for (int frame = 0; frame < 225000; ++frame) {
        reports::Line("particle", "WtoBline.png is missing");
        reports::Flush();
        for (std::string& line : reportstest::TakePrinted()) {
            times.push_back(now);
            printed.push_back(std::move(line));
        }
        now += 16000;
    }
    ASSERT_GE(printed.size(), 2u);
    EXPECT_EQ(printed[0], "WtoBline.png is missing");
    EXPECT_EQ(printed[1], "particle: 1 more like this not shown");
    // Each count line of the first minute waits until the held lines match those already
    // counted: logarithmic. Later the line is shown again and summed up about once a minute.
    const uint64_t start = times[0];
    EXPECT_LE(std::count_if(times.begin(), times.end(), [&](uint64_t t) { return t < start + kMinute; }), 12);
    for (uint64_t minute = start + kMinute; minute < now; minute += kMinute) {
        const auto lines = std::count_if(times.begin(), times.end(),
                                         [&](uint64_t t) { return t >= minute && t < minute + kMinute; });
        EXPECT_LE(lines, 3) << "minute " << (minute - start) / kMinute;
        EXPECT_GE(lines, 1) << "minute " << (minute - start) / kMinute;
    }
    EXPECT_LE(printed.size(), 3u * 60);
}

TEST_F(ReportLines, AQuietPlaceStartsAFreshBurstAfterItsCount) {
    for (int i = 0; i < 30; ++i) reports::Line("bank", "line " + std::to_string(i));
    reportstest::TakePrinted();
    now += reports::kQuietMicroseconds;
    reports::Line("bank", "line 0");
    const std::vector<std::string> expected = {"bank: 10 more like this not shown", "line 0"};
    EXPECT_EQ(reportstest::TakePrinted(), expected);
}

TEST_F(ReportLines, AssertionsAndMessageBoxesCollapseOnStderrButAreAllRecorded) {
    win32test::SetHeadless(true);
    win32test::TakeAssertions();
    win32test::TakeMessageBoxes();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_MSG(false, "テクスチャの読み込みに失敗しました");
        MessageBoxA(nullptr, "キーボードがねぇ！", "警告！", MB_ICONWARNING);
    }
    reports::Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 4) << err;
    EXPECT_NE(err.find("Assertion failed: テクスチャの読み込みに失敗しました ("), std::string::npos) << err;
    EXPECT_NE(err.find("[警告！] キーボードがねぇ！\n"), std::string::npos) << err;
    EXPECT_NE(err.find(": 999 more like this not shown"), std::string::npos) << err;
    // Tests still see every one.
    EXPECT_EQ(win32test::TakeAssertions().size(), 1000u);
    EXPECT_EQ(win32test::TakeMessageBoxes().size(), 1000u);
    win32test::SetHeadless(false);
}

// ---- places driven frame by frame, and the rules they keep ------------------------------

// What a run of one or more places printed, checked against the rules: the counts add up to
// what was reported, held lines are summed up within a minute, and a line that comes due
// (not printed in the last minute) is printed within a minute.
struct Summary {
    uint64_t reports = 0, texts = 0, counted = 0, held = 0;
    uint64_t mostInAMinute = 0;  // lines printed in any 60 s, by one place
    uint64_t longestHeld = 0;    // from a line held to the count line of its place that sums it up
    uint64_t longestDue = 0;     // from a line coming due to its printing
    std::vector<std::string> lines;
};

class PlaceRun {
public:
    PlaceRun(uint64_t& now, bool followDueLines) : now_(now), followDue_(followDueLines) {}

    // Places other than kPlace report lines of their own.
    void Report(const std::string& text, const std::string& place = kPlace) {
        const uint64_t heldBefore = reportstest::GetCounters().held;
        reports::Line(place, text);
        ++summary_.reports;
        if (place != kPlace) placeOf_[text] = place;
        Place& p = places_[place];
        if (const uint64_t held = reportstest::GetCounters().held - heldBefore)
            p.held.push_back({now_, held});
        if (!followDue_ || dueSince_.count(text)) return;
        const auto last = lastPrinted_.find(text);
        if (last == lastPrinted_.end() || last->second + kMinute <= now_) dueSince_[text] = now_;
    }

    // The message loop's flush at the end of a frame; then the next frame.
    void EndFrame() {
        reports::Flush();
        Collect();
        now_ += kFrame;
    }

    // Ends the run with a minute and a second of frames without reports.
    Summary Finish() {
        for (uint64_t end = now_ + kMinute + kSecond; now_ < end;) EndFrame();
        for (const auto& [name, p] : places_) {
            for (const Held& h : p.held) summary_.longestHeld = std::max(summary_.longestHeld, now_ - h.at);
            for (size_t first = 0, last = 0; last < p.times.size(); ++last) {
                while (p.times[first] + kMinute <= p.times[last]) ++first;
                summary_.mostInAMinute = std::max<uint64_t>(summary_.mostInAMinute, last - first + 1);
            }
        }
        for (const auto& [text, since] : dueSince_)
            summary_.longestDue = std::max(summary_.longestDue, now_ - since);
        summary_.held = reportstest::GetCounters().held;
        return summary_;
    }

    static constexpr const char* kPlace = "texture";

private:
    struct Held {
        uint64_t at, lines;
    };
    struct Place {
        std::deque<Held> held;
        std::vector<uint64_t> times;  // of the lines it printed
    };

    // The place whose count line this is, or null for a line of text.
    Place* CountOf(const std::string& line, uint64_t& n) {
        static const std::string suffix = " more like this not shown";
        for (auto& [name, p] : places_) {
            const std::string prefix = name + ": ";
            if (line.size() > prefix.size() + suffix.size() && line.compare(0, prefix.size(), prefix) == 0 &&
                line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
                n = std::stoull(line.substr(prefix.size()));
                return &p;
            }
        }
        return nullptr;
    }

    void Collect() {
        for (std::string& line : reportstest::TakePrinted()) {
            uint64_t n = 0;
            if (Place* p = CountOf(line, n)) {
                // Sums up the place's oldest held lines.
                p->times.push_back(now_);
                summary_.counted += n;
                while (n > 0 && !p->held.empty()) {
                    Held& h = p->held.front();
                    const uint64_t take = std::min(n, h.lines);
                    summary_.longestHeld = std::max(summary_.longestHeld, now_ - h.at);
                    h.lines -= take;
                    n -= take;
                    if (h.lines == 0) p->held.pop_front();
                }
            } else {
                ++summary_.texts;
                const auto place = placeOf_.find(line);
                places_[place == placeOf_.end() ? kPlace : place->second].times.push_back(now_);
                if (followDue_) {
                    const auto due = dueSince_.find(line);
                    if (due != dueSince_.end()) {
                        summary_.longestDue = std::max(summary_.longestDue, now_ - due->second);
                        dueSince_.erase(due);
                    }
                    lastPrinted_[line] = now_;
                }
            }
            summary_.lines.push_back(std::move(line));
        }
    }

    uint64_t& now_;
    const bool followDue_;
    Summary summary_;
    std::map<std::string, Place> places_;
    std::map<std::string, uint64_t> lastPrinted_, dueSince_;
    std::map<std::string, std::string> placeOf_;
};

std::string Missing(int i) { return "data/TEXTURE/t" + std::to_string(i) + ".png: file not found"; }

const char* const kNewFailure = "data/TEXTURE/road.jpg: JPEG: more than 500 scans";

// Two places sum up a line repeated 50 times. Then the first holds ten more of it, and the
// second, in the same burst, shows a new line and holds it once a second for half a minute:
// the first's count is due a second before the second's, and neither may wait on the other.
std::function<void(PlaceRun&)> HoldInTurn(const std::string& first, const std::string& second) {
    return [=](PlaceRun& run) {
        for (const std::string& place : {first, second})
            for (int i = 0; i < 50; ++i) run.Report("data/" + place + ": file not found", place);
        run.EndFrame();
        for (int i = 0; i < 10; ++i) run.Report("data/" + first + ": file not found", first);
        for (int tick = 0; tick <= 30; ++tick) {
            run.Report("data/" + second + ": a damaged file", second);
            for (int frame = 0; frame < 60; ++frame) run.EndFrame();
        }
    };
}

TEST_F(ReportLines, EachPlaceKeepsTheRulesHoweverItIsDriven) {
    struct Case {
        const char* label;
        bool withinBudget;  // few enough different lines for each to be printed within a minute
        std::function<void(PlaceRun&)> drive;
        std::function<void(const Summary&)> check;
    } cases[] = {
        {"20 lines, then one of them every frame for ten minutes, then a new failure", true,
         [](PlaceRun& run) {
             for (int i = 0; i < 20; ++i) run.Report(Missing(i));
             run.EndFrame();
             for (int frame = 0; frame < 10 * 3600; ++frame) {
                 run.Report(Missing(3));
                 run.EndFrame();
             }
             run.Report(kNewFailure);
             for (int frame = 0; frame < 3600; ++frame) {
                 run.Report(Missing(3));
                 run.EndFrame();
             }
         },
         [](const Summary& s) {
             EXPECT_NE(std::find(s.lines.begin(), s.lines.end(), kNewFailure), s.lines.end());
         }},
        {"a count, then ten more of the same, then a quiet minute", true,
         [](PlaceRun& run) {
             for (int i = 0; i < 50; ++i) run.Report(Missing(0));
             run.EndFrame();
             for (int i = 0; i < 10; ++i) run.Report(Missing(0));
             run.EndFrame();
         },
         [](const Summary& s) { EXPECT_EQ(s.lines.back(), "texture: 10 more like this not shown"); }},
        {"20 lines every frame for two and a half minutes, and news now and then", true,
         [](PlaceRun& run) {
             for (int frame = 0; frame < 9000; ++frame) {
                 for (int i = 0; i < 20; ++i) run.Report(Missing(i));
                 if (frame == 1800) run.Report(kNewFailure);
                 if (frame == 5400) {
                     run.Report(Missing(100));
                     run.Report(Missing(101));
                 }
                 run.EndFrame();
             }
         },
         nullptr},
        {"100,000 different lines in one second", false,
         [](PlaceRun& run) {
             for (int frame = 0, i = 0; frame < 60; ++frame) {
                 for (; i < 100000 * (frame + 1) / 60; ++i) run.Report(Missing(i));
                 run.EndFrame();
             }
             for (int frame = 0; frame < 3 * 3600; ++frame) run.EndFrame();
         },
         [](const Summary& s) { EXPECT_LE(s.lines.size(), 40u); }},
        {"25 new lines every 2.1 s for five minutes", false,
         [](PlaceRun& run) {
             for (int burst = 0, i = 0; burst < 143; ++burst) {
                 for (int j = 0; j < 25; ++j) run.Report(Missing(i++));
                 for (int frame = 0; frame < 126; ++frame) run.EndFrame();
             }
         },
         nullptr},
        {"a new line every frame for three minutes", false,
         [](PlaceRun& run) {
             for (int frame = 0; frame < 3 * 3600; ++frame) {
                 run.Report(Missing(frame));
                 run.EndFrame();
             }
         },
         nullptr},
        {"two places holding lines at once", true, HoldInTurn(PlaceRun::kPlace, "sound"), nullptr},
        {"two places holding lines at once, the other first", true, HoldInTurn("sound", PlaceRun::kPlace),
         nullptr},
        {"two places, 20 lines each every frame for two minutes", false,
         [](PlaceRun& run) {
             for (int frame = 0; frame < 7200; ++frame) {
                 for (int i = 0; i < 20; ++i) {
                     run.Report(Missing(i));
                     run.Report("sound " + std::to_string(i) + ": file not found", "sound");
                 }
                 run.EndFrame();
             }
         },
         nullptr},
    };
    for (const Case& c : cases) {
        reportstest::Reset();
        PlaceRun run(now, c.withinBudget);
        c.drive(run);
        const Summary s = run.Finish();
        SCOPED_TRACE(std::string(c.label) + ": " + std::to_string(s.lines.size()) + " lines, the last \"" +
                     (s.lines.empty() ? "" : s.lines.back()) + "\"");
        EXPECT_EQ(s.texts + s.counted, s.reports) << "every report is printed or counted";
        EXPECT_EQ(s.counted, s.held);
        EXPECT_LE(s.longestHeld, kMinute + kFrame) << "held lines are summed up within a minute";
        EXPECT_LE(s.mostInAMinute, 40u) << "a place prints a few dozen lines a minute at most";
        if (c.withinBudget) {
            EXPECT_LE(s.longestDue, kMinute + kFrame) << "a line due is printed within a minute";
        }
        if (c.check) c.check(s);
    }
}

TEST_F(ReportLines, APlaceRemembersAFewLinesWhateverItIsGiven) {
    reports::Line("load", "warm");
    reports::Flush();
    const size_t before = alloccount::Live();
    for (int i = 0; i < 100000; ++i) reports::Line("load", Missing(i));
    reports::Flush();
    reportstest::TakePrinted();
    EXPECT_LE(alloccount::Live(), before + 16 * 1024);
    // In a later pass a new line waits for the budget; however long, it keeps a little of its text.
    reports::Line("load", std::string(1 << 20, 'x'));
    EXPECT_LE(alloccount::Live(), before + 16 * 1024);
}

// A line longer than the bound is cut at a character, within the bound, whichever way it is
// printed: text of characters 1 to 4 bytes long behind 0 to 3 bytes, so that the cut falls
// on each byte of a character; and lines at the bound and one byte past it.
TEST_F(ReportLines, ALongLineIsCutAtACharacterOnEveryPath) {
    struct Path {
        const char* label;
        std::function<void(const std::string&)> print;
    } paths[] = {
        {"at once", [](const std::string& text) { reports::Line("load", text); }},
        {"through Linef", [](const std::string& text) { reports::Linef("load", "%s", text.c_str()); }},
        {"after waiting for the budget",
         [this](const std::string& text) {
             for (int i = 0; i < reports::kShownPerBurst; ++i) reports::Line("load", Missing(i));
             reports::Flush();
             reports::Line("load", text);
             ASSERT_EQ(reportstest::TakePrinted().size(), (size_t)reports::kShownPerBurst) << "it waits";
             now += kMinute;
             reports::Flush();
         }},
    };
    std::vector<std::string> texts = {std::string(reports::kLineBytes, 'x'),
                                      std::string(reports::kLineBytes + 1, 'x')};
    for (const char* character : {"x", "é", "音", "🚗"}) {
        for (size_t before = 0; before < 4; ++before) {
            std::string text(before, '/');
            while (text.size() < 2 * reports::kLineBytes) text += character;
            texts.push_back(text);
        }
    }
    const std::string mark = reports::kCutMark;
    testing::internal::CaptureStderr();
    for (const Path& path : paths) {
        for (const std::string& text : texts) {
            reportstest::Reset();
            path.print(text);
            const std::vector<std::string> printed = reportstest::TakePrinted();
            ASSERT_EQ(printed.size(), 1u) << path.label;
            const std::string& line = printed[0];
            SCOPED_TRACE(std::string(path.label) + ", " + std::to_string(text.size()) +
                         " bytes: " + line.substr(0, 12));
            if (text.size() <= reports::kLineBytes) {
                EXPECT_EQ(line, text);
                continue;
            }
            ASSERT_LE(line.size(), reports::kLineBytes);
            ASSERT_GE(line.size(), reports::kLineBytes - 3) << "cut no further than the character";
            const size_t kept = line.size() - mark.size();
            EXPECT_EQ(line, text.substr(0, kept) + mark);
            EXPECT_NE((unsigned char)text[kept] & 0xC0, 0x80) << "the cut splits a character";
        }
    }
    testing::internal::GetCapturedStderr();
}

// The lines printed are kept only for tests that ask for them: the game keeps none.
TEST_F(ReportLines, PrintedLinesAreKeptOnlyWhenAsked) {
    reportstest::KeepPrinted(false);
    testing::internal::CaptureStderr();
    for (int i = 0; i < reports::kShownPerBurst; ++i) reports::Line("load", Missing(i));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    reportstest::KeepPrinted(true);
    EXPECT_TRUE(reportstest::TakePrinted().empty());
}

// A caller that runs out of memory while reporting writes the line itself (see the texture
// loader): a line that throws must not have been written already, and one that returns was.
TEST_F(ReportLines, ALineThatRunsOutOfMemoryIsWrittenOnceOrNotAtAll) {
    const std::string line = "D3DXCreateTextureFromFileA: data/TEXTURE/sky.png: out of memory";
    int threw = 0, wrote = 0;
    for (size_t cap = 0; cap < 512; ++cap) {
        reportstest::Reset();
        reports::Line("texture", "data/TEXTURE/road.jpg: a damaged JPEG");  // the place, made in full
        testing::internal::CaptureStderr();
        bool thrown = false;
        try {
            alloccount::FailScope fail(cap);
            reports::Line("texture", line);
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        const std::string written = testing::internal::GetCapturedStderr();
        if (thrown) {
            ++threw;
            EXPECT_EQ(written, "") << "with " << cap << " bytes: written, then thrown";
        } else {
            ++wrote;
            EXPECT_EQ(written, line + "\n") << "with " << cap << " bytes";
        }
    }
    EXPECT_GT(threw, 0);
    EXPECT_GT(wrote, 0);
}

// ---- at exit ---------------------------------------------------------------------------

// Runs this test program again with only `test` and the variable `name` set, and returns
// what it printed on stderr.
std::string RunChild(const std::string& test, const char* name, int& status) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "pipe failed";
    const std::string filter = "--gtest_filter=" + test;
    const std::string variable = std::string(name) + "=1";
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(pipeFds[0]);
        execve(self, argv, env.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(pipeFds[0]);
    waitpid(pid, &status, 0);
    return out;
}

// The child reports and leaves without a flush: the lines it held, and a new line still
// waiting for its place's budget, are summed up as the program exits.
TEST(ReportLinesAtExit, HeldLinesAreSummedUp) {
    constexpr const char* kChild = "DRIVEGAME_REPORTS_EXIT_CHILD";
    if (std::getenv(kChild)) {
        for (int i = 0; i < 20; ++i) reports::Line("exit", Missing(i));
        for (int i = 0; i < 4; ++i) reports::Line("exit", Missing(0));
        reports::Flush();
        reports::Line("exit", kNewFailure);
        for (int i = 0; i < 3; ++i) reports::Line("exit", Missing(0));
        return;
    }
    int status = 0;
    const std::string err = RunChild("ReportLinesAtExit.HeldLinesAreSummedUp", kChild, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_NE(
        err.find(Missing(19) + "\nexit: 4 more like this not shown\nexit: 4 more like this not shown\n"),
        std::string::npos)
        << err;
}

}  // namespace
