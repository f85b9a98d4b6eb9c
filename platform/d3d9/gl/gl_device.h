// The OpenGL device: an OpenGL 2.1 compatibility context on the focus window
// (or a hidden window of its own), an off-screen back buffer of the
// requested size that Present copies to the window, and Direct3D 9's fixed
// function mapped onto fixed-function OpenGL. States are recorded by
// DeviceBase and applied to GL lazily, at the next draw, group by group.
#pragma once

#include <array>

#include "platform/d3d9/d3d9_device_base.h"
#include "platform/d3d9/gl/gl_functions.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

class GlDirect3D9;

class GlDevice final : public DeviceBase {
public:
    // The SDL window behind an HWND made by the Win32 layer, or NULL.
    static SDL_Window* WindowOf(HWND window);
    static HRESULT Create(GlDirect3D9* d3d, HWND window, const D3DPRESENT_PARAMETERS& params,
                          GlDevice** device);

    void MakeCurrent();
    const GlFunctions& Gl() const { return m_gl; }
    // GL buffer bindings, cached so a draw with the same buffers binds nothing.
    void BindBuffer(GLenum target, GLuint name);
    void ForgetBuffer(GLenum target, GLuint name);
    void ForgetTexture(GLuint name);

    // Back-buffer pixels of the rectangle (x, y, width, height), y down,
    // rows top to bottom, as 0xAARRGGBB (alpha 0xFF for X8R8G8B8).
    void ReadBackBuffer(int x, int y, int width, int height, D3DCOLOR* out);

    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                            const void* vertexStreamZeroData, UINT vertexStreamZeroStride) override;

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;

private:
    // Groups of Direct3D state that are applied to GL together.
    enum Dirty : uint32_t {
        kDirtyViewport = 1u << 0,
        kDirtyProjection = 1u << 1,
        kDirtyView = 1u << 2,
        kDirtyWorld = 1u << 3,
        kDirtyLights = 1u << 4,
        kDirtyLighting = 1u << 5,
        kDirtyMaterial = 1u << 6,
        kDirtyDepth = 1u << 7,
        kDirtyBlend = 1u << 8,
        kDirtyAlphaTest = 1u << 9,
        kDirtyRaster = 1u << 10,
        kDirtyStages = 1u << 11,
        kDirtyAll = (1u << 12) - 1,
    };

    // What the vertex arrays were last pointed at; a draw with the same
    // source and layout sets no pointer.
    struct ArrayBinding {
        GLuint buffer = 0;
        const uint8_t* base = nullptr;
        UINT stride = 0;
        DWORD fvf = 0;
        uint32_t stagesGeneration = 0;
        bool valid = false;
    };

    GlDevice(GlDirect3D9* d3d, const D3DPRESENT_PARAMETERS& params);
    ~GlDevice() override = default;
    void Shutdown() override;
    HRESULT Init(HWND window);
    bool CreateBackBuffer();

    // Applies every pending state group for a draw with `layout`.
    void PrepareState(const FvfLayout& layout);
    void ApplyViewport();
    void ApplyScreenSpaceTransforms();
    void ApplyLights();
    void ApplyWorldView();
    void ApplyProjection();
    void ApplyLighting(const FvfLayout& layout, bool pretransformed);
    void ApplyMaterial();
    void ApplyDepth();
    void ApplyBlend();
    void ApplyAlphaTest();
    void ApplyRaster();
    void ApplyStages();
    void BindStageTextures();
    void SetArrays(const FvfLayout& layout, GLuint buffer, const uint8_t* base, UINT stride);
    void EnableClientArray(GLenum array, bool enable, bool& current);
    GLenum DrawMode(D3DPRIMITIVETYPE type) const;

    SDL_Window* m_window = nullptr;
    bool m_ownWindow = false;
    SDL_GLContext m_context = nullptr;
    GlFunctions m_gl;
    GLuint m_framebuffer = 0;
    GLuint m_colorBuffer = 0;
    GLuint m_depthBuffer = 0;
    bool m_hasDepth = false;

    uint32_t m_dirty = kDirtyAll;
    bool m_appliedPretransformed = false;
    int m_appliedColorMaterial = -1;  // GL mode tracked from vertex colours, 0 when off, -1 unknown
    GLuint m_arrayBuffer = 0;
    GLuint m_elementBuffer = 0;
    ArrayBinding m_arrays;
    bool m_normalArray = false;
    bool m_colorArray = false;
    std::array<bool, kStageCount> m_texCoordArray{};
    // Per GL texture unit: the texture coordinate set it reads, -1 when off.
    std::array<int, kStageCount> m_unitTexSet{};
    std::array<GLuint, kStageCount> m_unitTexture{};
    int m_activeUnits = 0;
    uint32_t m_stagesGeneration = 1;
};

}  // namespace d3d9
