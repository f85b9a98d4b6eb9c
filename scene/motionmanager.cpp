#include "scene/motionmanager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win32/win_assert.h"
#include "scene/scenemodel.h"
// Last: the CRT's fopen opens script names as Windows does.
#include "platform/win32/win_crt.h"

std::unordered_map<std::string, CMotionManager*> CMotionManager::s_mapMotion;
char* CMotionManager::s_script = nullptr;
int CMotionManager::s_size = 0;
int CMotionManager::s_cursor = 0;
char CMotionManager::s_word[260] = {};

namespace {

// The token buffer holds 259 characters and the terminating NUL.
constexpr int WORD_MAX = 259;

// Counts that would build absurd tables from a damaged script are cut to these.
constexpr int MAX_MOTION_MODEL = 256;
constexpr int MAX_MOTION_KEY = 1024;

const char* const INDEX_MESSAGE = "引数のインデックスの指定が間違っています";

bool IsDelimiter(char c) { return c == ' ' || c == '\n' || c == '\t'; }

// The least text that one item of a count takes: the keywords sought for it,
// each found at a place of its own. An item past what the rest of the text
// can hold could only read zeros, so a count is also cut to that.
constexpr int MODEL_TEXT = sizeof("MODEL_FILENAME = ") - 1;
constexpr int KEY_TEXT = sizeof("FRAME = END_KEYSET") - 1;
constexpr int KEY_PART_TEXT = sizeof("POS = ROT = END_KEY") - 1;

// Keeps a count read from the script within [0, limit], reporting a value outside it.
int CheckedCount(int count, int limit) {
    if (count < 0) {
        ASSERT_MSG(false, "スクリプトの数が負の値です");
        return 0;
    }
    if (count > limit) {
        ASSERT_MSG(false, "スクリプトの数が大きすぎます");
        return limit;
    }
    return count;
}

}  // namespace

CMotionManager::CMotionManager()
    : m_numModel(0),
      m_move(0.0f),
      m_jump(0.0f),
      m_radius(0.0f),
      m_numParts(0),
      m_vecModel(),
      m_listMotion() {}

CMotionManager::~CMotionManager() {
    // The records are the manager's own; the part models belong to their scene list.
    for (MOTION* motion : m_listMotion) {
        for (KEY* key : motion->m_listKey) {
            for (MOVEPARTS* parts : key->m_listMoveParts) delete parts;
            delete key;
        }
        delete motion;
    }
    m_listMotion.clear();
}

bool CMotionManager::SeekWord(const char* word) {
    const size_t length = strlen(word);
    // Keywords are short; the copy is bounded all the same.
    strncpy(s_word, word, sizeof(s_word) - 1);
    s_word[sizeof(s_word) - 1] = '\0';
    if (s_script == nullptr) return false;
    while (s_cursor < s_size) {
        if ((size_t)(s_size - s_cursor) >= length && memcmp(s_script + s_cursor, word, length) == 0) {
            s_cursor += (int)length;
            return true;
        }
        s_cursor++;
    }
    return false;
}

char* CMotionManager::ReadWord() {
    int length = 0;
    s_word[0] = '\0';
    for (;;) {
        if (s_script == nullptr || s_cursor >= s_size || IsDelimiter(s_script[s_cursor])) {
            if (s_script != nullptr && s_cursor < s_size) s_cursor++;
            s_word[length] = '\0';
            return s_word;
        }
        // Characters past the buffer are passed over, so a long value is cut, never overrun.
        if (length < WORD_MAX) s_word[length++] = s_script[s_cursor];
        s_cursor++;
        if (s_cursor < s_size && s_script[s_cursor] == '#') {
            s_word[length] = '\0';
            return nullptr;
        }
    }
}

namespace {

// Gathers the digits, points and minus signs of one value into `word`, dropping the rest.
void GatherNumber(char* word, const char* script, int size, int& cursor, bool keepPoint) {
    int length = 0;
    while (cursor < size && !IsDelimiter(script[cursor])) {
        const char c = script[cursor];
        if ((c >= '0' && c <= '9') || c == '-' || (keepPoint && c == '.')) {
            if (length < WORD_MAX) word[length++] = c;
        }
        cursor++;
    }
    word[length] = '\0';
    if (cursor < size) cursor++;
}

}  // namespace

float CMotionManager::ReadFloat() {
    s_word[0] = '\0';
    if (s_script == nullptr) return 0.0f;
    GatherNumber(s_word, s_script, s_size, s_cursor, true);
    return (float)atof(s_word);
}

int CMotionManager::ReadInt() {
    s_word[0] = '\0';
    if (s_script == nullptr) return 0;
    GatherNumber(s_word, s_script, s_size, s_cursor, true);
    // atoi stops at the point, so 2.5 reads as 2; a value past int range is cut rather than overflowed.
    const long long value = strtoll(s_word, nullptr, 10);
    if (value > 2147483647LL) return 2147483647;
    if (value < -2147483647LL - 1) return -2147483647 - 1;
    return (int)value;
}

