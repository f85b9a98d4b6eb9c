/*
 * Turns a flexible vertex format code into the byte offset of each element and the vertex size,
 * and counts the vertices a draw reads. Elements follow a fixed order: position, normal, point
 * size, diffuse, specular, then texture coordinate sets. Each element starts where the previous
 * one ends.
 */
#include "platform/d3d9/d3d9_fvf.h"

namespace d3d9 {

FvfLayout ComputeFvfLayout(DWORD fvf) {
    FvfLayout layout;
    UINT offset = 0;
    // Position bytes are 12 for XYZ, 16 for XYZRHW and XYZW, and 12 plus 4 per blend weight for
    // XYZB1..XYZB5 (so B5 is 32). For blend formats positionFloats stays 3, and the weights are
    // skipped.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            layout.positionFloats = 3;
            offset = 12;
            break;
        case D3DFVF_XYZRHW:
            layout.positionFloats = 3;
            layout.pretransformed = true;
            offset = 16;
            break;
        case D3DFVF_XYZW:
            layout.positionFloats = 4;
            offset = 16;
            break;
        case D3DFVF_XYZB1:
            layout.positionFloats = 3;
            offset = 16;
            break;
        case D3DFVF_XYZB2:
            layout.positionFloats = 3;
            offset = 20;
            break;
        case D3DFVF_XYZB3:
            layout.positionFloats = 3;
            offset = 24;
            break;
        case D3DFVF_XYZB4:
            layout.positionFloats = 3;
            offset = 28;
            break;
        case D3DFVF_XYZB5:
            layout.positionFloats = 3;
            offset = 32;
            break;
        // Leaves valid false, with every offset at -1 and size 0.
        default: return layout;  // no position: nothing we can draw
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = static_cast<int>(offset);
        offset += 4;
    }
    UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // More than 8 sets returns with valid still false.
    if (texCount > 8) return layout;
    layout.texCount = texCount;
    for (UINT i = 0; i < texCount; ++i) {
        static const UINT kFloatsByFormat[4] = {2, 3, 4, 1};
        // Each set's format is two bits starting at bit 16, mapping 0→2, 1→3, 2→4 and 3→1 floats.
        // Example: XYZ|DIFFUSE|TEX1 with format 0 puts diffuse at 12 and texture at 16, giving a
        // size of 24.
        UINT floats = kFloatsByFormat[(fvf >> (i * 2 + 16)) & 3];
        layout.texOffset[i] = static_cast<int>(offset);
        layout.texFloats[i] = floats;
        offset += floats * 4;
    }
    layout.size = offset;
    layout.valid = true;
    return layout;
}

uint64_t VertexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    // Widened to 64 bits so that n*3 cannot wrap for a large count. Example: a strip of 4
    // triangles reads 6 vertices.
    uint64_t n = primitiveCount;
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return n * 2;
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return n * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
        default: return 0;
    }
}

}  // namespace d3d9
