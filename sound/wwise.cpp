/*
 * Wraps the sound engine for the game. Init brings up the memory manager, stream manager, file
 * layer, sound engine, music engine and communication in that order, loads the Init and main banks
 * and creates the listener record; Uninit frees every record and tears the rest down in reverse.
 * Named records live in a map keyed by name and are registered with the engine under their own
 * addresses, and Update sends the listener's and each record's position and orientation before
 * rendering audio. PlayAtLocation plays an event from a temporary object whose identifier is a
 * list node's address, which the end-of-event callback releases under a lock.
 */
#include "sound/wwise.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <list>

#include "platform/soundengine/file_package_io.h"
#include "platform/win32/win_api.h"

namespace {

// Holds the play-at-a-point lock for the whole run of the program.
class CriticalSectionOwner {
public:
    CriticalSectionOwner() { InitializeCriticalSection(&m_cs); }
    ~CriticalSectionOwner() { DeleteCriticalSection(&m_cs); }
    CRITICAL_SECTION* Get() { return &m_cs; }

private:
    CRITICAL_SECTION m_cs;
};

// Enters on construction, leaves on destruction.
class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~ScopedLock() { LeaveCriticalSection(m_cs); }

private:
    CRITICAL_SECTION* m_cs;
};

const AkOSChar* const SOUNDBANK_PATH = AKTEXT("wwisePrj/GeneratedSoundBanks/Windows/");
const AkOSChar* const SOUNDBANK_LANGUAGE = AKTEXT("English(US)");
const char* const BANKNAME_INIT = "Init.bnk";
const char* const BANKNAME_MAIN = "main.bnk";
// Subtracted from the yaw before the front vector is built.
const float HALF_PI = 1.5707964f;

}  // namespace

// Program-lifetime objects, constructed in this order before the entry point.
std::list<int> g_playAtLocationIDs;
// Guards g_playAtLocationIDs between PlayAtLocation and PlayAtLocationCallback.
CriticalSectionOwner g_playAtLocationLock;
CAkFilePackageLowLevelIOBlocking g_lowLevelIO;

// Numbers default object names, Entity #1, Entity #2 and on; never reset.
int g_entityCount = 0;

// ---- the engine's memory hooks ---------------------------------------------------------

namespace AK {

// Forwarded straight to the C heap; the virtual hooks below go to VirtualAlloc and VirtualFree.
void* AllocHook(size_t in_size) { return malloc(in_size); }

void FreeHook(void* in_ptr) { free(in_ptr); }

void* VirtualAllocHook(void* in_pMemAddress, size_t in_size, DWORD in_dwAllocationType, DWORD in_dwProtect) {
    return VirtualAlloc(in_pMemAddress, in_size, in_dwAllocationType, in_dwProtect);
}

void VirtualFreeHook(void* in_pMemAddress, size_t in_size, DWORD in_dwFreeType) {
    VirtualFree(in_pMemAddress, in_size, in_dwFreeType);
}

}  // namespace AK

namespace {

// The address is the identifier, so it is unique only while the object lives; a null pointer gives
// 0.
AkGameObjectID ToGameObjectID(const void* p) { return (AkGameObjectID)(uintptr_t)p; }

void VecToAkVector(const D3DXVECTOR3* src, AkVector* dst) {
    dst->X = src->x;
    dst->Y = src->y;
    dst->Z = src->z;
}

// Front from yaw b and elevation a, each trigonometric value taken in double
// and rounded to single before the products.
AkVector FrontOf(float a, float b) {
    const float cosA = (float)cos((double)a), sinA = (float)sin((double)a);
    const float cosB = (float)cos((double)b), sinB = (float)sin((double)b);
    // For rotation (0,0,0) Update passes a = 0 and b = -pi/2, giving a front of about (0, -1, 0).
    return AkVector{cosB * cosA, sinB * cosA, sinA};
}

}  // namespace

CWwise::CWwise() : m_pListener(nullptr) {}

