// The GL device's state side: which Set* calls touch which group of GL
// state, and how each group of Direct3D fixed-function state becomes GL state.
#include <algorithm>

#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/gl/gl_texture.h"

namespace d3d9 {

namespace {

// Direct3D 9 samples pixel centres at integer coordinates, OpenGL at
// half-integers: everything is moved by half a pixel. A hair less than half,
// so that edges lying exactly on pixel centres fall the way Direct3D's
// top-left rule has them, whatever tie rule the GL rasterizer uses.
constexpr float kPixelOffset = 0.5f - 1.0f / 64.0f;

// Row-major product a·b: entry (i, j) is row i of a dotted with column j of b, so with row vectors
// v·(a·b) applies a first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// Unpacks 0xAARRGGBB into red, green, blue and alpha: 0xFF336699 gives 0.2, 0.4, 0.6 and 1.
void ColorFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

// D3DCMP_ALWAYS and any value not listed compare as GL_ALWAYS.
GLenum CompareFunc(DWORD func) {
    switch (func) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// destHasAlpha decides only the destination-alpha factors. Any value not listed, including a BOTH*
// mode left in the destination slot, becomes GL_ONE.
GLenum BlendFactor(DWORD blend, bool destHasAlpha) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        // A back buffer without alpha reads as opaque.
        case D3DBLEND_DESTALPHA: return destHasAlpha ? GL_DST_ALPHA : GL_ONE;
        case D3DBLEND_INVDESTALPHA: return destHasAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The BOTH* blend modes set the destination factor as well.
void ResolveBothBlend(DWORD& src, DWORD& dst) {
    // Only the source value is examined, and a BOTH* mode overrides whatever destination factor
    // was set.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        src = D3DBLEND_SRCALPHA;
        dst = D3DBLEND_INVSRCALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        src = D3DBLEND_INVSRCALPHA;
        dst = D3DBLEND_SRCALPHA;
    }
}

void CombineSource(bool alpha, int slot, DWORD arg, bool firstStage) {
    GLenum source;
    // Diffuse and specular both read GL's primary colour. TFACTOR and CONSTANT both read the
    // unit's constant colour, which ApplyStages sets from D3DRS_TEXTUREFACTOR. An unknown selector
    // acts as CURRENT, which on the first stage takes the primary colour.
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE:
        case D3DTA_SPECULAR: source = GL_PRIMARY_COLOR; break;
        case D3DTA_CURRENT: source = firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
        case D3DTA_TEXTURE: source = GL_TEXTURE; break;
        case D3DTA_TFACTOR:
        case D3DTA_CONSTANT: source = GL_CONSTANT; break;
        default: source = firstStage ? GL_PRIMARY_COLOR : GL_PREVIOUS; break;
    }
    bool complement = (arg & D3DTA_COMPLEMENT) != 0;
    GLenum operand;
    // The alpha side, or ALPHAREPLICATE on the colour side, reads the source's alpha; COMPLEMENT
    // turns either into one minus that value.
    if (alpha || (arg & D3DTA_ALPHAREPLICATE)) {
        operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    } else {
        operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }
    // GL's SRC0, SRC1 and SRC2 enums are consecutive, and so are the OPERAND ones, so adding slot
    // picks the combiner input.
    glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>((alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB) + slot),
              static_cast<GLint>(source));
    glTexEnvi(GL_TEXTURE_ENV, static_cast<GLenum>((alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB) + slot),
              static_cast<GLint>(operand));
}

