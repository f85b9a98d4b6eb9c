// Scalar types, result codes, settings records and callback types of the
// sound engine. Names and documented values follow the engine's public
// programming interface so the game code reads as it would against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/win_types.h"

// Fixed-width aliases, so each engine scalar keeps the same size on every compiler; AkUIntPtr is
// wide enough to hold a pointer.
typedef int8_t AkInt8;
typedef int16_t AkInt16;
typedef int32_t AkInt32;
typedef int64_t AkInt64;
typedef uint8_t AkUInt8;
typedef uint16_t AkUInt16;
typedef uint32_t AkUInt32;
typedef uint64_t AkUInt64;
typedef uintptr_t AkUIntPtr;
typedef float AkReal32;
typedef double AkReal64;

// Paths and the language name are wide strings, as on the engine's Windows build.
typedef wchar_t AkOSChar;
// Prefixes L so that literals match AkOSChar; AKTEXT("English") becomes L"English".
#define AKTEXT(x) L##x

// Every event, state, bank, file, device and parameter identifier is 32-bit; only game objects
// (AkGameObjectID) are 64-bit.
typedef AkUInt32 AkUniqueID;
typedef AkUInt32 AkStateID;
typedef AkUInt32 AkStateGroupID;
typedef AkUInt32 AkPlayingID;
typedef AkUInt32 AkBankID;
typedef AkUInt32 AkFileID;
typedef AkUInt32 AkDeviceID;
typedef AkUInt32 AkRtpcID;
typedef AkReal32 AkRtpcValue;
typedef AkInt32 AkMemPoolId;
typedef AkInt32 AkTimeMs;
typedef AkUInt64 AkGameObjectID;

// Invalid values differ by type: zero for playing, unique and bank identifiers, all ones for game
// objects and devices. A check must use the macro of the matching type. The pool value -1 serves
// as both invalid and default.
#define AK_INVALID_GAME_OBJECT ((AkGameObjectID)-1)
#define AK_INVALID_PLAYING_ID ((AkPlayingID)0)
#define AK_INVALID_UNIQUE_ID ((AkUniqueID)0)
#define AK_INVALID_BANK_ID ((AkBankID)0)
#define AK_INVALID_POOL_ID ((AkMemPoolId)-1)
#define AK_DEFAULT_POOL_ID ((AkMemPoolId)-1)
#define AK_INVALID_DEVICE_ID ((AkDeviceID)-1)

// Values are not contiguous and zero means AK_NotImplemented, so callers compare against
// AK_Success rather than treating nonzero as success.
enum AKRESULT {
    AK_NotImplemented = 0,
    AK_Success = 1,
    AK_Fail = 2,
    AK_PartialSuccess = 3,
    AK_InvalidFile = 7,
    AK_IDNotFound = 15,
    AK_InvalidParameter = 31,
    AK_BankReadError = 45,
    AK_InsufficientMemory = 52,
    AK_UnknownBankID = 54,
    AK_BankAlreadyLoaded = 56,
    AK_MemManagerNotInitialized = 61,
    AK_StreamMgrNotInitialized = 62,
    AK_FileNotFound = 66,
};

// Fade curves; the numbering is observable (curve 4 is linear).
enum AkCurveInterpolation {
    AkCurveInterpolation_Log3 = 0,
    AkCurveInterpolation_Sine = 1,
    AkCurveInterpolation_Log1 = 2,
    AkCurveInterpolation_InvSCurve = 3,
    AkCurveInterpolation_Linear = 4,
    AkCurveInterpolation_SCurve = 5,
    AkCurveInterpolation_Exp1 = 6,
    AkCurveInterpolation_SineRecip = 7,
    AkCurveInterpolation_Exp3 = 8,
    // Marks the end of the fade curves by aliasing Exp3 (8); Constant (9) lies beyond it.
    AkCurveInterpolation_LastFadeCurve = 8,
    AkCurveInterpolation_Constant = 9,
};

// Left-handed engine space: x right, y up, z forward.
struct AkVector {
    AkReal32 X;
    AkReal32 Y;
    AkReal32 Z;
};

// A position with its front and top orientation vectors, used as given.
class AkTransform {
public:
    // The accessors return references into the object, which stay valid only while the transform
    // lives.
    const AkVector& Position() const { return position; }
    const AkVector& OrientationFront() const { return orientationFront; }
    const AkVector& OrientationTop() const { return orientationTop; }

