// ID3DXBuffer: a reference-counted block of bytes.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_api.h"

namespace {

class D3DXBuffer final : public ID3DXBuffer {
public:
    D3DXBuffer(void* data, DWORD size) : data_(data), size_(size) {}

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    LPVOID GetBufferPointer() override { return data_; }
    DWORD GetBufferSize() override { return size_; }

private:
    ~D3DXBuffer() override { std::free(data_); }

    std::atomic<ULONG> refs_{1};
    void* data_;
    DWORD size_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, LPD3DXBUFFER* buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // malloc's alignment suits any record stored in the buffer; one byte at
    // least so an empty buffer still has a distinct pointer.
    void* data = std::calloc(numBytes ? numBytes : 1, 1);
    if (!data) return E_OUTOFMEMORY;
    *buffer = new (std::nothrow) D3DXBuffer(data, numBytes);
    if (!*buffer) {
        std::free(data);
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