// One texture stage's colour or alpha operation as a GL_COMBINE function.
void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0, bool firstStage) {
    // By default the result is arg1 times arg2 at a scale of 1, and the third input is the current
    // colour, which only interpolation reads.
    GLenum function = GL_MODULATE;
    GLfloat scale = 1.0f;
    DWORD s0 = arg1, s1 = arg2, s2 = D3DTA_CURRENT;
    switch (op) {
        case D3DTOP_DISABLE:  // only the alpha side gets here: alpha passes through
            function = GL_REPLACE;
            s0 = D3DTA_CURRENT;
            break;
        case D3DTOP_SELECTARG1: function = GL_REPLACE; break;
        case D3DTOP_SELECTARG2:
            function = GL_REPLACE;
            s0 = arg2;
            break;
        case D3DTOP_MODULATE: break;
        // GL multiplies the combined result by the scale, so MODULATE2X of 0.5 and 0.75 yields
        // 0.75.
        case D3DTOP_MODULATE2X: scale = 2.0f; break;
        case D3DTOP_MODULATE4X: scale = 4.0f; break;
        case D3DTOP_ADD: function = GL_ADD; break;
        case D3DTOP_ADDSIGNED: function = GL_ADD_SIGNED; break;
        case D3DTOP_ADDSIGNED2X:
            function = GL_ADD_SIGNED;
            scale = 2.0f;
            break;
        case D3DTOP_SUBTRACT: function = GL_SUBTRACT; break;
        case D3DTOP_BLENDDIFFUSEALPHA:
            // GL_INTERPOLATE computes s0·s2 + s1·(1 − s2). With s2 an alpha-replicated source,
            // this is arg1·alpha + arg2·(1 − alpha), so a texture alpha of 0.25 takes a quarter of
            // arg1 and three quarters of arg2.
            function = GL_INTERPOLATE;
            s2 = D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_BLENDTEXTUREALPHA:
            function = GL_INTERPOLATE;
            s2 = D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_BLENDFACTORALPHA:
            function = GL_INTERPOLATE;
            s2 = D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_BLENDCURRENTALPHA:
            function = GL_INTERPOLATE;
            s2 = D3DTA_CURRENT | D3DTA_ALPHAREPLICATE;
            break;
        // GL accepts DOT3 only as an RGB combine function, so the alpha side falls back to
        // modulate.
        case D3DTOP_DOTPRODUCT3: function = alpha ? GL_MODULATE : GL_DOT3_RGBA; break;
        case D3DTOP_LERP:
            function = GL_INTERPOLATE;
            // LERP blends arg1 and arg2 by arg0, which takes the s2 input.
            s2 = arg0;
            break;
        default: break;  // the rest have no fixed-function GL twin; modulate is the closest
    }
    // All three source slots are written each time, whatever the function reads.
    glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB, static_cast<GLint>(function));
    glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
    CombineSource(alpha, 0, s0, firstStage);
    CombineSource(alpha, 1, s1, firstStage);
    CombineSource(alpha, 2, s2, firstStage);
}

}  // namespace

// ---- what each Set* call makes pending ---------------------------------------

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    HRESULT hr = DeviceBase::SetViewport(viewport);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyViewport;
    return hr;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // An unchanged value in the table returns before DeviceBase or the dirty flags are touched; an
    // index beyond the table goes on to DeviceBase, whose result is returned on failure.
    if (static_cast<UINT>(state) < kRenderStateCount && m_state.render[state] == value) return D3D_OK;
    HRESULT hr = DeviceBase::SetRenderState(state, value);
    if (FAILED(hr)) return hr;
    // Each state marks only the group whose Apply function reads it, so the next draw redoes just
    // that group.
    switch (state) {
        case D3DRS_ZENABLE:
        case D3DRS_ZFUNC:
        case D3DRS_ZWRITEENABLE: m_dirty |= kDirtyDepth; break;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_SEPARATEALPHABLENDENABLE:
        case D3DRS_SRCBLENDALPHA:
        case D3DRS_DESTBLENDALPHA:
        case D3DRS_BLENDOPALPHA:
        case D3DRS_BLENDFACTOR: m_dirty |= kDirtyBlend; break;
        case D3DRS_ALPHATESTENABLE:
        case D3DRS_ALPHAREF:
        case D3DRS_ALPHAFUNC: m_dirty |= kDirtyAlphaTest; break;
        case D3DRS_CULLMODE:
        case D3DRS_FILLMODE:
        case D3DRS_SHADEMODE:
        case D3DRS_COLORWRITEENABLE: m_dirty |= kDirtyRaster; break;
        case D3DRS_LIGHTING:
        case D3DRS_AMBIENT:
        case D3DRS_COLORVERTEX:
        case D3DRS_LOCALVIEWER:
        case D3DRS_NORMALIZENORMALS:
        case D3DRS_DIFFUSEMATERIALSOURCE:
        case D3DRS_SPECULARMATERIALSOURCE:
        case D3DRS_AMBIENTMATERIALSOURCE:
        case D3DRS_EMISSIVEMATERIALSOURCE: m_dirty |= kDirtyLighting; break;
        // The specular enable is also read by ApplyMaterial, which writes an all-zero specular
        // colour when it is off.
        case D3DRS_SPECULARENABLE: m_dirty |= kDirtyLighting | kDirtyMaterial; break;
        // The texture factor is the constant colour of every active texture unit.
        case D3DRS_TEXTUREFACTOR: m_dirty |= kDirtyStages; break;
        default: break;  // kept for Get*, with no effect on drawing here
    }
    return D3D_OK;
}

