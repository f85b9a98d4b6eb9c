// The shipped .x models: well formed, facing outward, and shaped to fit the
// places the car and the figure put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "assets.h"
#include "raster.h"

namespace xcheck {
namespace {

V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The tests use the cross product of two face edges as the face's geometric normal.
V3 Cross(const V3& a, const V3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// An axis-aligned box. Overlaps is true when the gap on every axis is at most slack. For example,
// hi.x = 1 against o.lo.x = 1.015 still overlaps with a slack of 0.02.
struct Bounds {
    V3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    void Add(const V3& p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool Overlaps(const Bounds& o, double slack) const {
        return lo.x <= o.hi.x + slack && o.lo.x <= hi.x + slack && lo.y <= o.hi.y + slack &&
               o.lo.y <= hi.y + slack && lo.z <= o.hi.z + slack && o.lo.z <= hi.z + slack;
    }
};

// The box of the transformed vertices, so for a rotated part it is the axis-aligned box of the
// rotated points.
Bounds BoundsOf(const Model& m, const Mat4& world = Mat4()) {
    Bounds b;
    for (const V3& p : m.positions) b.Add(TransformPoint(p, world));
    return b;
}

// Optional pictures for looking at the models: set DRIVEGAME_PREVIEW_DIR.
void Preview(const std::vector<Placed>& scene, const std::string& name) {
    const char* dir = std::getenv("DRIVEGAME_PREVIEW_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    RenderOptions opt;
    // Renders 480-pixel shaded images with textures resolved under the source tree. The first
    // three views match the GL test, and the fourth looks straight down, with a tiny z so that
    // Render swaps its up vector.
    opt.width = opt.height = 480;
    opt.shade = true;
    opt.textureRoot = std::string(DRIVEGAME_SOURCE_DIR) + "/";
    const V3 views[] = {{0.6, -0.45, 0.65}, {-0.7, -0.35, -0.6}, {1, -0.05, 0}, {0, -1, 0.001}};
    for (int i = 0; i < 4; ++i)
        WritePng(Render(scene, views[i], opt),
                 std::string(dir) + "/" + name + "_" + std::to_string(i) + ".png");
}

// ---- every model ----------------------------------------------------------------

class ModelFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ModelFile, ParsesWithConsistentCountsAndIndices) {
    Model m;
    std::string error;
    ASSERT_TRUE(LoadX(RepoPath(GetParam()), &m, &error)) << error;

    // Between 50 and 4000 vertices are allowed.
    const size_t n = m.positions.size();
    EXPECT_GE(n, 50u);
    EXPECT_LE(n, 4000u) << "keep models modest";
    EXPECT_EQ(m.normals.size(), n);
    EXPECT_EQ(m.uvs.size(), n);
    // When normalFaces equals faces, normals[i] belongs to positions[i].
    // NormalsAgreeWithTheWinding and Render index normals by vertex and rely on this.
    EXPECT_EQ(m.normalFaces, m.faces) << "one normal per vertex, indexed like the vertices";
    EXPECT_EQ(m.faceMaterials.size(), m.faces.size());
    ASSERT_FALSE(m.materials.empty());

    std::vector<bool> used(n, false);
    std::set<uint32_t> materialsUsed;
    for (size_t f = 0; f < m.faces.size(); ++f) {
        const auto& idx = m.faces[f];
        // Only triangles and quads are accepted. Render fans them, so a quad becomes two
        // triangles.
        ASSERT_TRUE(idx.size() == 3 || idx.size() == 4)
            << "face " << f << " has " << idx.size() << " corners";
        for (uint32_t i : idx) {
            // The index is range-checked before used[i] is written.
            ASSERT_LT(i, n) << "face " << f;
            used[i] = true;
        }
        // A repeated corner would make a degenerate triangle.
        EXPECT_EQ(std::set<uint32_t>(idx.begin(), idx.end()).size(), idx.size())
            << "face " << f << " repeats a corner";
        ASSERT_LT(m.faceMaterials[f], m.materials.size()) << "face " << f;
        materialsUsed.insert(m.faceMaterials[f]);
    }
    // Every vertex must be used by some face, and every material by some face.
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << "vertices no face uses";
    EXPECT_EQ(materialsUsed.size(), m.materials.size()) << "materials no face uses";

    for (size_t i = 0; i < n; ++i) {
        const V3& p = m.positions[i];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "vertex " << i;
        EXPECT_NEAR(std::sqrt(Dot(m.normals[i], m.normals[i])), 1.0, 1e-3) << "normal " << i;
    }
    for (const Material& mat : m.materials) {
        for (double c : mat.diffuse) EXPECT_TRUE(c >= 0 && c <= 1);
        for (double c : mat.emissive) EXPECT_TRUE(c >= 0 && c <= 1);
        // Render colours a face as (emissive + diffuse·lit)·texture, so a material with colour
        // sums this low draws close to black whatever its texture.
        EXPECT_GT(mat.diffuse[0] + mat.diffuse[1] + mat.diffuse[2] + mat.emissive[0], 0.1)
            << "invisible material";
        if (!mat.hasTexture) continue;
        // Texture names are the game's paths, loaded as written.
        EXPECT_EQ(mat.texture.rfind("data/TEXTURE/", 0), 0u) << mat.texture;
        Pixels px;
        // A channel count of 0 keeps the file's own number of channels.
        EXPECT_TRUE(LoadPixels(RepoPath(mat.texture), 0, &px)) << mat.texture << " does not decode";
    }
}

// Outward faces must be front faces under the game's culling of
// counter-clockwise triangles: then a model looks the same with culling on and
// off from every side. A piece turned inside out shows its far wall instead.
TEST_P(ModelFile, FacesOutwardUnderCounterClockwiseCulling) {
    Model m = LoadModelOrDie(GetParam());
    const std::vector<Placed> scene = {{&m, Mat4()}};
    // The six axis views and the eight diagonal views.
    const V3 dirs[] = {{1, 0, 0},   {-1, 0, 0},  {0, 1, 0},   {0, -1, 0},  {0, 0, 1},
                       {0, 0, -1},  {1, 1, 1},   {-1, 1, 1},  {1, -1, 1},  {1, 1, -1},
                       {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    for (const V3& d : dirs) {
        // culled keeps the default options, and only all turns culling off.
        RenderOptions culled, all;
        all.cullCounterClockwise = false;
        Image a = Render(scene, d, culled), b = Render(scene, d, all);
        size_t covered = 0, differ = 0;
        // A pixel is covered where the unculled render shows any surface. It differs where the
        // culled render shows nothing, or shows a surface farther along the view, meaning the near
        // wall was culled and the far wall shows through.
        for (size_t i = 0; i < a.depth.size(); ++i) {
            if (!std::isfinite(b.depth[i])) continue;
            ++covered;
            if (!std::isfinite(a.depth[i]) || a.depth[i] - b.depth[i] > 1e-6) ++differ;
        }
        // The tolerance is 0.5% of covered pixels: 1000 covered pixels allow 5.
        ASSERT_GT(covered, 500u);
        EXPECT_LE(differ, covered / 200) << "seen along (" << d.x << ", " << d.y << ", " << d.z
                                         << "): " << differ << " of " << covered << " pixels show back faces";
    }
}

// The stored normals must agree with the winding, or lighting comes out dark
// on the lit side.
TEST_P(ModelFile, NormalsAgreeWithTheWinding) {
    Model m = LoadModelOrDie(GetParam());
    size_t against = 0;
    for (const auto& idx : m.faces) {
        // Only the first three corners define the geometric normal, so a quad is judged by its
        // first triangle.
        V3 n = Cross(Sub(m.positions[idx[1]], m.positions[idx[0]]),
                     Sub(m.positions[idx[2]], m.positions[idx[0]]));
        // Faces whose cross product has a squared length below 1e-14 are degenerate and are
        // skipped.
        if (Dot(n, n) < 1e-14) continue;
        V3 avg{0, 0, 0};
        for (uint32_t i : idx) avg = {avg.x + m.normals[i].x, avg.y + m.normals[i].y, avg.z + m.normals[i].z};
        // The stored normals of all the face's corners are summed. The face counts as against the
        // winding when that sum is perpendicular to the geometric normal or points away from it.
        if (Dot(n, avg) <= 0) ++against;
    }
    EXPECT_EQ(against, 0u);
}

INSTANTIATE_TEST_SUITE_P(Data, ModelFile, ::testing::ValuesIn(GameModels()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The test name is the file name up to its first dot, with every
                             // non-alphanumeric character turned into '_', because gtest accepts
                             // only letters, digits and underscores. For example,
                             // "data/MODEL/siro/02_Lude.x" becomes "02_Lude". When a path has no
                             // '/', rfind returns npos, npos+1 wraps to 0, and the whole path is
                             // used.
                             std::string s = info.param.substr(info.param.rfind('/') + 1);
                             s = s.substr(0, s.find('.'));
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

// ---- the car --------------------------------------------------------------------

TEST(CarModels, TyreIsAWheelOnAnXAxleThatRestsOnTheGround) {
    Model tyre = LoadModelOrDie("data/MODEL/car/Stire.x");
    Bounds b = BoundsOf(tyre);
    // The top of the box gives the radius. A bottom at -radius and a z extent of ±radius mean the
    // wheel is round in the y–z plane about an axle on the x axis through the origin.
    double radius = b.hi.y;
    EXPECT_NEAR(b.lo.y, -radius, 1e-3);
    EXPECT_NEAR(b.lo.z, -radius, 0.01);
    EXPECT_NEAR(b.hi.z, radius, 0.01);
    // Touches down no lower than the ground below the axle height it is hung at.
    EXPECT_LE(radius, kTyreY);
    EXPECT_GE(radius, kTyreY - 0.06);
    // A wheel is narrower than it is tall, and one model serves both sides.
    EXPECT_NEAR(b.lo.x, -b.hi.x, 1e-3);
    // The full width, 2·hi.x, must lie between 0.25 and 1 times the radius.
    EXPECT_LT(b.hi.x * 2, radius);
    EXPECT_GT(b.hi.x * 2, radius * 0.25);
    std::set<std::tuple<long, long, long>> pts;
    // Positions are rounded to 1e-4 so that floating-point noise does not break the match. Every
    // vertex must then have its x-mirrored twin.
    for (const V3& p : tyre.positions)
        pts.insert({std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)});
    for (const V3& p : tyre.positions)
        ASSERT_TRUE(pts.count({std::lround(-p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}))
            << "no mirror image of (" << p.x << ", " << p.y << ", " << p.z << ")";
}

TEST(CarModels, BodySitsOnItsTyresAndClearsThem) {
    Model body = LoadModelOrDie("data/MODEL/car/Sbody.x");
    Model tyre = LoadModelOrDie("data/MODEL/car/Stire.x");
    const double radius = BoundsOf(tyre).hi.y, halfWidth = BoundsOf(tyre).hi.x;
    Bounds b = BoundsOf(body, Translation(0, kBodyLift, 0));

    EXPECT_GT(b.lo.y, 0.05) << "the body scrapes the ground";
    EXPECT_LT(b.lo.y, kTyreY) << "the body floats above its axles";
    // The car's front is at smaller z, so the nose must reach 0.8 radius ahead of kFrontZ and the
    // tail 0.8 radius behind kRearZ.
    EXPECT_LT(b.lo.z, kFrontZ - radius * 0.8) << "the nose does not reach over the front wheels";
    EXPECT_GT(b.hi.z, kRearZ + radius * 0.8) << "the tail does not reach over the rear wheels";
    // The body's half-width must reach the inner face of a tyre centred at x = kTyreX.
    EXPECT_GE(b.hi.x, kTyreX - halfWidth) << "the wheels do not meet the body";
    EXPECT_NEAR(b.lo.x, -b.hi.x, 1e-3);

    // Nothing of the body cuts into a wheel standing straight.
    for (const V3& c : TyreCentres()) {
        for (const V3& p0 : body.positions) {
            V3 p = TransformPoint(p0, Translation(0, kBodyLift, 0));
            // A vertex counts as inside a tyre when it lies within the tyre's width, less 0.005,
            // and within radius + 0.01 of the axle in the y–z plane, which together describe a
            // cylinder. Only vertices are tested, not edges or faces.
            bool across = std::fabs(p.x - c.x) < halfWidth - 0.005;
            double r = std::hypot(p.y - c.y, p.z - c.z);
            ASSERT_FALSE(across && r < radius + 0.01) << "body point (" << p.x << ", " << p.y << ", " << p.z
                                                      << ") is inside the tyre at z = " << c.z;
        }
    }

    std::vector<Placed> scene = {{&body, Translation(0, kBodyLift, 0)}};
    for (const V3& c : TyreCentres()) scene.push_back({&tyre, Translation(c.x, c.y, c.z)});
    Preview(scene, "car");
}

// The car drives towards -z, so its lamps and nose are there.
TEST(CarModels, HeadlampsLeadTowardsMinusZ) {
    Model body = LoadModelOrDie("data/MODEL/car/Sbody.x");
    size_t brightest = 0;
    auto glow = [](const Material& m) { return m.emissive[0] + m.emissive[1] + m.emissive[2]; };
    // Picks the material with the greatest summed emissive. Ties keep the earlier one, and the
    // search starts at material 0.
    for (size_t i = 1; i < body.materials.size(); ++i)
        if (glow(body.materials[i]) > glow(body.materials[brightest])) brightest = i;
    double zSum = 0;
    size_t count = 0;
    for (size_t f = 0; f < body.faces.size(); ++f) {
        if (body.faceMaterials[f] != brightest) continue;
        // The comma operator both adds z and counts. A vertex shared by several lamp faces counts
        // once per face.
        for (uint32_t i : body.faces[f]) zSum += body.positions[i].z, ++count;
    }
    ASSERT_GT(count, 0u);
    EXPECT_LT(zSum / count, kFrontZ) << "the lamps are not ahead of the front axle";
}

// ---- the figure -------------------------------------------------------------------

TEST(FigureModels, StandsOnTheGroundInOnePiece) {
    std::vector<Model> parts;
    for (const FigurePart& p : kFigure) parts.push_back(LoadModelOrDie(p.file));
    std::vector<Mat4> world = FigureWorlds();
    std::vector<Bounds> b;
    // Assumes kFigure and FigureWorlds each hold at least ten entries.
    for (int i = 0; i < 10; ++i) b.push_back(BoundsOf(parts[i], world[i]));

    double lowest = 1e300;
    for (const Bounds& x : b) lowest = std::min(lowest, x.lo.y);
    EXPECT_NEAR(lowest, 0.0, 0.03) << "the figure should stand on the arena floor (height 0)";
    // Parts 7 and 9 must reach the lowest point, to within 1e-6.
    EXPECT_NEAR(b[7].lo.y, lowest, 1e-6) << "the left leg carries the foot";
    EXPECT_NEAR(b[9].lo.y, lowest, 1e-6) << "the right leg carries the foot";
    // Each part after the first must touch its parent's box, allowing a 0.02 gap. The parent index
    // is used directly in b, so it must be below 10.
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(b[i].Overlaps(b[kFigure[i].parent], 0.02))
            << kFigure[i].file << " floats apart from its parent";
    // Part 1's bottom must be more than 1.0 above part 0's bottom, and its top must also be
    // higher.
    EXPECT_GT(b[1].lo.y, b[0].lo.y + 1.0) << "the head sits on top of the body";
    EXPECT_GT(b[1].hi.y, b[0].hi.y);

    std::vector<Placed> scene;
    for (int i = 0; i < 10; ++i) scene.push_back({&parts[i], world[i]});
    Preview(scene, "figure");
}

TEST(FigureModels, RightPartsMirrorTheLeftOnes) {
    const std::pair<const char*, const char*> pairs[] = {
        {"data/MODEL/siro/02_Lude.x", "data/MODEL/siro/04_Rude.x"},
        {"data/MODEL/siro/03_Lte.x", "data/MODEL/siro/05_Rte.x"},
        {"data/MODEL/siro/06_Lmomo.x", "data/MODEL/siro/08_Rmomo.x"},
        {"data/MODEL/siro/07_Lasi.x", "data/MODEL/siro/09_Rasi.x"},
    };
    for (const auto& [left, right] : pairs) {
        Model l = LoadModelOrDie(left), r = LoadModelOrDie(right);
        ASSERT_EQ(l.positions.size(), r.positions.size()) << right;
        // Multisets keep duplicate positions, so each left point must match a right point the same
        // number of times once the left x is negated.
        std::multiset<std::tuple<long, long, long>> a, bset;
        for (const V3& p : l.positions)
            a.insert({std::lround(-p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)});
        for (const V3& p : r.positions)
            bset.insert({std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)});
        EXPECT_TRUE(a == bset) << right << " is not the mirror image of " << left;
    }
    // Arms reach outwards from the shoulders: the left one towards +x.
    EXPECT_GT(BoundsOf(LoadModelOrDie("data/MODEL/siro/02_Lude.x")).hi.x, 1.4);
    EXPECT_GT(BoundsOf(LoadModelOrDie("data/MODEL/siro/03_Lte.x")).hi.x, 0.5);
}

// The figure faces +z, so that with the body's yaw it looks towards the camera
// behind the car at the start: the eyes of the face texture land there.
TEST(FigureModels, FaceLooksTowardsPlusZ) {
    Model head = LoadModelOrDie("data/MODEL/siro/01_head.x");
    const Material* faceMat = nullptr;
    uint32_t faceIndex = 0;
    // The loop keeps overwriting, so the last textured material wins.
    for (uint32_t i = 0; i < head.materials.size(); ++i)
        if (head.materials[i].hasTexture) faceMat = &head.materials[i], faceIndex = i;
    ASSERT_NE(faceMat, nullptr);
    Pixels tex;
    ASSERT_TRUE(LoadPixels(RepoPath(faceMat->texture), 3, &tex));

    // Darkest texels: the eyes.
    double sumU = 0, sumV = 0;
    int count = 0;
    // A texel counts as dark when its three channels sum to less than 150 out of 765. The centroid
    // is taken at texel centres: x = 10 in a 64-wide texture contributes u = 0.1640625. v grows
    // down the rows.
    for (int y = 0; y < tex.height; ++y)
        for (int x = 0; x < tex.width; ++x)
            if (tex.At(x, y)[0] + tex.At(x, y)[1] + tex.At(x, y)[2] < 150)
                sumU += (x + 0.5) / tex.width, sumV += (y + 0.5) / tex.height, ++count;
    ASSERT_GT(count, 20);
    const double eyeU = sumU / count, eyeV = sumV / count;

    // The head vertex whose texture coordinate lies closest to them.
    double best = 1e300;
    V3 at{};
    // Only corners of faces that use the face material are searched, and the nearest one must be
    // within 0.05 in uv.
    for (size_t f = 0; f < head.faces.size(); ++f) {
        if (head.faceMaterials[f] != faceIndex) continue;
        for (uint32_t i : head.faces[f]) {
            double d = std::hypot(head.uvs[i][0] - eyeU, head.uvs[i][1] - eyeV);
            if (d < best) best = d, at = head.positions[i];
        }
    }
    EXPECT_LT(best, 0.05);
    EXPECT_GT(at.z, 0.5) << "the eyes are not on the +z side of the head";
    // The eyes must also sit near the centre line, with |x| below 0.2.
    EXPECT_LT(std::fabs(at.x), 0.2);
}

}  // namespace
}  // namespace xcheck
