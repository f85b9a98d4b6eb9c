// Models: the parent chain's transforms, Find, and drawing subsets with their materials.
#include <cmath>
#include <fstream>

#include "platform/win32/win_testing.h"
#include "scene_fixture.h"

namespace {

using ModelTest = SceneTest;

// Transforms a point, translation included, to find where a model's origin lands.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// Transforms a direction, ignoring translation, to read which way a model faces.
D3DXVECTOR3 Direction(const D3DXMATRIX& m, const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

// Draws the model and returns a reference to the world matrix that Draw stored. The next Draw of
// the same model overwrites it.
const D3DXMATRIX& DrawnWorld(CSceneModel* model) {
    model->Draw();
    return SceneTestAccess::ModelWorld(model);
}

TEST_F(ModelTest, UnparentedModelIsDrawnAtTwiceItsPosition) {
    const D3DXVECTOR3 p(1, 2, 3);
    CSceneModel* model = CSceneModel::Create(p, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "missing.x");
    // Drains the assertion raised for the file that does not exist, so it is not left pending for
    // later checks.
    win32test::TakeAssertions();  // the cache reports the missing file
    EXPECT_EQ(model->GetKind(), 3);
    EXPECT_EQ(model->GetName(), "missing.x");
    EXPECT_EQ(model->GetFileName(), "missing.x");
    EXPECT_EQ(CSceneModel::GetParent(model), nullptr);
    EXPECT_EQ(CSceneModel::GetParent(nullptr), nullptr);
    d3d9rec::ClearCalls();
    // With the offset Create leaves in place, position (1, 2, 3) is drawn at (2, 4, 6).
    EXPECT_TRUE(NearVec(Apply(DrawnWorld(model), D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(2, 4, 6)));
    // An uncached file: the world transform is set and nothing else happens.
    EXPECT_EQ(d3d9rec::Calls().size(), 1u);
    // The single logged call is a SetTransform, and no texture, material or draw call follows.
    EXPECT_EQ(d3d9rec::Calls()[0].rfind("SetTransform(256,", 0), 0u);

    model->SetOffsetPos(D3DXVECTOR3(0, 0, 0));
    // Zeroing the offset leaves only the position, so the origin lands at p.
    EXPECT_TRUE(NearVec(Apply(DrawnWorld(model), D3DXVECTOR3(0, 0, 0)), p));
}

TEST_F(ModelTest, SteeredTyreUnderATurnedBody) {
    const float theta = 0.7f;
    const float steer = 0.3f;
    CSceneModel* body = CSceneModel::Create(D3DXVECTOR3(10, 0.3f, 20), D3DXVECTOR3(0, theta, 0),
                                            D3DXVECTOR3(1, 1, 1), "body.x");
    body->SetOffsetPos(D3DXVECTOR3(0, 0.3f, 0));
    CSceneModel* tyre =
        CSceneModel::Create(D3DXVECTOR3(1, 0.38f, 2), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "tyre.x");
    tyre->SetParent(body);
    tyre->SetRot(D3DXVECTOR3(0, steer, 0));
    win32test::TakeAssertions();

    // The tyre steers by 0.3 under a body yawed by 0.7.
    const D3DXMATRIX& world = DrawnWorld(tyre);
    // The offset turned by the body's yaw about the body's own position.
    const D3DXVECTOR3 offset(1, 0.38f, 2);
    // Yaw about y in a left-handed frame: x' = x cos θ + z sin θ, z' = −x sin θ + z cos θ. The y
    // offset 0.38 is unchanged.
    const D3DXVECTOR3 turned(offset.x * std::cos(theta) + offset.z * std::sin(theta), offset.y,
                             -offset.x * std::sin(theta) + offset.z * std::cos(theta));
    // The expected origin adds the body's position (10, 0.3, 20) and no term from the body's
    // offset (0, 0.3, 0).
    EXPECT_TRUE(NearVec(Apply(world, D3DXVECTOR3(0, 0, 0)), turned + D3DXVECTOR3(10, 0.3f, 20)));
    // Facing yaw steer + theta: +z turns to (sin, 0, cos).
    EXPECT_TRUE(NearVec(Direction(world, D3DXVECTOR3(0, 0, 1)),
                        D3DXVECTOR3(std::sin(steer + theta), 0, std::cos(steer + theta))));
}

TEST_F(ModelTest, ChildOfAChildIsTurnedTwiceByItsParent) {
    const float a = 0.4f;
    CSceneModel* root =
        CSceneModel::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "r.x");
    root->SetOffsetPos(D3DXVECTOR3(0, 0, 0));
    CSceneModel* arm =
        CSceneModel::Create(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, a, 0), D3DXVECTOR3(1, 1, 1), "a.x");
    arm->SetParent(root);
    CSceneModel* hand =
        CSceneModel::Create(D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "h.x");
    hand->SetParent(arm);
    win32test::TakeAssertions();

    // The hand has no rotation of its own, yet faces yaw 2a, because the arm's yaw a enters the
    // chain twice.
    const D3DXMATRIX& world = DrawnWorld(hand);
    // Rotation chain: the hand's offset, the arm's offset (a), then the hand's own rotation;
    // translation: the hand's offset carried by the arm's world (yaw a) and the root's.
    EXPECT_TRUE(
        NearVec(Direction(world, D3DXVECTOR3(0, 0, 1)), D3DXVECTOR3(std::sin(2 * a), 0, std::cos(2 * a))));
    // The hand's offset (0, 0, 1) turned by the arm's yaw a gives (sin a, 0, cos a), plus the
    // arm's (0, 1, 0).
    EXPECT_TRUE(NearVec(Apply(world, D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(std::sin(a), 1, std::cos(a))));
}

TEST_F(ModelTest, ParentLinksThatWouldLoopAreRefused) {
    CSceneModel* a = new CSceneModel(4);
    CSceneModel* b = new CSceneModel(4);
    CSceneModel* c = new CSceneModel(4);
    b->SetParent(a);
    c->SetParent(b);
    // a under c would close the loop a→b→c→a, and a under itself is a loop of one. Both are
    // refused with one assertion each, two in all.
    a->SetParent(c);
    a->SetParent(a);
    EXPECT_EQ(win32test::TakeAssertions().size(), 2u);
    EXPECT_EQ(SceneTestAccess::Parent(a), nullptr);
    // A null parent clears the link.
    c->SetParent(nullptr);
    EXPECT_EQ(SceneTestAccess::Parent(c), nullptr);
    // Unset offsets are zero: a model made without them is drawn at its position.
    c->SetPos(D3DXVECTOR3(3, 4, 5));
    EXPECT_TRUE(NearVec(Apply(DrawnWorld(c), D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(3, 4, 5)));
}

TEST_F(ModelTest, FindTakesTheFirstInTheLowestList) {
    EXPECT_EQ(CSceneModel::Find("tyre"), nullptr);
    CSceneModel* t1 =
        CSceneModel::Create(D3DXVECTOR3(0, 0, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "t.x", "tyre");
    CSceneModel* t2 =
        CSceneModel::Create(D3DXVECTOR3(0, 0, 9), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "t.x", "tyre");
    win32test::TakeAssertions();
    // Both tyres sit in list 4 and t1 was created first, so it is found first.
    EXPECT_EQ(CSceneModel::Find("tyre"), t1);
    CScene::UpdatePriority(4);  // the farther one now comes first
    // After list 4 is updated, t2 precedes t1 and is returned instead.
    EXPECT_EQ(CSceneModel::Find("tyre"), t2);
    // Made in list 2, below list 4, so it is searched before the tyres; it never had a name set.
    CSceneModel* early = new CSceneModel(2);
    EXPECT_EQ(CSceneModel::Find(""), early);  // a model whose name was never set
    // Find matches names, and these models are named "tyre", so their file name finds nothing.
    EXPECT_EQ(CSceneModel::Find("t.x"), nullptr);
}

class ModelFileTest : public ModelTest {
protected:
    // A quad in two subsets: material 0 textured, material 1 with an empty texture name.
    std::string WriteModel(const std::string& texture) {
        // Two triangles assigned to materials 0 and 1 by the face list: material 0 is red with the
        // given texture, material 1 green with an empty texture name.
        const std::string path = TempPath("quad.x");
        std::ofstream out(path);
        out << "xof 0302txt 0032\n"
               "Mesh {\n 4;\n -1.0;0.0;-1.0;,\n -1.0;0.0;1.0;,\n 1.0;0.0;1.0;,\n 1.0;0.0;-1.0;;\n"
               " 2;\n 3;0,1,2;,\n 3;0,2,3;;\n"
               " MeshNormals {\n  1;\n  0.0;1.0;0.0;;\n  2;\n  3;0,0,0;,\n  3;0,0,0;;\n }\n"
               " MeshMaterialList {\n  2;\n  2;\n  0,\n  1;;\n"
               "  Material {\n   1.0;0.0;0.0;1.0;;\n   5.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
               "   TextureFilename {\n    \""
            << texture
            << "\";\n   }\n  }\n"
               "  Material {\n   0.0;1.0;0.0;1.0;;\n   5.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
               "   TextureFilename {\n    \"\";\n   }\n  }\n"
               " }\n}\n";
        return path;
    }
};

TEST_F(ModelFileTest, SubsetsDrawWithTheirMaterialsAndTextures) {
    const std::string tex = WritePng("skin.png", 0xFF808080);
    const std::string file = WriteModel(tex);
    CSceneModel* model =
        CSceneModel::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), file);
    // Loading a readable file with a readable texture raises no assertion.
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    // The model cache holds both materials and the texture cache holds the named PNG.
    ASSERT_EQ(m_model->GetNumMaterials(file), 2);
    EXPECT_NE(m_tex->Get(tex), nullptr);
    // The empty name was cleared in the cached array itself.
    EXPECT_EQ(m_model->GetMaterials(file)[1].pTextureFilename, nullptr);

    // A distinct material set before drawing, so restores can be told apart from the subsets' own
    // materials.
    D3DMATERIAL9 before = {};
    before.Diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
    m_device->SetMaterial(&before);
    d3d9rec::ClearCalls();
    model->Draw();
    const std::vector<std::string> materials = Calls("SetMaterial");
    // Two SetMaterial calls per subset: its own material, then the one in force before the draw.
    ASSERT_EQ(materials.size(), 4u);
    EXPECT_NE(materials[0], materials[1]);
    EXPECT_EQ(materials[1], materials[3]);  // restored after each subset
    EXPECT_NE(materials[2], materials[3]);
    // Subset 0 binds the loaded texture; subset 1, whose name was cleared, binds none.
    EXPECT_EQ(Calls("SetTexture"), (std::vector<std::string>{"SetTexture(0,tex1)", "SetTexture(0,null)"}));
    EXPECT_EQ(Calls("DrawIndexedPrimitive").size(), 2u);
    D3DMATERIAL9 after = {};
    m_device->GetMaterial(&after);
    // Blue 0.75 comes from the material set before Draw, so the device ends with it restored.
    EXPECT_EQ(after.Diffuse.b, 0.75f);
}

}  // namespace