// Games set the same states again and again; only a change costs GL work.
HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Both indices are checked before the table is read; an out-of-range pair goes on to
    // DeviceBase.
    if (sampler < kSamplerCount && static_cast<UINT>(type) < kSamplerStateCount &&
        m_state.sampler[sampler][type] == value)
        return D3D_OK;
    HRESULT hr = DeviceBase::SetSamplerState(sampler, type, value);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyStages;
    return hr;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage < kStageCount && static_cast<UINT>(type) < kStageStateCount &&
        m_state.stage[stage][type] == value)
        return D3D_OK;
    HRESULT hr = DeviceBase::SetTextureStageState(stage, type, value);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyStages;
    return hr;
}

// Transforms other than view, projection and world mark no group.
HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    HRESULT hr = DeviceBase::SetTransform(state, matrix);
    if (FAILED(hr)) return hr;
    if (state == D3DTS_VIEW) m_dirty |= kDirtyView;
    if (state == D3DTS_PROJECTION) m_dirty |= kDirtyProjection;
    if (state == D3DTS_WORLD) m_dirty |= kDirtyWorld;
    return D3D_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    HRESULT hr = DeviceBase::SetLight(index, light);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyLights;
    return hr;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    HRESULT hr = DeviceBase::LightEnable(index, enable);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyLights;
    return hr;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL9* material) {
    HRESULT hr = DeviceBase::SetMaterial(material);
    if (SUCCEEDED(hr)) m_dirty |= kDirtyMaterial;
    return hr;
}

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // A stage outside the sampler table compares against null, and only a changed texture pointer
    // marks the stages.
    TextureBase* before = stage < kSamplerCount ? m_state.textures[stage] : nullptr;
    HRESULT hr = DeviceBase::SetTexture(stage, texture);
    if (SUCCEEDED(hr) && m_state.textures[stage] != before) m_dirty |= kDirtyStages;
    return hr;
}

// ---- applying pending state before a draw -----------------------------------------

void GlDevice::PrepareState(const FvfLayout& layout) {
    bool pretransformed = layout.pretransformed;
    // Pre-transformed and transformed draws load different GL matrices and lighting, so switching
    // between them redoes those groups.
    if (pretransformed != m_appliedPretransformed) {
        m_appliedPretransformed = pretransformed;
        m_dirty |= kDirtyProjection | kDirtyWorld | kDirtyLighting;
    }
    // The viewport goes first because ApplyViewport marks the projection, which both branches
    // below then apply.
    if (m_dirty & kDirtyViewport) ApplyViewport();
    if (pretransformed) {
        if (m_dirty & kDirtyProjection) {
            // Only the projection flag is cleared here; view, world and light changes stay pending
            // for the next transformed draw.
            ApplyScreenSpaceTransforms();
            m_dirty &= ~kDirtyProjection;
        }
    } else {
        // Lights go before the world-view matrix because ApplyLights leaves the view matrix alone
        // in GL_MODELVIEW.
        if (m_dirty & (kDirtyView | kDirtyLights)) ApplyLights();
        if (m_dirty & (kDirtyView | kDirtyWorld)) ApplyWorldView();
        if (m_dirty & kDirtyProjection) ApplyProjection();
        m_dirty &= ~(kDirtyView | kDirtyLights | kDirtyWorld | kDirtyProjection);
    }
    // This is called on every draw because colour-material tracking depends on the layout's
    // diffuse colour, not only on dirty flags.
    ApplyLighting(layout, pretransformed);
    if (m_dirty & kDirtyMaterial) ApplyMaterial();
    if (m_dirty & kDirtyDepth) ApplyDepth();
    if (m_dirty & kDirtyBlend) ApplyBlend();
    if (m_dirty & kDirtyAlphaTest) ApplyAlphaTest();
    if (m_dirty & kDirtyRaster) ApplyRaster();
    if (m_dirty & kDirtyStages) ApplyStages();
    // Every group just applied is cleared; the view, world and light flags survive only when the
    // pre-transformed branch skipped them.
    m_dirty &= kDirtyView | kDirtyLights | kDirtyWorld | kDirtyProjection;
    // Textures are checked on every draw, since a bound texture may report dirty data without any
    // Set* call.
    BindStageTextures();
}

