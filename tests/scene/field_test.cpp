// The height field: its table, grid, strip, normals, draw and ground queries.
#include <cmath>

#include "scene_fixture.h"

namespace {

class FieldTest : public SceneTest {
protected:
    CSceneField* GameField() {
        return CSceneField::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000),
                                   "data/TEXTURE/kusa.jpg");
    }
};

TEST(FieldTable, RingsOfTheTable) {
    for (int a = 0; a <= 16; a++) {
        for (int b = 0; b <= 16; b++) {
            const int k = std::min(std::min(a, b), std::min(16 - a, 16 - b));
            const float expected = k == 0 ? -100.0f : (k == 1 ? 100.0f : 0.0f);
            EXPECT_EQ(g_fieldHeight[a][b], expected) << a << "," << b;
        }
    }
}

TEST_F(FieldTest, HeightsOfTheGameField) {
    CSceneField* field = GameField();
    struct Case {
        float x, z, height;
        bool on;
    };
    const Case cases[] = {
        {0, 0, 0, true},        {437.5f, 0, 100, true},  {406.25f, 0, 50, true}, {468.75f, 0, 0, true},
        {500, 0, -100, true},   {500.1f, 0, 0, false},   {0, -500.1f, 0, false}, {-437.5f, 0, 100, true},
        {0, 437.5f, 100, true}, {0, -406.25f, 50, true}, {-600, 700, 0, false},  {-500, -500, -100, true},
    };
    for (const Case& c : cases) {
        for (float y : {-1000.0f, 0.0f, 55.0f}) {
            bool on = !c.on;
            const float h = field->GetHeight(D3DXVECTOR3(c.x, y, c.z), &on);
            EXPECT_NEAR(h, c.height, 1e-3f) << c.x << "," << c.z;
            EXPECT_EQ(on, c.on) << c.x << "," << c.z;
        }
    }
    // A null flag is allowed.
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(437.5f, 0, 0), nullptr), 100.0f, 1e-3f);
    EXPECT_EQ(field->GetHeight(D3DXVECTOR3(900, 0, 0), nullptr), 0.0f);
}

TEST_F(FieldTest, HeightOnTheBankDiagonal) {
    CSceneField* field = GameField();
    // Cell with corners x 375..437.5 and z 375..437.5; the diagonal runs from (375, 437.5) to (437.5, 375).
    // Corner heights: A(375, 437.5) = 100, B(437.5, 437.5) = 100, C(375, 375) = 0, D(437.5, 375) = 100.
    // (390, 390) lies on the -x side of the diagonal: the plane through A, C, D rises 100 per cell
    // along both x and z from C.
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(390.0f, 0, 390.0f), nullptr), 48.0f, 1e-3f);
    // A point on the diagonal itself is answered by that first triangle, and both agree there.
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(406.25f, 0, 406.25f), nullptr), 100.0f, 1e-3f);
    // On the +x side (triangle A, D, B) the surface is flat at 100.
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(430.0f, 0, 430.0f), nullptr), 100.0f, 1e-3f);
}

TEST_F(FieldTest, NoGridMeansOffField) {
    CSceneField* field = new CSceneField(4);
    field->Init();
    bool on = true;
    EXPECT_EQ(field->GetHeight(D3DXVECTOR3(0, 0, 0), &on), 0.0f);
    EXPECT_FALSE(on);

    // A failed vertex buffer leaves the grid unbuilt; nothing is drawn and the field answers off-field.
    CSceneField* failed = new CSceneField(4);
    failed->Init();
    failed->SetSize(D3DXVECTOR3(1000, 1, 1000));
    d3d9rec::FailNext("CreateVertexBuffer");
    EXPECT_EQ(failed->MakeVertex(m_device), E_FAIL);
    on = true;
    EXPECT_EQ(failed->GetHeight(D3DXVECTOR3(0, 0, 0), &on), 0.0f);
    EXPECT_FALSE(on);
    d3d9rec::ClearCalls();
    failed->Update();
    failed->Draw();
    EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
}

