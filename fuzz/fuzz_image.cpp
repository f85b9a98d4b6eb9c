// libFuzzer target for the image decoder behind D3DXCreateTextureFromFileA:
// any bytes either decode to a picture of the stated size or fail cleanly.
#include <cstdint>
#include <string>

#include "platform/d3dx9/d3dx9_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dx9::DecodedImage image;
    std::string error;
    if (d3dx9::DecodeImage(data, size, image, error)) {
        if (image.width <= 0 || image.height <= 0 || image.argb.size() != (size_t)image.width * image.height)
            __builtin_trap();
    }
    return 0;
}
