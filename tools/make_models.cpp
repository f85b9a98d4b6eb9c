// Writes the game's models under <root>/MODEL and the textures they name
// under <root>/TEXTURE (root: first argument, or "data").
//
// Car (MODEL/car): the body's origin sits 0.3 above the car's position and the
// car drives towards -z; the tyres hang from the body at (+-0.33, 0.38, -0.67)
// and (+-0.33, 0.38, 0.52) measured from the car's position, i.e. from the
// ground, and one tyre model serves all four, so it is symmetric in x. Tyres
// turn about their own vertical axis for steering; the axle runs along x.
//
// Figure (MODEL/siro): ten parts, each with its origin at its joint. Offsets
// from the parent: head (0, 2, 0) from the hip, upper arms (+-1.8, 1.5, 0),
// hands (+-1.5, 0, 0) along the arm, thighs (+-0.5, 0, 0), legs (0, -1, 0). The
// hip stands 3 above the ground, so the soles sit 2 below the knee. The figure
// faces +z: with the body's yaw of 1 it looks towards the camera's starting
// place behind the car, and its "L" parts (+x) are on the left of the picture.
//
// Material texture names are paths from the game's working directory.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/gen_support.h"
#include "tools/mesh_builder.h"

using gen::Clamp01;
using gen::kPi;
using gen::Lathe;
using gen::LatheSegment;
using gen::MeshBuilder;
using gen::Mix;
using gen::Paint;
using gen::RoundedBox;
using gen::Smoothstep;
using gen::Vec3;
using gen::XMaterial;

