// The files the game reads under data/, by the names it uses, and helpers to
// reach them from a test wherever it runs.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "raster.h"
#include "xfile_reader.h"

namespace xcheck {

inline const std::vector<std::string>& GameTextures() {
    static const std::vector<std::string> names = {
        "data/TEXTURE/sky000.jpg",      "data/TEXTURE/kusa.jpg",        "data/TEXTURE/BG/WtoB.png",
        "data/TEXTURE/BG/WtoBline.png", "data/TEXTURE/whiteCircle.png",
    };
    return names;
}

inline const std::vector<std::string>& GameModels() {
    static const std::vector<std::string> names = {
        "data/MODEL/car/Sbody.x",    "data/MODEL/car/Stire.x",     "data/MODEL/siro/00_body.x",
        "data/MODEL/siro/01_head.x", "data/MODEL/siro/02_Lude.x",  "data/MODEL/siro/03_Lte.x",
        "data/MODEL/siro/04_Rude.x", "data/MODEL/siro/05_Rte.x",   "data/MODEL/siro/06_Lmomo.x",
        "data/MODEL/siro/07_Lasi.x", "data/MODEL/siro/08_Rmomo.x", "data/MODEL/siro/09_Rasi.x",
    };
    return names;
}

// Names are relative to the game's working directory, the repository root.
inline std::string RepoPath(const std::string& name) {
    return std::string(DRIVEGAME_SOURCE_DIR) + "/" + name;
}

// Loads a model by its game name; fails the calling test when it cannot.
inline Model LoadModelOrDie(const std::string& name) {
    Model m;
    std::string error;
    if (!LoadX(RepoPath(name), &m, &error)) throw std::runtime_error(name + ": " + error);
    return m;
}

// ---- how the game hangs the models -------------------------------------------

// The car: the body is drawn 0.3 above the car's position; tyres hang at these
// points measured from the car's position on the ground.
constexpr double kBodyLift = 0.3;
constexpr double kTyreX = 0.33, kTyreY = 0.38, kFrontZ = -0.67, kRearZ = 0.52;

inline std::vector<V3> TyreCentres() {
    return {{-kTyreX, kTyreY, kFrontZ},
            {kTyreX, kTyreY, kFrontZ},
            {-kTyreX, kTyreY, kRearZ},
            {kTyreX, kTyreY, kRearZ}};
}

// The player's figure: positions are offsets from the parent, the body's is
// its place in the world; the body is turned by a yaw of 1.
struct FigurePart {
    const char* file;
    V3 offset;
    int parent;
};

inline const FigurePart kFigure[] = {
    {"data/MODEL/siro/00_body.x", {0, 3, 0}, -1},     {"data/MODEL/siro/01_head.x", {0, 2, 0}, 0},
    {"data/MODEL/siro/02_Lude.x", {1.8, 1.5, 0}, 0},  {"data/MODEL/siro/03_Lte.x", {1.5, 0, 0}, 2},
    {"data/MODEL/siro/04_Rude.x", {-1.8, 1.5, 0}, 0}, {"data/MODEL/siro/05_Rte.x", {-1.5, 0, 0}, 4},
    {"data/MODEL/siro/06_Lmomo.x", {0.5, 0, 0}, 0},   {"data/MODEL/siro/07_Lasi.x", {0, -1, 0}, 6},
    {"data/MODEL/siro/08_Rmomo.x", {-0.5, 0, 0}, 0},  {"data/MODEL/siro/09_Rasi.x", {0, -1, 0}, 8},
};
constexpr double kBodyYaw = 1.0;

// World matrices the way the model scene builds them for this figure: every
// child is moved by its offset and then carried by its parent's world.
inline std::vector<Mat4> FigureWorlds() {
    std::vector<Mat4> world(10);
    for (int i = 0; i < 10; ++i) {
        const FigurePart& p = kFigure[i];
        if (p.parent < 0)
            world[i] = RotationY(kBodyYaw) * Translation(p.offset.x, p.offset.y, p.offset.z);
        else
            world[i] = Translation(p.offset.x, p.offset.y, p.offset.z) * world[p.parent];
    }
    return world;
}

}  // namespace xcheck