    // Replaces the position and both orientation vectors together; nothing is normalised or
    // checked for being perpendicular.
    void Set(const AkVector& in_position, const AkVector& in_front, const AkVector& in_top) {
        position = in_position;
        SetOrientation(in_front, in_top);
    }
    void SetPosition(const AkVector& in_position) { position = in_position; }
    void SetPosition(AkReal32 x, AkReal32 y, AkReal32 z) { position = AkVector{x, y, z}; }
    void SetOrientation(const AkVector& in_front, const AkVector& in_top) {
        orientationFront = in_front;
        orientationTop = in_top;
    }

private:
    // A default transform sits at the origin, facing +z with +y up, matching the axes given for
    // AkVector.
    AkVector orientationFront{0.0f, 0.0f, 1.0f};
    AkVector orientationTop{0.0f, 1.0f, 0.0f};
    AkVector position{0.0f, 0.0f, 0.0f};
};
// Sound and listener positions are one type, so either can be passed wherever the other is
// expected.
typedef AkTransform AkSoundPosition;
typedef AkTransform AkListenerPosition;

// ---- callbacks ----------------------------------------------------------------
enum AkCallbackType {
    // Single-bit values so they can be ORed into PostEvent's in_uFlags. AK_MusicSyncAll is the OR
    // of 0x100 through 0x4000, which is 0x7f00.
    AK_EndOfEvent = 0x0001,
    AK_EndOfDynamicSequenceItem = 0x0002,
    AK_Marker = 0x0004,
    AK_Duration = 0x0008,
    AK_SpeakerVolumeMatrix = 0x0010,
    AK_Starvation = 0x0020,
    AK_MusicPlaylistSelect = 0x0040,
    AK_MusicPlayStarted = 0x0080,
    AK_MusicSyncBeat = 0x0100,
    AK_MusicSyncBar = 0x0200,
    AK_MusicSyncEntry = 0x0400,
    AK_MusicSyncExit = 0x0800,
    AK_MusicSyncGrid = 0x1000,
    AK_MusicSyncUserCue = 0x2000,
    AK_MusicSyncPoint = 0x4000,
    AK_MusicSyncAll = 0x7f00,
    AK_MIDIEvent = 0x10000,
    // Covers the low 20 bits, which hold every callback kind. The Enable flags from 0x100000 up
    // lie outside it, so masking with it drops them.
    AK_CallbackBits = 0xfffff,
    AK_EnableGetSourcePlayPosition = 0x100000,
    AK_EnableGetMusicPlayPosition = 0x200000,
    AK_EnableGetSourceStreamBuffering = 0x400000,
};

struct AkCallbackInfo {
    void* pCookie;
    AkGameObjectID gameObjID;
};

// Derives from AkCallbackInfo, so a pointer to it can be passed as the AkCallbackInfo* that
// AkCallbackFunc takes.
struct AkEventCallbackInfo : AkCallbackInfo {
    AkPlayingID playingID;
    AkUniqueID eventID;
};

typedef void (*AkCallbackFunc)(AkCallbackType in_eType, AkCallbackInfo* in_pCallbackInfo);

// External sources are accepted for signature compatibility; banks here have none.
struct AkExternalSourceInfo {
    AkUInt32 iExternalSrcCookie;
    AkUInt32 idCodec;
    AkOSChar* szFile;
    void* pInMemory;
    AkUInt32 uiMemorySize;
    AkFileID idFile;
};

// ---- assertion hook ---------------------------------------------------------------
typedef void (*AkAssertHook)(const char* in_pszExpression, const char* in_pszFileName, int in_lineNumber);

// ---- settings ----------------------------------------------------------------------
struct AkMemSettings {
    // Defaults live in member initialisers, so a value-initialised record such as
    // AkStreamMgrSettings() is the default set.
    AkUInt32 uMaxNumPools = 32;
    AkUInt32 uDebugFlags = 0;
};

struct AkStreamMgrSettings {
    AkUInt32 uMemorySize = 64 * 1024;
};

#define AK_SCHEDULER_BLOCKING (0x01)
#define AK_SCHEDULER_DEFERRED_LINED_UP (0x02)

struct AkThreadProperties {
    int nPriority = 0;
    AkUInt32 dwAffinityMask = 0;
    AkUInt32 uStackSize = 64 * 1024;
};

