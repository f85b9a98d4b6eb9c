// Everything a device remembers between calls, as plain data, with the
// defaults Direct3D 9 documents for a new device.
#pragma once

#include <array>
#include <map>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

class TextureBase;
class VertexBufferBase;
class IndexBufferBase;

constexpr UINT kRenderStateCount = 256;
constexpr UINT kSamplerCount = 16;
constexpr UINT kSamplerStateCount = 14;
constexpr UINT kStageCount = 8;
constexpr UINT kStageStateCount = 33;
constexpr UINT kTransformCount = 512;  // view, projection, texture0..7, world matrices 256..511
constexpr UINT kStreamCount = 16;

struct LightSlot {
    D3DLIGHT9 light{};
    bool enabled = false;
};

struct StreamBinding {
    VertexBufferBase* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

struct DeviceState {
    std::array<DWORD, kRenderStateCount> render{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerCount> sampler{};
    std::array<std::array<DWORD, kStageStateCount>, kStageCount> stage{};
    std::array<D3DMATRIX, kTransformCount> transforms{};
    std::map<DWORD, LightSlot> lights;  // by light index; only lights ever set or enabled
    D3DMATERIAL9 material{};
    std::array<TextureBase*, kSamplerCount> textures{};
    DWORD fvf = 0;
    std::array<StreamBinding, kStreamCount> streams{};
    IndexBufferBase* indices = nullptr;
    D3DVIEWPORT9 viewport{};
    bool inScene = false;
    BOOL cursorVisible = FALSE;

    // Documented defaults; `depthBuffer` is whether the device has an
    // automatic depth buffer (it decides the default of D3DRS_ZENABLE).
    void SetDefaults(UINT backBufferWidth, UINT backBufferHeight, bool depthBuffer);
};

// The light LightEnable creates for an index that was never set.
D3DLIGHT9 DefaultLight();
// The material of a new device: white diffuse, nothing else.
D3DMATERIAL9 DefaultMaterial();
D3DMATRIX IdentityMatrix();
DWORD FloatBits(float f);
float BitsFloat(DWORD bits);

}  // namespace d3d9
