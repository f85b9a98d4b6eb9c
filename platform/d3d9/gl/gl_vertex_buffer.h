// A vertex buffer of the OpenGL device: memory bytes mirrored in a GL buffer
// object, refreshed at the first draw after an Unlock.
#pragma once

#include "platform/d3d9/d3d9_vertex_buffer.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

class GlDevice;

class GlVertexBuffer final : public VertexBufferBase {
public:
    GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    // Binds the GL buffer to GL_ARRAY_BUFFER, uploading what changed.
    GLuint Prepare();

private:
    ~GlVertexBuffer() override;

    GLuint m_name = 0;
    bool m_allocated = false;
};

}  // namespace d3d9