TEST_F(FieldTest, TriangleTestAdmitsCounterClockwiseOnly) {
    CSceneField* field = new CSceneField(4);
    const D3DXVECTOR3 a(0, 0, 0), b(10, 0, 0), c(0, 0, 10);  // counter-clockwise seen from above
    D3DXVECTOR3 n(7, 7, 7);
    EXPECT_TRUE(field->IsInTriangle(D3DXVECTOR3(2, 99, 2), a, b, c, &n));
    EXPECT_TRUE(NearVec(n, D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(field->IsInTriangle(D3DXVECTOR3(5, 0, 0), a, b, c, &n));  // on an edge
    EXPECT_TRUE(field->IsInTriangle(D3DXVECTOR3(0, 0, 0), a, b, c, &n));  // on a corner
    n = D3DXVECTOR3(7, 7, 7);
    EXPECT_FALSE(field->IsInTriangle(D3DXVECTOR3(8, 0, 8), a, b, c, &n));
    EXPECT_EQ(n, D3DXVECTOR3(7, 7, 7));
    // The same corners clockwise admit nothing, not even the inside.
    EXPECT_FALSE(field->IsInTriangle(D3DXVECTOR3(2, 0, 2), a, c, b, &n));
    EXPECT_FALSE(field->IsInTriangle(D3DXVECTOR3(0, 0, 0), a, c, b, &n) &&
                 field->IsInTriangle(D3DXVECTOR3(2, 0, 2), a, c, b, &n));
    // A sloped triangle gives a unit normal leaning away from the rise.
    const D3DXVECTOR3 ra(0, 0, 0), rb(10, 10, 0), rc(0, 0, 10);
    ASSERT_TRUE(field->IsInTriangle(D3DXVECTOR3(1, 0, 1), ra, rb, rc, &n));
    EXPECT_TRUE(NearVec(n, D3DXVECTOR3(-std::sqrt(0.5f), std::sqrt(0.5f), 0)));
}

TEST_F(FieldTest, BuildsGridStripAndNormals) {
    CSceneField* field = GameField();
    EXPECT_EQ(field->GetType(), 8);
    EXPECT_EQ(field->GetKind(), 5);
    EXPECT_EQ(CScene::GetList(4)->back(), field);
    ASSERT_EQ(SceneTestAccess::FieldVertexCount(field), 289);
    ASSERT_EQ(SceneTestAccess::FieldIndexCount(field), 574);
    EXPECT_EQ(Calls("CreateVertexBuffer"),
              (std::vector<std::string>{"CreateVertexBuffer(10404,8,338,1,vb1,null)"}));
    EXPECT_EQ(Calls("CreateIndexBuffer"),
              (std::vector<std::string>{"CreateIndexBuffer(1148,8,101,1,ib1,null)"}));

    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(field), 289);
    ASSERT_EQ(v.size(), 289u);
    // Row 0 on the +z edge, column 0 on the -x edge; texture repeats per cell.
    EXPECT_TRUE(NearVec(v[0].pos, D3DXVECTOR3(-500, -100, 500)));
    EXPECT_TRUE(NearVec(v[17 + 1].pos, D3DXVECTOR3(-437.5f, 100, 437.5f)));
    EXPECT_TRUE(NearVec(v[17 * 8 + 8].pos, D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(NearVec(v[288].pos, D3DXVECTOR3(500, -100, -500)));
    EXPECT_EQ(v[17 * 3 + 5].tex, D3DXVECTOR2(5, 3));
    EXPECT_EQ(v[100].diffuse, 0xFFFFFFFFu);
    // Interior normals lean away from the rise; the flat floor faces up.
    const float r29 = std::sqrt(29.0f), r57 = std::sqrt(57.0f);
    const struct {
        int i, j;
        D3DXVECTOR3 normal;
    } normals[] = {
        {8, 8, D3DXVECTOR3(0, 1, 0)},                     // the floor
        {8, 14, D3DXVECTOR3(-2 / r29, 5 / r29, 0)},       // x = 375: (-100, 125 + 125, 0)
        {2, 8, D3DXVECTOR3(0, 5 / r29, -2 / r29)},        // z = 375: (0, 125 + 125, -100)
        {1, 1, D3DXVECTOR3(-4 / r57, 5 / r57, 4 / r57)},  // the crest's corner: (-200, 250, 200)
    };
    for (const auto& n : normals)
        EXPECT_TRUE(NearVec(v[17 * n.i + n.j].normal, n.normal, 1e-5f)) << n.i << "," << n.j;

    // Border normals reach the buffer through Update.
    field->Update();
    const std::vector<VERTEX_3D> u = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(field), 289);
    for (int k : {0, 16, 272, 288, 5, 17 * 7, 17 * 7 + 16, 283})
        EXPECT_EQ(u[k].normal, D3DXVECTOR3(0, 1, 0)) << k;

    const std::vector<WORD> idx = ReadIndices(SceneTestAccess::FieldIdxBuff(field), 574);
    ASSERT_EQ(idx.size(), 574u);
    // Band 0 starts on its lower row and alternates; then the join to band 1.
    EXPECT_EQ((std::vector<WORD>(idx.begin(), idx.begin() + 6)), (std::vector<WORD>{17, 0, 18, 1, 19, 2}));
    EXPECT_EQ(idx[33], 16);
    EXPECT_EQ(idx[34], 16);  // last of band 0 repeated
    EXPECT_EQ(idx[35], 34);  // first of band 1 repeated
    EXPECT_EQ(idx[36], 34);
    EXPECT_EQ(idx[37], 17);
    EXPECT_EQ(idx[573], 271);
    int real = 0;
    for (size_t k = 0; k + 2 < idx.size(); k++) {
        if (idx[k] != idx[k + 1] && idx[k + 1] != idx[k + 2] && idx[k] != idx[k + 2]) real++;
    }
    EXPECT_EQ(real, 512);
}

// Building again replaces the tables rather than adding to them: heights and
// normals follow the new size.
TEST_F(FieldTest, ASecondBuildStartsFromEmptyTables) {
    CSceneField* field = GameField();
    field->SetSize(D3DXVECTOR3(1000, 2, 1000));  // banks twice as high
    ASSERT_EQ(field->MakeVertex(m_device), S_OK);
    EXPECT_EQ(SceneTestAccess::FieldPositions(field).size(), 289u);
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(437.5f, 0, 0), nullptr), 200.0f, 1e-3f);
    EXPECT_NEAR(field->GetHeight(D3DXVECTOR3(406.25f, 0, 0), nullptr), 100.0f, 1e-3f);
    field->Update();
    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(field), 289);
    ASSERT_EQ(v.size(), 289u);
    const float r41 = std::sqrt(41.0f);
    EXPECT_TRUE(NearVec(v[17 * 8 + 14].normal, D3DXVECTOR3(-4 / r41, 5 / r41, 0), 1e-5f));  // (-200, 250, 0)
    EXPECT_TRUE(NearVec(v[0].normal, D3DXVECTOR3(0, 1, 0)));
}

