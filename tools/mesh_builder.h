// A small mesh builder for the model generator: rounded boxes and lathes,
// smooth normals within groups, and output as a text .x file.
//
// Faces keep one rule throughout: a face's outward side is the side of
// (b - a) x (c - a) for its first three corners. Under the game's renderer
// (front faces clockwise on screen) that is the side that is drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tools/gen_support.h"

namespace gen {

struct XMaterial {
    double r = 1, g = 1, b = 1, a = 1;
    double power = 20;
    double sr = 0, sg = 0, sb = 0;
    double er = 0, eg = 0, eb = 0;
    std::string texture;  // empty: no TextureFilename
};

// A .x material has no ambient term, so the shaded side of a model would go
// black under the game's single directional light; the emissive part keeps it
// readable. Diffuse carries the rest of the colour.
inline XMaterial Paint(double r, double g, double b, double emissive = 0.32, double specular = 0.25,
                       double power = 24) {
    XMaterial m;
    m.r = r * 0.78;
    m.g = g * 0.78;
    m.b = b * 0.78;
    m.er = r * emissive;
    m.eg = g * emissive;
    m.eb = b * emissive;
    m.sr = m.sg = m.sb = specular;
    m.power = power;
    return m;
}

struct MeshVertex {
    Vec3 pos;
    Vec3 normal;
    double u = 0, v = 0;
    int group = 0;
};

struct MeshFace {
    std::vector<uint32_t> idx;
    int material = 0;
};

class MeshBuilder {
public:
    int AddMaterial(const XMaterial& m) {
        materials_.push_back(m);
        return static_cast<int>(materials_.size()) - 1;
    }
    int NewGroup() { return nextGroup_++; }

    uint32_t AddVertex(const Vec3& p, double u, double v, int group) {
        MeshVertex mv;
        mv.pos = p;
        mv.u = u;
        mv.v = v;
        mv.group = group;
        verts_.push_back(mv);
        return static_cast<uint32_t>(verts_.size() - 1);
    }

    // Corners that repeat the position of the previous corner (poles, closed
    // ends) are dropped; what is left with fewer than three corners is skipped.
    // Polygons of more than four corners are split into a triangle fan, so the
    // output holds triangles and quads only.
    void AddFace(const std::vector<uint32_t>& idx, int material) {
        std::vector<uint32_t> kept;
        for (uint32_t i : idx) {
            if (!kept.empty() && SamePos(kept.back(), i)) continue;
            kept.push_back(i);
        }
        while (kept.size() > 1 && SamePos(kept.front(), kept.back())) kept.pop_back();
        if (kept.size() < 3) return;
        if (kept.size() <= 4) {
            faces_.push_back({kept, material});
            return;
        }
        for (size_t k = 1; k + 1 < kept.size(); ++k)
            faces_.push_back({{kept[0], kept[k], kept[k + 1]}, material});
    }

    void ReverseFaces(size_t first, size_t last) {
        for (size_t f = first; f < last; ++f) {
            auto& idx = faces_[f].idx;
            std::vector<uint32_t> rev(idx.rbegin(), idx.rend());
            idx = rev;
        }
    }

    Vec3 FaceNormal(size_t f) const {  // Newell's method: area-weighted, robust on quads
        const auto& idx = faces_[f].idx;
        Vec3 n;
        for (size_t k = 0; k < idx.size(); ++k) {
            const Vec3& a = verts_[idx[k]].pos;
            const Vec3& b = verts_[idx[(k + 1) % idx.size()]].pos;
            n += Vec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
        }
        // For a triangle this equals (b - a) x (c - a).
        return n * 0.5;
    }

    Vec3 FaceCentroid(size_t f) const {
        Vec3 c;
        for (uint32_t i : faces_[f].idx) c += verts_[i].pos;
        return c * (1.0 / faces_[f].idx.size());
    }

