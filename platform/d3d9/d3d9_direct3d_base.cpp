/*
 * Holds the reference count and the CreateDevice argument checks shared by Direct3D objects.
 * ResolveCreateArguments accepts only the default adapter and a single vertex-processing mode. It
 * then fills in what the caller left zero and writes those values back into the caller's present
 * parameters. A device is meant to be built from these values only when it returns D3D_OK.
 */
#include "platform/d3d9/d3d9_direct3d_base.h"

namespace d3d9 {

ULONG Direct3D9Base::ReleaseQuiet() {
    // A count already at zero returns 0 without deleting, so one release too many does not free
    // the object twice.
    if (m_refs == 0) return 0;
    if (--m_refs > 0) return m_refs;
    delete this;
    return 0;
}

HRESULT Direct3D9Base::ResolveCreateArguments(UINT adapter, DWORD behaviorFlags,
                                              D3DPRESENT_PARAMETERS* params, const D3DDISPLAYMODE& mode,
                                              UINT windowWidth, UINT windowHeight) {
    if (adapter != D3DADAPTER_DEFAULT || !params) return D3DERR_INVALIDCALL;
    DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one kind of vertex processing must be asked for.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING && processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS& pp = *params;
    if (!pp.Windowed) {
        // Full screen needs a real mode; this platform shows every device in its window.
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    }
    // A zero size takes the window's size, or 1 when that is zero too. Only a windowed device
    // reaches this with a zero size, because full screen was refused above.
    if (pp.BackBufferWidth == 0) pp.BackBufferWidth = windowWidth ? windowWidth : 1;
    if (pp.BackBufferHeight == 0) pp.BackBufferHeight = windowHeight ? windowHeight : 1;
    if (pp.BackBufferWidth > 16384 || pp.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
    // An unknown format takes the desktop mode's format, which must then be one of the two 32-bit
    // formats; any other gives D3DERR_NOTAVAILABLE rather than INVALIDCALL.
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = mode.Format;
    switch (pp.BackBufferFormat) {
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8: break;
        default: return D3DERR_NOTAVAILABLE;
    }
    if (pp.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    // Counts above 3 were refused just above, so a count of 0 becomes 1 and the result always lies
    // in 1..3.
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
    // Accepts only swap effects whose values lie in the range DISCARD through COPY.
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    // The depth format is checked only when an automatic depth-stencil buffer is asked for;
    // otherwise any value passes.
    if (pp.EnableAutoDepthStencil) {
        switch (pp.AutoDepthStencilFormat) {
            case D3DFMT_D16:
            case D3DFMT_D16_LOCKABLE:
            case D3DFMT_D24S8:
            case D3DFMT_D24X8:
            case D3DFMT_D32: break;
            default: return D3DERR_INVALIDCALL;
        }
    }
    return D3D_OK;
}

}  // namespace d3d9
