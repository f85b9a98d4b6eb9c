// The priority lists: registration, update-sort-purge, drawing with the light-off flag, release.
#include <algorithm>
#include <functional>

#include "platform/win32/win_testing.h"
#include "scene_fixture.h"

namespace {

// Shared log that every ProbeScene writes to. SetUp clears it, so each test compares only the
// exact sequence of registry actions it caused itself.
std::vector<std::string> g_events;

// A scene that records what the registry does to it.
class ProbeScene : public CScene {
public:
    // The base constructor registers the scene at the end of its priority's list. The position set
    // here drives the distance sort and the labels that Order prints.
    ProbeScene(int priority, std::string name, D3DXVECTOR3 pos) : CScene(priority), m_name(std::move(name)) {
        SetPos(pos);
    }
    // Logging in the destructor lets tests check that a released scene is deleted exactly once,
    // and only after its Uninit.
    ~ProbeScene() override { g_events.push_back("delete " + m_name); }
    void Init() override {}
    void Uninit() override { g_events.push_back("uninit " + m_name); }
    void Update() override {
        g_events.push_back("update " + m_name);
        if (m_onUpdate) m_onUpdate();
    }
    void Draw() override { g_events.push_back("draw " + m_name); }

    // Runs inside Update, so a test can create new scenes while the registry is partway through an
    // update pass.
    std::function<void()> m_onUpdate;

private:
    std::string m_name;
};

// Labels each scene in list order as "x,z", with both values truncated to int. The y value is left
// out, so the tests keep y at 0.
std::vector<std::string> Order(int priority) {
    std::vector<std::string> names;
    for (CScene* scene : *CScene::GetList(priority)) {
        const D3DXVECTOR3 p = *scene->GetPos();
        names.push_back(std::to_string((int)p.x) + "," + std::to_string((int)p.z));
    }
    return names;
}

class SceneListTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_events.clear();
    }
};