    // Volume enclosed by faces [first, last), positive when they face outward.
    double SignedVolume(size_t first, size_t last) const {
        double vol = 0;
        for (size_t f = first; f < last; ++f) {
            const auto& idx = faces_[f].idx;
            for (size_t k = 1; k + 1 < idx.size(); ++k) {
                const Vec3& a = verts_[idx[0]].pos;
                const Vec3& b = verts_[idx[k]].pos;
                const Vec3& c = verts_[idx[k + 1]].pos;
                vol += Dot(a, Cross(b - a, c - a)) / 6.0;
            }
        }
        return vol;
    }

    // Smooth normals: face normals summed into every corner, then shared
    // between corners of one group that sit at the same place (seams, poles).
    void ComputeNormals() {
        std::vector<Vec3> acc(verts_.size());
        for (size_t f = 0; f < faces_.size(); ++f) {
            Vec3 n = FaceNormal(f);
            for (uint32_t i : faces_[f].idx) acc[i] += n;
        }
        std::map<std::tuple<int, long long, long long, long long>, Vec3> shared;
        auto key = [&](size_t i) {
            const Vec3& p = verts_[i].pos;
            return std::make_tuple(verts_[i].group, std::llround(p.x * 1e5), std::llround(p.y * 1e5),
                                   std::llround(p.z * 1e5));
        };
        for (size_t i = 0; i < verts_.size(); ++i) shared[key(i)] += acc[i];
        for (size_t i = 0; i < verts_.size(); ++i) {
            Vec3 n = Normalize(shared[key(i)]);
            verts_[i].normal = Length(n) > 0 ? n : Vec3(0, 1, 0);
        }
    }

    // Merges corners that agree in place, normal and texture coordinate (the
    // seams of the pieces once their normals are shared) and drops unused ones.
    void Weld() {
        std::map<std::tuple<long long, long long, long long, long long, long long, long long, long long,
                            long long>,
                 uint32_t>
            seen;
        std::vector<uint32_t> remap(verts_.size());
        std::vector<MeshVertex> kept;
        std::vector<bool> used(verts_.size(), false);
        for (const auto& f : faces_)
            for (uint32_t i : f.idx) used[i] = true;
        auto q = [](double x) { return std::llround(x * 1e5); };
        for (size_t i = 0; i < verts_.size(); ++i) {
            if (!used[i]) continue;
            const MeshVertex& v = verts_[i];
            auto key = std::make_tuple(q(v.pos.x), q(v.pos.y), q(v.pos.z), q(v.normal.x), q(v.normal.y),
                                       q(v.normal.z), q(v.u), q(v.v));
            auto it = seen.find(key);
            if (it == seen.end()) {
                it = seen.emplace(key, static_cast<uint32_t>(kept.size())).first;
                kept.push_back(v);
            }
            remap[i] = it->second;
        }
        for (auto& f : faces_)
            for (uint32_t& i : f.idx) i = remap[i];
        verts_ = std::move(kept);
    }

    // Groups the faces by material, keeping their order within each, so a
    // loader's attribute table has one range per material.
    void SortFacesByMaterial() {
        std::stable_sort(faces_.begin(), faces_.end(),
                         [](const MeshFace& a, const MeshFace& b) { return a.material < b.material; });
    }

    // Drops materials that no face uses and renumbers the rest.
    void PruneMaterials() {
        std::vector<int> remap(materials_.size(), -1);
        std::vector<XMaterial> kept;
        for (const auto& f : faces_) {
            if (remap[f.material] >= 0) continue;
            remap[f.material] = 0;
        }
        for (size_t i = 0; i < materials_.size(); ++i) {
            if (remap[i] < 0) continue;
            remap[i] = static_cast<int>(kept.size());
            kept.push_back(materials_[i]);
        }
        for (auto& f : faces_) f.material = remap[f.material];
        materials_ = std::move(kept);
    }

    // Mirror across the plane x = 0; faces are reversed so they still face out.
    void MirrorX() {
        for (auto& v : verts_) {
            v.pos.x = -v.pos.x;
            v.normal.x = -v.normal.x;
        }
        ReverseFaces(0, faces_.size());
    }

    const std::vector<MeshVertex>& Vertices() const { return verts_; }
    std::vector<MeshVertex>& Vertices() { return verts_; }
    const std::vector<MeshFace>& Faces() const { return faces_; }
    std::vector<MeshFace>& Faces() { return faces_; }
    const std::vector<XMaterial>& Materials() const { return materials_; }

