// Reference counting shared by every device child (buffers, textures).
// A child has public references (AddRef/Release) and private ones, held by
// the device while the child is bound (SetTexture, SetStreamSource,
// SetIndices). While it has public references it keeps its device alive, so
// the device outlives every child the program still holds; a child that is
// only bound dies when the device unbinds it.
#pragma once

#include "platform/d3d9/d3d9_api.h"

namespace d3d9 {

class DeviceBase;

// Defined with DeviceBase: a child's hold on its device, which neither logs
// nor counts as a call of the program.
void RetainDevice(DeviceBase* device);
void ReleaseDevice(DeviceBase* device);
IDirect3DDevice9* DeviceInterface(DeviceBase* device);

template <typename Interface>
class Resource : public Interface {
public:
    Resource(DeviceBase* device, D3DRESOURCETYPE type) : m_device(device), m_type(type) {
        RetainDevice(device);
    }

    ULONG AddRef() override {
        if (m_refs++ == 0) RetainDevice(m_device);
        return m_refs;
    }

    ULONG Release() override {
        if (m_refs == 0) return 0;  // released once too often: ignore rather than free twice
        if (--m_refs > 0) return m_refs;
        DeviceBase* device = m_device;
        // A bound child lives on until the device unbinds it; releasing the
        // device may do that (and delete this), so touch nothing afterwards.
        if (m_privateRefs == 0) delete this;
        ReleaseDevice(device);
        return 0;
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = DeviceInterface(m_device);
        (*device)->AddRef();
        return D3D_OK;
    }

    D3DRESOURCETYPE GetType() override { return m_type; }

    void AddPrivateRef() { ++m_privateRefs; }
    void ReleasePrivateRef() {
        if (m_privateRefs > 0 && --m_privateRefs == 0 && m_refs == 0) delete this;
    }

    DeviceBase* Owner() const { return m_device; }
    ULONG PublicRefs() const { return m_refs; }

protected:
    ~Resource() override = default;

private:
    DeviceBase* m_device;
    D3DRESOURCETYPE m_type;
    ULONG m_refs = 1;
    ULONG m_privateRefs = 0;
};

}  // namespace d3d9
