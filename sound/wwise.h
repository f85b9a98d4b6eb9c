// The game's sound wrapper: starts and stops the sound engine, loads the
// banks, keeps named sound objects, moves the listener, posts and stops
// events, and renders audio once a frame.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/d3dx9/d3dx9_math.h"
#include "platform/soundengine/sound_engine_api.h"
#include "platform/win32/win_assert.h"

// One named sound object. Its address is its game-object identifier.
struct WWISE_GAMEOBJ {
    D3DXVECTOR3 m_pos;  // world position
    D3DXVECTOR3 m_rot;  // y yaw, z elevation (radians); x unused
};

// Second engine object, the only default listener; it takes the listener record's transform.
const AkGameObjectID DEFAULT_LISTENER_ID = 10001;

class CWwise {
public:
    CWwise();

    void Init();
    void Update();
    void Uninit();

    void SetListenerPos(const D3DXVECTOR3* pos) {
        if (m_pListener) m_pListener->m_pos = *pos;
    }
    void SetListenerRot(const D3DXVECTOR3* rot) {
        if (m_pListener) m_pListener->m_rot = *rot;
    }

    WWISE_GAMEOBJ* CreateGameObj(D3DXVECTOR3 pos, D3DXVECTOR3 rot, const char* name);
    WWISE_GAMEOBJ* CreateListener(D3DXVECTOR3 pos, D3DXVECTOR3 rot, const char* name);
    AKRESULT RegisterGameObj(WWISE_GAMEOBJ* obj, const char* name);
    AKRESULT UnregisterGameObj(WWISE_GAMEOBJ* obj);

    AkPlayingID PostEvent(AkUniqueID eventID);
    void PostEventOnObj(AkUniqueID eventID, std::string name);
    void PostEventByName(const char* eventName, std::string name);
    void StopAll();
    void StopAllOnObj(std::string name);
    void SetObjPos(const std::string& name, const D3DXVECTOR3* pos) {
        auto it = m_umapGameObj.find(name);
        if (it == m_umapGameObj.end()) {
            ASSERT_EXPR(!"引数の名前が不正");
            return;
        }
        it->second->m_pos = *pos;
    }
    void DeleteGameObj(std::string name);
    AkUInt32 GetID(const char* name);
    void Log(const char* message);
    void SetRTPC(AkRtpcID id, AkRtpcValue value);
    void SetState(AkStateGroupID group, AkStateID state);

    // A playing identifier (no position) or the temporary object's identifier
    // (with a position); 0 when nothing started. 64 bits wide, since the
    // temporary identifier is an address.
    AkGameObjectID PlayAtLocation(AkUniqueID eventID, const D3DXVECTOR3* pos);
    AkGameObjectID PlayAtLocationByName(const char* eventName, const D3DXVECTOR3* pos);
    static void PlayAtLocationCallback(AkCallbackType type, AkCallbackInfo* info);

private:
    std::unordered_map<std::string, WWISE_GAMEOBJ*> m_umapGameObj;
    WWISE_GAMEOBJ* m_pListener;
};