void CWwise::Init() {
    // 1. Memory manager.
    AkMemSettings memSettings;
    memSettings.uMaxNumPools = 20;
    // A failing step asserts and returns, leaving the later steps, the banks and the listener
    // undone; methods that check IsInitialized then do nothing if the sound engine never started.
    if (AK::MemoryMgr::Init(&memSettings) != AK_Success) {
        AKASSERT(!"Could not create the memory manager.");
        return;
    }

    // 2. Stream manager.
    AkStreamMgrSettings stmSettings;
    AK::StreamMgr::GetDefaultSettings(stmSettings);
    if (!AK::StreamMgr::Create(stmSettings)) {
        AKASSERT(!"Could not create the Stream Manager");
        return;
    }

    // 3. Streaming device and the file layer.
    AkDeviceSettings deviceSettings;
    AK::StreamMgr::GetDefaultDeviceSettings(deviceSettings);
    if (g_lowLevelIO.Init(deviceSettings, false) != AK_Success) {
        AKASSERT(!"Could not create the streaming device and Low-Level I/O system");
        return;
    }

    // 4. Sound engine.
    AkInitSettings initSettings;
    AkPlatformInitSettings platformInitSettings;
    AK::SoundEngine::GetDefaultInitSettings(initSettings);
    AK::SoundEngine::GetDefaultPlatformInitSettings(platformInitSettings);
    initSettings.uDefaultPoolSize = 2 * 1024 * 1024;
    platformInitSettings.uLEngineDefaultPoolSize = 4 * 1024 * 1024;
    if (AK::SoundEngine::Init(&initSettings, &platformInitSettings) != AK_Success) {
        ASSERT_EXPR(!"Could not initialize the Sound Engine.");
        return;
    }

    // 5. Music engine.
    AkMusicSettings musicInit;
    AK::MusicEngine::GetDefaultInitSettings(musicInit);
    if (AK::MusicEngine::Init(&musicInit) != AK_Success) {
        ASSERT_EXPR(!"Could not initialize the Music Engine.");
        return;
    }

    // 6. Communication.
    AkCommSettings commSettings;
    AK::Comm::GetDefaultInitSettings(commSettings);
    if (AK::Comm::Init(commSettings) != AK_Success) {
        ASSERT_EXPR(!"Could not initialize communication.");
        return;
    }

    // 7. File locations.
    g_lowLevelIO.SetBasePath(SOUNDBANK_PATH);
    AK::StreamMgr::SetCurrentLanguage(SOUNDBANK_LANGUAGE);

    // 8. Banks; a bank that fails to load leaves the engine running without it.
    AkBankID bankID;
    AKRESULT retValue = AK::SoundEngine::LoadBank(BANKNAME_INIT, AK_DEFAULT_POOL_ID, bankID);
    ASSERT_EXPR(retValue == AK_Success);
    retValue = AK::SoundEngine::LoadBank(BANKNAME_MAIN, AK_DEFAULT_POOL_ID, bankID);
    ASSERT_EXPR(retValue == AK_Success);

    // 9. Listener.
    m_pListener = CreateListener(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0), "MainListener");
}

void CWwise::Update() {
    if (!AK::SoundEngine::IsInitialized()) return;

    // The listener's up vector is kept perpendicular to its front, both built from elevation a and
    // yaw b; at rotation 0 it is (0, 0, 1).
    if (m_pListener) {
        const float a = m_pListener->m_rot.z;
        const float b = m_pListener->m_rot.y - HALF_PI;
        const float cosA = (float)cos((double)a), sinA = (float)sin((double)a);
        const float cosB = (float)cos((double)b), sinB = (float)sin((double)b);
        AkVector front = FrontOf(a, b);
        AkVector top = {-cosB * sinA, -sinB * sinA, cosA};
        AkVector position;
        VecToAkVector(&m_pListener->m_pos, &position);
        AkListenerPosition transform;
        transform.SetOrientation(front, top);
        transform.SetPosition(position);
        // The listener record is also in the map, so the loop below sends its transform to its own
        // object as well.
        AK::SoundEngine::SetPosition(DEFAULT_LISTENER_ID, transform);
    }

    for (auto& entry : m_umapGameObj) {
        const WWISE_GAMEOBJ* obj = entry.second;
        const float a = obj->m_rot.z;
        const float b = obj->m_rot.y - HALF_PI;
        AkVector front = FrontOf(a, b);
        // Sound objects keep a fixed up vector of (0, 1, 0) whatever their rotation.
        AkVector top = {0.0f, 1.0f, 0.0f};
        AkVector position;
        VecToAkVector(&obj->m_pos, &position);
        AkSoundPosition transform;
        transform.SetOrientation(front, top);
        transform.SetPosition(position);
        AK::SoundEngine::SetPosition(ToGameObjectID(obj), transform);
    }

    // Runs last so the positions set above apply to this frame's audio.
    AK::SoundEngine::RenderAudio(true);
}

