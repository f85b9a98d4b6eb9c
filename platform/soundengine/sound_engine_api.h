// The sound engine's programming interface as the game calls it: memory
// manager, stream manager, sound engine, music engine, communication and
// monitor. Output goes through OpenAL Soft (or a silent null output when no
// device opens); events come from our own text banks (docs/bank-format.md).
#pragma once

#include "platform/soundengine/sound_engine_types.h"

// Set from AkInitSettings::pfnAssertHook; until then a default hook reports
// through the platform's assertion report. Never null.
extern AkAssertHook g_pAssertHook;

#define AKASSERT(Condition)                                              \
    do {                                                                 \
        if (!(Condition)) g_pAssertHook(#Condition, __FILE__, __LINE__); \
    } while (0)

namespace AK {

// The program defines these four; the engine takes all of its memory through them.
extern void* AllocHook(size_t in_size);
extern void FreeHook(void* in_pMemAddress);
extern void* VirtualAllocHook(void* in_pMemAddress, size_t in_size, DWORD in_dwAllocationType,
                              DWORD in_dwProtect);
extern void VirtualFreeHook(void* in_pMemAddress, size_t in_size, DWORD in_dwFreeType);

namespace MemoryMgr {
AKRESULT Init(AkMemSettings* in_pSettings);
bool IsInitialized();
void Term();
}  // namespace MemoryMgr

namespace StreamMgr {
class IAkFileLocationResolver;
class IAkLowLevelIOHook;
}  // namespace StreamMgr

// The stream manager object. m_pStreamMgr is the one instance, or null.
class IAkStreamMgr {
public:
    static IAkStreamMgr* Get() { return m_pStreamMgr; }
    virtual void Destroy() = 0;

    static IAkStreamMgr* m_pStreamMgr;

protected:
    virtual ~IAkStreamMgr() = default;
};

namespace StreamMgr {
void GetDefaultSettings(AkStreamMgrSettings& out_settings);
void GetDefaultDeviceSettings(AkDeviceSettings& out_settings);
IAkStreamMgr* Create(const AkStreamMgrSettings& in_settings);

IAkFileLocationResolver* GetFileLocationResolver();
void SetFileLocationResolver(IAkFileLocationResolver* in_pFileLocationResolver);
// Returns AK_INVALID_DEVICE_ID on failure.
AkDeviceID CreateDevice(const AkDeviceSettings& in_settings, IAkLowLevelIOHook* in_pLowLevelHook);
AKRESULT DestroyDevice(AkDeviceID in_deviceID);

AKRESULT SetCurrentLanguage(const AkOSChar* in_pszLanguageName);
// Empty string until a language is set.
const AkOSChar* GetCurrentLanguage();
}  // namespace StreamMgr

namespace SoundEngine {
bool IsInitialized();
void GetDefaultInitSettings(AkInitSettings& out_settings);
void GetDefaultPlatformInitSettings(AkPlatformInitSettings& out_platformSettings);
AKRESULT Init(AkInitSettings* in_pSettings, AkPlatformInitSettings* in_pPlatformSettings);
void Term();

// Applies positions, feeds the streams, retires the voices that ended and
// runs the end-of-event callbacks, on the calling thread.
AKRESULT RenderAudio(bool in_bAllowSyncRender = true);

AKRESULT LoadBank(const char* in_pszString, AkMemPoolId in_memPoolId, AkBankID& out_bankID);
AKRESULT UnloadBank(const char* in_pszString, const void* in_pInMemoryBankPtr = nullptr);

AKRESULT RegisterGameObj(AkGameObjectID in_gameObjectID);
AKRESULT RegisterGameObj(AkGameObjectID in_gameObjectID, const char* in_pszObjName);
AKRESULT UnregisterGameObj(AkGameObjectID in_gameObjectID);
AKRESULT UnregisterAllGameObj();
AKRESULT SetDefaultListeners(const AkGameObjectID* in_pListenerObjs, AkUInt32 in_uNumListeners);
AKRESULT SetPosition(AkGameObjectID in_GameObjectID, const AkSoundPosition& in_Position);

// Returns the playing identifier, or AK_INVALID_PLAYING_ID when the event did not start.
AkPlayingID PostEvent(AkUniqueID in_eventID, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags = 0,
                      AkCallbackFunc in_pfnCallback = nullptr, void* in_pCookie = nullptr,
                      AkUInt32 in_cExternals = 0, AkExternalSourceInfo* in_pExternalSources = nullptr,
                      AkPlayingID in_PlayingID = AK_INVALID_PLAYING_ID);
AkPlayingID PostEvent(const char* in_pszEventName, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags = 0,
                      AkCallbackFunc in_pfnCallback = nullptr, void* in_pCookie = nullptr,
                      AkUInt32 in_cExternals = 0, AkExternalSourceInfo* in_pExternalSources = nullptr,
                      AkPlayingID in_PlayingID = AK_INVALID_PLAYING_ID);
void StopAll(AkGameObjectID in_gameObjectID = AK_INVALID_GAME_OBJECT);
void StopPlayingID(AkPlayingID in_playingID);

// FNV-1 (32-bit) of the lower-cased name, unless a loaded bank names an event
// with another identifier, in which case that identifier.
AkUInt32 GetIDFromString(const char* in_pszString);

AKRESULT SetRTPCValue(AkRtpcID in_rtpcID, AkRtpcValue in_value,
                      AkGameObjectID in_gameObjectID = AK_INVALID_GAME_OBJECT,
                      AkTimeMs in_uValueChangeDuration = 0,
                      AkCurveInterpolation in_eFadeCurve = AkCurveInterpolation_Linear,
                      bool in_bBypassInternalValueInterpolation = false);
AKRESULT SetState(AkStateGroupID in_stateGroup, AkStateID in_state);
}  // namespace SoundEngine

namespace MusicEngine {
void GetDefaultInitSettings(AkMusicSettings& out_settings);
AKRESULT Init(AkMusicSettings* in_pSettings);
void Term();
}  // namespace MusicEngine

// The link to an authoring tool. There is none here, so Init succeeds without
// opening any network port.
namespace Comm {
void GetDefaultInitSettings(AkCommSettings& out_settings);
AKRESULT Init(const AkCommSettings& in_settings);
void Term();
}  // namespace Comm

namespace Monitor {
enum ErrorLevel {
    ErrorLevel_Message = 1 << 0,
    ErrorLevel_Error = 1 << 1,
    ErrorLevel_All = ErrorLevel_Message | ErrorLevel_Error,
};
// Messages go to stderr, prefixed with their level.
AKRESULT PostString(const char* in_pszError, ErrorLevel in_eErrorLevel,
                    AkPlayingID in_playingID = AK_INVALID_PLAYING_ID,
                    AkGameObjectID in_gameObjID = AK_INVALID_GAME_OBJECT,
                    AkUniqueID in_audioNodeID = AK_INVALID_UNIQUE_ID, bool in_bIsBus = false);
}  // namespace Monitor

}  // namespace AK
