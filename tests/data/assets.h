// The files the game reads under data/, by the names it uses, and helpers to
// reach them from a test wherever it runs.
#pragma once

#include <string>
#include <vector>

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

}  // namespace xcheck
