// A minimal in-memory IDirect3DDevice9 for D3DX tests that need no backend:
// buffers and textures keep their bytes, and draw-related calls are logged.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_api.h"

namespace fakedev {

// Reference counting for every fake object: refs starts at 1, so the creator holds the first
// reference, and the Release that brings it to 0 deletes the object and returns 0.
template <class Base>
class Object : public Base {
public:
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }
    // Public so a test can read the current count directly; atomic, so AddRef and Release from
    // several threads do not lose updates.
    std::atomic<ULONG> refs{1};
};

// A vertex or index buffer whose contents are plain bytes in memory; Lock hands out a pointer into
// them, so whatever a caller writes stays there for the test to read back through bytes.
template <class Base, class Desc>
class Buffer final : public Object<Base> {
public:
    Buffer(IDirect3DDevice9* d, UINT size, Desc desc, int* live)
        : device(d), bytes(size), desc_(desc), live_(live) {
        // The device passes in its counter: the constructor increments it and the destructor
        // decrements it, so it equals the number of buffers still alive, with vertex and index
        // buffers sharing one counter.
        ++*live_;
    }
    ~Buffer() override { --*live_; }
    HRESULT GetDevice(IDirect3DDevice9** d) override {
        *d = device;
        return D3D_OK;
    }
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
        // An offset equal to the size is accepted and yields a pointer one past the end: with 64
        // bytes, offset 64 passes and 65 fails. The size and flags are not checked.
        if (offset > bytes.size()) return D3DERR_INVALIDCALL;
        *data = bytes.data() + offset;
        // Locks and unlocks are counted separately, so a test can compare the two totals.
        ++locks;
        return D3D_OK;
    }
    HRESULT Unlock() override {
        ++unlocks;
        return D3D_OK;
    }
    HRESULT GetDesc(Desc* d) override {
        *d = desc_;
        return D3D_OK;
    }
    IDirect3DDevice9* device;
    // Sized once at construction to the requested length, zero-filled by vector, and never
    // resized.
    std::vector<BYTE> bytes;
    int locks = 0, unlocks = 0;

private:
    Desc desc_;
    int* live_;
};
using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// A one-level texture whose texels live in memory as 32-bit values, one per pixel, whatever format
// it was created with.
class Texture final : public Object<IDirect3DTexture9> {
public:
    Texture(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, int* live)
        : width(w), height(h), format(f), pool(p), live_(live) {
        // Every texel starts at the same fixed non-zero value; the cast keeps w*h from being
        // computed in 32 bits.
        texels.assign((size_t)w * h, 0xDEADBEEF);
        ++*live_;
    }
    ~Texture() override { --*live_; }
    HRESULT GetDevice(IDirect3DDevice9** d) override { return E_NOTIMPL; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override {
        *d = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        return D3D_OK;
    }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* r, const RECT* rect, DWORD flags) override {
        if (level != 0) return D3DERR_INVALIDCALL;
        // Rows are packed with 4 bytes per texel and no padding, so a 16-texel-wide texture gives
        // pitch 64. The rect and flags are ignored, so pBits always points at texel (0,0).
        r->Pitch = (INT)width * 4;
        r->pBits = texels.data();
        return D3D_OK;
    }
    HRESULT UnlockRect(UINT level) override { return D3D_OK; }
    UINT width, height;
    D3DFORMAT format;
    D3DPOOL pool;
    std::vector<uint32_t> texels;

private:
    int* live_;
};

// Implements only the calls these tests need: creation and draw-related calls append a formatted
// line to log, render states are stored, and most other getters and setters report success without
// keeping anything.
class Device final : public Object<IDirect3DDevice9> {
public:
    std::vector<std::string> log;
    int liveBuffers = 0, liveTextures = 0;
    // When set, each Create method still logs its call, then returns D3DERR_OUTOFVIDEOMEMORY and
    // leaves the output pointer unwritten.
    bool failCreate = false;
    // Raw pointers to every buffer created, in creation order. No reference is added for them, so
    // an entry is valid only while the buffer still holds a reference elsewhere.
    std::vector<VertexBuffer*> vertexBuffers;
    std::vector<IndexBuffer*> indexBuffers;
    std::map<int, DWORD> renderStates;

