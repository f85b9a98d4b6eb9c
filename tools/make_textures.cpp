// Writes the game's textures under <root>/TEXTURE (root: first argument, or "data").
//
//   sky000.jpg        sky of the dome: u 0..0.5 runs once around it, v 0 is the
//                     apex and v 1 the horizon, so the picture is built from the
//                     direction each texel lands on and wraps without a seam
//   kusa.jpg          grass, repeated once per field cell, so it tiles both ways
//   BG/WtoB.png       backdrop of the title and result screens: white at the foot
//                     of the cylinder fading to black; clamped, so both side
//                     columns are equal
//   BG/WtoBline.png   particle: a soft vertical streak of light on black
//   whiteCircle.png   the title's floor disc: white with a soft alpha edge
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <cstdio>
#include <string>

#include "tools/gen_support.h"

using gen::Clamp01;
using gen::Fbm2;
using gen::Image;
using gen::kPi;
using gen::Mix;
using gen::Smoothstep;
using gen::Vec3;

namespace {

constexpr double kDeg = kPi / 180.0;

void Put(Image& img, int x, int y, const Vec3& c) {
    float* p = img.At(x, y);
    p[0] = static_cast<float>(c.x);
    p[1] = static_cast<float>(c.y);
    p[2] = static_cast<float>(c.z);
}

// The dome is a unit hemisphere scaled by (1000, 1500, 1000) and lowered by 500,
// seen from about the arena's centre. Colours follow the elevation at which a
// player sees each texel; clouds live on a flat layer high above, so they
// shrink towards the horizon as real ones do.
Image MakeSky() {
    const int W = 2048, H = 512;
    Image img(W, H, 3);
    const Vec3 eye(0, 5, 0);
    const Vec3 zenith(0.25, 0.47, 0.82), upper(0.42, 0.64, 0.92), horizon(0.84, 0.91, 0.98);
    const Vec3 hillFar(0.62, 0.74, 0.84), hillNear(0.44, 0.58, 0.58), ground(0.52, 0.64, 0.62);
    const Vec3 cloudLit(1.0, 1.0, 1.0), cloudShade(0.72, 0.78, 0.88);

    for (int k = 0; k < H; ++k) {
        for (int i = 0; i < W; ++i) {
            double u = (i + 0.5) / W, v = (k + 0.5) / H;
            double phi = 4 * kPi * u;
            double theta = (1 - v) * kPi / 2;
            Vec3 world(1000 * std::cos(theta) * std::sin(phi), -500 + 1500 * std::sin(theta),
                       1000 * std::cos(theta) * std::cos(phi));
            Vec3 d = gen::Normalize(world - eye);
            double elev = std::asin(d.y);

            // Sky gradient over elevation.
            double t = Clamp01(elev / (70 * kDeg));
            Vec3 col = t < 0.3 ? Mix(horizon, upper, Smoothstep(0, 0.3, t))
                               : Mix(upper, zenith, Smoothstep(0.3, 1.0, t));
            // A faint warm glow low down keeps the horizon from looking flat.
            col = Mix(col, Vec3(0.95, 0.93, 0.90), 0.25 * (1 - Smoothstep(0, 6 * kDeg, elev)));

            // Distant hills around the horizon, two layers, seen from the bank tops.
            double a = phi / (2 * kPi);
            double far = (2.0 + 4.0 * (0.5 + 0.5 * Fbm2(a * 7, 0.5, 7, 0, 4, 31))) * kDeg;
            double near = (0.5 + 3.0 * (0.5 + 0.5 * Fbm2(a * 11, 7.5, 11, 0, 4, 32))) * kDeg;
            const double edge = 0.12 * kDeg;
            col = Mix(col, hillFar, Smoothstep(far + edge, far - edge, elev));
            col = Mix(col, hillNear, Smoothstep(near + edge, near - edge, elev));
            col = Mix(col, ground, Smoothstep(-1 * kDeg, -10 * kDeg, elev));

            if (elev > 0) {
                double qx = d.x / (d.y + 0.3) * 2.2, qz = d.z / (d.y + 0.3) * 2.2;
                double density = Fbm2(qx + 11.3, qz - 4.7, 0, 0, 4, 41);
                double groups = Fbm2(qx * 0.35 + 2.1, qz * 0.35 + 8.4, 0, 0, 3, 42);
                double cover = Smoothstep(0.04, 0.24, density + 0.6 * groups - 0.05);
                double toward = Fbm2(qx + 11.3 + 0.08, qz - 4.7 + 0.05, 0, 0, 4, 41);
                double shade = Clamp01((density - toward) * 8 + 0.3);
                Vec3 cloud = Mix(cloudLit, cloudShade, shade);
                cloud = Mix(cloud, horizon, 0.6 * (1 - Smoothstep(0, 10 * kDeg, elev)));
                cover *= Smoothstep(1 * kDeg, 8 * kDeg, elev) * (1 - Smoothstep(45 * kDeg, 75 * kDeg, elev));
                col = Mix(col, cloud, 0.95 * cover);
            }
            Put(img, i, k, col);
        }
    }
    return img;
}

// Wraps a coordinate into [0, size) for drawing across the tile edges.
double WrapDelta(double d, double size) {
    while (d > size / 2) d -= size;
    while (d < -size / 2) d += size;
    return d;
}

// The field is lit by the game's one light at about 58 % on level ground
// (no ambient), so the grass is painted that much brighter than it should look.
Image MakeGrass() {
    const int N = 512;
    Image img(N, N, 3);
    const Vec3 dark(0.40, 0.68, 0.22), light(0.60, 0.88, 0.31);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            double s = static_cast<double>(x) / N, t = static_cast<double>(y) / N;
            double broad = Fbm2(s * 4, t * 4, 4, 4, 4, 11);
            double fine = Fbm2(s * 32, t * 32, 32, 32, 2, 12);
            Put(img, x, y, Mix(dark, light, Clamp01(0.5 + 0.45 * broad + 0.2 * fine)));
        }
    }
    // Short blades in every direction, as grass looks from above; each one
    // is drawn with wrap-around so the tile has no seam.
    gen::Rng rng(0x6B757361);
    const Vec3 bladeDark(0.31, 0.57, 0.16), bladeLight(0.80, 0.97, 0.42);
    for (int n = 0; n < 14000; ++n) {
        double cx = rng.Range(0, N), cy = rng.Range(0, N);
        double ang = rng.Range(0, 2 * kPi);
        double len = rng.Range(3, 9), width = rng.Range(0.55, 1.1);
        Vec3 c = Mix(bladeDark, bladeLight, rng.Uniform());
        double alpha = rng.Range(0.35, 0.8);
        double dx = std::cos(ang), dy = std::sin(ang);
        int x0 = static_cast<int>(std::floor(cx - len - 2)), x1 = static_cast<int>(std::ceil(cx + len + 2));
        int y0 = static_cast<int>(std::floor(cy - len - 2)), y1 = static_cast<int>(std::ceil(cy + len + 2));
        for (int py = y0; py <= y1; ++py) {
            for (int px = x0; px <= x1; ++px) {
                double rx = WrapDelta(px + 0.5 - cx, N), ry = WrapDelta(py + 0.5 - cy, N);
                double along = rx * dx + ry * dy;
                double across = -rx * dy + ry * dx;
                double h = std::clamp(along / len, 0.0, 1.0);
                double w = width * (1 - 0.8 * h);  // tapers to the tip
                double dist = std::hypot(along - h * len, across);
                double cov = Clamp01(w + 0.5 - dist) * alpha;
                if (cov <= 0) continue;
                float* p = img.At(gen::WrapIndex(px, N), gen::WrapIndex(py, N));
                Vec3 cur(p[0], p[1], p[2]);
                Put(img, gen::WrapIndex(px, N), gen::WrapIndex(py, N), Mix(cur, c * (0.85 + 0.3 * h), cov));
            }
        }
    }
    return img;
}

