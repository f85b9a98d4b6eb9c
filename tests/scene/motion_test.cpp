// Motion scripts: the keyword reader's rules, the figure it builds, lookups and release.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/win32/win_testing.h"
#include "scene_fixture.h"
#include "support/alloc_counter.h"
#include "tools/hostile/motion_files.h"

namespace {

// The figure shared by the first three tests: three model files, three parts chained body to head
// to arm, and three motion sets. The first set loops with two keys of three part poses each, the
// second has no keys, and the third has one key with one pose. Part 2's "POS =  1 2 3" has two
// blanks after the sign, and the first key's "KEY # body" puts a comment on a keyword line.
const char* const FIGURE = R"(#==============================================================================
# a two-part figure
#==============================================================================
SCRIPT

NUM_MODEL = 3
MODEL_FILENAME = data/MODEL/siro/00_body.x
MODEL_FILENAME = data/MODEL/siro/01_head.x
MODEL_FILENAME = data/MODEL/siro/02_arm.x

CHARACTERSET
	MOVE = 1,5
	JUMP = +2
	RADIUS = 40.25
	NUM_PARTS = 3

	PARTSSET
		m_index = 0
		PARENT = -1
		POS = 1.9 -0.5 2
		ROT = 0.1 0.2 0.3
	END_PARTSSET
	PARTSSET
		m_index = 1
		PARENT = 0
		POS = 0 10 0
		ROT = 0 0 0
	END_PARTSSET
	PARTSSET
		m_index = 2
		PARENT = 1
		POS =  1 2 3
		ROT = 0 0 0
	END_PARTSSET
END_CHARACTERSET

MOTIONSET
	LOOP = 1
	NUM_KEY = 2
	KEYSET
		FRAME = 40
		KEY # body
			POS = 1.9 -0.5 2
			ROT = 0 1.5 0
		END_KEY
		KEY
			POS = 0 0 0
			ROT = 0 0 0
		END_KEY
		KEY
			POS = 0 0 0
			ROT = 0 0 -1
		END_KEY
	END_KEYSET
	KEYSET
		FRAME = 2.5
		KEY
			POS = 0 0 0
			ROT = 0 0 0
		END_KEY
		KEY
			POS = 0 0 0
			ROT = 0 0 0
		END_KEY
		KEY
			POS = 0 0 0
			ROT = 0 0 0
		END_KEY
	END_KEYSET
END_MOTIONSET

MOTIONSET
	LOOP = 0
	NUM_KEY = 0
END_MOTIONSET

MOTIONSET
	LOOP = 0
	NUM_KEY = 1
	KEYSET
		FRAME = 5
		KEY
			POS = 7 8 9
			ROT = 0 0 0
		END_KEY
	END_KEYSET
END_MOTIONSET
END_SCRIPT)";

