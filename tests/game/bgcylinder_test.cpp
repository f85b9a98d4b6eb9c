// The backdrop tube: its mesh, its colour and the states around its draw.
#include <cmath>

#include "game_fixture.h"
#include "scene/scene3d.h"

namespace {

using A = GameTestAccess;

const D3DCOLOR OPAQUE_BLACK = 0xFF000000u;

class BgCylinderTest : public ManagerFixture {
protected:
    // Locking with offset and size 0 locks the whole buffer; NumVertex vertices are copied out.
    // The result is empty when there is no buffer or the lock fails.
    static std::vector<VERTEX_3D> Vertices(CBgCylinder* bg) {
        std::vector<VERTEX_3D> out;
        LPDIRECT3DVERTEXBUFFER9 vb = A::VertexBuffer(bg);
        if (!vb) return out;
        VERTEX_3D* data = nullptr;
        if (FAILED(vb->Lock(0, 0, reinterpret_cast<void**>(&data), 0)) || !data) return out;
        out.assign(data, data + A::NumVertex(bg));
        vb->Unlock();
        return out;
    }
    static std::vector<WORD> Indices(CBgCylinder* bg) {
        std::vector<WORD> out;
        LPDIRECT3DINDEXBUFFER9 ib = A::IndexBuffer(bg);
        if (!ib) return out;
        WORD* data = nullptr;
        if (FAILED(ib->Lock(0, 0, reinterpret_cast<void**>(&data), 0)) || !data) return out;
        // The index count comes from GetNumIndex, so the copy has exactly as many entries as the
        // draw uses.
        out.assign(data, data + *bg->GetNumIndex());
        ib->Unlock();
        return out;
    }
    static CBgCylinder* TitleBackdrop() {
        // The size gives a radius of 1000 in x and z and a height of 500 per ring step in y; the
        // last argument is the value that NonPositiveBoxFlameAssertsButStillBuildsTheBackdrop sets
        // to 0.
        return CBgCylinder::Create(D3DXVECTOR3(0, -42, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 500, 1000),
                                   "data/TEXTURE/BG/WtoB.png", 2);
    }
};

// 32 divisions around and 1 up give 33 x 2 = 66 vertices, stored ring by ring at row * 33 + col.
// Column 32 lands on column 0's position but with u = 1, so the texture closes the seam without
// wrapping back.
TEST_F(BgCylinderTest, TitleBackdropIsAnUprightTubeOfTwoRings) {
    CBgCylinder* bg = TitleBackdrop();
    EXPECT_EQ(ScenesOf<CBgCylinder>(1).size(), 1u);
    EXPECT_EQ(*bg->GetPos(), D3DXVECTOR3(0, -42, 0));
    EXPECT_EQ(A::TexFile(bg), "data/TEXTURE/BG/WtoB.png");
    EXPECT_EQ(*bg->GetDivAround(), 32);
    EXPECT_EQ(*bg->GetDivUp(), 1);
    ASSERT_EQ(A::NumVertex(bg), 66);
    ASSERT_EQ(*bg->GetNumIndex(), 66);

    const std::vector<VERTEX_3D> vtx = Vertices(bg);
    ASSERT_EQ(vtx.size(), 66u);
    for (int row = 0; row <= 1; ++row) {
        for (int col = 0; col <= 32; ++col) {
            SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
            const VERTEX_3D& v = vtx[row * 33 + col];
            const float angle = col * (6.2831855f / 32);
            EXPECT_NEAR(v.pos.x, std::cos(angle) * 1000.0f, 1e-2f);
            EXPECT_NEAR(v.pos.z, std::sin(angle) * 1000.0f, 1e-2f);
            EXPECT_FLOAT_EQ(v.pos.y, row * 500.0f);  // rows rise from the position
            EXPECT_EQ(v.normal, D3DXVECTOR3(0, 1, 0));
            EXPECT_EQ(v.diffuse, OPAQUE_BLACK);
            EXPECT_FLOAT_EQ(v.tex.x, col / 32.0f);
            EXPECT_FLOAT_EQ(v.tex.y, row == 0 ? 1.0f : 0.0f);  // upright image
        }
    }

    // One band in strip order: each column gives the upper ring's vertex 33 + m and then the lower
    // ring's m, 2 x 33 = 66 indices.
    std::vector<WORD> expected;
    for (int m = 0; m <= 32; ++m) {
        expected.push_back(static_cast<WORD>(33 + m));
        expected.push_back(static_cast<WORD>(m));
    }
    EXPECT_EQ(Indices(bg), expected);
}

// Update copies the colour into every vertex as ARGB: (255, 192, 64, 255) gives 0xFFFFC040.
TEST_F(BgCylinderTest, UpdateWritesTheColourIntoEveryVertex) {
    CBgCylinder* bg = TitleBackdrop();
    bg->SetColor(255, 192, 64, 255);
    bg->Update();
    for (const VERTEX_3D& v : Vertices(bg)) EXPECT_EQ(v.diffuse, 0xFFFFC040u);
    // Channels keep only their low eight bits.
    bg->SetColor(256, -1, 0, 511);
    bg->Update();
    for (const VERTEX_3D& v : Vertices(bg)) EXPECT_EQ(v.diffuse, 0xFF00FF00u);
}

// With 4 around and 2 up there are 5 vertices per ring and 3 rings, 15 in all. Each band gives 10
// indices; the band's last index (4) and the next band's first (10) are repeated, so 10 + 2 + 10 =
// 22 indices. Each ring step rises by the full size y, so ring 2 sits at y = 10, and v falls from
// 1 to 0.5 to 0.
TEST_F(BgCylinderTest, BandsAreJoinedByDegenerateTriangles) {
    CBgCylinder* bg = TitleBackdrop();
    bg->SetSize(D3DXVECTOR3(10, 5, 10));
    ASSERT_EQ(bg->MakeVertex(4, 2), S_OK);
    const std::vector<WORD> expected = {5,  0,  6, 1,  7, 2,  8, 3,  9, 4,  4,
                                        10, 10, 5, 11, 6, 12, 7, 13, 8, 14, 9};
    EXPECT_EQ(Indices(bg), expected);
    EXPECT_EQ(A::NumVertex(bg), 15);
    const std::vector<VERTEX_3D> vtx = Vertices(bg);
    ASSERT_EQ(vtx.size(), 15u);
    EXPECT_FLOAT_EQ(vtx[10].pos.y, 10.0f);
    EXPECT_FLOAT_EQ(vtx[10].tex.y, 0.0f);
    EXPECT_FLOAT_EQ(vtx[5].tex.y, 0.5f);
}

// The draw turns lighting off, clamps U and V (3), and draws a triangle strip (5) of 66 vertices
// and 64 triangles. It then sets wrap (1) and lighting on, even though lighting was off before the
// draw, so the state is set rather than restored.
TEST_F(BgCylinderTest, DrawIsUnlitAndClampedAndLeavesWrapAndLightingOn) {
    CBgCylinder* bg = TitleBackdrop();
    LPDIRECT3DDEVICE9 device = CRenderer::GetDevice();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3d9rec::ClearCalls();

    bg->Draw();

    std::vector<std::string> names;
    for (const std::string& line : d3d9rec::Calls()) {
        const std::string name = line.substr(0, line.find('('));
        if (name == "SetRenderState" || name == "SetSamplerState" || name == "DrawIndexedPrimitive")
            names.push_back(line);
    }
    const std::vector<std::string> expected = {
        "SetRenderState(137,0)",  "SetSamplerState(0,1,3)",
        "SetSamplerState(0,2,3)", "DrawIndexedPrimitive(5,0,0,66,0,64)",
        "SetSamplerState(0,1,1)", "SetSamplerState(0,2,1)",
        "SetRenderState(137,1)",
    };
    EXPECT_EQ(names, expected);
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
}

TEST_F(BgCylinderTest, NonPositiveBoxFlameAssertsButStillBuildsTheBackdrop) {
    CBgCylinder* bg = CBgCylinder::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
                                          D3DXVECTOR3(1000, 500, 1000), "data/TEXTURE/BG/WtoB.png", 0);
    // The matching reports are counted rather than the whole list compared, so other reports do
    // not fail the test; exactly one must match.
    int reports = 0;
    for (const std::string& report : win32test::TakeAssertions())
        reports += report.find("createBoxFlameの値が0以下です") != std::string::npos;
    EXPECT_EQ(reports, 1);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(Vertices(bg).size(), 66u);
    EXPECT_EQ(Indices(bg).size(), 66u);
}