    // The format attribute names arguments 2 and 3 because the implicit this is argument 1;
    // vsnprintf cuts any message longer than 255 characters to fit buf.
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        char buf[256];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        va_end(ap);
        log.push_back(buf);
    }

    HRESULT GetDirect3D(IDirect3D9**) override { return E_NOTIMPL; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    HRESULT BeginScene() override { return D3D_OK; }
    HRESULT EndScene() override { return D3D_OK; }
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override { return D3D_OK; }
    HRESULT SetViewport(const D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT GetViewport(D3DVIEWPORT9*) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
        renderStates[s] = v;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
        *v = renderStates[s];
        return D3D_OK;
    }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return D3D_OK; }
    // Sampler and texture-stage states are not stored, so every read gives 0 whatever was set.
    HRESULT GetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD* v) override {
        *v = 0;
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD* v) override {
        *v = 0;
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3D_OK; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return D3D_OK; }
    HRESULT GetLight(DWORD, D3DLIGHT9*) override { return D3D_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT GetLightEnable(DWORD, BOOL*) override { return D3D_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT GetMaterial(D3DMATERIAL9*) override { return D3D_OK; }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* t) override {
        // Only whether a texture was passed is logged, never its address, so expected log lines
        // are the same on every run.
        Log("SetTexture(%u,%s)", stage, t ? "tex" : "null");
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture9** t) override {
        *t = nullptr;
        return D3D_OK;
    }
    HRESULT SetFVF(DWORD fvf) override {
        Log("SetFVF(%u)", fvf);
        return D3D_OK;
    }
    HRESULT GetFVF(DWORD* fvf) override {
        *fvf = 0;
        return D3D_OK;
    }
    HRESULT SetStreamSource(UINT n, IDirect3DVertexBuffer9* vb, UINT off, UINT stride) override {
        Log("SetStreamSource(%u,%s,%u,%u)", n, vb ? "vb" : "null", off, stride);
        return D3D_OK;
    }
    HRESULT SetIndices(IDirect3DIndexBuffer9* ib) override {
        Log("SetIndices(%s)", ib ? "ib" : "null");
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE t, UINT start, UINT count) override {
        Log("DrawPrimitive(%d,%u,%u)", (int)t, start, count);
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE t, INT base, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override {
        Log("DrawIndexedPrimitive(%d,%d,%u,%u,%u,%u)", (int)t, base, minIndex, numVertices, startIndex,
            count);
        return D3D_OK;
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE t, UINT count, const void*, UINT stride) override {
        Log("DrawPrimitiveUP(%d,%u,%u)", (int)t, count, stride);
        return D3D_OK;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** vb,
                               HANDLE*) override {
        Log("CreateVertexBuffer(%u,%u,%u,%d)", length, usage, fvf, (int)pool);
        if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
        // The new buffer starts with one reference, which goes to the caller through *vb; the
        // device keeps only its raw pointer.
        auto* b = new VertexBuffer(
            this, length,
            D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf},
            &liveBuffers);
        vertexBuffers.push_back(b);
        *vb = b;
        return D3D_OK;
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** ib, HANDLE*) override {
        Log("CreateIndexBuffer(%u,%u,%d,%d)", length, usage, (int)format, (int)pool);
        if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
        auto* b = new IndexBuffer(this, length,
                                  D3DINDEXBUFFER_DESC{format, D3DRTYPE_INDEXBUFFER, usage, pool, length},
                                  &liveBuffers);
        indexBuffers.push_back(b);
        *ib = b;
        return D3D_OK;
    }
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** t, HANDLE*) override {
        // levels is logged, but the texture made always reports one level and is kept in no list.
        Log("CreateTexture(%u,%u,%u,%u,%d,%d)", w, h, levels, usage, (int)format, (int)pool);
        if (failCreate) return D3DERR_OUTOFVIDEOMEMORY;
        *t = new Texture(w, h, format, pool, &liveTextures);
        return D3D_OK;
    }
    BOOL ShowCursor(BOOL) override { return FALSE; }
    // A fixed value that does not drop as resources are created.
    UINT GetAvailableTextureMem() override { return 0xFFF00000u; }
};

}  // namespace fakedev