void CMotionManager::Load(std::string strFilePass) {
    ASSERT_MSG(!strFilePass.empty(), "モーションのファイルパスが不明です");
    if (s_mapMotion.count(strFilePass) != 0) return;

    s_size = 0;
    s_cursor = 0;
    s_script = nullptr;

    FILE* file = fopen(strFilePass.c_str(), "r");
    if (file == nullptr) {
        ASSERT_MSG(false, "モーションのファイルパスが読み込めませんでした");
        return;
    }

    CMotionManager* manager = nullptr;
    auto releaseText = []() {
        free(s_script);
        s_script = nullptr;
    };
    // Out of memory while a script is read: the script is refused, as a file that cannot be read.
    try {
        manager = new CMotionManager;
        ReadScript(file, manager);
        // A script without "SCRIPT" was refused while reading, and reported.
        if (manager != nullptr) s_mapMotion[strFilePass] = manager;
    } catch (const std::bad_alloc&) {
        if (file != nullptr) fclose(file);
        releaseText();
        delete manager;
        ASSERT_MSG(false, "モーションのファイルパスが読み込めませんでした");
        return;
    }
    releaseText();
}

namespace {

// The items that the rest of the text can hold, `bytes` each.
int TextCanHold(int size, int cursor, int bytes) { return size > cursor ? (size - cursor) / bytes : 0; }

// Appends a record made with new to its list, which then owns it; the
// record is freed if the list cannot grow.
template <class T>
T* Adopt(std::list<T*>& list, T* made) {
    std::unique_ptr<T> record(made);
    list.push_back(record.get());
    return record.release();
}

}  // namespace

