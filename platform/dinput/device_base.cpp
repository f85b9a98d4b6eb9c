/*
 * Implements the device behaviour that keyboard, mouse and joystick share, and leaves state data,
 * capabilities and the object list to subclass hooks. Most entry points first call Check with the
 * device kind, so tests can count the call and force a failure before any argument is examined. A
 * device needs a format from SetDataFormat before Acquire succeeds, and must be acquired before
 * GetDeviceState or Poll do anything. SetCooperativeLevel decides whether reads also need window
 * focus. Losing focus or the device while acquired drops the acquisition inside GetDeviceState, so
 * the caller must Acquire again.
 */
#include "platform/dinput/device_base.h"

#include <cstring>

namespace dinputinternal {

using dinputtest::Call;

namespace {
// Returned by SetCooperativeLevel when a foreground level is asked for without a window.
constexpr HRESULT kEHandle = static_cast<HRESULT>(0x80070006L);
}  // namespace

ULONG DeviceBase::AddRef() { return ++m_refs; }

// The count starts at 1 from construction. Reaching 0 unacquires through Drop before the delete,
// so OnUnacquire still runs on the whole subclass object.
ULONG DeviceBase::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0) {
        Drop();
        delete this;
    }
    return refs;
}

// Only the device interface itself is handed out, and every other IID clears *ppv and fails. On
// success the caller owns one added reference.
HRESULT DeviceBase::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IDirectInputDevice8A) {
        AddRef();
        *ppv = static_cast<IDirectInputDevice8A*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Shared by Unacquire, Release and lost input in GetDeviceState. The flag is cleared before
// OnUnacquire, so a repeated call does nothing.
void DeviceBase::Drop() {
    if (m_acquired) {
        m_acquired = false;
        OnUnacquire();
    }
}

HRESULT DeviceBase::GetCapabilities(LPDIDEVCAPS caps) {
    if (HRESULT hr = Check(m_kind, Call::GetCapabilities); FAILED(hr)) return hr;
    // The caller must set dwSize to exactly sizeof(DIDEVCAPS). The struct is then zeroed, so any
    // field FillCaps leaves alone reads 0.
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return DIERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = sizeof(DIDEVCAPS);
    FillCaps(caps);
    // Added after FillCaps, so the attached bit always follows Unplugged.
    if (!Unplugged()) caps->dwFlags |= DIDC_ATTACHED;
    return DI_OK;
}

HRESULT DeviceBase::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD flags) {
    if (HRESULT hr = Check(m_kind, Call::EnumObjects); FAILED(hr)) return hr;
    if (!callback) return DIERR_INVALIDPARAM;
    // Only the type byte of flags is compared. For example, DIDFT_AXIS (3) keeps an object of type
    // DIDFT_MAKEINSTANCE(1)|DIDFT_ABSAXIS because 2 & 3 is nonzero, and skips a DIDFT_PSHBUTTON
    // object because 4 & 3 is 0.
    const DWORD wanted = flags & 0xFF;
    for (const DeviceObject& o : Objects()) {
        // DIDFT_ALL takes everything; otherwise an object matches any of the type bits asked for.
        if (wanted != DIDFT_ALL && (DIDFT_GETTYPE(o.type) & wanted) == 0) continue;
        DIDEVICEOBJECTINSTANCEA inst;
        std::memset(&inst, 0, sizeof(inst));
        inst.dwSize = sizeof(inst);
        inst.guidType = o.guidType;
        inst.dwOfs = o.ofs;
        inst.dwType = o.type;
        // Copies at most MAX_PATH-1 characters, and the last byte stays 0 from the memset, so a
        // long name is cut but still terminated.
        std::strncpy(inst.tszName, o.name.c_str(), sizeof(inst.tszName) - 1);
        // The record lives on the stack and is rebuilt for each object, so the callback must copy
        // anything it keeps.
        if (callback(&inst, ref) == DIENUM_STOP) break;
    }
    return DI_OK;
}

namespace {
// Both the header size and the whole-struct size must match, so a DIPROPDWORD passed for
// DIPROP_RANGE is refused.
bool ValidHeader(const DIPROPHEADER* h, DWORD size) {
    return h && h->dwHeaderSize == sizeof(DIPROPHEADER) && h->dwSize == size;
}
}  // namespace

HRESULT DeviceBase::GetProperty(REFGUID prop, LPDIPROPHEADER header) {
    if (prop == DIPROP_RANGE) {
        if (!ValidHeader(header, sizeof(DIPROPRANGE))) return DIERR_INVALIDPARAM;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        // dwHow and dwObj reach the subclass unread. The base GetRange returns DIERR_UNSUPPORTED.
        return GetRange(header->dwHow, header->dwObj, &range->lMin, &range->lMax);
    }
    return DIERR_UNSUPPORTED;
}