// Used with clamped addressing and u = 0..1 exactly once around the cylinder,
// so texel column 0 and the last column must be the same: columns sample
// u = x / (W - 1).
Image MakeBackdrop() {
    const int W = 256, H = 256;
    Image img(W, H, 4);
    for (int y = 0; y < H; ++y) {
        double t = 1 - (y + 0.5) / H;  // 0 at the foot of the cylinder, 1 at its top
        for (int x = 0; x < W; ++x) {
            double u = static_cast<double>(x) / (W - 1);
            double curtain = Fbm2(u * 6, 0.37, 6, 0, 3, 21);
            double b = std::exp(-4.3 * t);
            b *= 1 + 0.22 * curtain * Smoothstep(0.02, 0.2, t) * (1 - Smoothstep(0.45, 0.85, t));
            float* p = img.At(x, y);
            p[0] = p[1] = p[2] = static_cast<float>(Clamp01(b));
            p[3] = 1.f;
        }
    }
    return img;
}

Image MakeParticle() {
    const int N = 128;
    Image img(N, N, 4);
    for (int y = 0; y < N; ++y) {
        double t = (y + 0.5) / N;
        double along = std::pow(std::sin(kPi * t), 1.5);
        for (int x = 0; x < N; ++x) {
            double s = (x + 0.5) / N - 0.5;
            double core = std::exp(-(s / 0.07) * (s / 0.07));
            double glow = 0.45 * std::exp(-(s / 0.2) * (s / 0.2));
            double window = std::cos(kPi * s) * std::cos(kPi * s);
            double val = Clamp01((core + glow) * along * window);
            if (val < 1.0 / 255) val = 0;  // a clean zero at the quad border
            float* p = img.At(x, y);
            p[0] = p[1] = p[2] = static_cast<float>(std::sqrt(val));
            p[3] = static_cast<float>(val);
        }
    }
    return img;
}

Image MakeCircle() {
    const int N = 256;
    Image img(N, N, 4);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            double r = std::hypot((x + 0.5) / N - 0.5, (y + 0.5) / N - 0.5);
            float* p = img.At(x, y);
            // White everywhere, so filtering at the rim never pulls in a dark fringe.
            p[0] = p[1] = p[2] = 1.f;
            p[3] = static_cast<float>(1 - Smoothstep(0.466, 0.498, r));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = gen::OutputRoot(argc, argv) + "/TEXTURE/";
    bool ok = true;
    ok &= gen::WriteJpg(MakeSky(), root + "sky000.jpg", 92);
    ok &= gen::WriteJpg(MakeGrass(), root + "kusa.jpg", 92);
    ok &= gen::WritePng(MakeBackdrop(), root + "BG/WtoB.png", true);
    ok &= gen::WritePng(MakeParticle(), root + "BG/WtoBline.png");
    ok &= gen::WritePng(MakeCircle(), root + "whiteCircle.png");
    if (!ok) {
        std::fprintf(stderr, "make_textures: could not write every texture under %s\n", root.c_str());
        return 1;
    }
    return 0;
}
