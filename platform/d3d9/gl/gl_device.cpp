/*
 * Creates and runs the OpenGL device. Init takes the caller's SDL window if it was made for
 * OpenGL, or else a hidden one, makes a 2.1 context current, loads GL functions and tries an
 * off-screen framebuffer of the back-buffer size. With that framebuffer, drawing lands in it and
 * Present blits it to the window before swapping; without it, the window's own back buffer is
 * drawn and swapped. Each draw is checked by a Check* call, makes the context current, applies
 * pending state with PrepareState, prepares its buffers and points the arrays with SetArrays
 * before the GL draw.
 */
#include "platform/d3d9/gl/gl_device.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/d3d9/gl/gl_direct3d9.h"
#include "platform/d3d9/gl/gl_index_buffer.h"
#include "platform/d3d9/gl/gl_texture.h"
#include "platform/d3d9/gl/gl_vertex_buffer.h"

namespace d3d9 {

// The handle carries an SDL window ID: zero, and any value that cannot fit in 32 bits, give null
// without asking SDL.
SDL_Window* GlDevice::WindowOf(HWND window) {
    uintptr_t id = reinterpret_cast<uintptr_t>(window);
    if (id == 0 || id > 0xffffffffu) return nullptr;
    return SDL_GetWindowFromID(static_cast<Uint32>(id));
}

HRESULT GlDevice::Create(GlDirect3D9* d3d, HWND window, const D3DPRESENT_PARAMETERS& params,
                         GlDevice** device) {
    // If Init fails, the half-built device is released and *device is left untouched, so only a
    // fully initialised device is handed out.
    auto* created = new GlDevice(d3d, params);
    HRESULT hr = created->Init(window);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *device = created;
    return D3D_OK;
}

GlDevice::GlDevice(GlDirect3D9* d3d, const D3DPRESENT_PARAMETERS& params) : DeviceBase(d3d, params) {
    // -1 marks every unit as reading no texture coordinate set until ApplyStages fills them in.
    m_unitTexSet.fill(-1);
}

HRESULT GlDevice::Init(HWND target) {
    SDL_Window* window = WindowOf(target);
    // A window without SDL_WINDOW_OPENGL cannot take a GL context, so it is dropped in favour of a
    // hidden window made below.
    if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        std::fprintf(
            stderr, "CreateDevice: window %u was not made for OpenGL; drawing into a hidden window instead\n",
            SDL_GetWindowID(window));
        window = nullptr;
    }
    // SDL reads these attributes when a window or context is created, so they come first: a 2.1
    // context with no profile or flags, double-buffered, 8-bit colour channels and 24-bit depth.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!window) {
        window = SDL_CreateWindow("Direct3D 9 device", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  static_cast<int>(m_params.BackBufferWidth),
                                  static_cast<int>(m_params.BackBufferHeight),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            std::fprintf(stderr, "CreateDevice: cannot make a window for OpenGL (%s)\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        m_ownWindow = true;
    }
    m_window = window;
    m_context = SDL_GL_CreateContext(window);
    if (!m_context) {
        std::fprintf(stderr, "CreateDevice: no OpenGL context (%s)\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    const char* missing = "";
    // Load runs with the new context current; when it fails, missing names what is absent.
    if (!m_gl.Load(&missing)) {
        std::fprintf(stderr, "CreateDevice: OpenGL lacks %s\n", missing);
        return D3DERR_NOTAVAILABLE;
    }
    // Without an off-screen buffer the window's back buffer is the render target, so it must
    // already be the requested size: an 800x600 drawable passes for 800x600 parameters, while a
    // 1024x768 one fails the device.
    if (!CreateBackBuffer()) {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        if (static_cast<UINT>(width) != m_params.BackBufferWidth ||
            static_cast<UINT>(height) != m_params.BackBufferHeight) {
            std::fprintf(stderr,
                         "CreateDevice: no off-screen back buffer and the window is %dx%d, not %ux%u\n",
                         width, height, m_params.BackBufferWidth, m_params.BackBufferHeight);
            return D3DERR_NOTAVAILABLE;
        }
    }
    m_hasDepth = m_params.EnableAutoDepthStencil != FALSE;
    SDL_GL_SetSwapInterval(m_params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    // Uploads read rows with no padding; a pack alignment of 4 adds no padding to rows of 32-bit
    // pixels, which is what ReadBackBuffer reads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Direct3D takes a flat-shaded triangle's colour from its first vertex.
    if (m_gl.ProvokingVertex) m_gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Positions are present in every layout, so this array stays on and SetArrays toggles only
    // normals, colours and texture coordinates.
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DITHER);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | (m_hasDepth ? GL_DEPTH_BUFFER_BIT : 0));
    return D3D_OK;
}

bool GlDevice::CreateBackBuffer() {
    // Returns false when framebuffer objects are unavailable or the framebuffer is incomplete. On
    // success the framebuffer stays bound, so later drawing and Clear go off-screen.
    if (!m_gl.framebuffers) return false;
    auto width = static_cast<GLsizei>(m_params.BackBufferWidth);
    auto height = static_cast<GLsizei>(m_params.BackBufferHeight);
    m_gl.GenRenderbuffers(1, &m_colorBuffer);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    m_gl.GenFramebuffers(1, &m_framebuffer);
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    if (m_params.EnableAutoDepthStencil) {
        GLenum format = GL_DEPTH_COMPONENT24;
        // D16 and D16_LOCKABLE get 16-bit depth, and D24S8 gets a packed depth-stencil buffer
        // attached for both depth and stencil. Any other format gets 24-bit depth with no stencil.
        if (m_params.AutoDepthStencilFormat == D3DFMT_D16 ||
            m_params.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE)
            format = GL_DEPTH_COMPONENT16;
        if (m_params.AutoDepthStencilFormat == D3DFMT_D24S8) format = GL_DEPTH24_STENCIL8;
        m_gl.GenRenderbuffers(1, &m_depthBuffer);
        m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
        m_gl.RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);
        if (format == GL_DEPTH24_STENCIL8)
            m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         m_depthBuffer);
    }
    if (m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    // Every name is deleted and zeroed so that Shutdown, ReadBackBuffer and Present take the path
    // for no off-screen buffer.
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl.DeleteFramebuffers(1, &m_framebuffer);
    m_gl.DeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthBuffer) m_gl.DeleteRenderbuffers(1, &m_depthBuffer);
    m_framebuffer = m_colorBuffer = m_depthBuffer = 0;
    return false;
}

