/*
 * Logs each vertex buffer Release, Lock and Unlock by the buffer's tag before forwarding to
 * VertexBufferBase.
 */
#include "platform/d3d9/recording/rec_vertex_buffer.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_log.h"

namespace d3d9 {

ULONG RecVertexBuffer::Release() {
    d3d9rec::LogCall("Release", Tag());
    return VertexBufferBase::Release();
}

HRESULT RecVertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    d3d9rec::LogCall("Lock", Tag(), offsetToLock, sizeToLock, flags);
    // The failure key "Lock" is shared with index buffers; on failure data is set to null when a
    // pointer was given.
    if (d3d9rec::internal::TakeFailure("Lock")) {
        if (data) *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return VertexBufferBase::Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT RecVertexBuffer::Unlock() {
    d3d9rec::LogCall("Unlock", Tag());
    return VertexBufferBase::Unlock();
}

}  // namespace d3d9