    std::string ToX(const std::string& meshName) const;

private:
    bool SamePos(uint32_t a, uint32_t b) const {
        const Vec3 d = verts_[a].pos - verts_[b].pos;
        return std::fabs(d.x) < 1e-9 && std::fabs(d.y) < 1e-9 && std::fabs(d.z) < 1e-9;
    }

    std::vector<MeshVertex> verts_;
    std::vector<MeshFace> faces_;
    std::vector<XMaterial> materials_;
    int nextGroup_ = 0;
};

namespace detail {

// Five decimals, trailing zeros dropped but always a decimal point: "0.5",
// "-1.25", "0.0".
inline std::string Num(double v) {
    char buf[64];
    if (std::fabs(v) < 5e-6) v = 0;  // no "-0.0"
    std::snprintf(buf, sizeof buf, "%.5f", v);
    std::string s = buf;
    while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    return s;
}

inline void FaceList(std::string& out, const std::vector<MeshFace>& faces, const char* indent) {
    out += indent + std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f) {
        out += indent + std::to_string(faces[f].idx.size()) + ";";
        for (size_t k = 0; k < faces[f].idx.size(); ++k) {
            out += std::to_string(faces[f].idx[k]);
            out += k + 1 < faces[f].idx.size() ? "," : ";";
        }
        out += f + 1 < faces.size() ? ",\n" : ";\n";
    }
}

}  // namespace detail

// Text .x, following the format's separator rules: a ';' ends every data item,
// ',' separates array elements, so an array of records ends in ";;" and an
// array of plain numbers in ";".
inline std::string MeshBuilder::ToX(const std::string& meshName) const {
    using detail::Num;
    std::string out = "xof 0303txt 0032\n\n";
    out += "Mesh " + meshName + " {\n";
    out += " " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
        const Vec3& p = verts_[i].pos;
        out += " " + Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + ";";
        out += i + 1 < verts_.size() ? ",\n" : ";\n";
    }
    detail::FaceList(out, faces_, " ");

    out += "\n MeshNormals {\n";
    out += "  " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
        const Vec3& n = verts_[i].normal;
        out += "  " + Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + ";";
        out += i + 1 < verts_.size() ? ",\n" : ";\n";
    }
    detail::FaceList(out, faces_, "  ");
    out += " }\n";

    out += "\n MeshTextureCoords {\n";
    out += "  " + std::to_string(verts_.size()) + ";\n";
    for (size_t i = 0; i < verts_.size(); ++i) {
        out += "  " + Num(verts_[i].u) + ";" + Num(verts_[i].v) + ";";
        out += i + 1 < verts_.size() ? ",\n" : ";\n";
    }
    out += " }\n";

    out += "\n MeshMaterialList {\n";
    out += "  " + std::to_string(materials_.size()) + ";\n";
    out += "  " + std::to_string(faces_.size()) + ";\n";
    for (size_t f = 0; f < faces_.size(); ++f) {
        out += "  " + std::to_string(faces_[f].material);
        out += f + 1 < faces_.size() ? ",\n" : ";\n";
    }
    for (const XMaterial& m : materials_) {
        out += "\n  Material {\n";
        out += "   " + Num(m.r) + ";" + Num(m.g) + ";" + Num(m.b) + ";" + Num(m.a) + ";;\n";
        out += "   " + Num(m.power) + ";\n";
        out += "   " + Num(m.sr) + ";" + Num(m.sg) + ";" + Num(m.sb) + ";;\n";
        out += "   " + Num(m.er) + ";" + Num(m.eg) + ";" + Num(m.eb) + ";;\n";
        if (!m.texture.empty()) {
            out += "\n   TextureFilename {\n";
            out += "    \"" + m.texture + "\";\n";
            out += "   }\n";
        }
        out += "  }\n";
    }
    out += " }\n";
    out += "}\n";
    return out;
}

// ---- primitives ---------------------------------------------------------------

