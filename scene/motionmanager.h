// Reader of motion scripts: a jointed figure's parts and its key-framed motions.
#pragma once

#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9/d3dx9_math.h"

class CSceneModel;

class CMotionManager {
public:
    // One part's pose in one key; m_part is the order it was read, from 0. m_addPos and m_addRot
    // start at zero, and the reader leaves them there.
    struct MOVEPARTS {
        D3DXVECTOR3 m_pos;
        D3DXVECTOR3 m_rot;
        int m_part;
        D3DXVECTOR3 m_addPos;
        D3DXVECTOR3 m_addRot;
    };
    // m_frame is the FRAME value; m_number is the key's order within its motion, from 0.
    struct KEY {
        int m_frame;
        int m_number;
        std::list<MOVEPARTS*> m_listMoveParts;
    };
    // m_number counts MOTIONSET blocks in file order from 0; m_numKey is the count after clamping,
    // and matches m_listKey.
    struct MOTION {
        bool m_loop;
        int m_numKey;
        int m_number;
        std::list<KEY*> m_listKey;
    };
    // PARENT is matched against another part's m_index; -1 leaves the model without a parent.
    struct PARTS {
        int m_index;
        int m_parent;
    };

    CMotionManager();
    ~CMotionManager();

    static void Load(std::string strFilePass);
    // Returns null, with a report, for a path that Load did not store.
    CMotionManager* Get(std::string strFilePass);
    MOTION* GetMotion(int number);
    KEY* GetKey(MOTION* motion, int number);
    MOVEPARTS* GetMoveParts(KEY* key, int part);
    static void ReleaseAll();

    // The readers share the static script, cursor and word buffer, so only one script can be read
    // at a time.
    static bool SeekWord(const char* word);
    static char* ReadWord();
    static float ReadFloat();
    static int ReadInt();

private:
    int m_numModel;
    float m_move;
    float m_jump;
    float m_radius;
    int m_numParts;
    // Models made with priority 4; the destructor does not delete them.
    std::vector<CSceneModel*> m_vecModel;
    std::list<MOTION*> m_listMotion;

    static std::unordered_map<std::string, CMotionManager*> s_mapMotion;
    static char* s_script;
    static int s_size;
    static int s_cursor;
    static char s_word[260];

    // The reading proper, from the open file on; Load's boundary catches a
    // failed allocation in it.
    static void ReadScript(FILE*& file, CMotionManager*& manager);

    friend struct SceneTestAccess;
};
