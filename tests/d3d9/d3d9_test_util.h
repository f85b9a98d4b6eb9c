// Vertex records and small helpers shared by the Direct3D 9 layer tests.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9_api.h"

namespace d3d9tests {

constexpr DWORD kFvf2D = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;               // 0x144
constexpr DWORD kFvf3D = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152
constexpr DWORD kFvfMesh = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;                 // 0x112

struct Vertex2D {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

struct Vertex3D {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};

struct VertexMesh {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// A screen rectangle as a two-triangle strip, clockwise on the screen
// (top-left, top-right, bottom-left, bottom-right), uv 0..1 across it.
inline std::vector<Vertex2D> ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR color,
                                        float z = 0.5f) {
    return {{x0, y0, z, 1.0f, color, 0.0f, 0.0f},
            {x1, y0, z, 1.0f, color, 1.0f, 0.0f},
            {x0, y1, z, 1.0f, color, 0.0f, 1.0f},
            {x1, y1, z, 1.0f, color, 1.0f, 1.0f}};
}

inline D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

inline D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

inline D3DMATRIX Scaling(float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = x;
    m._22 = y;
    m._33 = z;
    m._44 = 1.0f;
    return m;
}

// Left-handed perspective as Direct3D defines it: clip z 0 at zn, w at zf.
inline D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    D3DMATRIX m{};
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Red, green, blue and alpha of a D3DCOLOR.
inline int R(D3DCOLOR c) {
    return (c >> 16) & 0xff;
}
inline int G(D3DCOLOR c) {
    return (c >> 8) & 0xff;
}
inline int B(D3DCOLOR c) {
    return c & 0xff;
}
inline int A(D3DCOLOR c) {
    return (c >> 24) & 0xff;
}

// Channel-wise distance, for results that rounding may move by a step or two.
inline int ColorDistance(D3DCOLOR a, D3DCOLOR b) {
    int d = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int diff = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
        d = std::max(d, diff < 0 ? -diff : diff);
    }
    return d;
}

}  // namespace d3d9tests