namespace {

const char* const kTireTexture = "data/TEXTURE/car/tire.png";
const char* const kFaceTexture = "data/TEXTURE/siro/face.png";

bool g_ok = true;

// Every closed piece must enclose a positive volume, i.e. face outward.
void CheckOutward(const MeshBuilder& mb, size_t firstFace, const char* what) {
    double vol = mb.SignedVolume(firstFace, mb.Faces().size());
    if (!(vol > 0)) {
        std::fprintf(stderr, "make_models: %s faces inward (volume %g)\n", what, vol);
        g_ok = false;
    }
}

size_t Box(MeshBuilder& mb, RoundedBox box, const char* what) {
    if (box.radius > std::min({box.half.x, box.half.y, box.half.z}) + 1e-12) {
        std::fprintf(stderr, "make_models: %s is rounder than it is thick\n", what);
        g_ok = false;
    }
    size_t first = gen::AddRoundedBox(mb, box);
    CheckOutward(mb, first, what);
    return first;
}

RoundedBox MakeBox(Vec3 center, Vec3 half, double radius, int material, int edgeSegments = 2) {
    RoundedBox b;
    b.center = center;
    b.half = half;
    b.radius = radius;
    b.material = material;
    b.edgeSegments = edgeSegments;
    return b;
}

RoundedBox Sphere(Vec3 center, double radius, int material, int edgeSegments = 2) {
    return MakeBox(center, Vec3(radius, radius, radius), radius, material, edgeSegments);
}

// A capsule along y with its flat part between the two hemispheres.
RoundedBox CapsuleY(Vec3 center, double radius, double halfLength, int material) {
    RoundedBox b = MakeBox(center, Vec3(radius, halfLength, radius), radius, material);
    b.divisions[1] = 3;
    return b;
}

RoundedBox CapsuleX(Vec3 center, double radius, double halfLength, int material) {
    RoundedBox b = MakeBox(center, Vec3(halfLength, radius, radius), radius, material);
    b.divisions[0] = 3;
    return b;
}

bool WriteModel(MeshBuilder& mb, const std::string& root, const std::string& file, const std::string& name) {
    mb.ComputeNormals();
    mb.Weld();
    mb.PruneMaterials();
    mb.SortFacesByMaterial();
    if (!gen::WriteText(root + "/MODEL/" + file, mb.ToX(name))) {
        std::fprintf(stderr, "make_models: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

// ---- car --------------------------------------------------------------------

constexpr double kBodyLift = 0.3;  // body origin above the car's position
constexpr double kTireRadius = 0.36;
constexpr double kTireHalfWidth = 0.1;
const double kAxleZ[2] = {-0.67, 0.52};  // front, rear
constexpr double kAxleX = 0.33;
constexpr double kAxleY = 0.38;

double G(double aboveGround) { return aboveGround - kBodyLift; }

MeshBuilder MakeCarBody() {
    MeshBuilder mb;
    const int paint = mb.AddMaterial(Paint(0.90, 0.24, 0.20, 0.30, 0.45, 32));
    const int cream = mb.AddMaterial(Paint(0.97, 0.95, 0.87, 0.32, 0.35, 32));
    const int glassMat = mb.AddMaterial(Paint(0.22, 0.30, 0.40, 0.25, 0.8, 60));
    const int trim = mb.AddMaterial(Paint(0.30, 0.30, 0.33, 0.30, 0.3, 20));
    const int grille = mb.AddMaterial(Paint(0.14, 0.14, 0.16, 0.30, 0.2, 16));
    const int head = mb.AddMaterial(Paint(1.0, 0.96, 0.76, 0.75, 0.6, 40));
    const int tail = mb.AddMaterial(Paint(0.95, 0.16, 0.12, 0.55, 0.5, 40));

    // Chassis: long, and narrow enough to leave the wheels' inner faces
    // (x = 0.23) free; the bonnet slopes down to the nose, the tail a little.
    RoundedBox chassis = MakeBox(Vec3(0, G(0.55), -0.07), Vec3(0.225, 0.24, 1.02), 0.1, paint, 2);
    chassis.divisions[0] = 2;
    chassis.divisions[1] = 2;
    chassis.divisions[2] = 8;
    chassis.deform = [](const Vec3& p) {
        Vec3 q = p;
        double nose = Smoothstep(-0.45, -1.02, p.z), tailDrop = Smoothstep(0.6, 1.02, p.z);
        if (q.y > -0.05) q.y = -0.05 + (q.y + 0.05) * (1 - 0.4 * nose - 0.2 * tailDrop);
        return q;
    };
    Box(mb, chassis, "chassis");

    // Side skirts in the gap between the wheels.
    for (int s = -1; s <= 1; s += 2) {
        RoundedBox pod = MakeBox(Vec3(s * 0.30, G(0.45), -0.075), Vec3(0.075, 0.13, 0.20), 0.05, paint, 2);
        pod.divisions[2] = 2;
        Box(mb, pod, "side skirt");
    }

    // Mudguards: a flat band arching over each wheel, clear of the tyre.
    for (double z : kAxleZ) {
        for (int s = -1; s <= 1; s += 2) {
            Lathe guard;
            guard.center = Vec3(0, G(kAxleY), z);
            guard.axis = Vec3(1, 0, 0);
            guard.ref = Vec3(0, 1, 0);
            guard.segments = 14;
            guard.a0 = -1.75;
            guard.a1 = 1.75;
            guard.closedProfile = true;
            guard.capMaterial = paint;
            const double rIn = 0.41, rOut = 0.455, hIn = s * (kAxleX - 0.14), hOut = s * (kAxleX + 0.135);
            guard.segs = {{{{rIn, hIn, 0}, {rOut, hIn, 0}}, paint},
                          {{{rOut, hIn, 0}, {rOut, hOut, 0}}, paint},
                          {{{rOut, hOut, 0}, {rIn, hOut, 0}}, paint},
                          {{{rIn, hOut, 0}, {rIn, hIn, 0}}, paint}};
            size_t first = gen::AddLathe(mb, guard);
            CheckOutward(mb, first, "mudguard");
        }
    }

    // Cabin: cream, narrowing to the roof, raked screen; windows are the cabin
    // faces in the glass band that face front, back or sideways.
    const Vec3 cabinCenter(0, G(0.97), 0.10);
    const double cabinHalfY = 0.23;
    RoundedBox cabin = MakeBox(cabinCenter, Vec3(0.23, cabinHalfY, 0.40), 0.09, cream, 2);
    cabin.divisions[0] = 3;
    cabin.divisions[1] = 4;
    cabin.divisions[2] = 6;
    cabin.deform = [](const Vec3& p) {
        Vec3 q = p;
        double t = Clamp01((p.y + 0.23) / 0.46);
        q.x *= 1 - 0.12 * t;
        if (p.z < 0)
            q.z += 0.20 * t * (-p.z / 0.40);
        else
            q.z -= 0.08 * t * (p.z / 0.40);
        return q;
    };
    size_t cabinFirst = Box(mb, cabin, "cabin");
    for (size_t f = cabinFirst; f < mb.Faces().size(); ++f) {
        Vec3 c = mb.FaceCentroid(f) - cabinCenter;
        Vec3 n = gen::Normalize(mb.FaceNormal(f));
        double t = (c.y + cabinHalfY) / (2 * cabinHalfY);
        if (t < 0.36 || t > 0.86) continue;
        bool screen = n.z < -0.55 && std::fabs(c.x) < 0.16;
        bool rear = n.z > 0.6 && std::fabs(c.x) < 0.15;
        bool sideWin = std::fabs(n.x) > 0.85 && std::fabs(n.z) < 0.3 && std::fabs(c.z - 0.05) > 0.06;
        if (screen || rear || sideWin) mb.Faces()[f].material = glassMat;
    }

    // Bumpers, grille and lamps.
    for (double z : {-1.11, 0.965}) {
        RoundedBox bumper = MakeBox(Vec3(0, G(0.36), z), Vec3(0.27, 0.05, 0.05), 0.045, trim, 2);
        bumper.divisions[0] = 3;
        Box(mb, bumper, "bumper");
    }
    Box(mb, MakeBox(Vec3(0, G(0.47), -1.085), Vec3(0.1, 0.06, 0.02), 0.015, grille, 1), "grille");
    for (int s = -1; s <= 1; s += 2) {
        Box(mb, Sphere(Vec3(s * 0.14, G(0.6), -1.06), 0.075, head, 2), "headlight");
        Box(mb, MakeBox(Vec3(s * 0.15, G(0.62), 0.95), Vec3(0.055, 0.035, 0.03), 0.025, tail, 1),
            "tail light");
    }
    return mb;
}

// One tyre for all four corners: the axle along x, symmetric in x. The wheel
// faces take the left half of the texture (a disc), the tread the right half.
MeshBuilder MakeTire() {
    MeshBuilder mb;
    XMaterial rubber = Paint(1, 1, 1, 0.32, 0.12, 12);
    rubber.texture = kTireTexture;
    const int mat = mb.AddMaterial(rubber);

    const double su = 0.24 / kTireRadius, sv = 0.48 / kTireRadius;
    auto faceSeg = [&](std::vector<gen::ProfilePoint> pts, bool smooth) {
        LatheSegment s;
        s.pts = std::move(pts);
        s.material = mat;
        s.planarUv = true;
        s.cu = 0.25;
        s.cv = 0.5;
        s.su = su;
        s.sv = sv;
        s.smoothWithPrevious = smooth;
        return s;
    };
    const double w = kTireHalfWidth, R = kTireRadius;
    Lathe tire;
    tire.axis = Vec3(1, 0, 0);
    tire.ref = Vec3(0, 1, 0);
    tire.segments = 28;
    tire.u0 = 0.5;
    tire.u1 = 1.0;
    LatheSegment tread;
    tread.material = mat;
    tread.smoothWithPrevious = true;
    tread.pts = {{0.335, w * 0.95, 0.03}, {0.352, w * 0.85, 0.08},  {R, w * 0.62, 0.19},     {R, 0, 0.5},
                 {R, -w * 0.62, 0.81},    {0.352, -w * 0.85, 0.92}, {0.335, -w * 0.95, 0.97}};
    tire.segs = {
        faceSeg({{0, w * 0.82, 0}, {0.05, w * 0.82, 0}, {0.065, w * 0.72, 0}, {0.2, w * 0.72, 0}}, false),
        faceSeg({{0.2, w * 0.72, 0}, {0.215, w * 0.92, 0}}, false),
        faceSeg({{0.215, w * 0.92, 0}, {0.28, w, 0}, {0.335, w * 0.95, 0}}, false),
        tread,
        faceSeg({{0.335, -w * 0.95, 0}, {0.28, -w, 0}, {0.215, -w * 0.92, 0}}, true),
        faceSeg({{0.215, -w * 0.92, 0}, {0.2, -w * 0.72, 0}}, false),
        faceSeg({{0.2, -w * 0.72, 0}, {0.065, -w * 0.72, 0}, {0.05, -w * 0.82, 0}, {0, -w * 0.82, 0}}, false),
    };
    size_t first = gen::AddLathe(mb, tire);
    CheckOutward(mb, first, "tyre");
    return mb;
}

gen::Image MakeTireTexture() {
    const int W = 512, H = 256;
    gen::Image img(W, H, 3);
    const Vec3 rubber(0.17, 0.17, 0.18), groove(0.08, 0.08, 0.09);
    const Vec3 rim(0.76, 0.78, 0.81), cap(0.88, 0.89, 0.91), hole(0.13, 0.13, 0.15);
    const double R = kTireRadius, pxPerUnit = 123.0 / R, aa = 1.0 / pxPerUnit;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            Vec3 c = rubber;
            if (x < W / 2) {
                double dx = (x + 0.5 - 128) / pxPerUnit, dy = (y + 0.5 - 128) / pxPerUnit;
                double r = std::hypot(dx, dy);
                double ang = std::atan2(dy, dx);
                // Sidewall with one faint ring.
                c = Mix(c, Vec3(0.23, 0.23, 0.24), 1 - Smoothstep(0.0, 2 * aa, std::fabs(r - 0.3) - 0.004));
                double inRim = 1 - Smoothstep(0.215 - aa, 0.215 + aa, r);
                Vec3 disc = Mix(rim, Vec3(0.9, 0.91, 0.93), Smoothstep(0.195, 0.21, r));
                // Five round holes at radius 0.13.
                double sector = std::fmod(ang + 2 * kPi, 2 * kPi / 5) - kPi / 5;
                double dHole = std::hypot(r * std::cos(sector) - 0.13, r * std::sin(sector));
                disc = Mix(disc, hole, 1 - Smoothstep(0.034 - aa, 0.034 + aa, dHole));
                disc = Mix(disc, cap, 1 - Smoothstep(0.06 - aa, 0.06 + aa, r));
                disc = Mix(disc, Vec3(0.55, 0.56, 0.6), 1 - Smoothstep(0.0, 1.5 * aa, std::fabs(r - 0.06)));
                c = Mix(c, disc, inRim);
            } else {
                double u = (x - W / 2 + 0.5) / (W / 2), v = (y + 0.5) / H;
                // Chevron lugs, 18 around, with a plain rib down the middle.
                double across = std::fabs(v - 0.5);
                double phase = u * 18 + 2.2 * across;
                double d = std::fabs(phase - std::floor(phase) - 0.5);
                double cut = Smoothstep(0.25, 0.19, d) * Smoothstep(0.05, 0.09, across) *
                             Smoothstep(0.48, 0.42, across);
                c = Mix(rubber, groove, cut);
            }
            float* p = img.At(x, y);
            p[0] = static_cast<float>(c.x);
            p[1] = static_cast<float>(c.y);
            p[2] = static_cast<float>(c.z);
        }
    }
    return img;
}

// ---- figure -----------------------------------------------------------------

struct FigureMaterials {
    int white, accent, gold, face;
};

FigureMaterials AddFigureMaterials(MeshBuilder& mb, bool withFace) {
    FigureMaterials m{};
    m.white = mb.AddMaterial(Paint(0.96, 0.96, 0.93, 0.42, 0.3, 30));
    m.accent = mb.AddMaterial(Paint(0.38, 0.62, 0.93, 0.36, 0.35, 30));
    m.gold = mb.AddMaterial(Paint(0.98, 0.80, 0.34, 0.36, 0.5, 40));
    m.face = -1;
    if (withFace) {
        XMaterial face = Paint(1, 1, 1, 0.34, 0.3, 30);
        face.texture = kFaceTexture;
        m.face = mb.AddMaterial(face);
    }
    return m;
}

MeshBuilder MakeFigureBody() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, false);
    RoundedBox torso = MakeBox(Vec3(0, 0.85, 0), Vec3(1.15, 1.2, 0.75), 0.45, m.white, 3);
    torso.divisions[0] = 2;
    torso.divisions[1] = 3;
    torso.divisions[2] = 2;
    torso.deform = [](const Vec3& p) {
        double t = Clamp01((p.y + 1.2) / 2.4);
        return Vec3(p.x * (0.86 + 0.14 * t), p.y, p.z * (0.92 + 0.08 * t));
    };
    Box(mb, torso, "torso");
    RoundedBox belt = MakeBox(Vec3(0, 0.12, 0), Vec3(1.04, 0.13, 0.72), 0.12, m.accent, 2);
    belt.divisions[0] = 3;
    belt.divisions[2] = 2;
    Box(mb, belt, "belt");
    Box(mb, MakeBox(Vec3(0, 0.12, 0.72), Vec3(0.17, 0.11, 0.05), 0.04, m.gold, 2), "buckle");
    Box(mb, Sphere(Vec3(0, 1.3, 0.7), 0.15, m.accent), "badge");
    Box(mb, MakeBox(Vec3(0, 1.98, 0), Vec3(0.34, 0.2, 0.34), 0.2, m.white), "neck");
    return mb;
}