// A buffer that could not be filled holds no normals to copy: Update copies as
// many as there are, none, and reads nothing past them.
TEST_F(FieldTest, UpdateCopiesNoMoreNormalsThanWereBuilt) {
    CSceneField* field = new CSceneField(4);
    field->Init();
    field->SetSize(D3DXVECTOR3(1000, 1, 1000));
    d3d9rec::FailNext("Lock");
    EXPECT_EQ(field->MakeVertex(m_device), E_FAIL);
    field->Update();
    const std::vector<VERTEX_3D> v = ReadVertices<VERTEX_3D>(SceneTestAccess::VtxBuff(field), 289);
    ASSERT_EQ(v.size(), 289u);
    for (const VERTEX_3D& vertex : v) ASSERT_EQ(vertex.normal, D3DXVECTOR3(0, 0, 0));
}

TEST_F(FieldTest, DrawsOneIndexedStripWithItsTexture) {
    const std::string tex = WritePng("grass.png", 0xFF00FF00);
    CSceneField* field =
        CSceneField::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1000, 1, 1000), tex);
    field->SetPos(D3DXVECTOR3(1, 2, 3));
    field->SetScale(D3DXVECTOR3(2, 2, 2));
    d3d9rec::ClearCalls();
    field->Draw();
    const std::vector<std::string>& calls = d3d9rec::Calls();
    ASSERT_EQ(calls.size(), 6u);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    world._11 = world._22 = world._33 = 2;
    world._41 = 1;
    world._42 = 2;
    world._43 = 3;
    D3DXMATRIX logged;
    ASSERT_TRUE(ParseTransform(calls[0], &logged));
    EXPECT_TRUE(MatrixNear(logged, world));
    EXPECT_EQ(calls[1], "SetFVF(338)");
    EXPECT_EQ(calls[2], "SetIndices(ib1)");
    EXPECT_EQ(calls[3], "SetTexture(0,tex1)");
    EXPECT_EQ(calls[4], "SetStreamSource(0,vb1,0,36)");
    EXPECT_EQ(calls[5], "DrawIndexedPrimitive(5,0,0,289,0,572)");
    EXPECT_TRUE(Calls("SetRenderState").empty());
}

}  // namespace
