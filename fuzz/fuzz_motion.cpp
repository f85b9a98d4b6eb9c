// Feeds arbitrary bytes to the motion-script reader through a file, as the game would read one,
// and checks that every built part chain ends.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/win_testing.h"
#include "scene/motionmanager.h"
#include "scene/scene.h"
#include "scene/scenemodel.h"

namespace {

std::string ScriptPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz_motion_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        return std::string(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScriptPath();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    CMotionManager::Load(path);
    CMotionManager probe;
    CMotionManager* manager = probe.Get(path);
    if (manager != nullptr) {
        for (int n = 0; n < 4; n++) {
            CMotionManager::MOTION* motion = manager->GetMotion(n);
            CMotionManager::KEY* key = manager->GetKey(motion, 0);
            manager->GetMoveParts(key, 0);
        }
    }
    // Every model the reader made must reach a root within as many steps as there are models.
    std::list<CScene*>* list = CScene::GetList(4);
    const size_t count = list->size();
    // A part model is made only where the text has room for its "MODEL_FILENAME = ".
    if (count > size / 17 + 1) abort();
    for (CScene* scene : *list) {
        size_t steps = 0;
        for (CSceneModel* p = CSceneModel::GetParent(static_cast<CSceneModel*>(scene)); p != nullptr;
             p = CSceneModel::GetParent(p)) {
            if (++steps > count) abort();
        }
    }
    CMotionManager::ReleaseAll();
    CScene::ReleaseAll();
    // The platform keeps every assertion report for tests to take; drop them so runs stay flat.
    win32test::TakeAssertions();
    return 0;
}
