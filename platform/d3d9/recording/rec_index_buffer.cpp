/*
 * Logs each index buffer Release, Lock and Unlock by the buffer's tag before forwarding to
 * IndexBufferBase; Lock can be made to fail through FailNext("Lock").
 */
#include "platform/d3d9/recording/rec_index_buffer.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_log.h"

namespace d3d9 {

ULONG RecIndexBuffer::Release() {
    d3d9rec::LogCall("Release", Tag());
    return IndexBufferBase::Release();
}

HRESULT RecIndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    d3d9rec::LogCall("Lock", Tag(), offsetToLock, sizeToLock, flags);
    // The failure key "Lock" is shared with vertex buffers, so one armed failure hits whichever
    // buffer locks next; data is nulled when given.
    if (d3d9rec::internal::TakeFailure("Lock")) {
        if (data) *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return IndexBufferBase::Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT RecIndexBuffer::Unlock() {
    d3d9rec::LogCall("Unlock", Tag());
    return IndexBufferBase::Unlock();
}

}  // namespace d3d9
