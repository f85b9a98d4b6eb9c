// A tiny orthographic software rasteriser for checking models: depth images
// with and without the renderer's counter-clockwise culling, and shaded
// pictures for looking at the assets by eye.
#pragma once

#include <string>
#include <vector>

#include "xfile_reader.h"

namespace xcheck {

// Row-vector matrices, as the game uses them: p' = p * M.
struct Mat4 {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Mat4 Translation(double x, double y, double z);
// Yaw only: turns +z towards (sin a, 0, cos a).
Mat4 RotationY(double a);
Mat4 operator*(const Mat4& a, const Mat4& b);
V3 TransformPoint(const V3& p, const Mat4& m);
V3 TransformDir(const V3& d, const Mat4& m);

struct Placed {
    const Model* model;
    Mat4 world;
};

struct Image {
    int width = 0, height = 0;
    std::vector<double> depth;       // +inf where nothing was drawn
    std::vector<unsigned char> rgb;  // filled when shading
};

struct RenderOptions {
    int width = 160, height = 160;
    bool cullCounterClockwise = true;  // what the game's renderer does
    bool shade = false;                // light from (1, 1, 1), as the game's light
    std::string textureRoot;           // prefix for material texture names
};

// Camera looking along `dir`, framing everything drawn.
Image Render(const std::vector<Placed>& scene, V3 dir, const RenderOptions& opt);

bool WritePng(const Image& img, const std::string& path);

// Decoded image file; `channels` 0 keeps the file's own channel count.
struct Pixels {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> data;
    const unsigned char* At(int x, int y) const {
        return &data[(static_cast<size_t>(y) * width + x) * channels];
    }
};
bool LoadPixels(const std::string& path, int channels, Pixels* out);

}  // namespace xcheck