// Each test writes its script into the fixture's per-test directory and then reads the result back
// from the manager's registry by path.
class MotionTest : public SceneTest {
protected:
    // The file is written in binary mode, so the bytes, including any "\r\n", reach the reader
    // unchanged. Writing the same name again replaces the earlier content.
    std::string WriteScript(const std::string& name, const std::string& text) {
        const std::string path = TempPath(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The throwaway manager is there only to call Get, which looks the path up among the loaded
    // scripts. The tests expect null and one report for a path that was never loaded.
    static CMotionManager* Stored(const std::string& path) { return CMotionManager().Get(path); }
};

TEST_F(MotionTest, ReadsTheFigureAndItsParts) {
    const std::string path = WriteScript("figure.txt", FIGURE);
    CMotionManager::Load(path);
    EXPECT_TRUE(win32test::TakeAssertions().empty());
    // After a successful load, the reader no longer holds the script text.
    EXPECT_EQ(SceneTestAccess::Script(), nullptr);
    CMotionManager* m = Stored(path);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(SceneTestAccess::MotionNumModel(m), 3);
    EXPECT_EQ(SceneTestAccess::MotionNumParts(m), 3);
    EXPECT_EQ(SceneTestAccess::MotionMove(m), 15.0f);  // "1,5": the comma is dropped
    EXPECT_EQ(SceneTestAccess::MotionJump(m), 2.0f);
    EXPECT_EQ(SceneTestAccess::MotionRadius(m), 40.25f);

    const std::vector<CSceneModel*>& models = SceneTestAccess::MotionModels(m);
    ASSERT_EQ(models.size(), 3u);
    // Each part model is also registered in scene list 4, so three files give three entries there.
    EXPECT_EQ(CScene::GetList(4)->size(), 3u);
    EXPECT_EQ(models[1]->GetFileName(), "data/MODEL/siro/01_head.x");
    // The script gives the parts no names, so each model's name stays empty.
    EXPECT_EQ(models[0]->GetName(), "");
    EXPECT_EQ(*models[0]->GetPos(), D3DXVECTOR3(1.9f, -0.5f, 2));
    EXPECT_EQ(*models[0]->GetRot(), D3DXVECTOR3(0.1f, 0.2f, 0.3f));
    // A second blank after "POS = " reads as an empty first value.
    EXPECT_EQ(*models[2]->GetPos(), D3DXVECTOR3(0, 1, 2));
    EXPECT_EQ(SceneTestAccess::Parent(models[0]), nullptr);
    EXPECT_EQ(SceneTestAccess::Parent(models[1]), models[0]);
    EXPECT_EQ(SceneTestAccess::Parent(models[2]), models[1]);
    // Offsets equal the rest pose: an unparented part is drawn at twice its position.
    models[0]->Draw();
    // With x = 1.9, the world matrix's x translation is 1.9 + 1.9 = 3.8.
    EXPECT_EQ(SceneTestAccess::ModelWorld(models[0])._41, 3.8f);
}

TEST_F(MotionTest, ReadsMotionsKeysAndParts) {
    const std::string path = WriteScript("figure.txt", FIGURE);
    CMotionManager::Load(path);
    CMotionManager* m = Stored(path);
    ASSERT_NE(m, nullptr);
    // Three MOTIONSET blocks give three motions, and that count includes the one with NUM_KEY = 0.
    ASSERT_EQ(SceneTestAccess::MotionCount(m), 3u);

    CMotionManager::MOTION* walk = m->GetMotion(0);
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->m_loop);
    EXPECT_EQ(walk->m_numKey, 2);
    // Keys are looked up by index within a motion, and part poses by index within a key. Any
    // lookup past the end returns null and reports, as checked below.
    CMotionManager::KEY* first = m->GetKey(walk, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_frame, 40);
    // A key holds one pose per part, so the first key has three poses even though the KEY blocks
    // carry no numbers.
    ASSERT_EQ(first->m_listMoveParts.size(), 3u);
    CMotionManager::MOVEPARTS* body = m->GetMoveParts(first, 0);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->m_pos, D3DXVECTOR3(1.9f, -0.5f, 2));
    EXPECT_EQ(body->m_rot, D3DXVECTOR3(0, 1.5f, 0));
    EXPECT_EQ(m->GetMoveParts(first, 2)->m_rot, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(m->GetKey(walk, 1)->m_frame, 2);  // whole numbers stop at the point
    // m_number records the key's place in its motion, which is 1 for the second key.
    EXPECT_EQ(m->GetKey(walk, 1)->m_number, 1);

    CMotionManager::MOTION* empty = m->GetMotion(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->m_loop);
    EXPECT_TRUE(empty->m_listKey.empty());
    // The set after an empty one is found after its END_MOTIONSET.
    CMotionManager::MOTION* last = m->GetMotion(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(m->GetKey(last, 0)->m_frame, 5);
    EXPECT_EQ(m->GetMoveParts(m->GetKey(last, 0), 0)->m_pos, D3DXVECTOR3(7, 8, 9));

    // Earlier reports are cleared so that only the four failed lookups below are compared.
    win32test::TakeAssertions();
    EXPECT_EQ(m->GetMotion(3), nullptr);
    EXPECT_EQ(m->GetKey(walk, 2), nullptr);
    EXPECT_EQ(m->GetMoveParts(first, 3), nullptr);
    EXPECT_EQ(Stored("not/loaded.txt"), nullptr);
    const std::vector<std::string> reports = win32test::TakeAssertions();
    // The three out-of-range indices share one report text, and the unknown path gets a different
    // one.
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "引数のインデックスの指定が間違っています", "引数のインデックスの指定が間違っています",
                  "引数のインデックスの指定が間違っています", "引数のモーション名の指定が間違っています"}));
}

