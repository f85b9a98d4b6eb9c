// The game's own names reach the disk as a Windows program's would: a model
// and the texture named inside it, and a motion script, written with '\'
// and another letter case than the files; a FIFO in their place is refused
// with the game's own report instead of stopping the program.
#include <filesystem>
#include <fstream>

#include "platform/win32/win_testing.h"
#include "scene_fixture.h"
#include "support/file_fixtures.h"

namespace {

class DataFileNamesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::filesystem::create_directories(m_work.Path() + "/textures");
        std::filesystem::copy_file(WritePng("skin.png", 0xFF336699), m_work.Path() + "/textures/Skin.png");
        m_work.Write("models/car.x", R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;;
  Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "TEXTURES\skin.PNG"; } }
 }
}
)");
        m_work.Write("motion/figure.txt",
                     "SCRIPT\nNUM_MODEL = 1\nMODEL_FILENAME = Models\\Car.X\nMOVE = 1\nJUMP = 1\nRADIUS = 1\n"
                     "NUM_PARTS = 1\n"
                     "m_index = 0\nPARENT = -1\nPOS = 0 0 0\nROT = 0 0 0\nEND_SCRIPT");
    }
    filefixture::WorkIn m_work;
};

TEST_F(DataFileNamesTest, ModelItsTextureAndAMotionScriptOpenByWindowsNames) {
    CSceneModel::Create(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), "Models\\Car.X");
    CMotionManager::Load("Motion\\FIGURE.txt");
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    EXPECT_NE(m_model->GetMesh("Models\\Car.X"), nullptr);
    // The texture is cached under its name as the model writes it.
    ASSERT_EQ(m_model->GetNumMaterials("Models\\Car.X"), 1);
    EXPECT_STREQ(m_model->GetMaterials("Models\\Car.X")[0].pTextureFilename, "TEXTURES\\skin.PNG");
    EXPECT_NE(m_tex->Get("TEXTURES\\skin.PNG"), nullptr);
    CMotionManager* motion = CMotionManager().Get("Motion\\FIGURE.txt");
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(SceneTestAccess::MotionModels(motion)[0]->GetFileName(), "Models\\Car.X");
    CMotionManager::ReleaseAll();
}

TEST_F(DataFileNamesTest, AFifoInPlaceOfAFileIsReportedAndNothingWaits) {
    struct Case {
        const char* fifo;
        void (*load)();
        const char* report;
    };
    const Case cases[] = {
        {"textures/Pipe.png", [] { CManager::GetTexManager()->Load("Textures\\PIPE.png"); },
         "テクスチャの読み込みに失敗しました"},
        {"models/pipe.x", [] { CManager::GetModelManager()->Load("MODELS\\pipe.x"); },
         "モデルの読み込みに失敗しました"},
        {"motion/pipe.txt", [] { CMotionManager::Load("motion\\Pipe.TXT"); },
         "モーションのファイルパスが読み込めませんでした"},
    };
    for (const Case& c : cases) {
        m_work.MakeFifo(c.fifo);
        EXPECT_TRUE(filefixture::ReturnsWithoutAWriter(m_work.Path() + "/" + c.fifo, c.load)) << c.fifo;
        EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>{c.report}) << c.fifo;
    }
    EXPECT_EQ(SceneTestAccess::RegistryCount(), 0u);
}

}  // namespace
