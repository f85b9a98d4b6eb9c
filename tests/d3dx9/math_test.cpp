/*
 * Checks the matrix and vector helpers against hand-worked numbers: products apply their left
 * operand first (row vectors times matrices), rotations are left-handed, and yaw-pitch-roll is a
 * fixed product of single-axis rotations. It also covers inverses (including singular input), the
 * look-at and perspective and ortho builders, coordinate versus normal transforms, and the vector
 * helpers. The three local helpers compare with a tolerance, and Transform always goes through the
 * w-dividing coordinate transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx9/d3dx9_math.h"

namespace {

// Default absolute tolerance per component; some tests loosen it where large or accumulated values
// lose float precision.
constexpr float kEps = 1e-5f;

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

void ExpectIdentity(const D3DXMATRIX& m, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), r == c ? 1.0f : 0.0f, eps) << r << "," << c;
}

// Uses TransformCoord, which divides by the resulting w, so perspective and non-unit w rows give
// projected coordinates.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(D3DXMath, ProductAppliesLeftOperandFirst) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 10, 20, 30);
    // Scale then translate versus translate then scale.
    ExpectVec(Transform(D3DXVECTOR3(1, 1, 1), s * t), 12, 23, 34);
    // Translate first gives (11,21,31), then scaling by (2,3,4) gives (22,63,124); scale first
    // gives (2,3,4) plus (10,20,30).
    ExpectVec(Transform(D3DXVECTOR3(1, 1, 1), t * s), 22, 63, 124);

    D3DXMATRIX viaFunction;
    D3DXMatrixMultiply(&viaFunction, &s, &t);
    EXPECT_EQ(viaFunction, s * t);
    // Aliased output.
    D3DXMATRIX a = s;
    // Output and first input are the same matrix, so the multiply must not overwrite entries it
    // still needs to read.
    D3DXMatrixMultiply(&a, &a, &t);
    EXPECT_EQ(a, s * t);
    D3DXMATRIX b = s;
    b *= t;
    EXPECT_EQ(b, s * t);
}

TEST(D3DXMath, SingleAxisRotationsAreLeftHanded) {
    D3DXMATRIX m;
    const float q = D3DX_PI / 2;
    D3DXMatrixRotationY(&m, q);  // +z turns to +x
    ExpectVec(Transform(D3DXVECTOR3(0, 0, 1), m), 1, 0, 0);
    D3DXMatrixRotationX(&m, q);  // +y turns to +z
    ExpectVec(Transform(D3DXVECTOR3(0, 1, 0), m), 0, 0, 1);
    D3DXMatrixRotationZ(&m, q);  // +x turns to +y
    ExpectVec(Transform(D3DXVECTOR3(1, 0, 0), m), 0, 1, 0);
}

TEST(D3DXMath, YawTurnsPlusZToSinCos) {
    for (float theta : {0.0f, 0.3f, 1.0f, -2.0f, 3.0f}) {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, theta, 0, 0);
        // For theta 0 this is (0,0,1); for theta pi/2 it would be (1,0,0), matching RotationY
        // above.
        ExpectVec(Transform(D3DXVECTOR3(0, 0, 1), m), std::sin(theta), 0, std::cos(theta));
    }
}

TEST(D3DXMath, YawPitchRollIsRollThenPitchThenYaw) {
    const float yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
    D3DXMATRIX ypr, x, y, z;
    D3DXMatrixRotationYawPitchRoll(&ypr, yaw, pitch, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    D3DXMatrixRotationZ(&z, roll);
    // Under the left-first rule this applies roll about z, then pitch about x, then yaw about y.
    D3DXMATRIX expected = z * x * y;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(ypr(r, c), expected(r, c), kEps);
    // A different order gives a different matrix, so the check above means something.
    D3DXMATRIX other = y * x * z;
    // Two off-diagonal entries must differ by more than 0.01 in total, which proves the order
    // matters for these angles.
    EXPECT_GT(std::fabs(other(0, 1) - expected(0, 1)) + std::fabs(other(2, 0) - expected(2, 0)), 0.01f);
}

TEST(D3DXMath, InverseTimesMatrixIsIdentity) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, 2, 0.5f, 3);
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, 1.2f, -0.8f);
    D3DXMatrixTranslation(&t, 5, -7, 11);
    D3DXMATRIX m = s * r * t;
    D3DXMATRIX inv;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    // Rotation and translation have determinant 1, so only the scaling counts: 2 * 0.5 * 3 = 3.
    EXPECT_NEAR(det, 3.0f, 1e-4f);
    ExpectIdentity(inv * m);
    ExpectIdentity(m * inv);

    // A perspective matrix (w row) inverts too.
    D3DXMATRIX p;
    // This matrix has a non-trivial last column, so the inverse must handle a general 4x4 and not
    // only affine ones; the tolerance is loosened to 1e-4.
    D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 4, 4.0f / 3.0f, 1.0f, 1000.0f);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &p), nullptr);
    ExpectIdentity(inv * p, 1e-4f);
}

TEST(D3DXMath, InverseOfSingularMatrixIsNullAndLeavesOutput) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 1, 0, 1);
    D3DXMATRIX out;
    D3DXMatrixTranslation(&out, 1, 2, 3);
    const D3DXMATRIX before = out;
    float det = 42;
    // A zero y scale makes the determinant 0: the call returns null, writes 0 through the
    // determinant pointer and leaves the output untouched.
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &s), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, before);

    D3DXMATRIX zero;
    std::memset(&zero, 0, sizeof(zero));
    // The determinant pointer may be null, even on the failing path.
    EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &zero), nullptr);
}

TEST(D3DXMath, LookAtMovesEyeToOriginFacingPlusZ) {
    D3DXVECTOR3 eye(0, 2, 5), at(0, 2, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectVec(Transform(eye, view), 0, 0, 0);
    ExpectVec(Transform(at, view), 0, 0, 5);  // straight ahead, 5 away
    // Looking down -z world: world -x is to the viewer's right, world +y up.
    ExpectVec(Transform(D3DXVECTOR3(-1, 2, 5), view), 1, 0, 0);
    ExpectVec(Transform(D3DXVECTOR3(0, 3, 5), view), 0, 1, 0);
}

TEST(D3DXMath, PerspectiveMapsNearAndFarToZeroAndOne) {
    const float zn = 1.0f, zf = 1000.0f, fov = D3DX_PI / 4, aspect = 800.0f / 600.0f;
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, fov, aspect, zn, zf);
    EXPECT_NEAR(Transform(D3DXVECTOR3(0, 0, zn), p).z, 0.0f, kEps);
    EXPECT_NEAR(Transform(D3DXVECTOR3(0, 0, zf), p).z, 1.0f, kEps);
    // At z = 10: 1000/999 * (1 - 0.1), about 0.9009.
    EXPECT_NEAR(Transform(D3DXVECTOR3(0, 0, 10), p).z, zf / (zf - zn) * (1 - zn / 10), kEps);
    // The top edge of the view at distance d maps to y = 1, the right edge to x = 1.
    const float d = 10, half = d * std::tan(fov / 2);
    // half = 10 * tan(pi/8), about 4.142, and x = half * 4/3, about 5.523; both edges reach 1
    // after the w divide, with z unchanged from the centre point.
    ExpectVec(Transform(D3DXVECTOR3(half * aspect, half, d), p), 1, 1, Transform(D3DXVECTOR3(0, 0, d), p).z);
}

TEST(D3DXMath, TransformCoordDividesByWButNormalIgnoresTranslation) {
    // Rows are 2 times the identity, then (4,6,8,2): (1,1,1) becomes (6,8,10) with w = 2, so
    // dividing gives (3,4,5).
    D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 6, 8, 2);
    ExpectVec(Transform(D3DXVECTOR3(1, 1, 1), m), 3, 4, 5);
    D3DXVECTOR3 n, v(1, 1, 1);
    // The normal transform uses only the upper 3x3, so the translation and w row drop out and
    // (1,1,1) becomes (2,2,2).
    D3DXVec3TransformNormal(&n, &v, &m);
    ExpectVec(n, 2, 2, 2);
}

TEST(D3DXMath, VectorHelpers) {
    D3DXVECTOR3 v(3, 4, 12), n;
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&v), 169);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 13);
    D3DXVec3Normalize(&n, &v);
    ExpectVec(n, 3.0f / 13, 4.0f / 13, 12.0f / 13);
    D3DXVECTOR3 zero(0, 0, 0);
    // A zero vector normalises to zero rather than dividing by a zero length.
    D3DXVec3Normalize(&n, &zero);
    ExpectVec(n, 0, 0, 0);
    EXPECT_FALSE(std::isnan(n.x));
    // In place.
    D3DXVec3Normalize(&v, &v);
    ExpectVec(v, 3.0f / 13, 4.0f / 13, 12.0f / 13);

    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), c;
    D3DXVec3Cross(&c, &x, &y);
    ExpectVec(c, 0, 0, 1);
    D3DXVec3Cross(&x, &x, &y);  // aliased
    ExpectVec(x, 0, 0, 1);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&y, &c), 0);

    D3DXVECTOR2 v2(3, 4), n2;
    EXPECT_FLOAT_EQ(D3DXVec2Length(&v2), 5);
    D3DXVec2Normalize(&n2, &v2);
    EXPECT_NEAR(n2.x, 0.6f, kEps);
    EXPECT_NEAR(n2.y, 0.8f, kEps);
}

TEST(D3DXMath, IdentityTransposeAndOrtho) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));
    // _42 is row 4, column 2; transposing moves it to _24.
    m._42 = 1;
    EXPECT_FALSE(D3DXMatrixIsIdentity(&m));
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    EXPECT_EQ(t._24, 1.0f);
    EXPECT_EQ(t._42, 0.0f);

    D3DXMATRIX o;
    // Screen-style box: left 0, right 800, bottom 600, top 0, so pixel (0,0) maps to clip (-1,1)
    // and (800,600) to (1,-1), with z 0..1 kept as 0..1.
    D3DXMatrixOrthoOffCenterLH(&o, 0, 800, 600, 0, 0, 1);
    ExpectVec(Transform(D3DXVECTOR3(0, 0, 0), o), -1, 1, 0);
    ExpectVec(Transform(D3DXVECTOR3(800, 600, 1), o), 1, -1, 1);
}

}  // namespace