void GlDevice::Shutdown() {
    if (m_context) {
        // GL objects are deleted in the context they belong to, so it is made current first; the
        // context is then released from the window before it is deleted.
        MakeCurrent();
        if (m_framebuffer) {
            m_gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            m_gl.DeleteFramebuffers(1, &m_framebuffer);
            m_gl.DeleteRenderbuffers(1, &m_colorBuffer);
            if (m_depthBuffer) m_gl.DeleteRenderbuffers(1, &m_depthBuffer);
        }
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_ownWindow && m_window) SDL_DestroyWindow(m_window);
    m_window = nullptr;
}

void GlDevice::MakeCurrent() {
    // Other devices (and tests drawing with GL directly) may have switched.
    if (SDL_GL_GetCurrentContext() != m_context) SDL_GL_MakeCurrent(m_window, m_context);
}

void GlDevice::BindBuffer(GLenum target, GLuint name) {
    // GL_ELEMENT_ARRAY_BUFFER has its own cache slot; every other target shares m_arrayBuffer.
    GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER ? m_elementBuffer : m_arrayBuffer;
    if (bound == name) return;
    m_gl.BindBuffer(target, name);
    bound = name;
}

void GlDevice::ForgetBuffer(GLenum target, GLuint name) {
    GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER ? m_elementBuffer : m_arrayBuffer;
    // After this, the next BindBuffer with the same name reaches GL again, and if the arrays
    // pointed into this buffer, the next SetArrays sets every pointer afresh.
    if (bound == name) bound = 0;
    if (m_arrays.buffer == name) m_arrays.valid = false;
}

void GlDevice::ForgetTexture(GLuint name) {
    for (GLuint& unit : m_unitTexture) {
        if (unit == name) unit = 0;
    }
}

