/*
 * Declares the recording vertex buffer, a VertexBufferBase with a tag for TagOf and logged
 * Release, Lock and Unlock, destroyed only through Release.
 */
#pragma once

#include "platform/d3d9/recording/rec_resources.h"

namespace d3d9 {

class RecVertexBuffer final : public VertexBufferBase, public RecTagged {
public:
    RecVertexBuffer(DeviceBase* device, std::string tag, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : VertexBufferBase(device, length, usage, fvf, pool), RecTagged(std::move(tag)) {}

    ULONG Release() override;
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;

private:
    ~RecVertexBuffer() override = default;
};

}  // namespace d3d9
