// The asset generators: they give the same bytes on every run, and what is
// committed under data/ is what they make.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets.h"
#include "raster.h"

namespace fs = std::filesystem;

namespace xcheck {
namespace {

// Both generators run, in this order, into the same output folder.
const char* const kTools[] = {"tool_make_textures", "tool_make_models"};

class Generators : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef DRIVEGAME_HAVE_TOOLS
        GTEST_SKIP() << "the generators are not part of this build (DRIVEGAME_TOOLS=OFF)";
#endif
        // The process id keeps parallel test processes apart; remove_all clears anything left
        // under the same name.
        root_ = fs::temp_directory_path() / ("drivegame_data_" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // Runs both generators into `dir`.
    void Generate(const fs::path& dir) {
        for (const char* tool : kTools) {
            std::string bin = std::string(DRIVEGAME_BINARY_DIR) + "/" + tool;
            ASSERT_TRUE(fs::exists(bin)) << bin << " is not built";
            // Both paths are single-quoted so spaces survive the shell; a nonzero exit status
            // fails the test.
            std::string cmd = "'" + bin + "' '" + dir.string() + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        }
    }

    // Sorted, relative paths with forward slashes, so two output trees compare as plain vectors
    // whatever the iteration order.
    static std::vector<std::string> Files(const fs::path& dir) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::string Read(const fs::path& p) {
        // Binary mode, so files are compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path root_;
};

TEST_F(Generators, TwoRunsWriteIdenticalBytes) {
    Generate(root_ / "a");
    Generate(root_ / "b");
    std::vector<std::string> a = Files(root_ / "a"), b = Files(root_ / "b");
    // Both runs must produce the same set of files before their contents are compared.
    ASSERT_EQ(a, b);
    for (const std::string& f : a)
        EXPECT_TRUE(Read(root_ / "a" / f) == Read(root_ / "b" / f)) << f << " differs";
}

// Compared by content rather than bytes, so another build of the same
// generators (other libm rounding) still agrees.
TEST_F(Generators, CommittedDataIsWhatTheGeneratorsMake) {
    Generate(root_);
    const fs::path data = fs::path(DRIVEGAME_SOURCE_DIR) / "data";
    std::vector<std::string> made = Files(root_);
    ASSERT_FALSE(made.empty());
    // substr(5) drops the leading "data/", since the generator folder stands in for data/.
    for (const std::string& name : GameTextures())
        EXPECT_TRUE(std::find(made.begin(), made.end(), name.substr(5)) != made.end())
            << name << " is not generated";
    for (const std::string& name : GameModels())
        EXPECT_TRUE(std::find(made.begin(), made.end(), name.substr(5)) != made.end())
            << name << " is not generated";

    for (const std::string& f : made) {
        SCOPED_TRACE(f);
        // Every generated file must also be committed, and the committed copy must load and match.
        ASSERT_TRUE(fs::exists(data / f)) << "not committed";
        const std::string ext = fs::path(f).extension().string();
        if (ext == ".x") {
            Model a, b;
            std::string err;
            ASSERT_TRUE(LoadX((root_ / f).string(), &a, &err)) << err;
            ASSERT_TRUE(LoadX((data / f).string(), &b, &err)) << err;
            ASSERT_EQ(a.positions.size(), b.positions.size());
            ASSERT_EQ(a.faces, b.faces);
            ASSERT_EQ(a.faceMaterials, b.faceMaterials);
            ASSERT_EQ(a.materials.size(), b.materials.size());
            for (size_t i = 0; i < a.positions.size(); ++i) {
                ASSERT_NEAR(a.positions[i].x, b.positions[i].x, 1e-4);
                ASSERT_NEAR(a.positions[i].y, b.positions[i].y, 1e-4);
                ASSERT_NEAR(a.positions[i].z, b.positions[i].z, 1e-4);
                // uvs are indexed like positions, one pair per vertex.
                ASSERT_NEAR(a.uvs[i][0], b.uvs[i][0], 1e-4);
                ASSERT_NEAR(a.uvs[i][1], b.uvs[i][1], 1e-4);
            }
            for (size_t i = 0; i < a.materials.size(); ++i)
                EXPECT_EQ(a.materials[i].texture, b.materials[i].texture);
        } else {
            Pixels a, b;
            ASSERT_TRUE(LoadPixels((root_ / f).string(), 0, &a));
            ASSERT_TRUE(LoadPixels((data / f).string(), 0, &b));
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            ASSERT_EQ(a.channels, b.channels);
            int worst = 0;
            for (size_t i = 0; i < a.data.size(); ++i)
                worst = std::max(worst, std::abs(a.data[i] - b.data[i]));
            EXPECT_LE(worst, 3) << "rerun the generators and commit data/";
        }
    }
}

TEST_F(Generators, WriteIntoTheFolderTheyAreGiven) {
    // The nested folder does not exist beforehand, so the generators must create it.
    Generate(root_ / "nested" / "out");
    EXPECT_TRUE(fs::exists(root_ / "nested" / "out" / "TEXTURE" / "sky000.jpg"));
    EXPECT_TRUE(fs::exists(root_ / "nested" / "out" / "MODEL" / "car" / "Sbody.x"));
    // Texture names inside models stay the game's own paths, whatever the folder.
    Model m;
    std::string err;
    ASSERT_TRUE(LoadX((root_ / "nested" / "out" / "MODEL" / "car" / "Stire.x").string(), &m, &err)) << err;
    bool textured = false;
    for (const Material& mat : m.materials) {
        if (!mat.hasTexture) continue;
        textured = true;
        // rfind(…, 0) == 0 checks that the name starts with the game's texture folder rather than
        // the output folder.
        EXPECT_EQ(mat.texture.rfind("data/TEXTURE/", 0), 0u);
    }
    // Stire.x must have at least one textured material, or the loop above would check nothing.
    EXPECT_TRUE(textured);
}

}  // namespace
}  // namespace xcheck
