// Shared helpers of the asset generators: a seeded random source, gradient
// noise that can tile, float images written as PNG or JPG, and output folders.
// Everything is deterministic: no clock, no global random state.
//
// The including tool defines STB_IMAGE_WRITE_IMPLEMENTATION before this header.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace gen {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
};

inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(const Vec3& a) {
    double len = Length(a);
    return len > 0 ? a * (1.0 / len) : Vec3(0, 0, 0);
}

inline double Clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
inline Vec3 Mix(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }
inline double Smoothstep(double e0, double e1, double x) {
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// SplitMix64: small, fast and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
    uint64_t state_;
};

inline uint32_t Hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h = (h << 17) | (h >> 15);
    h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

inline int WrapIndex(int i, int period) {
    if (period <= 0) return i;
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Gradient noise on a unit lattice, roughly in [-1, 1]. With a positive
// period the lattice wraps, so the noise repeats every `period` units on that
// axis; 0 means no wrap. Gradients come from a fixed table, not from trig.
inline double GradientNoise2(double x, double y, int periodX, int periodY, uint32_t seed) {
    static const double kGrad[8][2] = {{1, 0},
                                       {-1, 0},
                                       {0, 1},
                                       {0, -1},
                                       {0.7071067811865476, 0.7071067811865476},
                                       {-0.7071067811865476, 0.7071067811865476},
                                       {0.7071067811865476, -0.7071067811865476},
                                       {-0.7071067811865476, -0.7071067811865476}};
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    auto corner = [&](int cx, int cy) {
        uint32_t h = Hash3(WrapIndex(ix + cx, periodX), WrapIndex(iy + cy, periodY), 0, seed) & 7u;
        return kGrad[h][0] * (tx - cx) + kGrad[h][1] * (ty - cy);
    };
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    double u = fade(tx), v = fade(ty);
    double a = Mix(corner(0, 0), corner(1, 0), u);
    double b = Mix(corner(0, 1), corner(1, 1), u);
    return Mix(a, b, v) * 1.4142135623730951;
}

// Fractal sum of octaves. Each octave doubles frequency and period, so a
// tiling base stays tiling.
inline double Fbm2(double x, double y, int periodX, int periodY, int octaves, uint32_t seed,
                   double gain = 0.5) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * GradientNoise2(x, y, periodX, periodY, seed + static_cast<uint32_t>(o) * 1013u);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        periodX *= 2;
        periodY *= 2;
    }
    return sum / norm;
}

// A float image, channels in [0, 1], rows top to bottom.
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<float> px;

    Image(int w, int h, int c) : width(w), height(h), channels(c), px(static_cast<size_t>(w) * h * c, 0.f) {}
    float* At(int x, int y) { return &px[(static_cast<size_t>(y) * width + x) * channels]; }
    const float* At(int x, int y) const { return &px[(static_cast<size_t>(y) * width + x) * channels]; }

    // Quantises to 8 bits. `dither` adds a fixed per-pixel offset of up to
    // half a level, which hides banding in slow gradients.
    std::vector<unsigned char> ToBytes(bool dither) const {
        std::vector<unsigned char> out(px.size());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                double offset = 0;
                if (dither) offset = (Hash3(x, y, 7, 0x51u) & 0xFFFF) / 65536.0 - 0.5;
                for (int c = 0; c < channels; ++c) {
                    size_t i = (static_cast<size_t>(y) * width + x) * channels + c;
                    double v = Clamp01(px[i]) * 255.0 + 0.5 + offset;
                    out[i] = static_cast<unsigned char>(std::clamp(std::floor(v), 0.0, 255.0));
                }
            }
        }
        return out;
    }
};

inline bool EnsureParentDir(const std::string& path) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return !ec;
}

inline bool WritePng(const Image& img, const std::string& path, bool dither = false) {
    if (!EnsureParentDir(path)) return false;
    std::vector<unsigned char> bytes = img.ToBytes(dither);
    return stbi_write_png(path.c_str(), img.width, img.height, img.channels, bytes.data(),
                          img.width * img.channels) != 0;
}

inline bool WriteJpg(const Image& img, const std::string& path, int quality) {
    if (!EnsureParentDir(path)) return false;
    std::vector<unsigned char> bytes = img.ToBytes(false);
    return stbi_write_jpg(path.c_str(), img.width, img.height, img.channels, bytes.data(), quality) != 0;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    if (!EnsureParentDir(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The output root: the first argument, or "data" when none is given.
inline std::string OutputRoot(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : "data";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace gen
