// Flat textured quad on the XZ plane whose vertex colour follows the CScene3D colour.
#pragma once

#include <string>

#include "scene/scene3d.h"

class CScene3DPoly : public CScene3D {
public:
    explicit CScene3DPoly(int priority);

    static CScene3DPoly* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                                const std::string& texFile, int priority);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;
};