// Reads the open script into `manager` and closes it; on a script without
// "SCRIPT" it reports, deletes the manager and sets it to null.
void CMotionManager::ReadScript(FILE*& file, CMotionManager*& manager) {
    long fileSize = -1;
    if (fseek(file, 0, SEEK_END) == 0) fileSize = ftell(file);
    if (fileSize < 0 || fileSize > 0x7FFFFFFFL) fileSize = 0;
    fseek(file, 0, SEEK_SET);
    s_script = (char*)malloc((size_t)fileSize + 1);
    if (s_script != nullptr) s_size = (int)fread(s_script, 1, (size_t)fileSize, file);
    fclose(file);
    file = nullptr;
    // Line ends arrive as single line feeds, as a text-mode read gives them on the original platform.
    if (s_script != nullptr) {
        int out = 0;
        for (int in = 0; in < s_size; in++) {
            if (s_script[in] == '\r' && in + 1 < s_size && s_script[in + 1] == '\n') continue;
            s_script[out++] = s_script[in];
        }
        s_size = out;
    }

    SeekWord("SCRIPT");
    if (s_cursor >= s_size) {
        free(s_script);
        s_script = nullptr;
        ASSERT_MSG(false, "スクリプトの中身に[SCRIPT]がありません");
        delete manager;
        manager = nullptr;
        return;
    }

    SeekWord("NUM_MODEL = ");
    manager->m_numModel = ReadInt();
    manager->m_numModel =
        CheckedCount(manager->m_numModel, std::min(MAX_MOTION_MODEL, TextCanHold(s_size, s_cursor, MODEL_TEXT)));

    for (int i = 0; i < manager->m_numModel; i++) {
        SeekWord("MODEL_FILENAME = ");
        CSceneModel* model = new CSceneModel(4);
        const char* word = ReadWord();
        // A name broken by "#" gives the model no file: it draws nothing.
        model->SetFileName(word != nullptr ? word : "");
        manager->m_vecModel.push_back(model);
    }

    SeekWord("MOVE = ");
    manager->m_move = ReadFloat();
    SeekWord("JUMP = ");
    manager->m_jump = ReadFloat();
    SeekWord("RADIUS = ");
    manager->m_radius = ReadFloat();
    SeekWord("NUM_PARTS = ");
    manager->m_numParts = CheckedCount(ReadInt(), MAX_MOTION_MODEL);

    // Part i addresses model i: parts past the models are read, so the cursor moves on, but not stored.
    std::vector<PARTS> parts((size_t)manager->m_numModel, PARTS{0, 0});
    const int numModel = (int)manager->m_vecModel.size();
    for (int i = 0; i < manager->m_numParts; i++) {
        SeekWord("m_index = ");
        const int index = ReadInt();
        SeekWord("PARENT = ");
        const int parent = ReadInt();
        SeekWord("POS = ");
        D3DXVECTOR3 pos;
        pos.x = ReadFloat();
        pos.y = ReadFloat();
        pos.z = ReadFloat();
        SeekWord("ROT = ");
        D3DXVECTOR3 rot;
        rot.x = ReadFloat();
        rot.y = ReadFloat();
        rot.z = ReadFloat();
        if (i >= numModel) {
            ASSERT_MSG(false, "パーツの数がモデルの数を超えています");
            continue;
        }
        parts[i].m_index = index;
        parts[i].m_parent = parent;
        CSceneModel* model = manager->m_vecModel[i];
        model->SetPos(pos);
        model->SetOffsetPos(pos);
        model->SetRot(rot);
        model->SetOffsetRot(rot);
    }

    // The last entry carrying the parent's number wins; SetParent refuses a link that would loop.
    for (int l = 0; l < numModel; l++) {
        for (int m = 0; m < numModel; m++) {
            if (parts[l].m_parent == parts[m].m_index) {
                manager->m_vecModel[l]->SetParent(manager->m_vecModel[m]);
            } else if (parts[l].m_parent == -1) {
                manager->m_vecModel[l]->SetParent(NULL);
            }
        }
    }

    int number = 0;
    bool open = false;
    static const char END_SCRIPT[] = "END_SCRIPT";
    const int endLength = (int)sizeof(END_SCRIPT) - 1;
    for (;;) {
        if (s_size - s_cursor == endLength && memcmp(s_script + s_cursor, END_SCRIPT, endLength) == 0) break;
        if (s_cursor >= s_size) break;
        if (open) {
            SeekWord("END_MOTIONSET");
            open = false;
        }
        if (!SeekWord("MOTIONSET")) break;
        open = true;

        // Each record joins its list as soon as it is made, so the manager owns
        // everything made so far if memory runs out part way.
        MOTION* motion = Adopt<MOTION>(manager->m_listMotion, new MOTION{false, 0, number, {}});
        SeekWord("LOOP = ");
        motion->m_loop = ReadInt() != 0;
        SeekWord("NUM_KEY = ");
        const int keyText = KEY_TEXT + KEY_PART_TEXT * manager->m_numParts;
        motion->m_numKey = ReadInt();
        motion->m_numKey =
            CheckedCount(motion->m_numKey, std::min(MAX_MOTION_KEY, TextCanHold(s_size, s_cursor, keyText)));
        for (int k = 0; k < motion->m_numKey; k++) {
            KEY* key = Adopt<KEY>(motion->m_listKey, new KEY{0, 0, {}});
            SeekWord("FRAME = ");
            key->m_frame = ReadInt();
            key->m_number = k;
            for (int p = 0; p < manager->m_numParts; p++) {
                const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
                MOVEPARTS* moveParts = Adopt<MOVEPARTS>(key->m_listMoveParts, new MOVEPARTS{zero, zero, p, zero, zero});
                SeekWord("POS = ");
                moveParts->m_pos.x = ReadFloat();
                moveParts->m_pos.y = ReadFloat();
                moveParts->m_pos.z = ReadFloat();
                SeekWord("ROT = ");
                moveParts->m_rot.x = ReadFloat();
                moveParts->m_rot.y = ReadFloat();
                moveParts->m_rot.z = ReadFloat();
                SeekWord("END_KEY");
            }
            SeekWord("END_KEYSET");
        }
        number++;
    }
}

CMotionManager* CMotionManager::Get(std::string strFilePass) {
    auto it = s_mapMotion.find(strFilePass);
    if (it == s_mapMotion.end()) {
        ASSERT_MSG(false, "引数のモーション名の指定が間違っています");
        return nullptr;
    }
    return it->second;
}

CMotionManager::MOTION* CMotionManager::GetMotion(int number) {
    for (MOTION* motion : m_listMotion) {
        if (motion->m_number == number) return motion;
    }
    ASSERT_MSG(false, INDEX_MESSAGE);
    return nullptr;
}

CMotionManager::KEY* CMotionManager::GetKey(MOTION* motion, int number) {
    if (motion != nullptr) {
        for (KEY* key : motion->m_listKey) {
            if (key->m_number == number) return key;
        }
    }
    ASSERT_MSG(false, INDEX_MESSAGE);
    return nullptr;
}

CMotionManager::MOVEPARTS* CMotionManager::GetMoveParts(KEY* key, int part) {
    if (key != nullptr) {
        for (MOVEPARTS* moveParts : key->m_listMoveParts) {
            if (moveParts->m_part == part) return moveParts;
        }
    }
    ASSERT_MSG(false, INDEX_MESSAGE);
    return nullptr;
}

void CMotionManager::ReleaseAll() {
    for (auto& entry : s_mapMotion) {
        if (entry.second == nullptr) continue;
        if (s_script != nullptr) {
            free(s_script);
            s_script = nullptr;
        }
        delete entry.second;
    }
    s_mapMotion.clear();
}
