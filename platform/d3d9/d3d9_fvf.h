// Byte layout of a flexible vertex format: where each element sits in a
// vertex and how big the vertex is.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

struct FvfLayout {
    bool valid = false;
    bool pretransformed = false;  // XYZRHW: screen pixels, y down
    UINT positionFloats = 0;      // 3 for XYZ and XYZRHW (rhw is not a GL w), 4 for XYZW
    int normal = -1;              // byte offsets, -1 when absent
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int texOffset[8] = {};
    UINT texFloats[8] = {};
    UINT size = 0;  // bytes per vertex
};

FvfLayout ComputeFvfLayout(DWORD fvf);

// Vertices (or indices) that `primitiveCount` primitives of `type` take; 0 for
// an unknown type.
uint64_t VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace d3d9