MeshBuilder MakeFigureHead() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, true);
    // The face texture is a latitude-longitude map: u 0.5 looks along +z and
    // grows towards -x (the right of the picture seen from the front), v 0 is
    // the crown.
    Lathe head;
    head.center = Vec3(0, 0.95, 0);
    head.axis = Vec3(0, 1, 0);
    head.ref = Vec3(0, 0, 1);
    head.segments = 32;
    head.u0 = 1;
    head.u1 = 0;
    LatheSegment shell;
    shell.material = m.face;
    const int rings = 16;
    for (int k = 0; k <= rings; ++k) {
        double lat = -kPi / 2 + kPi * k / rings;
        shell.pts.push_back(
            {0.95 * std::cos(lat), 0.88 * std::sin(lat), 1.0 - static_cast<double>(k) / rings});
    }
    shell.pts.front().r = 0;
    shell.pts.back().r = 0;
    head.segs = {shell};
    size_t first = gen::AddLathe(mb, head);
    CheckOutward(mb, first, "head");
    for (int s = -1; s <= 1; s += 2) {
        RoundedBox ear = MakeBox(Vec3(s * 0.93, 0.95, 0), Vec3(0.11, 0.24, 0.24), 0.1, m.accent, 2);
        Box(mb, ear, "ear");
    }
    Box(mb, CapsuleY(Vec3(0, 1.98, 0), 0.05, 0.2, m.white), "antenna");
    Box(mb, Sphere(Vec3(0, 2.24, 0), 0.13, m.accent), "antenna tip");
    return mb;
}

