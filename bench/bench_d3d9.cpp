// The Direct3D 9 layer against the same frame drawn straight in OpenGL: a few
// hundred small lit, textured, indexed triangle strips, each with its own
// buffers and world matrix, the way the game's scene objects draw.
// BM_Ratio times both in the same run, in alternating blocks of frames with
// each side's context made current before its block (a switch of contexts
// costs about as much as a frame here, so none happens while timing), and
// reports the medians of the blocks and the layer's cost per frame as a
// multiple of plain OpenGL's ("d3d9_per_gl").
// The layer's header first: it defines APIENTRY, which gl.h then keeps.
#include "platform/d3d9/d3d9_testing.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench_stats.h"

namespace {

using benchstats::Median;

// Objects drawn per frame; World lays them out as 10 rows of 30, and both single-side benchmarks
// report this many items per frame.
constexpr int kObjects = 300;
constexpr int kColumns = 5;  // each strip: 2 rows of 5 vertices, 8 triangles
constexpr int kVertices = kColumns * 2;
// Width and height of both render targets: the layer's device and the hidden SDL window.
constexpr int kSize = 256;

// The field order fixes the byte offsets the GL side uses: position at 0, normal at 12, colour at
// 24 and texture coordinates at 28, which makes 36 bytes per vertex.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    DWORD color;
    float u, v;
};
// These flags must name the same components, in the same order, as Vertex, because the layer reads
// the stream by this format.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Builds two rows of kColumns vertices: row 0 at y 0 and row 1 at y -0.01, all at z 0.5 with the
// normal facing -z. The colour's red comes from the object, green from the column and blue from
// the row; for object 1, column 2, row 1 that is red 37, green 100 and blue 200, giving
// 0xFF2564C8.
std::vector<Vertex> StripVertices(int object) {
    std::vector<Vertex> v;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            DWORD color =
                0xFF000000u | static_cast<DWORD>((object * 37) % 256) << 16 | (col * 50) << 8 | row * 200;
            v.push_back(
                {col * 0.01f, row * -0.01f, 0.5f, 0, 0, -1, color, col * 0.25f, static_cast<float>(row)});
        }
    }
    return v;
}

// Alternates the two rows, for example 5, 0, 6, 1, 7, 2, so that the 10 indices make a strip of 8
// triangles.
std::vector<WORD> StripIndices() {
    std::vector<WORD> i;
    // Lower row first: the strip's triangles run clockwise on the screen and survive culling.
    for (int col = 0; col < kColumns; ++col) {
        i.push_back(static_cast<WORD>(col + kColumns));
        i.push_back(static_cast<WORD>(col));
    }
    return i;
}

// Identity with the translation in the fourth row, as the layer's row-vector matrices expect.
// Object 0 sits at (-0.95, 0.95) and object 299 at column 29, row 9, which is (0.906, -0.76),
// inside clip space because view and projection stay identity.
D3DMATRIX World(int object) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = -0.95f + (object % 30) * 0.064f;
    m._42 = 0.95f - (object / 30) * 0.19f;
    return m;
}

// A 2 x 2 texture with equal values on each diagonal, stored as A8R8G8B8 words and shared by both
// sides.
const DWORD kTexels[4] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFFC0C0C0, 0xFFFFFFFF};

// ---- through the Direct3D 9 layer -------------------------------------------------------
struct D3DScene {
    // Owned by the scene and released last in the destructor, after everything created from it.
    IDirect3DDevice9* device = nullptr;
    // Indexed by object number, in step with ibs and worlds.
    std::vector<IDirect3DVertexBuffer9*> vbs;
    std::vector<IDirect3DIndexBuffer9*> ibs;
    IDirect3DTexture9* texture = nullptr;
    std::vector<D3DMATRIX> worlds;