TEST_F(MotionTest, SecondLoadKeepsTheFirstAndReleaseAllAllowsRereading) {
    const std::string path = WriteScript("figure.txt", FIGURE);
    CMotionManager::Load(path);
    CMotionManager* first = Stored(path);
    // The rewritten file names a single model, and the second load must not replace the stored
    // figure.
    WriteScript("figure.txt", "SCRIPT NUM_MODEL = 1 MODEL_FILENAME = x.x\n");
    CMotionManager::Load(path);
    EXPECT_EQ(Stored(path), first);
    // No part models were made for the second load, so list 4 still holds only the first figure's
    // three.
    EXPECT_EQ(CScene::GetList(4)->size(), 3u);

    CMotionManager::ReleaseAll();
    CMotionManager::ReleaseAll();
    // The second ReleaseAll finds an empty registry and leaves it empty.
    EXPECT_EQ(SceneTestAccess::RegistryCount(), 0u);
    CMotionManager::Load(path);
    ASSERT_NE(Stored(path), nullptr);
    // The path is free again, so it is the rewritten one-model text that gets read now.
    EXPECT_EQ(SceneTestAccess::MotionNumModel(Stored(path)), 1);
}

TEST_F(MotionTest, FailuresAreReportedAndNothingIsStored) {
    CMotionManager::Load("");
    // An empty path gives two reports: one for the path and one for the failed read. A file that
    // does not exist gives only the second.
    EXPECT_EQ(win32test::TakeAssertions(),
              (std::vector<std::string>{"モーションのファイルパスが不明です",
                                        "モーションのファイルパスが読み込めませんでした"}));
    CMotionManager::Load(TempPath("absent.txt"));
    EXPECT_EQ(win32test::TakeAssertions(),
              (std::vector<std::string>{"モーションのファイルパスが読み込めませんでした"}));
    // Each text either lacks SCRIPT or has it only as its last characters. Every one is treated as
    // having no SCRIPT: one report, nothing stored, and no script left held.
    for (const char* text : {"", "no keyword here", "only at the end: END_SCRIPT", "SCRIPT"}) {
        const std::string path = WriteScript("bad.txt", text);
        CMotionManager::Load(path);
        EXPECT_EQ(win32test::TakeAssertions(),
                  (std::vector<std::string>{"スクリプトの中身に[SCRIPT]がありません"}))
            << text;
        EXPECT_EQ(SceneTestAccess::RegistryCount(), 0u) << text;
        EXPECT_EQ(SceneTestAccess::Script(), nullptr);
    }
}

TEST_F(MotionTest, MissingKeywordsEndTheReadingQuietly) {
    // Without END_SCRIPT every set is still read; a missing keyword leaves zeros and empty words.
    const std::string path = WriteScript(
        "short.txt",
        "SCRIPT\r\nNUM_MODEL = 2\r\nMODEL_FILENAME = a.x\r\nMOVE = 3\r\nNUM_PARTS = 1\r\nMOTIONSET LOOP = 1");
    // The text ends inside the model list, so everything after the second file name is sought past
    // the end.
    CMotionManager::Load(path);
    // The only reports are of the parent links that the unread part entries (all 0) would loop.
    for (const std::string& report : win32test::TakeAssertions())
        EXPECT_EQ(report, "親子関係がループしています");
    CMotionManager* m = Stored(path);
    ASSERT_NE(m, nullptr);
    const std::vector<CSceneModel*>& models = SceneTestAccess::MotionModels(m);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0]->GetFileName(), "a.x");  // the carriage return is not part of the name
    // The second MODEL_FILENAME is never found, so that model's file name is empty.
    EXPECT_EQ(models[1]->GetFileName(), "");
    // MOVE was sought after the second file name had run to the end.
    EXPECT_EQ(SceneTestAccess::MotionMove(m), 0.0f);
    // NUM_PARTS and the MOTIONSET also lie past the end, which gives no parts and no motions.
    EXPECT_EQ(SceneTestAccess::MotionNumParts(m), 0);
    EXPECT_EQ(SceneTestAccess::MotionCount(m), 0u);
}

