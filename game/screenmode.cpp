/*
 * Helpers that the title and result templates call: the backdrop, the clamped triangle-wave step
 * for one channel, the spawn-ring point and its particle, and the teardown.
 */
#include "game/screenmode.h"

#include <cmath>
#include <cstdlib>

#include "game/bgcylinder.h"
#include "scene/effect3dpoly.h"
#include "scene/scene.h"

namespace screenmode {

namespace {

const char BG_TEXTURE[] = "data/TEXTURE/BG/WtoB.png";
const char PARTICLE_TEXTURE[] = "data/TEXTURE/BG/WtoBline.png";

const double SPAWN_RADIUS = 51.0;
const int PARTICLE_LIFE = 92;

}  // namespace

CBgCylinder* CreateBackdrop(const D3DXVECTOR3& pos) {
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    return CBgCylinder::Create(pos, zero, D3DXVECTOR3(1000.0f, 500.0f, 1000.0f), BG_TEXTURE, 2);
}

// Example: R starts at 255 and rising, so its first step holds 255 and turns it to falling; B
// starts at 64 and falling, reaches 0 after 64 steps and then rises.
void CycleChannel(int& value, bool& rising, int step) {
    if (rising) {
        value = value + step < 255 ? value + step : 255;
        if (value >= 255) rising = false;
    } else {
        value = value - step > 0 ? value - step : 0;
        if (value <= 0) rising = true;
    }
}

D3DXVECTOR3 SpawnPoint() {
    const float r1 = static_cast<float>(rand() % 720 - 360) * 0.01f;
    const float r2 = static_cast<float>(rand() % 720 - 360) * 0.01f;
    // atan2 of two zero draws is 0, which gives the point (51, 0, 0).
    const float angle = static_cast<float>(atan2(static_cast<double>(r2), static_cast<double>(r1)));
    return D3DXVECTOR3(static_cast<float>(cos(static_cast<double>(angle)) * SPAWN_RADIUS), 0.0f,
                       static_cast<float>(sin(static_cast<double>(angle)) * SPAWN_RADIUS));
}

void SpawnParticle(const D3DXVECTOR3& pos, int r, int g, int b) {
    CEffect3DPoly::Create(pos, D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.1f, 0.0f), 1.0f, r, g, b,
                          255, PARTICLE_LIFE, PARTICLE_TEXTURE);
}

void Uninit() {
    CScene::ReleaseAll();
    CEffect3DPoly::Reset();
    // Every sound event stops here, not only this screen's.
    if (CWwise* wwise = CManager::GetWwise()) wwise->StopAll();
}

}  // namespace screenmode
