// The car body replaced by hostile models: the game still starts and goes
// through every screen, prints a few dozen lines, and costs about what it
// costs with its own body, per step and in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_image.h"
#include "platform/d3dx9/xfile_parser.h"
#include "platform/win32/file_names.h"
#include "support/data_run.h"
#include "tools/hostile/image_files.h"
#include "tools/hostile/x_files.h"

namespace {

using programrun::Screen;

const char kBody[] = "data/MODEL/car/Sbody.x";
const char kMissingTexture[] = "data/TEXTURE/none.png";

struct Model {
    std::string name;
    std::string text;
    bool draws;  // loads and is drawn; otherwise refused
};

std::vector<Model> HostileBodies() {
    const size_t limit = xfile::kMaxMaterials;
    std::vector<Model> models = {
        // One triangle whose list names one material 65,536 times, its texture missing.
        {"missing texture x 65536", hostile::XMaterialReferences("M", kMissingTexture, 65536), false},
        {"long texture name x 65536",
         hostile::XMaterialReferences("M", hostile::XLongName("data/TEXTURE", 20000), 65536), false},
        // As much as is allowed: every material retries the missing texture and is walked each frame.
        {"missing texture at the limit", hostile::XMaterialReferences("M", kMissingTexture, limit), true},
        {"longest texture name at the limit",
         hostile::XMaterialReferences("M", hostile::XLongName("data/TEXTURE", xfile::kMaxTextureName), limit),
         true},
        {"meshes at the limit", hostile::XManyMeshes(limit), true},
        {"used materials at the limit", hostile::XUsedMaterials(limit), true},
        {"nested frames at the limit", hostile::XNestedFrames(64, limit / 64), true},
    };
    for (hostile::XFileClass& c : hostile::XClasses(256 << 10)) {
        const bool draws =
            c.name == "repeated_material_lists" || c.name == "fan_polygon" || c.name == "split_normals";
        models.push_back({c.name + " 256 KB", std::move(c.text), draws});
    }
    return models;
}

TEST(HostileModels, ReplacedCarBodyRunsEveryScreenAtItsUsualCost) {
    datarun::GameFolder folder;
    const datarun::Costs own = folder.Run();
    ASSERT_EQ(own.linesPrinted, 0u) << own.stderrText;
    const std::vector<Screen> expected = {Screen::Title, Screen::Game,   Screen::Result, Screen::Title,
                                          Screen::Game,  Screen::Result, Screen::Title};

    for (const Model& model : HostileBodies()) {
        SCOPED_TRACE(model.name);
        folder.Write(kBody, model.text);
        const uint64_t readsBefore = filenamestest::FolderReads();
        const datarun::Costs c = folder.Run();
        const uint64_t folderReads = filenamestest::FolderReads() - readsBefore;
        EXPECT_EQ(c.screens, expected);
        EXPECT_EQ(c.result, 0);
        // The refusal or the missing textures: the first lines of each place, then a count.
        EXPECT_LE(c.linesPrinted, own.linesPrinted + 40) << c.stderrText;
        if (!model.draws) {
            EXPECT_GT(c.linesPrinted, own.linesPrinted) << "refused without a word";
        }
        // A missing texture named by every material: its folder is read once, not per material.
        EXPECT_LE(folderReads, 4u);
        EXPECT_LE(c.peakBytes, own.peakBytes + 16 * model.text.size());
        if (model.draws) {
            // Each frame walks the body's materials, at most 256: seven calls for each one that
            // draws, three for one that draws nothing.
            EXPECT_LE(c.gameCallsPerStep, own.gameCallsPerStep + 7 * 256);
        } else {
            EXPECT_LT(c.gameCallsPerStep, own.gameCallsPerStep) << "a refused body draws nothing";
        }
        std::printf(
            "%-36s %7zu bytes: %4llu lines, peak %9zu bytes (own %zu), %6.1f calls per step (own %.1f), "
            "%llu folder reads\n",
            model.name.c_str(), model.text.size(), (unsigned long long)c.linesPrinted, c.peakBytes,
            own.peakBytes, c.gameCallsPerStep, own.gameCallsPerStep, (unsigned long long)folderReads);
    }
}

}  // namespace

namespace {

// One large texture under a different spelling in each of 256 materials: the
// texture cache keys on the spelling, so each is a texture of its own until
// the device's texture memory is full; the rest are refused from the file's
// header, so the run costs the memory of a few textures and their decodes.
TEST(HostileModels, OneLargeTextureUnderManySpellingsTakesNoMoreThanTheTextureMemory) {
    datarun::GameFolder folder;
    hostile::PngRecipe big;
    big.width = big.height = 4096;
    big.level = 1;
    folder.Write("data/TEXTURE/big.png", hostile::EncodePng(big));
    d3dx9::ResetImageCounters();
    const datarun::Costs own = folder.Run();
    const uint64_t ownInflated = d3dx9::GetImageCounters().pngInflated;
    folder.Write(kBody, hostile::XTextureSpellings("data/TEXTURE/big.png", xfile::kMaxMaterials));
    d3dx9::ResetImageCounters();
    const datarun::Costs c = folder.Run();
    const std::vector<Screen> expected = {Screen::Title, Screen::Game,   Screen::Result, Screen::Title,
                                          Screen::Game,  Screen::Result, Screen::Title};
    EXPECT_EQ(c.screens, expected);
    EXPECT_EQ(c.result, 0);
    EXPECT_LE(c.linesPrinted, 45u) << c.stderrText;
    EXPECT_NE(c.stderrText.find("no room for a 4096x4096 texture"), std::string::npos) << c.stderrText;
    // The game's own textures leave room for three of these; each is decoded once.
    const uint64_t picture = 4096ull * (4096 * 3 + 1);
    EXPECT_LE(d3dx9::GetImageCounters().pngInflated, ownInflated + 3 * picture);
    const size_t texture = 4096u * 4096 * 4;
    EXPECT_LE(c.peakBytes, own.peakBytes + 4 * texture + (8u << 20));
}

}  // namespace