void GlDevice::ReadBackBuffer(int x, int y, int width, int height, D3DCOLOR* out) {
    auto bbWidth = static_cast<int>(m_params.BackBufferWidth);
    auto bbHeight = static_cast<int>(m_params.BackBufferHeight);
    // An empty rectangle, or one not wholly inside the back buffer, writes nothing to out.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > bbWidth || y + height > bbHeight) return;
    MakeCurrent();
    // Pixels come from the off-screen framebuffer when it exists, and otherwise from the window's
    // back buffer.
    if (m_framebuffer) {
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    } else {
        glReadBuffer(GL_BACK);
    }
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    // GL counts y up from the bottom: in a 600-high back buffer, a rectangle at y 10 and 20 high
    // starts at GL row 600 - 10 - 20 = 570. BGRA with 8_8_8_8_REV packs each pixel as 0xAARRGGBB,
    // the D3DCOLOR layout.
    glReadPixels(x, bbHeight - y - height, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    // GL rows run bottom to top.
    D3DCOLOR alpha = m_params.BackBufferFormat == D3DFMT_X8R8G8B8 ? 0xff000000u : 0u;
    for (int row = 0; row < height; ++row) {
        // Output row 0 takes the last GL row, which turns the image right side up.
        const uint32_t* src = rows.data() + static_cast<size_t>(height - 1 - row) * width;
        for (int col = 0; col < width; ++col) out[static_cast<size_t>(row) * width + col] = src[col] | alpha;
    }
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) {
    HRESULT hr = CheckClear(count, rects, flags);
    if (FAILED(hr)) return hr;
    MakeCurrent();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour mask is opened so the clear writes every channel, whatever COLORWRITEENABLE
        // says.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // D3DCOLOR is 0xAARRGGBB: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255,
        // about 0.5.
        glClearColor(((color >> 16) & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f, (color & 0xff) / 255.0f,
                     ((color >> 24) & 0xff) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xffffffffu);
        glClearStencil(static_cast<GLint>(stencil));
    }
    // Direct3D clears the viewport (or the given rectangles inside it), not the whole surface.
    const D3DVIEWPORT9& vp = m_state.viewport;
    LONG left = static_cast<LONG>(vp.X), top = static_cast<LONG>(vp.Y);
    LONG right = left + static_cast<LONG>(vp.Width), bottom = top + static_cast<LONG>(vp.Height);
    auto bbHeight = static_cast<LONG>(m_params.BackBufferHeight);
    glEnable(GL_SCISSOR_TEST);
    // Each rectangle is clipped to the viewport and skipped when that leaves it empty. Scissor y
    // counts from the bottom, so in a 600-high back buffer a rectangle from y 100 to 200 becomes a
    // scissor at y 400, 100 high.
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        x1 = std::max(x1, left);
        y1 = std::max(y1, top);
        x2 = std::min(x2, right);
        y2 = std::min(y2, bottom);
        if (x1 >= x2 || y1 >= y2) return;
        glScissor(x1, bbHeight - y2, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (count == 0) {
        clearRect(left, top, right, bottom);
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    // Scissoring is turned off again so later draws are not clipped to the last rectangle.
    glDisable(GL_SCISSOR_TEST);
    // The write masks opened for the clear come back from the states.
    m_dirty |= kDirtyDepth | kDirtyRaster;
    return D3D_OK;
}

HRESULT GlDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion) {
    MakeCurrent();
    if (m_framebuffer) {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        auto bbWidth = static_cast<GLint>(m_params.BackBufferWidth);
        auto bbHeight = static_cast<GLint>(m_params.BackBufferHeight);
        // Reads from the off-screen framebuffer and draws into framebuffer 0, the window's.
        m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The colour mask is opened for the copy; marking kDirtyRaster below brings
        // COLORWRITEENABLE back at the next draw.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The back buffer keeps its size; a window of another size shows it stretched.
        bool sameSize = width == bbWidth && height == bbHeight;
        // The whole back buffer fills the whole drawable. For example, 800x600 into 1600x1200 is
        // stretched with linear filtering, while equal sizes copy pixel for pixel.
        m_gl.BlitFramebuffer(0, 0, bbWidth, bbHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                             sameSize ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(m_window);
        // The off-screen framebuffer is bound again for both reading and drawing, so the next
        // draws and Clear land in it.
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        m_dirty |= kDirtyRaster;
    } else {
        SDL_GL_SwapWindow(m_window);
    }
    return D3D_OK;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** vertexBuffer, HANDLE* sharedHandle) {
    HRESULT hr = CheckCreateVertexBuffer(length, fvf, pool, vertexBuffer);
    if (FAILED(hr)) return hr;
    *vertexBuffer = new GlVertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** indexBuffer, HANDLE* sharedHandle) {
    HRESULT hr = CheckCreateIndexBuffer(length, format, pool, indexBuffer);
    if (FAILED(hr)) return hr;
    *indexBuffer = new GlIndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) {
    // levels is passed by address, so the check may settle the count the texture is made with.
    HRESULT hr = CheckCreateTexture(width, height, &levels, format, pool, texture);
    if (FAILED(hr)) return hr;
    *texture = new GlTexture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

// Any other type, D3DPT_TRIANGLESTRIP included, draws as a triangle strip.
GLenum GlDevice::DrawMode(D3DPRIMITIVETYPE type) const {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLE_STRIP;
    }
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) {
    UINT vertexCount = 0;
    // CheckDraw turns the primitive count into the vertex count that glDrawArrays needs.
    HRESULT hr = CheckDraw(primitiveType, startVertex, primitiveCount, &vertexCount);
    if (FAILED(hr)) return hr;
    MakeCurrent();
    const StreamBinding& stream = m_state.streams[0];
    PrepareState(m_layout);
    GLuint buffer = static_cast<GlVertexBuffer*>(stream.buffer)->Prepare();
    // With a GL buffer bound, the pointer argument is a byte offset into it, so the stream offset
    // is passed as an address.
    SetArrays(m_layout, buffer, reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(stream.offset)),
              stream.stride);
    glDrawArrays(DrawMode(primitiveType), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    return D3D_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, INT baseVertexIndex,
                                       UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                       UINT primCount) {
    UINT indexCount = 0;
    HRESULT hr = CheckDrawIndexed(primitiveType, baseVertexIndex, startIndex, primCount, &indexCount);
    if (FAILED(hr)) return hr;
    const StreamBinding& stream = m_state.streams[0];
    auto* vertices = static_cast<GlVertexBuffer*>(stream.buffer);
    auto* indices = static_cast<GlIndexBuffer*>(m_state.indices);
    // Vertex 0 of this call, and how many vertices lie from it to the end of the buffer.
    int64_t first =
        static_cast<int64_t>(stream.offset) + static_cast<int64_t>(baseVertexIndex) * stream.stride;
    // room is the number of bytes left after the last byte of vertex 0; a buffer too short even
    // for vertex 0 rejects the call.
    int64_t room = static_cast<int64_t>(vertices->Memory().Size()) - first - m_layout.size;
    if (room < 0) return D3DERR_INVALIDCALL;
    // With a 1000-byte buffer, offset 0, base 0, stride 32 and a 32-byte layout, room is 968 and
    // capacity is 968 / 32 + 1 = 31 vertices. The drawn index range is scanned only when the
    // buffer's largest index reaches capacity.
    uint64_t capacity = static_cast<uint64_t>(room) / stream.stride + 1;
    // Indices past the end of the vertex buffer would read outside it.
    if (indices->MaxIndex() >= capacity && indices->MaxIndexIn(startIndex, indexCount) >= capacity)
        return D3DERR_INVALIDCALL;
    MakeCurrent();
    PrepareState(m_layout);
    GLuint buffer = vertices->Prepare();
    // Passing first as the array offset makes index 0 read the vertex at baseVertexIndex.
    SetArrays(m_layout, buffer, reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(first)),
              stream.stride);
    indices->Prepare();
    // The last argument is a byte offset into the index buffer: startIndex 6 with 2-byte indices
    // starts at byte 12.
    glDrawElements(DrawMode(primitiveType), static_cast<GLsizei>(indexCount), indices->GlType(),
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indices->IndexSize()));
    return D3D_OK;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                  const void* vertexStreamZeroData, UINT vertexStreamZeroStride) {
    UINT vertexCount = 0;
    HRESULT hr = CheckDrawUP(primitiveType, primitiveCount, vertexStreamZeroData, vertexStreamZeroStride,
                             &vertexCount);
    if (FAILED(hr)) return hr;
    MakeCurrent();
    PrepareState(m_layout);
    // Unbinding the array buffer makes the pointers below addresses in the caller's memory.
    BindBuffer(GL_ARRAY_BUFFER, 0);
    SetArrays(m_layout, 0, static_cast<const uint8_t*>(vertexStreamZeroData), vertexStreamZeroStride);
    glDrawArrays(DrawMode(primitiveType), 0, static_cast<GLsizei>(vertexCount));
    // The caller's memory is only valid during this call.
    m_arrays.valid = false;
    UnbindStreamZero();
    return D3D_OK;
}

}  // namespace d3d9