MeshBuilder MakeUpperArm() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, false);
    Box(mb, Sphere(Vec3(0, 0, 0), 0.42, m.accent), "shoulder");
    Box(mb, CapsuleX(Vec3(0.78, 0, 0), 0.3, 0.78, m.white), "upper arm");
    return mb;
}

MeshBuilder MakeHand() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, false);
    Box(mb, MakeBox(Vec3(0.02, 0, 0), Vec3(0.09, 0.35, 0.35), 0.09, m.white, 2), "cuff");
    Box(mb, MakeBox(Vec3(0.42, 0, 0), Vec3(0.36, 0.33, 0.3), 0.27, m.accent), "mitten");
    Box(mb, MakeBox(Vec3(0.24, 0.06, 0.3), Vec3(0.11, 0.11, 0.17), 0.1, m.accent), "thumb");
    return mb;
}

MeshBuilder MakeThigh() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, false);
    Box(mb, CapsuleY(Vec3(0, -0.45, 0), 0.38, 0.62, m.white), "thigh");
    return mb;
}

MeshBuilder MakeLeg() {
    MeshBuilder mb;
    FigureMaterials m = AddFigureMaterials(mb, false);
    Box(mb, Sphere(Vec3(0, 0, 0), 0.36, m.accent), "knee");
    Box(mb, CapsuleY(Vec3(0, -0.82, 0), 0.33, 0.86, m.white), "shin");
    RoundedBox boot = MakeBox(Vec3(0, -1.78, 0.1), Vec3(0.42, 0.22, 0.58), 0.18, m.accent);
    boot.divisions[2] = 2;
    Box(mb, boot, "boot");
    return mb;
}