TEST_F(SceneListTest, ConstructionAppendsAndSetsDefaults) {
    ProbeScene* a = new ProbeScene(3, "a", D3DXVECTOR3(0, 0, 0));
    ProbeScene* b = new ProbeScene(3, "b", D3DXVECTOR3(0, 0, 0));
    std::list<CScene*>* list = CScene::GetList(3);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->front(), a);
    EXPECT_EQ(list->back(), b);
    EXPECT_EQ(*a->GetScale(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(*a->GetRot(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(a->GetType(), 0);
    EXPECT_FALSE(a->GetLightOff());
    for (int p = 0; p < MAX_SCENE_PRIORITY; p++) {
        if (p != 3) {
            EXPECT_TRUE(CScene::GetList(p)->empty());
        }
    }
}

// The sort puts the farthest scene first and keeps ties in creation order. With the eye at the
// origin, the distances are near 1, tie1 5, far 10, tie2 5 and tie3 5, which gives far, tie1,
// tie2, tie3, near.
TEST_F(SceneListTest, SortsFarthestFirstAndKeepsTiesInOrder) {
    SetCameraEye(m_camera, D3DXVECTOR3(0, 0, 0));
    new ProbeScene(2, "near", D3DXVECTOR3(1, 0, 0));
    new ProbeScene(2, "tie1", D3DXVECTOR3(0, 0, 5));
    new ProbeScene(2, "far", D3DXVECTOR3(10, 0, 0));
    new ProbeScene(2, "tie2", D3DXVECTOR3(5, 0, 0));
    new ProbeScene(2, "tie3", D3DXVECTOR3(0, 0, -5));
    CScene::UpdatePriority(2);
    EXPECT_EQ(Order(2), (std::vector<std::string>{"10,0", "0,5", "5,0", "0,-5", "1,0"}));

    // Measured from the camera's eye, not the origin.
    SetCameraEye(m_camera, D3DXVECTOR3(10, 0, 0));
    CScene::UpdatePriority(2);
    EXPECT_EQ(Order(2), (std::vector<std::string>{"0,5", "0,-5", "1,0", "5,0", "10,0"}));
}

TEST_F(SceneListTest, NewSceneStaysLastUntilNextUpdateAndSceneMadeDuringUpdateIsReached) {
    ProbeScene* spawner = new ProbeScene(1, "spawner", D3DXVECTOR3(0, 0, 1));
    // The hook disarms itself, so only one child is made. The child is appended during the pass
    // and still gets updated in that same pass.
    spawner->m_onUpdate = [&]() {
        spawner->m_onUpdate = nullptr;
        new ProbeScene(1, "child", D3DXVECTOR3(0, 0, 50));
    };
    CScene::UpdatePriority(1);
    // The child was updated in the same pass and then sorted ahead (it is farther).
    EXPECT_EQ(g_events, (std::vector<std::string>{"update spawner", "update child"}));
    EXPECT_EQ(Order(1), (std::vector<std::string>{"0,50", "0,1"}));

    // A scene made between updates stays at the end of the list until the next UpdatePriority
    // sorts it.
    new ProbeScene(1, "late", D3DXVECTOR3(0, 0, 100));
    EXPECT_EQ(Order(1).back(), "0,100");
    CScene::UpdatePriority(1);
    EXPECT_EQ(Order(1).front(), "0,100");
}

TEST_F(SceneListTest, ReleasedSceneIsUpdatedOnceMoreThenUninitialisedAndDeletedOnce) {
    ProbeScene* a = new ProbeScene(5, "a", D3DXVECTOR3(0, 0, 1));
    new ProbeScene(5, "b", D3DXVECTOR3(0, 0, 2));
    // Releasing twice flags the scene once; the events below show only one uninit and one delete.
    a->Release();
    a->Release();
    CScene::DrawPriority(5);  // flagged after the update: still drawn this frame
    CScene::UpdatePriority(5);
    CScene::DrawPriority(5);
    // The purge runs after the whole update pass: a is updated along with b, and only then
    // uninitialised and deleted.
    EXPECT_EQ(g_events, (std::vector<std::string>{"draw a", "draw b", "update a", "update b", "uninit a",
                                                  "delete a", "draw b"}));
    EXPECT_EQ(CScene::GetList(5)->size(), 1u);
}

TEST_F(SceneListTest, ReleaseTypeFlagsOnlyThatTag) {
    ProbeScene* car = new ProbeScene(4, "car", D3DXVECTOR3(0, 0, 0));
    new ProbeScene(6, "other", D3DXVECTOR3(0, 0, 0));
    car->SetType(1);
    // No scene carries tag 7, so nothing is released. Tag 1 matches only the car, and UpdateAll
    // does the purge.
    CScene::ReleaseType(7);
    CScene::UpdateAll();
    EXPECT_EQ(CScene::GetList(4)->size() + CScene::GetList(6)->size(), 2u);
    CScene::ReleaseType(1);
    CScene::UpdateAll();
    EXPECT_TRUE(CScene::GetList(4)->empty());
    EXPECT_EQ(CScene::GetList(6)->size(), 1u);
}

TEST_F(SceneListTest, ReleaseAllEmptiesEveryListInOrder) {
    CScene::ReleaseAll();  // nothing to do
    new ProbeScene(7, "x", D3DXVECTOR3(0, 0, 0));
    new ProbeScene(0, "y", D3DXVECTOR3(0, 0, 0));
    new ProbeScene(0, "z", D3DXVECTOR3(0, 0, 0));
    // Lists are emptied from priority 0 upward and front to back within each list, with uninit
    // before delete for each scene.
    CScene::ReleaseAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"uninit y", "delete y", "uninit z", "delete z", "uninit x",
                                                  "delete x"}));
    g_events.clear();
    for (int p = 0; p < MAX_SCENE_PRIORITY; p++) {
        EXPECT_TRUE(CScene::GetList(p)->empty());
        CScene::UpdatePriority(p);
        CScene::DrawPriority(p);
    }
    EXPECT_TRUE(g_events.empty());
}

TEST_F(SceneListTest, LightOffSceneLeavesLightingOn) {
    ProbeScene* a = new ProbeScene(2, "a", D3DXVECTOR3(0, 0, 0));
    new ProbeScene(2, "b", D3DXVECTOR3(0, 0, 0));
    a->SetLightOff(true);
    // Lighting starts off here, yet it ends on. A light-off scene switches lighting off for its
    // own draw and then sets it on, rather than restoring the earlier value. Scene b causes no
    // state call at all.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3d9rec::ClearCalls();
    CScene::DrawPriority(2);
    EXPECT_EQ(Calls("SetRenderState"),
              (std::vector<std::string>{"SetRenderState(137,0)", "SetRenderState(137,1)"}));
    DWORD lighting = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)TRUE);
}

TEST_F(SceneListTest, BadPriorityIsReportedAndNothingIsOverrun) {
    EXPECT_EQ(CScene::GetList(8), nullptr);
    EXPECT_EQ(CScene::GetList(-1), nullptr);
    CScene::UpdatePriority(MAX_SCENE_PRIORITY);
    CScene::DrawPriority(-3);
    ProbeScene* s = new ProbeScene(12, "s", D3DXVECTOR3(0, 0, 0));
    const std::vector<std::string> reports = win32test::TakeAssertions();
    // There are five reports: the two GetList calls, UpdatePriority, DrawPriority and the
    // constructor. Each one carries the registry's bad-priority message.
    ASSERT_EQ(reports.size(), 5u);
    for (const std::string& r : reports)
        EXPECT_NE(r.find("PRIORITYの指定が間違っています"), std::string::npos);
    // The scene is still owned, by the last list, and released with the rest.
    EXPECT_EQ(CScene::GetList(7)->back(), s);
}

}  // namespace
