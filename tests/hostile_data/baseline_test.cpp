// The game's own data, run through every screen: the costs that runs with a
// hostile file in place of one of its files are held to.
#include <gtest/gtest.h>

#include "support/data_run.h"

namespace {

TEST(GameOwnData, RunsEveryScreenQuietly) {
    datarun::GameFolder folder;
    const datarun::Costs costs = folder.Run();
    using programrun::Screen;
    const std::vector<Screen> expected = {Screen::Title, Screen::Game,   Screen::Result, Screen::Title,
                                          Screen::Game,  Screen::Result, Screen::Title};
    EXPECT_EQ(costs.screens, expected);
    EXPECT_EQ(costs.result, 0);
    EXPECT_EQ(costs.linesPrinted, 0u) << costs.stderrText;
    EXPECT_GT(costs.gameCallsPerStep, 50);
    std::printf("own data: peak %zu bytes, %.1f device calls per game step, %llu lines\n", costs.peakBytes,
                costs.gameCallsPerStep, (unsigned long long)costs.linesPrinted);
}

}  // namespace