MeshBuilder Mirrored(MeshBuilder mb) {
    mb.MirrorX();
    return mb;
}

// A latitude-longitude face: eyes, cheeks and a small smile at the front.
gen::Image MakeFaceTexture() {
    const int W = 512, H = 256;
    gen::Image img(W, H, 3);
    const Vec3 skin(0.96, 0.96, 0.93), eye(0.12, 0.13, 0.18), blush(1.0, 0.72, 0.74);
    const double rx = 0.95, ry = 0.88;   // head radii: shapes are drawn in surface units
    const double aa = 2 * kPi * rx / W;  // about one texel on the surface
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            double u = (x + 0.5) / W, v = (y + 0.5) / H;
            double lon = (u - 0.5) * 2 * kPi;  // +: to the right of the face as seen
            double lat = (0.5 - v) * kPi;
            double sx = lon * std::cos(lat) * rx, sy = lat * ry;
            Vec3 c = skin;
            for (int s = -1; s <= 1; s += 2) {
                // Cheeks, soft.
                double cx = sx - s * 0.62, cy = sy + 0.24;
                double dc = std::hypot(cx / 0.18, cy / 0.11);
                c = Mix(c, blush, 0.55 * (1 - Smoothstep(0.6, 1.0, dc)));
                // Eyes: tall ovals with a small highlight.
                double ex = sx - s * 0.40, ey = sy - 0.06;
                double de = (std::hypot(ex / 0.125, ey / 0.19) - 1) * 0.125;
                c = Mix(c, eye, 1 - Smoothstep(-aa, aa, de));
                double dh = std::hypot(ex + 0.038, ey - 0.075) - 0.04;
                c = Mix(c, Vec3(1, 1, 1), (1 - Smoothstep(-aa, aa, dh)) * (1 - Smoothstep(-aa, aa, de)));
            }
            // Smile: the lower part of a ring.
            double mx = sx, my = sy + 0.1;
            double ring = std::fabs(std::hypot(mx, my) - 0.18) - 0.022;
            double lower = Smoothstep(0.02, -0.04, my);
            c = Mix(c, Vec3(0.45, 0.22, 0.24), (1 - Smoothstep(-aa, aa, ring)) * lower);
            float* p = img.At(x, y);
            p[0] = static_cast<float>(c.x);
            p[1] = static_cast<float>(c.y);
            p[2] = static_cast<float>(c.z);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = gen::OutputRoot(argc, argv);
    bool ok = true;

    MeshBuilder body = MakeCarBody();
    ok &= WriteModel(body, root, "car/Sbody.x", "car_body");
    MeshBuilder tire = MakeTire();
    ok &= WriteModel(tire, root, "car/Stire.x", "car_tire");
    ok &= gen::WritePng(MakeTireTexture(), root + "/TEXTURE/car/tire.png");

    MeshBuilder torso = MakeFigureBody(), head = MakeFigureHead();
    MeshBuilder arm = MakeUpperArm(), hand = MakeHand(), thigh = MakeThigh(), leg = MakeLeg();
    ok &= WriteModel(torso, root, "siro/00_body.x", "siro_body");
    ok &= WriteModel(head, root, "siro/01_head.x", "siro_head");
    ok &= WriteModel(arm, root, "siro/02_Lude.x", "siro_upper_arm_L");
    ok &= WriteModel(hand, root, "siro/03_Lte.x", "siro_hand_L");
    MeshBuilder armR = Mirrored(arm), handR = Mirrored(hand);
    ok &= WriteModel(armR, root, "siro/04_Rude.x", "siro_upper_arm_R");
    ok &= WriteModel(handR, root, "siro/05_Rte.x", "siro_hand_R");
    ok &= WriteModel(thigh, root, "siro/06_Lmomo.x", "siro_thigh_L");
    ok &= WriteModel(leg, root, "siro/07_Lasi.x", "siro_leg_L");
    MeshBuilder thighR = Mirrored(thigh), legR = Mirrored(leg);
    ok &= WriteModel(thighR, root, "siro/08_Rmomo.x", "siro_thigh_R");
    ok &= WriteModel(legR, root, "siro/09_Rasi.x", "siro_leg_R");
    ok &= gen::WritePng(MakeFaceTexture(), root + "/TEXTURE/siro/face.png");

    if (!ok || !g_ok) {
        std::fprintf(stderr, "make_models: failed\n");
        return 1;
    }
    return 0;
}
