/*
 * A small software rasteriser and image helpers for the data tests. Render projects placed models
 * orthographically along a view direction, scales them to fill the image, fans each face into
 * triangles and optionally culls the counter-clockwise ones. It always fills a depth buffer, and
 * when shading is on it also fills a colour buffer lit by one fixed light and textured through a
 * per-path cache. The matrix helpers use row vectors with the translation in row 3, as Direct3D
 * matrices do. LoadPixels and WritePng wrap stb_image for decoding images and writing PNGs.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace xcheck {
namespace {

double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector returns zero, so a zero normal later gets no diffuse light.
V3 Norm(const V3& a) {
    double l = std::sqrt(Dot(a, a));
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 0, 0};
}

// RGB texels, three bytes each, stored row by row.
struct Texture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
};

// A function-static cache keyed by full path. A failed decode is cached as empty, returns null on
// every call and is never retried. The map's nodes never move, so returned pointers stay valid.
const Texture* GetTexture(const std::string& path) {
    static std::map<std::string, Texture> cache;
    auto it = cache.find(path);
    if (it == cache.end()) {
        Texture t;
        int c = 0;
        unsigned char* data = stbi_load(path.c_str(), &t.w, &t.h, &c, 3);
        if (data) {
            // The size is w·h·3 because stbi_load was asked for exactly 3 channels.
            t.px.assign(data, data + static_cast<size_t>(t.w) * t.h * 3);
            stbi_image_free(data);
        }
        it = cache.emplace(path, std::move(t)).first;
    }
    return it->second.px.empty() ? nullptr : &it->second;
}

}  // namespace

// Puts the offset in row 3, which TransformPoint adds. Translation(1,2,3) moves the origin to
// (1,2,3).
Mat4 Translation(double x, double y, double z) {
    Mat4 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// With row vectors, a = π/2 gives m00 = 0, m02 = -1, m20 = 1 and m22 = 0, so TransformPoint turns
// +x into -z.
Mat4 RotationY(double a) {
    Mat4 m;
    m.m[0][0] = std::cos(a);
    m.m[0][2] = -std::sin(a);
    m.m[2][0] = std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

// With row vectors, p·(a·b) applies a first and then b.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = 0;
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
        }
    return r;
}

V3 TransformPoint(const V3& p, const Mat4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Row 3 is ignored, so a translation leaves directions unchanged. Render normalises the result.
V3 TransformDir(const V3& d, const Mat4& m) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
            d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

Image Render(const std::vector<Placed>& scene, V3 dir, const RenderOptions& opt) {
    // Axes as a left-handed look-at builds them; the viewport turns y down.
    V3 zaxis = Norm(dir);
    V3 up = std::fabs(zaxis.y) > 0.99 ? V3{0, 0, 1} : V3{0, 1, 0};
    V3 xaxis = Norm(Cross(up, zaxis));
    V3 yaxis = Cross(zaxis, xaxis);

    // sx and sy start as projected coordinates and are only mapped to pixels after all extents are
    // known. depth is the distance along dir, so larger means farther away.
    struct Vert {
        double sx, sy, depth;
        V3 normal;
        double u, v;
    };
    struct Tri {
        Vert v[3];
        const Material* mat;
    };
    std::vector<Tri> tris;
    // The extents cover every projected vertex, including those of triangles that are later
    // culled, so the fit is the same with culling on and off.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const Placed& item : scene) {
        const Model& m = *item.model;
        for (size_t f = 0; f < m.faces.size(); ++f) {
            const auto& idx = m.faces[f];
            auto make = [&](uint32_t i) {
                V3 p = TransformPoint(m.positions[i], item.world);
                Vert v;
                v.sx = Dot(p, xaxis);
                v.sy = -Dot(p, yaxis);
                v.depth = Dot(p, zaxis);
                // Missing normals default to +y, and missing uvs to 0.
                v.normal = i < m.normals.size() ? Norm(TransformDir(m.normals[i], item.world)) : V3{0, 1, 0};
                v.u = i < m.uvs.size() ? m.uvs[i][0] : 0;
                v.v = i < m.uvs.size() ? m.uvs[i][1] : 0;
                minX = std::min(minX, v.sx);
                maxX = std::max(maxX, v.sx);
                minY = std::min(minY, v.sy);
                maxY = std::max(maxY, v.sy);
                return v;
            };
            // A face whose material index is out of range gets null and is drawn flat grey at 0.8,
            // unlit.
            const Material* mat = f < m.faceMaterials.size() && m.faceMaterials[f] < m.materials.size()
                                      ? &m.materials[m.faceMaterials[f]]
                                      : nullptr;
            // Fan, as the mesh loader splits polygons.
            for (size_t k = 1; k + 1 < idx.size(); ++k)
                tris.push_back({{make(idx[0]), make(idx[k]), make(idx[k + 1])}, mat});
        }
    }

    Image img;
    img.width = opt.width;
    img.height = opt.height;
    // Infinity marks an uncovered pixel, which the tests detect with isfinite. The colour
    // background is 40 on every channel.
    img.depth.assign(static_cast<size_t>(opt.width) * opt.height, std::numeric_limits<double>::infinity());
    if (opt.shade) img.rgb.assign(static_cast<size_t>(opt.width) * opt.height * 3, 40);
    if (tris.empty()) return img;
    // span is the larger of the two extents plus an 8% margin, fitted to the smaller image side.
    // Extents of 2×1 in a 480-pixel image give span 2.16 and scale ≈ 222, so the model ends up
    // about 444 pixels wide.
    double span = std::max(maxX - minX, maxY - minY) * 1.08;
    double scale = std::min(opt.width, opt.height) / span;
    double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const V3 toLight = Norm(V3{1, 1, 1});

    for (Tri& t : tris) {
        for (Vert& v : t.v) {
            v.sx = (v.sx - cx) * scale + opt.width / 2.0;
            v.sy = (v.sy - cy) * scale + opt.height / 2.0;
        }
        const Vert &a = t.v[0], &b = t.v[1], &c = t.v[2];
        // area is twice the signed screen area of the triangle. Skipping zero avoids dividing by
        // it below.
        double area = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
        if (area == 0) continue;
        // With y down, a positive area is clockwise on screen: the front.
        if (opt.cullCounterClockwise && area < 0) continue;
        // The triangle's bounding box is clipped to the image.
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.sx, b.sx, c.sx}))));
        int x1 = std::min(opt.width - 1, static_cast<int>(std::ceil(std::max({a.sx, b.sx, c.sx}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.sy, b.sy, c.sy}))));
        int y1 = std::min(opt.height - 1, static_cast<int>(std::ceil(std::max({a.sy, b.sy, c.sy}))));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                double px = x + 0.5, py = y + 0.5;
                // Each weight is the sub-area opposite a corner divided by the signed area. The
                // signs cancel, so the inside test works for either winding and unculled back
                // faces are still filled.
                double w0 = ((b.sx - px) * (c.sy - py) - (c.sx - px) * (b.sy - py)) / area;
                double w1 = ((c.sx - px) * (a.sy - py) - (a.sx - px) * (c.sy - py)) / area;
                double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Depth can be interpolated linearly in screen space because the projection is
                // orthographic.
                double d = w0 * a.depth + w1 * b.depth + w2 * c.depth;
                size_t at = static_cast<size_t>(y) * opt.width + x;
                // Only a strictly nearer surface replaces what is stored. On a tie, the triangle
                // drawn first stays.
                if (d >= img.depth[at]) continue;
                img.depth[at] = d;
                if (!opt.shade) continue;
                V3 n = Norm(V3{w0 * a.normal.x + w1 * b.normal.x + w2 * c.normal.x,
                               w0 * a.normal.y + w1 * b.normal.y + w2 * c.normal.y,
                               w0 * a.normal.z + w1 * b.normal.z + w2 * c.normal.z});
                // Lambert lighting. A normal facing away from the light gets 0, which leaves only
                // emissive.
                double lit = std::max(0.0, Dot(n, toLight));
                double col[3] = {0.8, 0.8, 0.8};
                if (t.mat) {
                    double tex[3] = {1, 1, 1};
                    if (t.mat->hasTexture) {
                        if (const Texture* tx = GetTexture(opt.textureRoot + t.mat->texture)) {
                            double u = w0 * a.u + w1 * b.u + w2 * c.u, v = w0 * a.v + w1 * b.v + w2 * c.v;
                            // Wraps uv into [0,1) so textures repeat, then samples the nearest
                            // texel. The min guards the last row and column.
                            u -= std::floor(u);
                            v -= std::floor(v);
                            int ix = std::min(tx->w - 1, static_cast<int>(u * tx->w));
                            int iy = std::min(tx->h - 1, static_cast<int>(v * tx->h));
                            for (int k = 0; k < 3; ++k)
                                tex[k] = tx->px[(static_cast<size_t>(iy) * tx->w + ix) * 3 + k] / 255.0;
                        }
                    }
                    for (int k = 0; k < 3; ++k)
                        col[k] = (t.mat->emissive[k] + t.mat->diffuse[k] * lit) * tex[k];
                }
                // Rounds to the nearest value and clamps to 0–255.
                for (int k = 0; k < 3; ++k)
                    img.rgb[at * 3 + k] =
                        static_cast<unsigned char>(std::clamp(col[k] * 255 + 0.5, 0.0, 255.0));
            }
        }
    }
    return img;
}

// A channels value of 0 keeps the file's own channel count, and any other value makes stb convert
// to it. On failure out is left untouched.
bool LoadPixels(const std::string& path, int channels, Pixels* out) {
    int w = 0, h = 0, c = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &c, channels);
    if (!data) return false;
    out->width = w;
    out->height = h;
    out->channels = channels ? channels : c;
    out->data.assign(data, data + static_cast<size_t>(w) * h * out->channels);
    stbi_image_free(data);
    return true;
}

// Returns false when the image has no colour buffer, which is the case when it was rendered with
// shade off. Rows are packed at width·3 bytes.
bool WritePng(const Image& img, const std::string& path) {
    if (img.rgb.empty()) return false;
    return stbi_write_png(path.c_str(), img.width, img.height, 3, img.rgb.data(), img.width * 3) != 0;
}

}  // namespace xcheck