void CWwise::Uninit() {
    // The listener record is freed here too, which is why m_pListener is cleared after the loop.
    for (auto& entry : m_umapGameObj) {
        UnregisterGameObj(entry.second);
        delete entry.second;
    }
    m_umapGameObj.clear();
    m_pListener = nullptr;

    AK::Comm::Term();
    AK::MusicEngine::Term();
    AK::SoundEngine::Term();

    g_lowLevelIO.Term();
    if (AK::IAkStreamMgr::m_pStreamMgr) AK::IAkStreamMgr::m_pStreamMgr->Destroy();

    AK::MemoryMgr::Term();
}

WWISE_GAMEOBJ* CWwise::CreateGameObj(D3DXVECTOR3 pos, D3DXVECTOR3 rot, const char* name) {
    // The name is the map key; without one there is nothing to keep the record under.
    if (!name) {
        ASSERT_EXPR(!"引数の名前が不正");
        return nullptr;
    }
    // The new object is registered before an old record of the same name is removed; the old one
    // is unregistered and deleted, so any pointer kept to it, m_pListener included, must not be
    // used afterwards.
    WWISE_GAMEOBJ* obj = new WWISE_GAMEOBJ;
    obj->m_pos = pos;
    obj->m_rot = rot;
    RegisterGameObj(obj, name);
    auto it = m_umapGameObj.find(name);
    if (it != m_umapGameObj.end()) {
        UnregisterGameObj(it->second);
        delete it->second;
    }
    m_umapGameObj[name] = obj;
    return obj;
}

WWISE_GAMEOBJ* CWwise::CreateListener(D3DXVECTOR3 pos, D3DXVECTOR3 rot, const char* name) {
    WWISE_GAMEOBJ* obj = CreateGameObj(pos, rot, name);
    // The engine's listener is a separate object with a fixed identifier; the record returned only
    // carries the transform Update sends to it.
    AK::SoundEngine::RegisterGameObj(DEFAULT_LISTENER_ID, "Listener (Default)");
    AkGameObjectID listenerIDs[1] = {DEFAULT_LISTENER_ID};
    AK::SoundEngine::SetDefaultListeners(listenerIDs, 1);
    return obj;
}

AKRESULT CWwise::RegisterGameObj(WWISE_GAMEOBJ* obj, const char* name) {
    // With the engine down nothing is registered, yet CreateGameObj still stores the record.
    if (!AK::SoundEngine::IsInitialized()) return (AKRESULT)0;
    char defaultName[256];
    // A null name gets a numbered default held in a stack buffer that lives only for this call.
    if (!name) {
        g_entityCount++;
        snprintf(defaultName, sizeof defaultName, "Entity #%i", g_entityCount);
        name = defaultName;
    }
    return AK::SoundEngine::RegisterGameObj(ToGameObjectID(obj), name);
}

AKRESULT CWwise::UnregisterGameObj(WWISE_GAMEOBJ* obj) {
    if (!AK::SoundEngine::IsInitialized()) return (AKRESULT)0;
    return AK::SoundEngine::UnregisterGameObj(ToGameObjectID(obj));
}

AkPlayingID CWwise::PostEvent(AkUniqueID eventID) {
    if (!AK::SoundEngine::IsInitialized()) return 0;
    // Plays on the listener record's object; with no listener the identifier passed is 0.
    return AK::SoundEngine::PostEvent(eventID, ToGameObjectID(m_pListener));
}

void CWwise::PostEventOnObj(AkUniqueID eventID, std::string name) {
    if (!AK::SoundEngine::IsInitialized()) return;
    auto it = m_umapGameObj.find(name);
    // An unknown name is ignored silently, unlike StopAllOnObj, which asserts.
    if (it == m_umapGameObj.end()) return;
    AK::SoundEngine::PostEvent(eventID, ToGameObjectID(it->second));
}

void CWwise::PostEventByName(const char* eventName, std::string name) {
    if (!AK::SoundEngine::IsInitialized()) return;
    auto it = m_umapGameObj.find(name);
    if (it == m_umapGameObj.end()) return;
    AK::SoundEngine::PostEvent(eventName, ToGameObjectID(it->second));
}

void CWwise::StopAll() {
    if (!AK::SoundEngine::IsInitialized() || !m_pListener) return;
    // Stops only the events on the listener record's object, not those on other objects.
    AK::SoundEngine::StopAll(ToGameObjectID(m_pListener));
}

void CWwise::StopAllOnObj(std::string name) {
    if (!AK::SoundEngine::IsInitialized()) return;
    auto it = m_umapGameObj.find(name);
    if (it == m_umapGameObj.end()) {
        ASSERT_EXPR(!"引数の名前が不正");
        return;
    }
    AK::SoundEngine::StopAll(ToGameObjectID(it->second));
}