// Each of these division pairs makes MakeVertex return E_FAIL and leaves no vertex buffer. Update
// and Draw must still run with no buffers, and ReleaseAll frees the scene made with new.
TEST_F(BgCylinderTest, ImpossibleDivisionsBuildNothingAndDrawSafely) {
    CBgCylinder* bg = new CBgCylinder(1);
    bg->Init();
    for (auto [around, vertical] :
         {std::pair{0, 1}, std::pair{4, 0}, std::pair{-3, 2}, std::pair{300, 300}}) {
        SCOPED_TRACE(testing::Message() << around << "x" << vertical);
        EXPECT_EQ(bg->MakeVertex(around, vertical), E_FAIL);
        EXPECT_EQ(A::VertexBuffer(bg), nullptr);
    }
    bg->Update();
    bg->Draw();
    CScene::ReleaseAll();
}

// Init puts the transform, size and colour back to their defaults and empties the texture name,
// even on a backdrop built by Create.
TEST_F(BgCylinderTest, InitResetsTransformColourAndTexture) {
    CBgCylinder* bg = TitleBackdrop();
    bg->SetScale(D3DXVECTOR3(2, 2, 2));
    bg->Init();
    EXPECT_EQ(*bg->GetPos(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(*bg->GetRot(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(*bg->GetScale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(*bg->GetSize(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(*bg->GetColorR(), 0);
    EXPECT_EQ(*bg->GetColorA(), 255);
    EXPECT_EQ(A::TexFile(bg), "");
}

}  // namespace
