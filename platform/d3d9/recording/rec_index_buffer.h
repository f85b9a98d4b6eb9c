/*
 * Declares the recording index buffer, an IndexBufferBase that also carries a RecTagged tag for
 * TagOf, with its logged calls overridden and destruction left to Release.
 */
#pragma once

#include "platform/d3d9/recording/rec_resources.h"

namespace d3d9 {

class RecIndexBuffer final : public IndexBufferBase, public RecTagged {
public:
    RecIndexBuffer(DeviceBase* device, std::string tag, UINT length, DWORD usage, D3DFORMAT format,
                   D3DPOOL pool)
        : IndexBufferBase(device, length, usage, format, pool), RecTagged(std::move(tag)) {}

    ULONG Release() override;
    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;

private:
    ~RecIndexBuffer() override = default;
};

}  // namespace d3d9
