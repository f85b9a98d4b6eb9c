// Byte layout of a flexible vertex format, shared by the mesh functions.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3dx9 {

struct FvfLayout {
    UINT size = 0;          // bytes per vertex
    int position = -1;      // offsets, -1 when the component is absent
    UINT positionSize = 0;  // 12 for XYZ, 16 for XYZRHW/XYZW, more with blend weights
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int texOffset[8] = {};
    UINT texSize[8] = {};
};

// False for a format with an unknown position type or more than 8 texture sets.
bool DescribeFvf(DWORD fvf, FvfLayout& layout);

}  // namespace d3dx9