// A box with rounded edges and corners: the Minkowski sum of a core box and a
// sphere of `radius`. With radius equal to two half extents it is a capsule,
// with radius equal to all three a sphere. Each side is a grid whose samples
// crowd into the rounded bands, so flat parts stay flat and curves stay round.
struct RoundedBox {
    Vec3 center;
    Vec3 half{0.5, 0.5, 0.5};
    double radius = 0.1;
    int edgeSegments = 3;          // samples over each 45 degrees of rounding
    int divisions[3] = {1, 1, 1};  // intervals across the flat part, per axis
    int material = 0;
    int group = -1;  // -1: a group of its own
    // Applied to every point, relative to the centre, before it is placed.
    std::function<Vec3(const Vec3&)> deform;
};

namespace detail {

inline std::vector<double> AxisSamples(double h, double r, int m, int d) {
    std::vector<double> s;
    const double core = h - r;
    const bool flat = core > 1e-9;
    for (int k = 0; k <= m; ++k) s.push_back(-core - r * std::tan(kPi / 4 * (m - k) / m));
    if (flat)
        for (int k = 1; k < d; ++k) s.push_back(-core + 2 * core * k / d);
    for (int k = flat ? 0 : 1; k <= m; ++k) s.push_back(core + r * std::tan(kPi / 4 * k / m));
    return s;
}

inline double Get(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
inline void Set(Vec3& v, int axis, double value) {
    if (axis == 0)
        v.x = value;
    else if (axis == 1)
        v.y = value;
    else
        v.z = value;
}

}  // namespace detail

// Returns the index of its first face; its faces run to the end of the list.
inline size_t AddRoundedBox(MeshBuilder& mb, const RoundedBox& box) {
    using detail::Get;
    using detail::Set;
    const size_t firstFace = mb.Faces().size();
    const int group = box.group >= 0 ? box.group : mb.NewGroup();
    const double r = box.radius;
    std::vector<double> samples[3];
    for (int a = 0; a < 3; ++a)
        samples[a] = detail::AxisSamples(Get(box.half, a), r, box.edgeSegments, box.divisions[a]);

    auto place = [&](const Vec3& p) {
        Vec3 q = p;
        for (int a = 0; a < 3; ++a) {
            double core = Get(box.half, a) - r;
            Set(q, a, std::clamp(Get(p, a), -core, core));
        }
        Vec3 local = r > 0 ? q + Normalize(p - q) * r : p;
        if (box.deform) local = box.deform(local);
        return box.center + local;
    };

    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const auto& sb = samples[b];
        const auto& sc = samples[c];
        for (int sign = -1; sign <= 1; sign += 2) {
            std::vector<uint32_t> grid;
            for (size_t j = 0; j < sc.size(); ++j) {
                for (size_t i = 0; i < sb.size(); ++i) {
                    Vec3 p;
                    Set(p, a, sign * Get(box.half, a));
                    Set(p, b, sb[i]);
                    Set(p, c, sc[j]);
                    // Boxes are drawn untextured; equal coordinates let seams weld.
                    grid.push_back(mb.AddVertex(place(p), 0, 0, group));
                }
            }
            const size_t nb = sb.size();
            for (size_t j = 0; j + 1 < sc.size(); ++j) {
                for (size_t i = 0; i + 1 < nb; ++i) {
                    uint32_t v00 = grid[j * nb + i], v10 = grid[j * nb + i + 1];
                    uint32_t v11 = grid[(j + 1) * nb + i + 1], v01 = grid[(j + 1) * nb + i];
                    // e_b x e_c = e_a, so this order faces +a; the -a side turns round.
                    if (sign > 0)
                        mb.AddFace({v00, v10, v11, v01}, box.material);
                    else
                        mb.AddFace({v01, v11, v10, v00}, box.material);
                }
            }
        }
    }
    return firstFace;
}

// A surface of revolution: a profile in (r, h) turned about `axis` through
// `center`. Angle 0 points along `ref`. A profile whose ends lie on the axis
// closes over a full turn; a closed profile turned through part of a turn is
// shut with flat caps at both ends.
struct ProfilePoint {
    double r, h, v;
};

struct LatheSegment {
    std::vector<ProfilePoint> pts;
    int material = 0;
    bool smoothWithPrevious = false;  // share normals with the previous segment
    bool planarUv = false;            // u, v from the point's place across the axis
    double cu = 0.5, cv = 0.5, su = 0.5, sv = 0.5;
};

