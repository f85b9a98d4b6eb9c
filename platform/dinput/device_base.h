// What every device shares: the reference count, the data format, the
// cooperative level and the acquire rules. A foreground device is acquired
// only while its window has focus; losing focus makes the next read fail
// with DIERR_INPUTLOST and leaves the device unacquired.
#pragma once

#include <string>
#include <vector>

#include "platform/dinput/dinput_internal.h"

namespace dinputinternal {

struct DeviceObject {
    GUID guidType;
    DWORD ofs;
    DWORD type;
    std::string name;
};

class DeviceBase : public IDirectInputDevice8A {
public:
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    HRESULT GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) override;
    HRESULT GetProperty(REFGUID prop, LPDIPROPHEADER header) override;
    HRESULT SetProperty(REFGUID prop, LPCDIPROPHEADER header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT SetCooperativeLevel(HWND hWnd, DWORD flags) override;
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) override;
    HRESULT Poll() override;

protected:
    explicit DeviceBase(dinputtest::Device kind) : m_kind(kind) {}
    virtual ~DeviceBase() = default;

    // The formats this kind of device accepts.
    virtual bool AcceptsFormat(const DIDATAFORMAT* format) const = 0;
    virtual void FillCaps(DIDEVCAPS* caps) const = 0;
    virtual void FillInfo(DIDEVICEINSTANCEA* info) const = 0;
    virtual std::vector<DeviceObject> Objects() const = 0;
    // Fills `size` bytes of state in the current format; the device is acquired.
    virtual HRESULT Read(DWORD size, void* data) = 0;
    virtual bool Unplugged() const { return false; }
    virtual void OnAcquire() {}
    virtual void OnUnacquire() {}
    // Per-axis range, for devices that have absolute axes.
    virtual HRESULT SetRange(DWORD how, DWORD obj, LONG min, LONG max) { return DIERR_UNSUPPORTED; }
    virtual HRESULT GetRange(DWORD how, DWORD obj, LONG* min, LONG* max) const { return DIERR_UNSUPPORTED; }

    bool Acquired() const { return m_acquired; }
    const DIDATAFORMAT* Format() const { return m_format; }

private:
    bool NeedsFocus() const { return (m_coopFlags & DISCL_FOREGROUND) != 0; }
    void Drop();

    ULONG m_refs = 1;
    dinputtest::Device m_kind;
    const DIDATAFORMAT* m_format = nullptr;
    HWND m_coopWindow = nullptr;
    DWORD m_coopFlags = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_acquired = false;
};

}  // namespace dinputinternal
