#include "platform/d3d9/recording/rec_index_buffer.h"

#include "platform/d3d9/d3d9_backend.h"
#include "platform/d3d9/recording/rec_log.h"

namespace d3d9 {

ULONG RecIndexBuffer::Release() {
    if (d3d9rec::Logging()) d3d9rec::Log(d3d9rec::Line("Release", Tag()));
    return IndexBufferBase::Release();
}

HRESULT RecIndexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    if (d3d9rec::Logging()) d3d9rec::Log(d3d9rec::Line("Lock", Tag(), offsetToLock, sizeToLock, flags));
    if (d3d9rec::internal::TakeFailure("Lock")) {
        if (data) *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return IndexBufferBase::Lock(offsetToLock, sizeToLock, data, flags);
}

HRESULT RecIndexBuffer::Unlock() {
    if (d3d9rec::Logging()) d3d9rec::Log(d3d9rec::Line("Unlock", Tag()));
    return IndexBufferBase::Unlock();
}

}  // namespace d3d9