HRESULT DeviceBase::SetProperty(REFGUID prop, LPCDIPROPHEADER header) {
    if (HRESULT hr = Check(m_kind, Call::SetProperty); FAILED(hr)) return hr;
    if (prop == DIPROP_RANGE) {
        if (!ValidHeader(header, sizeof(DIPROPRANGE))) return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // An empty or reversed range is refused before the subclass sees it; for example, lMin 100
        // with lMax 100 fails here.
        if (range->lMin >= range->lMax) return DIERR_INVALIDPARAM;
        return SetRange(header->dwHow, header->dwObj, range->lMin, range->lMax);
    }
    return DIERR_UNSUPPORTED;
}

HRESULT DeviceBase::Acquire() {
    if (HRESULT hr = Check(m_kind, Call::Acquire); FAILED(hr)) return hr;
    // The checks run in order: missing format, unplugged device, then focus for a foreground
    // level. An already acquired device reaches S_FALSE only after passing all of them.
    if (!m_format) return DIERR_INVALIDPARAM;
    if (Unplugged()) return DIERR_NOTFOUND;
    if (NeedsFocus() && !HasFocus(m_coopWindow)) return DIERR_OTHERAPPHASPRIO;
    if (m_acquired) return S_FALSE;
    m_acquired = true;
    // Runs only on a real transition from unacquired, after the flag is set.
    OnAcquire();
    return DI_OK;
}

HRESULT DeviceBase::Unacquire() {
    if (HRESULT hr = Check(m_kind, Call::Unacquire); FAILED(hr)) return hr;
    if (!m_acquired) return DI_NOEFFECT;
    Drop();
    return DI_OK;
}

HRESULT DeviceBase::GetDeviceState(DWORD size, LPVOID data) {
    if (HRESULT hr = Check(m_kind, Call::GetDeviceState); FAILED(hr)) return hr;
    // size must equal the stored format's dwDataSize; for example, 256 for the keyboard format of
    // 256 key bytes.
    if (!data || !m_format || size != m_format->dwDataSize) return DIERR_INVALIDPARAM;
    if (!m_acquired) return DIERR_NOTACQUIRED;
    // Loss is noticed only here, at read time. The device is unacquired, and later reads return
    // DIERR_NOTACQUIRED until Acquire succeeds again.
    if (Unplugged() || (NeedsFocus() && !HasFocus(m_coopWindow))) {
        Drop();
        return DIERR_INPUTLOST;
    }
    return Read(size, data);
}

HRESULT DeviceBase::SetDataFormat(LPCDIDATAFORMAT format) {
    if (HRESULT hr = Check(m_kind, Call::SetDataFormat); FAILED(hr)) return hr;
    if (m_acquired) return DIERR_ACQUIRED;
    if (!format || !AcceptsFormat(format)) return DIERR_INVALIDPARAM;
    // Only the pointer is kept, so the format must stay valid for as long as the device uses it.
    m_format = format;
    return DI_OK;
}

HRESULT DeviceBase::SetCooperativeLevel(HWND hWnd, DWORD flags) {
    if (HRESULT hr = Check(m_kind, Call::SetCooperativeLevel); FAILED(hr)) return hr;
    const bool exclusive = (flags & DISCL_EXCLUSIVE) != 0;
    const bool nonexclusive = (flags & DISCL_NONEXCLUSIVE) != 0;
    const bool foreground = (flags & DISCL_FOREGROUND) != 0;
    const bool background = (flags & DISCL_BACKGROUND) != 0;
    // Exactly one bit of each pair is required. Flags 0 fail, and so does
    // DISCL_EXCLUSIVE|DISCL_NONEXCLUSIVE|DISCL_FOREGROUND, while
    // DISCL_NONEXCLUSIVE|DISCL_FOREGROUND (0x6) passes.
    if (exclusive == nonexclusive || foreground == background) return DIERR_INVALIDPARAM;
    // A foreground device needs a window whose focus it follows.
    if (foreground && !hWnd) return kEHandle;
    if (m_kind == dinputtest::Device::Keyboard && exclusive && background) return DIERR_UNSUPPORTED;
    // This window is what HasFocus is asked about for foreground devices. Other bits such as
    // DISCL_NOWINKEY are stored with the flags but not tested here.
    m_coopWindow = hWnd;
    m_coopFlags = flags;
    return DI_OK;
}

HRESULT DeviceBase::GetDeviceInfo(DIDEVICEINSTANCEA* instance) {
    // Not routed through Check, so it is neither counted nor failable.
    if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCEA)) return DIERR_INVALIDPARAM;
    std::memset(instance, 0, sizeof(*instance));
    instance->dwSize = sizeof(DIDEVICEINSTANCEA);
    FillInfo(instance);
    return DI_OK;
}

HRESULT DeviceBase::Poll() {
    if (HRESULT hr = Check(m_kind, Call::Poll); FAILED(hr)) return hr;
    if (!m_acquired) return DIERR_NOTACQUIRED;
    // An acquired device answers DI_NOEFFECT, and the data itself comes only from GetDeviceState.
    return DI_NOEFFECT;
}

}  // namespace dinputinternal