void CWwise::DeleteGameObj(std::string name) {
    if (!AK::SoundEngine::IsInitialized()) return;
    auto it = m_umapGameObj.find(name);
    if (it == m_umapGameObj.end()) return;
    // m_pListener is not touched here, so the listener's record must not be deleted by name.
    UnregisterGameObj(it->second);
    delete it->second;
    m_umapGameObj.erase(it);
}

AkUInt32 CWwise::GetID(const char* name) {
    if (!AK::SoundEngine::IsInitialized()) return 0;
    return AK::SoundEngine::GetIDFromString(name);
}

void CWwise::Log(const char* message) {
    // Posted without an IsInitialized check, as a message not tied to any object.
    AK::Monitor::PostString(message, AK::Monitor::ErrorLevel_Message, 0, AK_INVALID_GAME_OBJECT, 0, false);
}

void CWwise::SetRTPC(AkRtpcID id, AkRtpcValue value) {
    if (!AK::SoundEngine::IsInitialized()) return;
    // Sets the value for all objects at once, linearly, with no transition time.
    AK::SoundEngine::SetRTPCValue(id, value, AK_INVALID_GAME_OBJECT, 0, AkCurveInterpolation_Linear, false);
}

void CWwise::SetState(AkStateGroupID group, AkStateID state) {
    if (!AK::SoundEngine::IsInitialized()) return;
    AK::SoundEngine::SetState(group, state);
}

AkGameObjectID CWwise::PlayAtLocation(AkUniqueID eventID, const D3DXVECTOR3* pos) {
    if (!AK::SoundEngine::IsInitialized()) return 0;
    // Without a position the event plays on the listener record's object.
    if (!pos) return AK::SoundEngine::PostEvent(eventID, ToGameObjectID(m_pListener));

    AkGameObjectID tempID;
    {
        ScopedLock lock(g_playAtLocationLock.Get());
        // A placeholder entry is pushed and its node's address becomes the temporary identifier;
        // list nodes keep their addresses while others are added or erased.
        g_playAtLocationIDs.push_back(0);
        tempID = ToGameObjectID(&g_playAtLocationIDs.back());
    }
    AK::SoundEngine::RegisterGameObj(tempID, "PlayAtLocation");

    AkSoundPosition transform;
    AkVector position;
    VecToAkVector(pos, &position);
    transform.SetPosition(position);
    // A temporary object faces +z with +y up.
    transform.SetOrientation(AkVector{0.0f, 0.0f, 1.0f}, AkVector{0.0f, 1.0f, 0.0f});
    AK::SoundEngine::SetPosition(tempID, transform);

    AkPlayingID playing = AK::SoundEngine::PostEvent(eventID, tempID, AK_EndOfEvent,
                                                     &CWwise::PlayAtLocationCallback, nullptr, 0, nullptr, 0);
    if (playing != 0) {
        ScopedLock lock(g_playAtLocationLock.Get());
        // The placeholder takes the playing identifier the callback matches on.
        g_playAtLocationIDs.back() = (int)playing;
        return tempID;
    }
    // When nothing started, no callback will come, so the object and its entry are removed here.
    AK::SoundEngine::UnregisterGameObj(tempID);
    {
        ScopedLock lock(g_playAtLocationLock.Get());
        g_playAtLocationIDs.pop_back();
    }
    return 0;
}

AkGameObjectID CWwise::PlayAtLocationByName(const char* eventName, const D3DXVECTOR3* pos) {
    if (!AK::SoundEngine::IsInitialized()) return 0;
    AkUniqueID id = AK::SoundEngine::GetIDFromString(eventName);
    // An identifier of 0 is taken as no event, and nothing plays.
    if (id == 0) return 0;
    return PlayAtLocation(id, pos);
}

void CWwise::PlayAtLocationCallback(AkCallbackType type, AkCallbackInfo* info) {
    // The cast holds for the end-of-event callback registered in PlayAtLocation.
    AkEventCallbackInfo* eventInfo = static_cast<AkEventCallbackInfo*>(info);
    const AkGameObjectID gameObj = eventInfo->gameObjID;
    const int playing = (int)eventInfo->playingID;
    ScopedLock lock(g_playAtLocationLock.Get());
    for (auto it = g_playAtLocationIDs.begin(); it != g_playAtLocationIDs.end(); ++it) {
        if (*it != playing) continue;
        // Only the first entry with this playing identifier is erased; its object is unregistered
        // at the same time, since the freed node's address may later be reused as another
        // temporary identifier.
        g_playAtLocationIDs.erase(it);
        AK::SoundEngine::UnregisterGameObj(gameObj);
        break;
    }
}
