// What the title and result screens have in common: the backdrop, the starting
// colour and its triangle wave, the ring of rising particles, the frame step with
// its hand-over on Enter, and the clean-up. Each screen keeps its own fields and
// class-wide counters and hands them in, so the two stay separate classes with
// separate rhythms while their logic is written once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "framework/camera.h"
#include "framework/input.h"
#include "framework/manager.h"
#include "platform/d3dx9/d3dx9_math.h"
#include "scene/scene3d.h"
#include "sound/wwise.h"

class CBgCylinder;

namespace screenmode {

const int START_R = 255;
const int START_G = 192;
const int START_B = 64;
const uint64_t COLOR_PERIOD = 5;  // frames per colour step

// The backdrop cylinder of both screens, standing at `pos`.
CBgCylinder* CreateBackdrop(const D3DXVECTOR3& pos);

// One step of a triangle wave between 0 and 255; an end is held for that step only.
void CycleChannel(int& value, bool& rising, int step);

// A point on the spawn ring. Two draws every frame, spawn or not; only their
// direction counts.
D3DXVECTOR3 SpawnPoint();

void SpawnParticle(const D3DXVECTOR3& pos, int r, int g, int b);

// Every scene and particle ends, and the listener's events stop.
void Uninit();

template <class Mode>
void Init(Mode& mode, unsigned int event) {
    if (CCamera* camera = CManager::GetCamera()) camera->Init();
    mode.CreateScene();
    mode.SetColor(START_R, START_G, START_B);
    if (CWwise* wwise = CManager::GetWwise()) wwise->PostEvent(event);
}

// The colour is read and stored through the screen's own accessors.
template <class Mode>
void CycleColor(Mode& mode, bool& riseR, bool& riseG, bool& riseB, int step) {
    int r = *mode.GetR();
    int g = *mode.GetG();
    int b = *mode.GetB();
    CycleChannel(r, riseR, step);
    CycleChannel(g, riseG, step);
    CycleChannel(b, riseB, step);
    mode.SetColor(r, g, b);
}

// One frame of a screen: the colour step on the screen's colour counter, the
// colour onto `painted` in that order, a particle on the spawn counter's rhythm,
// and on Enter the hand-over to a new `Next`.
template <class Next, class Mode>
void Update(Mode& mode, uint64_t& colorFrame, uint64_t& spawnFrame, int interval,
            std::initializer_list<CScene3D*> painted) {
    std::optional<CInputKeyboard> keyboard;
    if (const CInputKeyboard* source = CManager::GetInputKeyboard()) keyboard.emplace(*source);

    ++colorFrame;
    if (colorFrame % COLOR_PERIOD == 0) mode.CycleColor(1);

    const int r = *mode.GetR();
    const int g = *mode.GetG();
    const int b = *mode.GetB();
    for (CScene3D* scene : painted) scene->SetColor(r, g, b, 255);

    const D3DXVECTOR3 spawn = SpawnPoint();
    ++spawnFrame;
    if (interval > 0 && spawnFrame % static_cast<uint64_t>(interval) == 0) SpawnParticle(spawn, r, g, b);

    // The manager deletes the mode inside SetMode: nothing of it may be
    // touched after the call.
    if (keyboard && keyboard->GetKeyTrigger(DIK_RETURN)) CManager::SetMode(new Next);
}

}  // namespace screenmode
