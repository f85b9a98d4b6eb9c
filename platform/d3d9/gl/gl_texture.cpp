/*
 * Keeps a memory-backed Direct3D 9 texture mirrored in a GL 2D texture. Bind creates the GL name
 * on first use and binds it to the active unit. It calls Upload while storage is not yet allocated
 * or any level is dirty, and calls ApplySampler only when the sampler states differ from the last
 * applied copy. Upload allocates every level with glTexImage2D once, then re-sends whole dirty
 * levels with glTexSubImage2D. The destructor makes the device's context current and has the
 * device forget the name before deleting it.
 */
#include "platform/d3d9/gl/gl_texture.h"

#include "platform/d3d9/gl/gl_device.h"

namespace d3d9 {

namespace {

// Arguments for glTexImage2D: the storage format GL keeps, plus the layout and component type of
// the client texels passed in.
struct GlFormat {
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

// D3DFORMAT names its channels from the most significant bit down, so the
// packed-pixel types with _REV read the bytes exactly as Direct3D lays them out.
GlFormat GlFormatOf(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        // Same bytes as A8R8G8B8, but GL_RGB8 storage has no alpha, so sampled alpha reads as 1
        // whatever the X byte holds.
        case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case D3DFMT_A8B8G8R8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case D3DFMT_X8B8G8R8: return {GL_RGB8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV};
        case D3DFMT_R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
        case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
        case D3DFMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
        case D3DFMT_L8: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
        case D3DFMT_A8L8: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        // Formats not listed above are uploaded with the A8R8G8B8 mapping, four bytes per texel.
        default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

// WRAP and any unknown value become GL_REPEAT; MIRRORONCE needs mirror-clamp support (mirrorClamp)
// and otherwise falls back to plain edge clamping.
GLint GlAddress(DWORD address, bool mirrorClamp) {
    switch (address) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return mirrorClamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

}  // namespace

GlTexture::GlTexture(GlDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool)
    : TextureBase(device, width, height, levels, usage, format, pool) {}

GlTexture::~GlTexture() {
    // A texture that was never bound has no GL name, so there is nothing to delete and the context
    // is left alone.
    if (!m_name) return;
    auto* device = static_cast<GlDevice*>(Owner());
    // The context is made current first so that ForgetTexture and glDeleteTextures act on this
    // device's GL objects.
    device->MakeCurrent();
    device->ForgetTexture(m_name);
    glDeleteTextures(1, &m_name);
}

void GlTexture::Bind(const std::array<DWORD, kSamplerStateCount>& sampler) {
    if (!m_name) glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    // The first bind allocates all levels; later binds upload only when some level was marked
    // dirty, for example after an UnlockRect.
    if (!m_allocated || AnyDirty()) Upload();
    // The whole sampler array is compared by value, so unchanged states cost no glTexParameter
    // calls; the first bind always applies them.
    if (!m_samplerApplied || sampler != m_appliedSampler) ApplySampler(sampler);
}

void GlTexture::Upload() {
    GlFormat f = GlFormatOf(Format());
    GLint level = 0;
    for (Level& l : Levels()) {
        if (!m_allocated) {
            // Each level gets its own storage and texels, sized from that level's width and
            // height.
            glTexImage2D(GL_TEXTURE_2D, level, f.internalFormat, static_cast<GLsizei>(l.width),
                         static_cast<GLsizei>(l.height), 0, f.format, f.type, l.texels.data());
        } else if (l.dirty) {
            // Once allocated, only dirty levels are re-sent, each one whole from (0,0).
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, static_cast<GLsizei>(l.width),
                            static_cast<GLsizei>(l.height), f.format, f.type, l.texels.data());
        }
        ++level;
    }
    // Caps sampling at the last level created, so a texture with a short chain stays complete for
    // mipmapped filters: 3 levels leave level at 3 and MAX_LEVEL at 2.
    if (!m_allocated) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    m_allocated = true;
    // Clearing the dirty flags here keeps the next Bind from uploading the same texels again.
    MarkClean();
}

void GlTexture::ApplySampler(const std::array<DWORD, kSamplerStateCount>& s) {
    auto* device = static_cast<GlDevice*>(Owner());
    bool mirrorClamp = device->Gl().mirrorClamp;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(s[D3DSAMP_ADDRESSU], mirrorClamp));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(s[D3DSAMP_ADDRESSV], mirrorClamp));
    // LINEAR and every higher D3DTEXF value map to GL_LINEAR; NONE and POINT map to nearest.
    bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // Mip filter NONE keeps a non-mipmapped min filter, so only the base level is sampled; POINT
    // picks the nearest level, and LINEAR and above blend two levels.
    if (s[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (s[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // MAXMIPLEVEL names the most detailed level that may be used.
    DWORD levels = GetLevelCount();
    // Clamps to the last level: with 4 levels, MAXMIPLEVEL 9 gives base level 3, while 2 stays 2.
    DWORD baseLevel = s[D3DSAMP_MAXMIPLEVEL] < levels ? s[D3DSAMP_MAXMIPLEVEL] : levels - 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(baseLevel));
    // Direct3D stores this bias as the bit pattern of a float inside the DWORD, so it is
    // reinterpreted rather than converted.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, BitsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
    D3DCOLOR border = s[D3DSAMP_BORDERCOLOR];
    // D3DCOLOR is 0xAARRGGBB and GL wants normalized RGBA, so 0x80FF0000 becomes {1, 0, 0, 0.502}.
    GLfloat borderColor[4] = {((border >> 16) & 0xff) / 255.0f, ((border >> 8) & 0xff) / 255.0f,
                              (border & 0xff) / 255.0f, ((border >> 24) & 0xff) / 255.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, borderColor);
    // Remembering the applied states is what lets Bind skip ApplySampler while they stay equal.
    m_appliedSampler = s;
    m_samplerApplied = true;
}

}  // namespace d3d9