void GlDevice::ApplyViewport() {
    const D3DVIEWPORT9& vp = m_state.viewport;
    auto bbHeight = static_cast<GLint>(m_params.BackBufferHeight);
    // GL's viewport origin is bottom-left: with a 600-high back buffer, a viewport at Y 100 and
    // 200 high starts at GL y 600 − 300 = 300.
    glViewport(static_cast<GLint>(vp.X), bbHeight - static_cast<GLint>(vp.Y + vp.Height),
               static_cast<GLsizei>(vp.Width), static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
    m_dirty &= ~kDirtyViewport;
    // The half-pixel move is a fraction of the viewport size.
    m_dirty |= kDirtyProjection;
}

void GlDevice::ApplyScreenSpaceTransforms() {
    // Pre-transformed vertices are pixels of the render target, y down, with z as depth 0..1.
    const D3DVIEWPORT9& vp = m_state.viewport;
    // kPixelOffset is 0.5 − 1/64 = 0.484375 pixel. Near 0 and far −1 make glOrtho map z to 2z − 1,
    // so depth 0 lands at NDC −1 and depth 1 at NDC 1. Passing top + Height as bottom makes y grow
    // downward.
    double left = vp.X - kPixelOffset, top = vp.Y - kPixelOffset;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, left + vp.Width, top + vp.Height, top, 0.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void GlDevice::ApplyLights() {
    // GL keeps light positions in eye space, taken through the modelview at
    // the time they are set; Direct3D's are in world space.
    glMatrixMode(GL_MODELVIEW);
    // With the view alone loaded, each GL_POSITION and GL_SPOT_DIRECTION below is carried from
    // world to eye space.
    glLoadMatrixf(&m_state.transforms[D3DTS_VIEW]._11);
    GLenum next = GL_LIGHT0;
    for (const auto& [index, slot] : m_state.lights) {
        if (!slot.enabled) continue;
        // GL has eight lights, so enabled lights past the eighth, in the container's iteration
        // order, are not drawn.
        if (next > GL_LIGHT7) break;
        const D3DLIGHT9& l = slot.light;
        GLenum light = next++;
        glEnable(light);
        glLightfv(light, GL_AMBIENT, &l.Ambient.r);
        glLightfv(light, GL_DIFFUSE, &l.Diffuse.r);
        glLightfv(light, GL_SPECULAR, &l.Specular.r);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels; GL wants the direction towards it.
            GLfloat position[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            // A w of 0 makes a GL light directional. Spot cutoff 180 and attenuation 1, 0, 0 undo
            // settings left on the same GL light by an earlier point or spot light.
            glLightfv(light, GL_POSITION, position);
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
            glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(light, GL_QUADRATIC_ATTENUATION, 0.0f);
            continue;
        }
        GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
        glLightfv(light, GL_POSITION, position);
        // GL divides by constant + linear·d + quadratic·d², which is zero when all three are; a
        // constant of 1 then gives unattenuated light.
        bool noAttenuation = l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
        glLightf(light, GL_CONSTANT_ATTENUATION, noAttenuation ? 1.0f : l.Attenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, l.Attenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
        if (l.Type == D3DLIGHT_SPOT) {
            GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
            // Phi is the full outer cone in radians, while GL's cutoff is half of it in degrees,
            // capped at GL's 90: a Phi of π/2 gives 45°. Falloff is clamped to GL's exponent range
            // 0..128.
            glLightf(light, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
            glLightf(light, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
        } else {
            glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    // GL lights left over after the enabled ones are switched off.
    for (; next <= GL_LIGHT7; ++next) glDisable(next);
}

void GlDevice::ApplyWorldView() {
    // Row vectors and row-major storage: W·V is exactly what glLoadMatrixf reads.
    D3DMATRIX worldView = Multiply(m_state.transforms[D3DTS_WORLD], m_state.transforms[D3DTS_VIEW]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&worldView._11);
}

void GlDevice::ApplyProjection() {
    // Clip z of Direct3D runs 0..w, GL's -w..w: z' = 2z - w. The pixel move
    // shifts x right and y down by kPixelOffset pixels of the viewport.
    const D3DVIEWPORT9& vp = m_state.viewport;
    // In row-vector form, column 3 gives z' = 2z − w. Row 4 shifts clip space: with an 800-wide
    // viewport, x moves by 2 × 0.484375 / 800 ≈ 0.00121 × w, which is 0.484 pixel once −1..1 spans
    // 800 pixels. y moves the other way because GL's y points up.
    D3DMATRIX adjust = IdentityMatrix();
    adjust._33 = 2.0f;
    adjust._43 = -1.0f;
    adjust._41 = 2.0f * kPixelOffset / static_cast<float>(vp.Width);
    adjust._42 = -2.0f * kPixelOffset / static_cast<float>(vp.Height);
    D3DMATRIX projection = Multiply(m_state.transforms[D3DTS_PROJECTION], adjust);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&projection._11);
    glMatrixMode(GL_MODELVIEW);
}

void GlDevice::ApplyLighting(const FvfLayout& layout, bool pretransformed) {
    const auto& rs = m_state.render;
    // Pre-transformed vertices are never lit.
    bool lit = !pretransformed && rs[D3DRS_LIGHTING];
    int colorMaterial = 0;
    if (lit) {
        // With vertex colours present, the material sources say which
        // material colours the vertex diffuse colour stands in for.
        bool vertexColor = rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0;
        bool diffuse = vertexColor && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool ambient = vertexColor && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        bool emissive = vertexColor && rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
        bool specular =
            vertexColor && rs[D3DRS_SPECULARENABLE] && rs[D3DRS_SPECULARMATERIALSOURCE] == D3DMCS_COLOR1;
        // GL tracks one material colour, or ambient and diffuse together. When several sources
        // name COLOR1, the first in this order wins, so diffuse plus emissive tracks only diffuse.
        if (diffuse && ambient) {
            colorMaterial = GL_AMBIENT_AND_DIFFUSE;
        } else if (diffuse) {
            colorMaterial = GL_DIFFUSE;
        } else if (ambient) {
            colorMaterial = GL_AMBIENT;
        } else if (emissive) {
            colorMaterial = GL_EMISSION;
        } else if (specular) {
            colorMaterial = GL_SPECULAR;
        }
    }
    // m_appliedColorMaterial starts at −1, so the first draw always sets the GL mode.
    if (colorMaterial != m_appliedColorMaterial) {
        if (colorMaterial) {
            glColorMaterial(GL_FRONT_AND_BACK, static_cast<GLenum>(colorMaterial));
            glEnable(GL_COLOR_MATERIAL);
        } else {
            glDisable(GL_COLOR_MATERIAL);
        }
        // Tracking wrote vertex colours into the GL material.
        if (m_appliedColorMaterial != 0) m_dirty |= kDirtyMaterial;
        m_appliedColorMaterial = colorMaterial;
    }
    // The remaining lighting state is written only when its group is dirty.
    if (!(m_dirty & kDirtyLighting)) return;
    if (lit) {
        glEnable(GL_LIGHTING);
        GLfloat ambient[4];
        ColorFloats(rs[D3DRS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        // SPECULARENABLE chooses a separate specular colour, added after texturing, or a single
        // summed colour.
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                      rs[D3DRS_SPECULARENABLE] ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    } else {
        glDisable(GL_LIGHTING);
    }
    // Normalisation is set even for unlit draws, from D3DRS_NORMALIZENORMALS alone.
    if (rs[D3DRS_NORMALIZENORMALS]) {
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_NORMALIZE);
    }
}

void GlDevice::ApplyMaterial() {
    const D3DMATERIAL9& m = m_state.material;
    static const GLfloat kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
    // Without D3DRS_SPECULARENABLE Direct3D computes no highlight at all.
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR,
                 m_state.render[D3DRS_SPECULARENABLE] ? &m.Specular.r : kNone);
    // GL accepts shininess only in 0..128, so Power is clamped: 200 becomes 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
}

void GlDevice::ApplyDepth() {
    const auto& rs = m_state.render;
    // Depth testing needs a depth buffer. Any ZENABLE other than D3DZB_FALSE, D3DZB_USEW included,
    // turns it on.
    if (m_hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    // This is the depth mask that Clear opens and then marks for restoring.
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
}

void GlDevice::ApplyBlend() {
    const auto& rs = m_state.render;
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    // Only A8R8G8B8 back buffers count as having destination alpha.
    bool destAlpha = m_params.BackBufferFormat == D3DFMT_A8R8G8B8;
    DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND], op = rs[D3DRS_BLENDOP];
    ResolveBothBlend(src, dst);
    DWORD srcAlpha = src, dstAlpha = dst, opAlpha = op;
    // Without separate alpha blending, the alpha channel uses the colour factors and operation.
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        srcAlpha = rs[D3DRS_SRCBLENDALPHA];
        dstAlpha = rs[D3DRS_DESTBLENDALPHA];
        opAlpha = rs[D3DRS_BLENDOPALPHA];
        ResolveBothBlend(srcAlpha, dstAlpha);
    }
    m_gl.BlendFuncSeparate(BlendFactor(src, destAlpha), BlendFactor(dst, destAlpha),
                           BlendFactor(srcAlpha, destAlpha), BlendFactor(dstAlpha, destAlpha));
    m_gl.BlendEquationSeparate(BlendEquation(op), BlendEquation(opAlpha));
    GLfloat factor[4];
    ColorFloats(rs[D3DRS_BLENDFACTOR], factor);
    m_gl.BlendColor(factor[0], factor[1], factor[2], factor[3]);
}

void GlDevice::ApplyAlphaTest() {
    const auto& rs = m_state.render;
    if (rs[D3DRS_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    // ALPHAREF uses its low byte, scaled to 0..1: 0x80 gives 128/255, about 0.502.
    glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xff) / 255.0f);
}

void GlDevice::ApplyRaster() {
    const auto& rs = m_state.render;
    // Direct3D names the winding that is culled, as seen on the screen; GL
    // culls back faces, so the culled winding is made the back.
    if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // D3DCULL_CW makes counter-clockwise the front, so clockwise triangles go. D3DCULL_CCW and
        // any other value make clockwise the front, dropping counter-clockwise ones.
        glFrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_CCW : GL_CW);
    }
    GLenum fill = GL_FILL;
    if (rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME) fill = GL_LINE;
    // Any other fill mode draws solid.
    if (rs[D3DRS_FILLMODE] == D3DFILL_POINT) fill = GL_POINT;
    glPolygonMode(GL_FRONT_AND_BACK, fill);
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // COLORWRITEENABLE bits 1, 2, 4 and 8 enable red, green, blue and alpha.
    glColorMask((mask & 1) ? GL_TRUE : GL_FALSE, (mask & 2) ? GL_TRUE : GL_FALSE,
                (mask & 4) ? GL_TRUE : GL_FALSE, (mask & 8) ? GL_TRUE : GL_FALSE);
}

void GlDevice::ApplyStages() {
    // Stages beyond GL's texture units are not used.
    int units = std::min<int>(static_cast<int>(kStageCount), m_gl.textureUnits);
    GLfloat factor[4];
    ColorFloats(m_state.render[D3DRS_TEXTUREFACTOR], factor);
    m_activeUnits = 0;
    bool ended = false;
    for (int i = 0; i < units; ++i) {
        const auto& t = m_state.stage[i];
        // The first disabled colour operation ends the cascade. A stage without
        // a texture passes the colour from before it on unchanged, so stage 0
        // with no texture draws with the diffuse colour alone.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) ended = true;
        // A stage is drawn only while the cascade runs and only if it has a texture. With stage 0
        // textured, stage 1 untextured, stage 2 textured and no disabled colour op, units 0 and 2
        // are enabled and m_activeUnits becomes 3.
        bool active = !ended && m_state.textures[i] != nullptr;
        m_gl.ActiveTexture(GL_TEXTURE0 + i);
        // Zeroing the unit's bound name makes BindStageTextures bind it afresh after any stage
        // change.
        m_unitTexture[i] = 0;
        if (!active) {
            glDisable(GL_TEXTURE_2D);
            m_unitTexSet[i] = -1;
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        // Only the low 16 bits name the coordinate set; the upper bits are masked off.
        m_unitTexSet[i] = static_cast<int>(t[D3DTSS_TEXCOORDINDEX] & 0xffff);
        m_activeUnits = i + 1;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // The texture factor becomes the unit's constant colour, which GL_CONSTANT sources read.
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        bool first = i == 0;
        Combine(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], t[D3DTSS_COLORARG0],
                first);
        Combine(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], t[D3DTSS_ALPHAARG0],
                first);
    }
    // Units GL lacks are marked as reading no coordinates.
    for (int i = units; i < static_cast<int>(kStageCount); ++i) m_unitTexSet[i] = -1;
    // A new generation makes the next SetArrays re-point texture coordinates for the new unit
    // mapping.
    ++m_stagesGeneration;
}

void GlDevice::BindStageTextures() {
    for (int i = 0; i < m_activeUnits; ++i) {
        // Units inside the range that are off are skipped.
        if (m_unitTexSet[i] < 0) continue;
        auto* texture = static_cast<GlTexture*>(m_state.textures[i]);
        // A unit already holding this texture's GL name is left alone unless the texture reports
        // dirty data; a zeroed entry always binds.
        if (m_unitTexture[i] && m_unitTexture[i] == texture->Name() && !texture->AnyDirty()) continue;
        m_gl.ActiveTexture(GL_TEXTURE0 + i);
        // The texture is bound with this sampler's states, and its name is recorded for the check
        // above.
        texture->Bind(m_state.sampler[i]);
        m_unitTexture[i] = texture->Name();
    }
}

void GlDevice::EnableClientArray(GLenum array, bool enable, bool& current) {
    // Client-array state is cached in current, so only a change reaches GL.
    if (enable == current) return;
    if (enable) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
    current = enable;
}

void GlDevice::SetArrays(const FvfLayout& layout, GLuint buffer, const uint8_t* base, UINT stride) {
    // Pointers are reset only when the buffer, base, stride, FVF or texture-unit mapping changed
    // since the last call, or when the record was invalidated.
    if (m_arrays.valid && m_arrays.buffer == buffer && m_arrays.base == base && m_arrays.stride == stride &&
        m_arrays.fvf == m_state.fvf && m_arrays.stagesGeneration == m_stagesGeneration)
        return;
    auto gStride = static_cast<GLsizei>(stride);
    // positionFloats gives the position's component count; the other pointers are base plus each
    // element's byte offset in the vertex.
    glVertexPointer(static_cast<GLint>(layout.positionFloats), GL_FLOAT, gStride, base);
    bool normal = layout.normal >= 0;
    EnableClientArray(GL_NORMAL_ARRAY, normal, m_normalArray);
    if (normal) {
        glNormalPointer(GL_FLOAT, gStride, base + layout.normal);
    } else {
        // Without a normal array, GL uses the current normal, which is set to zero here.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    bool color = layout.diffuse >= 0;
    EnableClientArray(GL_COLOR_ARRAY, color, m_colorArray);
    if (color) {
        // D3DCOLOR bytes are B, G, R, A in memory.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, gStride, base + layout.diffuse);
    } else {
        // Without vertex colours Direct3D draws white (lit vertices take the material).
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    int units = std::min<int>(static_cast<int>(kStageCount), m_gl.textureUnits);
    for (int i = 0; i < units; ++i) {
        int set = i < m_activeUnits ? m_unitTexSet[i] : -1;
        // A unit gets coordinates only if it is active and its set exists in the layout, so a unit
        // reading set 2 of a layout with two sets gets none.
        bool on = set >= 0 && static_cast<UINT>(set) < layout.texCount;
        // Units whose array is off and should stay off are skipped, which saves the client unit
        // switch.
        if (!on && !m_texCoordArray[i]) continue;
        // ClientActiveTexture picks the unit that the client-array calls below affect.
        m_gl.ClientActiveTexture(GL_TEXTURE0 + i);
        EnableClientArray(GL_TEXTURE_COORD_ARRAY, on, m_texCoordArray[i]);
        if (on) {
            glTexCoordPointer(static_cast<GLint>(layout.texFloats[set]), GL_FLOAT, gStride,
                              base + layout.texOffset[set]);
        }
    }
    // Records the binding so the next draw with the same source and mapping sets nothing.
    m_arrays = {buffer, base, stride, m_state.fvf, m_stagesGeneration, true};
}

}  // namespace d3d9
