// A texture of the OpenGL device: memory texels mirrored in a GL texture,
// uploaded at first use after an UnlockRect, with the sampler state of the
// stage it is bound to applied as texture parameters.
#pragma once

#include <array>

#include "platform/d3d9/d3d9_state.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

class GlDevice;

class GlTexture final : public TextureBase {
public:
    GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool);

    // Binds to GL_TEXTURE_2D of the active unit, uploads what changed and
    // applies `sampler` (one sampler's states).
    void Bind(const std::array<DWORD, kSamplerStateCount>& sampler);
    GLuint Name() const { return m_name; }

private:
    ~GlTexture() override;
    void Upload();
    void ApplySampler(const std::array<DWORD, kSamplerStateCount>& sampler);

    GLuint m_name = 0;
    bool m_allocated = false;
    bool m_samplerApplied = false;
    std::array<DWORD, kSamplerStateCount> m_appliedSampler{};
};

}  // namespace d3d9
