/*
 * Mirrors a vertex buffer's memory copy in a GL buffer object. Prepare creates the name on its
 * first call and binds it through the device. It then either allocates the whole store from memory
 * or re-sends only the dirty byte range. The destructor makes the context current and has the
 * device forget the binding before it deletes the name.
 */
#include "platform/d3d9/gl/gl_vertex_buffer.h"

#include "platform/d3d9/gl/gl_device.h"

namespace d3d9 {

GlVertexBuffer::GlVertexBuffer(GlDevice* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : VertexBufferBase(device, length, usage, fvf, pool) {}

GlVertexBuffer::~GlVertexBuffer() {
    if (!m_name) return;
    auto* device = static_cast<GlDevice*>(Owner());
    device->MakeCurrent();
    device->ForgetBuffer(GL_ARRAY_BUFFER, m_name);
    device->Gl().DeleteBuffers(1, &m_name);
}

GLuint GlVertexBuffer::Prepare() {
    auto* device = static_cast<GlDevice*>(Owner());
    const GlFunctions& gl = device->Gl();
    if (!m_name) gl.GenBuffers(1, &m_name);
    device->BindBuffer(GL_ARRAY_BUFFER, m_name);
    BufferMemory& memory = Memory();
    if (!m_allocated) {
        // D3DUSAGE_DYNAMIC only chooses the GL usage hint; the upload path is the same either way.
        bool dynamic = (Usage() & D3DUSAGE_DYNAMIC) != 0;
        gl.BufferData(GL_ARRAY_BUFFER, memory.Size(), memory.Data(),
                      dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        m_allocated = true;
        memory.MarkClean();
    } else if (memory.Dirty()) {
        // Only the range [DirtyBegin, DirtyEnd) is sent: if bytes 64 to 127 are dirty, 64 bytes go
        // to offset 64.
        gl.BufferSubData(GL_ARRAY_BUFFER, memory.DirtyBegin(), memory.DirtyEnd() - memory.DirtyBegin(),
                         memory.Data() + memory.DirtyBegin());
        memory.MarkClean();
    }
    return m_name;
}

}  // namespace d3d9
