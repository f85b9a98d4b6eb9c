/*
 * Works out where each component of a fixed-function vertex format sits and how large the vertex
 * is. Components are packed in this order: position, normal, point size, diffuse, specular, then
 * texture sets. D3DXGetFVFVertexSize uses it and returns 0 for any format it rejects.
 */
#include "platform/d3dx9/d3dx9_fvf.h"

#include "platform/d3dx9/d3dx9_api.h"

namespace d3dx9 {

bool DescribeFvf(DWORD fvf, FvfLayout& layout) {
    layout = FvfLayout();
    UINT offset = 0;
    // XYZB formats add blend weights as floats after the three position floats: XYZB1 is 12 + 4 =
    // 16 bytes and XYZB5 is 12 + 20 = 32. Any other pattern of position bits is rejected.
    switch (fvf & D3DFVF_POSITION_MASK) {
        case 0:
            layout.positionSize = 0;
            break;
        case D3DFVF_XYZ:
            layout.positionSize = 12;
            break;
        case D3DFVF_XYZRHW:
            layout.positionSize = 16;
            break;
        case D3DFVF_XYZW:
            layout.positionSize = 16;
            break;
        case D3DFVF_XYZB1:
            layout.positionSize = 16;
            break;
        case D3DFVF_XYZB2:
            layout.positionSize = 20;
            break;
        case D3DFVF_XYZB3:
            layout.positionSize = 24;
            break;
        case D3DFVF_XYZB4:
            layout.positionSize = 28;
            break;
        case D3DFVF_XYZB5:
            layout.positionSize = 32;
            break;
        default:
            return false;
    }
    if (layout.positionSize) {
        layout.position = 0;
        offset = layout.positionSize;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = (int)offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = (int)offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = (int)offset;
        offset += 4;
    }
    layout.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (layout.texCount > 8) return false;
    for (UINT i = 0; i < layout.texCount; ++i) {
        // Two bits per set from bit 16: 0 = two floats, 1 = three, 2 = four, 3 = one.
        static const UINT kFloats[4] = {2, 3, 4, 1};
        layout.texOffset[i] = (int)offset;
        // For the font's XYZRHW | DIFFUSE | TEX1, position takes 16 bytes and diffuse sits at 16.
        // Texture set 0 sits at 20 with two floats, giving a size of 28.
        layout.texSize[i] = 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
        offset += layout.texSize[i];
    }
    layout.size = offset;
    return true;
}

}  // namespace d3dx9

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    d3dx9::FvfLayout layout;
    return d3dx9::DescribeFvf(fvf, layout) ? layout.size : 0;
}