    // Returns false only when no device could be made; every object gets its own vertex and index
    // buffer, and all objects share one texture.
    bool Init() {
        device = d3d9test::CreateDevice(d3d9::Backend::GL, kSize, kSize);
        if (!device) return false;
        std::vector<WORD> indices = StripIndices();
        for (int i = 0; i < kObjects; ++i) {
            IDirect3DVertexBuffer9* vb = nullptr;
            IDirect3DIndexBuffer9* ib = nullptr;
            // Room for the kVertices vertices of one strip, in the managed pool.
            device->CreateVertexBuffer(kVertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                       &vb, nullptr);
            // Two bytes per 16-bit index.
            device->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), D3DUSAGE_WRITEONLY,
                                      D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
            void* data = nullptr;
            std::vector<Vertex> vertices = StripVertices(i);
            // Offset 0 and size 0 lock the whole buffer.
            vb->Lock(0, 0, &data, 0);
            std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
            vb->Unlock();
            ib->Lock(0, 0, &data, 0);
            std::memcpy(data, indices.data(), indices.size() * 2);
            ib->Unlock();
            vbs.push_back(vb);
            ibs.push_back(ib);
            worlds.push_back(World(i));
        }
        // One 2 x 2 level with no mipmaps, matching the single level the GL side uploads.
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        std::memcpy(locked.pBits, kTexels, sizeof kTexels);
        texture->UnlockRect(0);
        // The renderer's and the light's standing states.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // Alpha is taken from the first argument alone, instead of being combined with the vertex
        // alpha.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Ambient = {0.2f, 0.2f, 0.2f, 1};
        // A unit vector that points from the light into the scene; the GL side gives its negation
        // as the light's position.
        light.Direction = {-0.57735f, -0.57735f, 0.57735f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        return true;
    }

    // Sets every per-object state before each draw, as the scene objects do. The glFinish waits
    // for the GPU, so the time counts the finished frame and not just queued commands.
    void Frame() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        for (int i = 0; i < kObjects; ++i) {
            device->SetTransform(D3DTS_WORLD, &worlds[i]);
            device->SetTexture(0, texture);
            device->SetFVF(kFvf);
            device->SetStreamSource(0, vbs[i], 0, sizeof(Vertex));
            device->SetIndices(ibs[i]);
            // The vertex count is kVertices and the primitive count is kVertices - 2, which is 8
            // triangles.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, kVertices, 0, kVertices - 2);
        }
        device->EndScene();
        glFinish();
    }

    // Unbinds the texture, stream and indices before releasing them, so the device holds none of
    // them when they go.
    ~D3DScene() {
        if (!device) return;
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        for (auto* vb : vbs) vb->Release();
        for (auto* ib : ibs) ib->Release();
        if (texture) texture->Release();
        device->Release();
    }
};

// ---- the same frame in plain OpenGL ---------------------------------------------------
struct GlScene {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<GLuint> vbs, ibs;
    GLuint texture = 0;
    std::vector<D3DMATRIX> worlds;

    // Sets up a GL 2.1 context with a 16-bit depth buffer on a hidden window and leaves that
    // context current. It returns false if SDL video, the window or the context fails.
    bool Init() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("bench", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        SDL_GL_MakeCurrent(window, context);
        std::vector<WORD> indices = StripIndices();
        vbs.resize(kObjects);
        ibs.resize(kObjects);
        glGenBuffers(kObjects, vbs.data());
        glGenBuffers(kObjects, ibs.data());
        for (int i = 0; i < kObjects; ++i) {
            std::vector<Vertex> vertices = StripVertices(i);
            glBindBuffer(GL_ARRAY_BUFFER, vbs[i]);
            glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(Vertex), vertices.data(), GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[i]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
            worlds.push_back(World(i));
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // BGRA with UNSIGNED_INT_8_8_8_8_REV reads each 32-bit texel in A8R8G8B8 order, so the
        // same kTexels give the same colours as on the layer.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kTexels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Only level 0 exists, so limiting the levels to it keeps the texture complete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glEnable(GL_TEXTURE_2D);
        // Multiplies the lit vertex colour by the texel.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Clockwise triangles count as front faces, and the strip's index order makes them
        // clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The vertex colour feeds the lighting's diffuse term, as the layer's vertex diffuse
        // colour does.
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        // A w of 0 makes the light directional. The position is transformed by the modelview at
        // this call, which is still identity here.
        GLfloat position[4] = {0.57735f, 0.57735f, -0.57735f, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        return true;
    }

    // Needed before drawing whenever the layer's device may have made its own context current on
    // this thread.
    void MakeCurrent() { SDL_GL_MakeCurrent(window, context); }

    // No projection is ever set, so the world matrix alone places each strip in clip space, as on
    // the layer side.
    void Frame() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        for (int i = 0; i < kObjects; ++i) {
            // The same 16 floats, read column-major by GL, give the same transform as the
            // row-major matrix with row vectors.
            glLoadMatrixf(&worlds[i]._11);
            glBindTexture(GL_TEXTURE_2D, texture);
            glBindBuffer(GL_ARRAY_BUFFER, vbs[i]);
            // With a buffer bound, these pointers are byte offsets into it, taken from the Vertex
            // layout.
            auto* base = static_cast<const char*>(nullptr);
            glVertexPointer(3, GL_FLOAT, sizeof(Vertex), base);
            glNormalPointer(GL_FLOAT, sizeof(Vertex), base + 12);
            // A size of GL_BGRA reads the colour bytes in the order the layer's DWORD colours are
            // stored.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(Vertex), base + 24);
            glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), base + 28);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[i]);
            glDrawElements(GL_TRIANGLE_STRIP, kVertices, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }

    // Makes the context current first, because the buffers and texture can only be deleted in it.
    ~GlScene() {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            glDeleteBuffers(kObjects, vbs.data());
            glDeleteBuffers(kObjects, ibs.data());
            glDeleteTextures(1, &texture);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_D3D9Frame(benchmark::State& state) {
    if (!d3d9test::GlAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    D3DScene scene;
    if (!scene.Init()) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    for (auto _ : state) scene.Frame();
    // Counts strips, so the reported rate is strips drawn per second.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_D3D9Frame)->Unit(benchmark::kMicrosecond);

void BM_PlainGlFrame(benchmark::State& state) {
    if (!d3d9test::GlAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    GlScene scene;
    if (!scene.Init()) {
        state.SkipWithError("no GL context");
        return;
    }
    scene.MakeCurrent();
    for (auto _ : state) scene.Frame();
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainGlFrame)->Unit(benchmark::kMicrosecond);

// Each side runs 7 blocks of 40 timed frames, and each block also has one untimed frame first.
constexpr int kBlocks = 7;
constexpr int kBlockFrames = 40;

// Mean wall time of one frame over a block, in ms. The untimed first frame
// takes the context switch (the layer's device makes its context current on
// its first call).
template <typename Scene>
double TimedBlock(Scene& scene) {
    using Clock = std::chrono::steady_clock;
    scene.Frame();
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlockFrames; ++i) scene.Frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kBlockFrames;
}

// Both scenes live at once, so neither is rebuilt between blocks.
void BM_Ratio(benchmark::State& state) {
    if (!d3d9test::GlAvailable()) {
        state.SkipWithError("no display");
        return;
    }
    D3DScene d3d;
    GlScene gl;
    // If the layer fails, gl.Init is never called, and each destructor copes with a scene that was
    // never set up.
    if (!d3d.Init() || !gl.Init()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        std::vector<double> d3dMs, glMs;
        for (int b = 0; b < kBlocks; ++b) {
            // The layer's untimed first frame takes the context back after the GL block.
            d3dMs.push_back(TimedBlock(d3d));
            // The GL side has to make its own context current again after the layer's block.
            gl.MakeCurrent();
            glMs.push_back(TimedBlock(gl));
        }
        // With manual time, the reported time is the layer's median block in seconds, not the wall
        // time of both sides.
        state.SetIterationTime(Median(d3dMs) / 1e3);
        state.counters["d3d9_ms"] = Median(d3dMs);
        state.counters["gl_ms"] = Median(glMs);
        // For example, a median of 2.4 ms against 0.8 ms gives a ratio of 3.0.
        state.counters["d3d9_per_gl"] = Median(d3dMs) / Median(glMs);
        state.counters["blocks"] = kBlocks;
    }
}
// One iteration already holds all the blocks, and manual time keeps the GL blocks out of the
// reported time.
BENCHMARK(BM_Ratio)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
