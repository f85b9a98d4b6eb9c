// Backdrop of the title and result screens: an upright, unlit, clamped tube
// whose vertex colour follows the screen's cycling colour.
#pragma once

#include <string>

#include "platform/d3d9/d3d9_types.h"
#include "platform/d3dx9/d3dx9_math.h"
#include "scene/scenecylinder.h"

class CBgCylinder : public CSceneCylinder {
public:
    explicit CBgCylinder(int priority);
    ~CBgCylinder() override;

    static CBgCylinder* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                               const std::string& texFile, int createBoxFlame);

    HRESULT MakeVertex(int around, int vertical);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

    friend struct GameTestAccess;
};