TEST_F(MotionTest, KeywordsInsideLongerWordsAndHashes) {
    // "SCRIPT" inside a longer word starts the reading; a name broken by "#" gives no file.
    const std::string path =
        WriteScript("odd.txt",
                    "#SCRIPTS\nNUM_MODEL = 2\nMODEL_FILENAME = head.x#comment\nMODEL_FILENAME = #hand.x\n"
                    "MOVE = 1 JUMP = 2 RADIUS = 3 NUM_PARTS = 0\nEND_MOTIONSET LOOP = 1 NUM_KEY = 0\n");
    CMotionManager::Load(path);
    CMotionManager* m = Stored(path);
    ASSERT_NE(m, nullptr);
    const std::vector<CSceneModel*>& models = SceneTestAccess::MotionModels(m);
    ASSERT_EQ(models.size(), 2u);
    // "head.x#comment" gives no name at all, while "#hand.x", which starts with the hash, is kept
    // whole.
    EXPECT_EQ(models[0]->GetFileName(), "");
    EXPECT_EQ(models[1]->GetFileName(), "#hand.x");
    // Keywords need not start a line; several on one line each find their own value.
    EXPECT_EQ(SceneTestAccess::MotionRadius(m), 3.0f);
    // "MOTIONSET" inside "END_MOTIONSET" opens a set.
    ASSERT_EQ(SceneTestAccess::MotionCount(m), 1u);
    EXPECT_TRUE(m->GetMotion(0)->m_loop);
}

TEST_F(MotionTest, TokenReadersNeverOverrun) {
    // The text is a 5000-character word, a blank, two numbers run together, and a final blank.
    std::string text(5000, 'x');
    text += " 12-3.4e5 ";
    // SetScript points the reader at the test's own buffer. It is detached with SetScript(nullptr,
    // 0) before the string goes out of scope.
    SceneTestAccess::SetScript(text.data(), (int)text.size());
    const char* word = CMotionManager::ReadWord();
    ASSERT_NE(word, nullptr);
    // The word returned is cut to 259 characters, yet the cursor moves over all 5000 and the blank
    // after them, to 5001.
    EXPECT_EQ(std::strlen(word), 259u);
    EXPECT_EQ(SceneTestAccess::Cursor(), 5001);
    EXPECT_EQ(CMotionManager::ReadFloat(), 12.0f);  // "12-3.45" converts as far as atof reads
    EXPECT_EQ(CMotionManager::ReadInt(), 0);        // at the end: an empty value
    // Reading at the end leaves the cursor at the text's size, not past it, and a later SeekWord
    // finds nothing.
    EXPECT_EQ(SceneTestAccess::Cursor(), (int)text.size());
    EXPECT_FALSE(CMotionManager::SeekWord("x"));
    SceneTestAccess::SetScript(nullptr, 0);

    std::string digits(400, '7');
    SceneTestAccess::SetScript(digits.data(), (int)digits.size());
    // 400 sevens would overflow an int, and the value saturates at 2147483647 instead of wrapping.
    EXPECT_EQ(CMotionManager::ReadInt(), 2147483647);
    SceneTestAccess::SetScript(nullptr, 0);
}