struct AkDeviceSettings {
    void* pIOMemory = nullptr;
    // With the defaults, 2 MiB divided into 16 KiB granules gives CreateDevice 128 streaming
    // blocks. A null pIOMemory makes the device reserve its own region.
    AkUInt32 uIOMemorySize = 2 * 1024 * 1024;
    AkUInt32 uIOMemoryAlignment = 4096;
    AkUInt32 ePoolAttributes = 0;
    AkUInt32 uGranularity = 16 * 1024;
    // CreateDevice refuses a device without this flag, so the default must keep it.
    AkUInt32 uSchedulerTypeFlags = AK_SCHEDULER_BLOCKING;
    AkThreadProperties threadProperties;
    AkReal32 fTargetAutoStmBufferLength = 380.0f;
    AkUInt32 uMaxConcurrentIO = 8;
    bool bUseStreamCache = false;
    // (AkUInt32)-1 is 0xFFFFFFFF, the largest value.
    AkUInt32 uMaxCachePinnedBytes = (AkUInt32)-1;
};

struct AkInitSettings {
    AkAssertHook pfnAssertHook = nullptr;
    AkUInt32 uMaxNumPaths = 255;
    AkUInt32 uDefaultPoolSize = 16 * 1024 * 1024;
    AkReal32 fDefaultPoolRatioThreshold = 1.0f;
    AkUInt32 uCommandQueueSize = 256 * 1024;
    AkMemPoolId uPrepareEventMemoryPoolID = AK_INVALID_POOL_ID;
    bool bEnableGameSyncPreparation = false;
    AkUInt32 uContinuousPlaybackLookAhead = 1;
    AkUInt32 uNumSamplesPerFrame = 1024;
    AkUInt32 uMonitorPoolSize = 256 * 1024;
    AkUInt32 uMonitorQueuePoolSize = 64 * 1024;
    AkUInt32 uCpuMonitorQueueMaxSize = 1024;
    bool bUseSoundBankMgrThread = true;
    bool bUseLEngineThread = true;
    const AkOSChar* szPluginDLLPath = nullptr;
};

struct AkPlatformInitSettings {
    HWND hWnd = nullptr;
    AkThreadProperties threadLEngine;
    AkThreadProperties threadBankManager;
    AkThreadProperties threadMonitor;
    AkUInt32 uLEngineDefaultPoolSize = 16 * 1024 * 1024;
    AkReal32 fLEngineDefaultPoolRatioThreshold = 1.0f;
    AkUInt16 uNumRefillsInVoice = 4;
    AkUInt32 uSampleRate = 48000;
    bool bGlobalFocus = true;
};

struct AkMusicSettings {
    AkReal32 fStreamingLookAheadRatio = 1.0f;
};

struct AkCommSettings {
    struct Ports {
        AkUInt16 uDiscoveryBroadcast = 24024;
        AkUInt16 uCommand = 0;
        AkUInt16 uNotification = 0;
    };
    Ports ports;
    bool bInitSystemLib = true;
    // Zero-filled, so the name starts empty and terminated.
    char szAppNetworkName[64] = {};
};

// ---- file layer records ---------------------------------------------------------------
enum AkOpenMode {
    AK_OpenModeRead = 0,
    AK_OpenModeWrite = 1,
    AK_OpenModeWriteOvrwr = 2,
    AK_OpenModeReadWrite = 3,
};

typedef void* AkFileHandle;

struct AkFileDesc {
    AkInt64 iFileSize = 0;
    AkUInt32 uSector = 0;
    AkUInt32 uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    AkFileHandle hFile = nullptr;
    // Starts invalid; the resolver's Open must set it to a created device, or OpenForRead fails
    // with "no known streaming device".
    AkDeviceID deviceID = AK_INVALID_DEVICE_ID;
};

#define AKCOMPANYID_ENGINE (0)
#define AKCODECID_BANK (0)

struct AkFileSystemFlags {
    AkUInt32 uCompanyID = AKCOMPANYID_ENGINE;
    AkUInt32 uCodecID = AKCODECID_BANK;
    AkUInt32 uCustomParamSize = 0;
    void* pCustomParam = nullptr;
    bool bIsLanguageSpecific = false;
    bool bIsFromRSX = false;
    AkUInt32 uCacheID = (AkUInt32)-1;
};

struct AkIoHeuristics {
    AkReal32 fDeadline = 0.0f;
    int priority = 50;
};

struct AkIOTransferInfo {
    AkUInt64 uFilePosition = 0;
    AkUInt32 uBufferSize = 0;
    AkUInt32 uRequestedSize = 0;
};
