// An index buffer of the OpenGL device: memory bytes mirrored in a GL buffer
// object, plus the largest index, so draws can refuse indices past the end
// of the vertex buffer instead of reading outside it.
#pragma once

#include "platform/d3d9/d3d9_index_buffer.h"
#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

class GlDevice;

class GlIndexBuffer final : public IndexBufferBase {
public:
    GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    // Binds the GL buffer to GL_ELEMENT_ARRAY_BUFFER, uploading what changed.
    GLuint Prepare();
    // The largest index in the whole buffer.
    uint32_t MaxIndex();
    // The largest of `count` indices from `start`.
    uint32_t MaxIndexIn(UINT start, UINT count) const;
    GLenum GlType() const { return IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT; }

private:
    ~GlIndexBuffer() override;

    GLuint m_name = 0;
    bool m_allocated = false;
    uint64_t m_maxGeneration = ~0ull;
    uint32_t m_maxIndex = 0;
};

}  // namespace d3d9