TEST_F(MotionTest, DamagedCountsAndParentsAreMended) {
    // Negative model count, more parts than models, a part that is its own parent, a parent loop.
    const std::string negative = WriteScript(
        "neg.txt",
        "SCRIPT NUM_MODEL = -5 MOVE = 0 JUMP = 0 RADIUS = 0 NUM_PARTS = -2 MOTIONSET LOOP = 0 NUM_KEY = -1");
    CMotionManager::Load(negative);
    ASSERT_NE(Stored(negative), nullptr);
    // A negative model count reads as zero models, and no part models are added to list 4.
    EXPECT_EQ(SceneTestAccess::MotionNumModel(Stored(negative)), 0);
    EXPECT_TRUE(CScene::GetList(4)->empty());
    ASSERT_NE(Stored(negative)->GetMotion(0), nullptr);
    // NUM_KEY = -1 still makes the motion, only with no keys.
    EXPECT_TRUE(Stored(negative)->GetMotion(0)->m_listKey.empty());
    // Each of the three negative counts is reported once.
    EXPECT_EQ(win32test::TakeAssertions().size(), 3u);

    // Counts past what a figure can use are cut, and reported: 256 models and
    // parts, 1024 keys to a motion.
    std::string figure = "SCRIPT NUM_MODEL = 1000 ";
    // The script asks for 1000 models and gives 300 names; only 256 models are made, and only 256
    // of the 300 part entries are kept.
    for (int i = 0; i < 300; i++) figure += "MODEL_FILENAME = m ";
    figure += "MOVE = 0 JUMP = 0 RADIUS = 0 NUM_PARTS = 1000 ";
    for (int i = 0; i < 300; i++) figure += "m_index = 0 PARENT = -1 POS = 0 0 0 ROT = 0 0 0 ";
    const std::string big = WriteScript("big.txt", figure + "END_SCRIPT");
    CMotionManager::Load(big);
    ASSERT_NE(Stored(big), nullptr);
    EXPECT_EQ(SceneTestAccess::MotionModels(Stored(big)).size(), 256u);
    EXPECT_EQ(SceneTestAccess::MotionNumParts(Stored(big)), 256);
    std::string keyText = "SCRIPT NUM_MODEL = 0 MOVE = 0 JUMP = 0 RADIUS = 0 NUM_PARTS = 0 "
                          "MOTIONSET LOOP = 0 NUM_KEY = 5000 ";
    // 1100 keys follow a NUM_KEY of 5000, and 1024 of them are stored.
    for (int i = 0; i < 1100; i++) keyText += "FRAME = 1 END_KEYSET ";
    const std::string keys = WriteScript("keys.txt", keyText + "END_SCRIPT");
    CMotionManager::Load(keys);
    ASSERT_NE(Stored(keys), nullptr);
    ASSERT_NE(Stored(keys)->GetMotion(0), nullptr);
    EXPECT_EQ(Stored(keys)->GetMotion(0)->m_listKey.size(), 1024u);
    // There is one report each for the model, part and key counts that were cut.
    EXPECT_EQ(win32test::TakeAssertions(), std::vector<std::string>(3, "スクリプトの数が大きすぎます"));
    // Drops the scene objects made so far, so the loop case starts from empty lists.
    CScene::ReleaseAll();

    // Parts 0 and 1 name each other, part 2 names itself, and parts 3 and 4 have no model among
    // the three.
    const std::string loops =
        WriteScript("loops.txt",
                    "SCRIPT NUM_MODEL = 3 MODEL_FILENAME = a MODEL_FILENAME = b MODEL_FILENAME = c "
                    "MOVE = 0 JUMP = 0 RADIUS = 0 NUM_PARTS = 5 "
                    "m_index = 0 PARENT = 1 POS = 0 0 0 ROT = 0 0 0 "
                    "m_index = 1 PARENT = 0 POS = 0 0 0 ROT = 0 0 0 "
                    "m_index = 2 PARENT = 2 POS = 0 0 0 ROT = 0 0 0 "
                    "m_index = 3 PARENT = 2 POS = 9 9 9 ROT = 0 0 0 "
                    "m_index = 4 PARENT = 2 POS = 9 9 9 ROT = 0 0 0 END_SCRIPT");
    CMotionManager::Load(loops);
    CMotionManager* m = Stored(loops);
    ASSERT_NE(m, nullptr);
    // The loops are reported, but the load still succeeds.
    EXPECT_FALSE(win32test::TakeAssertions().empty());
    const std::vector<CSceneModel*>& models = SceneTestAccess::MotionModels(m);
    ASSERT_EQ(models.size(), 3u);
    for (CSceneModel* model : models) {
        // Every chain ends: no model is its own ancestor.
        int steps = 0;
        // Following parent links from each model must end within three steps without meeting the
        // model itself. Drawing each model afterwards must also return.
        for (CSceneModel* p = SceneTestAccess::Parent(model); p != nullptr; p = SceneTestAccess::Parent(p)) {
            ASSERT_NE(p, model);
            ASSERT_LT(++steps, 4);
        }
        model->Draw();
    }
    // Of the 0–1 loop only part 0's link survives, and part 2's link to itself is dropped.
    EXPECT_EQ(SceneTestAccess::Parent(models[0]), models[1]);
    EXPECT_EQ(SceneTestAccess::Parent(models[1]), nullptr);
    EXPECT_EQ(SceneTestAccess::Parent(models[2]), nullptr);
}

