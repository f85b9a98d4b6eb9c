// The shipped textures: they decode, and each one fits how the game maps it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assets.h"
#include "raster.h"

namespace xcheck {
namespace {

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

Pixels LoadOrFail(const std::string& name, int channels) {
    Pixels px;
    if (!LoadPixels(RepoPath(name), channels, &px)) throw std::runtime_error(name + " does not decode");
    return px;
}

// Mean absolute difference, per channel in 0..255, between column a and
// column b (or rows, when `rows`), over the first `channels` channels.
double LineDiff(const Pixels& p, int a, int b, bool rows, int channels) {
    double sum = 0;
    int n = rows ? p.width : p.height;
    for (int i = 0; i < n; ++i) {
        const unsigned char* x = rows ? p.At(i, a) : p.At(a, i);
        const unsigned char* y = rows ? p.At(i, b) : p.At(b, i);
        for (int c = 0; c < channels; ++c) sum += std::abs(x[c] - y[c]);
    }
    return sum / (n * channels);
}

// How much neighbouring lines differ on average inside the picture.
double TypicalStep(const Pixels& p, bool rows, int channels, int first, int last) {
    double sum = 0;
    for (int i = first; i + 1 < last; ++i) sum += LineDiff(p, i, i + 1, rows, channels);
    return sum / (last - first - 1);
}

// A tile joins itself without a seam when its last line steps into its first
// about as much as neighbouring lines step inside it. (Two unrelated lines of
// the grass differ by 1.6 steps.)
bool Seamless(const Pixels& p, bool rows, int period) {
    return LineDiff(p, period - 1, 0, rows, 3) <= TypicalStep(p, rows, 3, 0, period) * 1.3 + 0.5;
}

void ExpectSeamless(const Pixels& p, bool rows, int period, const std::string& what) {
    double step = TypicalStep(p, rows, 3, 0, period);
    double seam = LineDiff(p, period - 1, 0, rows, 3);
    EXPECT_TRUE(Seamless(p, rows, period)) << what << (rows ? ": rows" : ": columns") << " seam " << seam
                                           << " against a typical step of " << step;
}

TEST(Textures, EveryTextureTheGameOrAModelNamesDecodesAtPowerOfTwoSize) {
    std::set<std::string> names(GameTextures().begin(), GameTextures().end());
    for (const std::string& model : GameModels())
        for (const Material& m : LoadModelOrDie(model).materials)
            if (m.hasTexture) names.insert(m.texture);
    EXPECT_GT(names.size(), GameTextures().size()) << "the models name textures of their own";
    for (const std::string& name : names) {
        Pixels px;
        ASSERT_TRUE(LoadPixels(RepoPath(name), 0, &px)) << name;
        EXPECT_TRUE(PowerOfTwo(px.width) && PowerOfTwo(px.height))
            << name << " is " << px.width << "x" << px.height;
        EXPECT_LE(px.width, 2048) << name;
    }
}

// The field repeats the grass once per cell under wrap addressing.
TEST(Textures, GrassTilesInBothDirections) {
    Pixels grass = LoadOrFail("data/TEXTURE/kusa.jpg", 3);
    ExpectSeamless(grass, false, grass.width, "kusa.jpg");
    ExpectSeamless(grass, true, grass.height, "kusa.jpg");

    // The measure has teeth: half the tile does not join itself.
    EXPECT_FALSE(Seamless(grass, false, grass.width / 2));
    EXPECT_FALSE(Seamless(grass, true, grass.height / 2));
}

// The dome maps u 0..0.5 once around, so the sky repeats every half width,
// and v 0 is its apex, where every column meets in one point.
TEST(Textures, SkyWrapsAroundTheDomeAndClosesAtTheApex) {
    Pixels sky = LoadOrFail("data/TEXTURE/sky000.jpg", 3);
    ASSERT_EQ(sky.width % 2, 0);
    const int half = sky.width / 2;
    double maxDiff = 0;
    for (int x = 0; x < half; x += 7) maxDiff = std::max(maxDiff, LineDiff(sky, x, x + half, false, 3));
    EXPECT_LT(maxDiff, 3.0) << "the two halves differ";
    ExpectSeamless(sky, false, half, "sky000.jpg first half");
    ExpectSeamless(sky, false, sky.width, "sky000.jpg");

    double lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int x = 0; x < sky.width; ++x)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<double>(lo[c], sky.At(x, 0)[c]);
            hi[c] = std::max<double>(hi[c], sky.At(x, 0)[c]);
        }
    for (int c = 0; c < 3; ++c) EXPECT_LE(hi[c] - lo[c], 6) << "the apex row is not one colour";
    // Blue above, paler towards the horizon row.
    const unsigned char* top = sky.At(0, 0);
    EXPECT_GT(top[2], top[0] + 60);
    const unsigned char* low = sky.At(0, sky.height * 3 / 4);
    EXPECT_GT(low[0] + low[1] + low[2], top[0] + top[1] + top[2]);
}

// The backdrop is clamped and wraps exactly once around its cylinder; its
// image stands upright, white at the foot fading to black at the top.
TEST(Textures, BackdropJoinsAroundAndFadesUpwards) {
    Pixels bg = LoadOrFail("data/TEXTURE/BG/WtoB.png", 4);
    EXPECT_LE(LineDiff(bg, 0, bg.width - 1, false, 3), 1.0);
    const unsigned char* foot = bg.At(bg.width / 2, bg.height - 1);
    const unsigned char* top = bg.At(bg.width / 2, 0);
    EXPECT_GT(foot[0], 230);
    EXPECT_LT(top[0], 12);
    for (int y = 1; y < bg.height; y += 8) EXPECT_LE(bg.At(3, y - 1)[0], bg.At(3, y)[0] + 3) << "row " << y;
    for (int x = 0; x < bg.width; ++x) ASSERT_EQ(bg.At(x, bg.height / 2)[3], 255);
}

// Particles are added to the frame by their alpha: nothing may show at the
// quad's border, the middle glows.
TEST(Textures, ParticleGlowsInTheMiddleAndVanishesAtItsBorder) {
    Pixels p = LoadOrFail("data/TEXTURE/BG/WtoBline.png", 4);
    for (int i = 0; i < p.width; ++i) {
        EXPECT_EQ(p.At(i, 0)[3], 0);
        EXPECT_EQ(p.At(i, p.height - 1)[3], 0);
        EXPECT_EQ(p.At(0, i)[3], 0);
        EXPECT_EQ(p.At(p.width - 1, i)[3], 0);
    }
    const unsigned char* mid = p.At(p.width / 2, p.height / 2);
    EXPECT_GT(mid[3], 200);
    EXPECT_GT(mid[0], 200);
}

TEST(Textures, CircleIsWhiteWithASoftRim) {
    Pixels c = LoadOrFail("data/TEXTURE/whiteCircle.png", 4);
    const int n = c.width;
    EXPECT_EQ(c.At(n / 2, n / 2)[3], 255);
    EXPECT_EQ(c.At(0, 0)[3], 0);
    EXPECT_EQ(c.At(n - 1, n / 2)[3], 0);
    for (int y = 0; y < n; y += 5)
        for (int x = 0; x < n; x += 5) ASSERT_EQ(c.At(x, y)[0], 255) << "colour stays white under the rim";
    // The rim fades over a few texels rather than stepping.
    int partial = 0;
    for (int x = n / 2; x < n; ++x) partial += c.At(x, n / 2)[3] > 10 && c.At(x, n / 2)[3] < 245;
    EXPECT_GE(partial, 3);
}

}  // namespace
}  // namespace xcheck
