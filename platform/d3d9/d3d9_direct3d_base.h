// What both backends' Direct3D objects share: the reference count and the
// checks CreateDevice makes on its arguments.
#pragma once

#include "platform/d3d9/d3d9_api.h"

namespace d3d9 {

class Direct3D9Base : public IDirect3D9 {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return ReleaseQuiet(); }
    // A device's hold on its Direct3D object, which is not a call of the program.
    ULONG ReleaseQuiet();

    UINT GetAdapterCount() override { return 1; }

protected:
    ~Direct3D9Base() override = default;

    // Checks the arguments of CreateDevice and fills in what the caller left
    // to the runtime (back-buffer size from `windowWidth`/`windowHeight`,
    // format from the desktop `mode`, one back buffer), as Direct3D 9 writes
    // them back into the caller's parameters.
    static HRESULT ResolveCreateArguments(UINT adapter, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                          const D3DDISPLAYMODE& mode, UINT windowWidth, UINT windowHeight);

private:
    ULONG m_refs = 1;
};

}  // namespace d3d9
