/*
 * Writes motion-script text: Figure gives the header, a model count with a filename line for each
 * model when models are asked for, and a part block for each part; the public builders then append
 * motion sets, either a bare NUM_KEY count or whole KEYSET blocks.
 */
#include "tools/hostile/motion_files.h"

#include "tools/hostile/hostile_common.h"

namespace hostile {

namespace {

std::string Figure(int parts, bool models) {
    std::string s = "SCRIPT\nNUM_MODEL = " + std::to_string(models ? parts : 0) + "\n";
    if (models) s += Repeat("MODEL_FILENAME = data/MODEL/siro/00_body.x\n", (size_t)parts);
    s += "MOVE = 1 JUMP = 2 RADIUS = 3\nNUM_PARTS = " + std::to_string(parts) + "\n";
    // Each part's PARENT is the index before it, so part 0 gets -1 and the parts form one chain.
    for (int i = 0; i < parts; ++i)
        s += "PARTSSET m_index = " + std::to_string(i) + " PARENT = " + std::to_string(i - 1) +
             " POS = 0 1 0 ROT = 0 0 0 END_PARTSSET\n";
    return s;
}

}  // namespace

std::string MotionModelsWithoutNames(int models) { return "SCRIPT NUM_MODEL = " + std::to_string(models); }

std::string MotionKeysWithoutText(int parts, int keys) {
    return Figure(parts, false) + "MOTIONSET LOOP = 1 NUM_KEY = " + std::to_string(keys) + "\nEND_SCRIPT";
}

std::string MotionWellFormed(int parts, int keys, int sets) {
    std::string s = Figure(parts, true);
    const std::string key = "KEY POS = 0.5 1 -2 ROT = 0 1.5 0 END_KEY\n";
    for (int m = 0; m < sets; ++m) {
        s += "MOTIONSET LOOP = 1 NUM_KEY = " + std::to_string(keys) + "\n";
        for (int k = 0; k < keys; ++k) s += "KEYSET FRAME = 10\n" + Repeat(key, (size_t)parts) + "END_KEYSET\n";
        s += "END_MOTIONSET\n";
    }
    return s + "END_SCRIPT";
}

}  // namespace hostile
