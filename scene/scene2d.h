// Screen-space quad: pre-transformed, centred on its position, turned about its centre.
#pragma once

#include <string>

#include "scene/scene.h"

// Field order and sizes must follow the FVF order below (position, rhw, colour, one texture pair):
// 12 + 4 + 4 + 8 = 28 bytes.
struct VERTEX_2D {
    D3DXVECTOR3 pos;
    // Set to 1.0 on every vertex, since the pipeline takes these positions as already transformed.
    float rhw;
    D3DCOLOR diffuse;
    D3DXVECTOR2 tex;
};
static_assert(sizeof(VERTEX_2D) == 28, "VERTEX_2D must match its FVF stride");

#define FVF_VERTEX_2D (D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1)

// Its m_size holds half the width and half the height of the quad.
class CScene2D : public CScene {
public:
    explicit CScene2D(int priority);
    ~CScene2D() override;

    static CScene2D* Create(const D3DXVECTOR3& pos, const D3DXVECTOR3& rot, const D3DXVECTOR3& size,
                            const std::string& texFile, int priority);

    void MakeVertex();
    void SetTexRect(float u, float v, float w, float h);

    void Init() override;
    void Uninit() override;
    void Update() override;
    void Draw() override;

protected:
    D3DXVECTOR2 m_texPos;
    float m_texWidth;
    float m_texHeight;
    std::string m_strTexFile;

private:
    void WriteCorners(VERTEX_2D* vtx);

    friend struct SceneTestAccess;
};
