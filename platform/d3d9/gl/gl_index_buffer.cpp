/*
 * Mirrors the index buffer's memory into a GL buffer object that is created on the first Prepare.
 * After that, only the dirty byte range is uploaded. The largest index is cached and tied to the
 * memory's generation, so it is rescanned only after the contents change.
 */
#include "platform/d3d9/gl/gl_index_buffer.h"

#include <algorithm>

#include "platform/d3d9/gl/gl_device.h"

namespace d3d9 {

GlIndexBuffer::GlIndexBuffer(GlDevice* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IndexBufferBase(device, length, usage, format, pool) {}

GlIndexBuffer::~GlIndexBuffer() {
    // A buffer that was never prepared has no GL name and nothing to delete.
    if (!m_name) return;
    auto* device = static_cast<GlDevice*>(Owner());
    device->MakeCurrent();
    device->ForgetBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    device->Gl().DeleteBuffers(1, &m_name);
}

GLuint GlIndexBuffer::Prepare() {
    auto* device = static_cast<GlDevice*>(Owner());
    const GlFunctions& gl = device->Gl();
    if (!m_name) gl.GenBuffers(1, &m_name);
    device->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    BufferMemory& memory = Memory();
    // The first upload sizes the storage with the whole memory. Later uploads send only the dirty
    // range: begin 8 and end 20 send 12 bytes at offset 8.
    if (!m_allocated) {
        bool dynamic = (Usage() & D3DUSAGE_DYNAMIC) != 0;
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, memory.Size(), memory.Data(),
                      dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        m_allocated = true;
        memory.MarkClean();
    } else if (memory.Dirty()) {
        gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, memory.DirtyBegin(),
                         memory.DirtyEnd() - memory.DirtyBegin(), memory.Data() + memory.DirtyBegin());
        memory.MarkClean();
    }
    return m_name;
}

uint32_t GlIndexBuffer::MaxIndex() {
    // The cache starts at ~0, so the first call always scans.
    if (m_maxGeneration != Memory().Generation()) {
        m_maxIndex = MaxIndexIn(0, IndexCount());
        m_maxGeneration = Memory().Generation();
    }
    return m_maxIndex;
}

uint32_t GlIndexBuffer::MaxIndexIn(UINT start, UINT count) const {
    uint32_t largest = 0;
    // When count is 0, the result is 0.
    for (UINT i = 0; i < count; ++i) largest = std::max(largest, IndexAt(start + i));
    return largest;
}

}  // namespace d3d9