TEST_F(MotionTest, ARecordIsMadeOnlyWhereTheTextCanHoldIt) {
    // Counts that ask for more items than the rest of the text has room for
    // are cut to that room, and reported; a well-formed script of about the
    // same size keeps every record it names.
    struct Case {
        const char* name;
        std::string text;
        size_t models, keys, moveParts;  // what is stored
        // Whether the count-too-large report is expected among the load's reports.
        bool cut;
    };
    // The first two texts ask for 256 models or 1024 keys but give nothing to fill them, so
    // nothing may be stored. The well-formed one has 16 models and 40 keys of 16 poses each, 640
    // poses in all.
    const Case cases[] = {
        {"models without names", hostile::MotionModelsWithoutNames(256), 0, 0, 0, true},
        {"keys without text", hostile::MotionKeysWithoutText(256, 1024), 0, 0, 0, true},
        {"well formed", hostile::MotionWellFormed(16, 20, 2), 16, 40, 640, false},
    };
    for (const Case& c : cases) {
        const std::string path = WriteScript("case.txt", c.text);
        // Allocation is counted only around the load, so the peak covers what reading the script
        // took.
        alloccount::Scope memory;
        CMotionManager::Load(path);
        const size_t peak = memory.PeakAbove();
        CMotionManager* m = Stored(path);
        ASSERT_NE(m, nullptr) << c.name;
        size_t keys = 0, moveParts = 0;
        for (int n = 0; n < (int)SceneTestAccess::MotionCount(m); n++) {
            for (CMotionManager::KEY* key : m->GetMotion(n)->m_listKey) {
                ++keys;
                moveParts += key->m_listMoveParts.size();
            }
        }
        EXPECT_EQ(SceneTestAccess::MotionModels(m).size(), c.models) << c.name;
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(moveParts, c.moveParts) << c.name;
        // Records, models and their bookkeeping: a few times the text, never more.
        EXPECT_LT(peak, 16 * c.text.size() + 4096) << c.name << ": " << c.text.size() << " bytes of text";
        const std::vector<std::string> reports = win32test::TakeAssertions();
        const bool cut = std::find(reports.begin(), reports.end(), "スクリプトの数が大きすぎます") != reports.end();
        EXPECT_EQ(cut, c.cut) << c.name;
        // Both releases run between cases, so each case starts with an empty registry and empty
        // scene lists.
        CMotionManager::ReleaseAll();
        CScene::ReleaseAll();
    }
}

TEST_F(MotionTest, RunningOutOfMemoryRefusesTheScript) {
    const std::string path = WriteScript("figure.txt", hostile::MotionWellFormed(10, 30, 3));
    // The report keeps a little state of its own for the place it comes from: made once, first.
    {
        alloccount::FailScope failing(3000, /*once=*/true);
        CMotionManager::Load(path);
    }
    CScene::ReleaseAll();
    // Whatever the first run stored or reported is cleared, and only the three runs below are
    // checked.
    win32test::TakeAssertions();
    // For each of three limits an allocation fails during the load. Every run must refuse the
    // script with a single report, nothing stored and no script buffer held, and the live count
    // must return to where it was once the scene lists are released.
    for (size_t cap : {size_t(3000), size_t(20000), size_t(60000)}) {
        const size_t before = alloccount::Live();
        {
            alloccount::FailScope failing(cap, /*once=*/true);
            CMotionManager::Load(path);
        }
        EXPECT_EQ(win32test::TakeAssertions(),
                  (std::vector<std::string>{"モーションのファイルパスが読み込めませんでした"}))
            << cap;
        EXPECT_EQ(SceneTestAccess::RegistryCount(), 0u) << cap;
        EXPECT_EQ(SceneTestAccess::Script(), nullptr) << cap;
        CScene::ReleaseAll();  // the part models made so far belong to their list
        EXPECT_EQ(alloccount::Live(), before) << "records of a refused script are freed: " << cap;
    }
    // Without a limit the same file loads.
    CMotionManager::Load(path);
    EXPECT_NE(Stored(path), nullptr) << "with memory the same script reads";
}

}  // namespace