struct Lathe {
    Vec3 center;
    Vec3 axis{0, 1, 0};
    Vec3 ref{0, 0, -1};
    int segments = 24;
    double a0 = -kPi, a1 = kPi;
    double u0 = 0, u1 = 1;
    bool closedProfile = false;  // the profile's last point joins its first
    int capMaterial = 0;
    std::vector<LatheSegment> segs;
};

inline size_t AddLathe(MeshBuilder& mb, const Lathe& lathe) {
    const size_t firstFace = mb.Faces().size();
    const Vec3 axis = Normalize(lathe.axis);
    const Vec3 ref = Normalize(lathe.ref);
    const Vec3 side = Cross(axis, ref);
    auto radial = [&](double ang) { return ref * std::cos(ang) + side * std::sin(ang); };
    auto place = [&](double r, double h, double ang) { return lathe.center + axis * h + radial(ang) * r; };

    // Orientation of the whole profile loop in the (r, h) plane decides which
    // way the strips turn (see the header comment: outward must win).
    std::vector<ProfilePoint> loop;
    for (const auto& s : lathe.segs)
        for (const auto& p : s.pts) loop.push_back(p);
    double area = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const auto& p = loop[i];
        const auto& q = loop[(i + 1) % loop.size()];
        area += p.r * q.h - q.r * p.h;
    }
    const bool flip = area > 0;

    int group = -1;
    for (const auto& seg : lathe.segs) {
        if (group < 0 || !seg.smoothWithPrevious) group = mb.NewGroup();
        std::vector<uint32_t> grid;
        for (const auto& p : seg.pts) {
            for (int j = 0; j <= lathe.segments; ++j) {
                double t = static_cast<double>(j) / lathe.segments;
                double ang = lathe.a0 + (lathe.a1 - lathe.a0) * t;
                double u, v;
                if (seg.planarUv) {
                    u = seg.cu + seg.su * p.r * std::cos(ang);
                    v = seg.cv + seg.sv * p.r * std::sin(ang);
                } else {
                    u = lathe.u0 + (lathe.u1 - lathe.u0) * t;
                    v = p.v;
                }
                grid.push_back(mb.AddVertex(place(p.r, p.h, ang), u, v, group));
            }
        }
        const size_t cols = lathe.segments + 1;
        for (size_t i = 0; i + 1 < seg.pts.size(); ++i) {
            for (size_t j = 0; j + 1 < cols; ++j) {
                uint32_t a = grid[i * cols + j], b = grid[(i + 1) * cols + j];
                uint32_t c = grid[(i + 1) * cols + j + 1], d = grid[i * cols + j + 1];
                if (flip)
                    mb.AddFace({d, c, b, a}, seg.material);
                else
                    mb.AddFace({a, b, c, d}, seg.material);
            }
        }
    }

    if (lathe.closedProfile && lathe.a1 - lathe.a0 < 2 * kPi - 1e-9) {
        std::vector<ProfilePoint> ring;
        for (const auto& p : loop) {
            if (!ring.empty() && std::fabs(ring.back().r - p.r) < 1e-12 &&
                std::fabs(ring.back().h - p.h) < 1e-12)
                continue;
            ring.push_back(p);
        }
        for (int end = 0; end < 2; ++end) {
            double ang = end == 0 ? lathe.a0 : lathe.a1;
            Vec3 outward = Cross(axis, radial(ang)) * (end == 0 ? -1.0 : 1.0);
            int capGroup = mb.NewGroup();
            std::vector<uint32_t> idx;
            for (const auto& p : ring) idx.push_back(mb.AddVertex(place(p.r, p.h, ang), 0, 0, capGroup));
            size_t before = mb.Faces().size();
            mb.AddFace(idx, lathe.capMaterial);
            Vec3 n;
            for (size_t f = before; f < mb.Faces().size(); ++f) n += mb.FaceNormal(f);
            if (Dot(n, outward) < 0) mb.ReverseFaces(before, mb.Faces().size());
        }
    }
    return firstFace;
}

}  // namespace gen
