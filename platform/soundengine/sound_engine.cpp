// The sound engine proper: game objects and listeners, banks, events and
// their voices, and the render step that moves, feeds and retires voices and
// runs end-of-event callbacks.
#include <cinttypes>
#include <cstring>

#include "platform/soundengine/decoder.h"
#include "platform/soundengine/engine_internal.h"
#include "platform/soundengine/output.h"

namespace soundengine {

namespace {

constexpr AkUInt32 kMaxDefaultListeners = 64;
constexpr size_t kMaxObjectName = 255;

Engine* TheEngine() { return GetGlobals().engine; }

bool EqualNoCase(const char* a, const mem::String& b) {
    size_t n = std::strlen(a);
    if (n != b.size()) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const BankEvent* FindEvent(Engine& e, AkUniqueID id) {
    for (const LoadedBank& bank : e.banks)
        for (const BankEvent& event : bank.bank.events)
            if (event.id == id) return &event;
    return nullptr;
}

void FreeVoiceResources(Engine& e, Voice& v) {
    if (v.started) e.output->Stop(v);
    if (v.block.data) ReleaseBlock(v.block);
    Decoder::Close(v.decoder);
    v.decoder = nullptr;
}

template <class Pred>
void StopVoicesWhere(Engine& e, Pred pred) {
    for (auto it = e.voices.begin(); it != e.voices.end();) {
        if (pred(*it)) {
            FreeVoiceResources(e, *it);
            it = e.voices.erase(it);
        } else {
            ++it;
        }
    }
}

void StartPlay(Engine& e, const BankAction& action, const PlayingEvent& event) {
    if (mem::GetCounters().bytesInUse > e.budget) {
        Report("event %u: out of sound memory; '%s' does not play", (unsigned)event.eventID,
               action.file.c_str());
        return;
    }
    std::string reason;
    Decoder* decoder = Decoder::Open(action.file.c_str(), reason);
    if (!decoder) {
        Report("event %u: cannot play '%s': %s", (unsigned)event.eventID, action.file.c_str(),
               reason.c_str());
        return;
    }
    e.voices.emplace_back();
    Voice& v = e.voices.back();
    v.playingID = event.playingID;
    v.eventID = event.eventID;
    v.gameObj = event.gameObj;
    v.file = action.file;
    v.loop = action.loop;
    v.gain = DbToGain(action.volumeDb);
    v.decoder = decoder;
}

AkPlayingID Post(Engine& e, AkUniqueID eventID, AkGameObjectID gameObj, AkUInt32 flags,
                 AkCallbackFunc callback, void* cookie) {
    if (e.objects.find(gameObj) == e.objects.end()) {
        Report("PostEvent: event %u on game object %" PRIu64 ", which is not registered", (unsigned)eventID,
               (uint64_t)gameObj);
        return AK_INVALID_PLAYING_ID;
    }
    const BankEvent* bankEvent = FindEvent(e, eventID);
    if (!bankEvent) {
        Report("PostEvent: event %u is in no loaded bank", (unsigned)eventID);
        return AK_INVALID_PLAYING_ID;
    }
    PlayingEvent event;
    Globals& g = GetGlobals();
    event.playingID = g.nextPlayingID++;
    if (g.nextPlayingID == AK_INVALID_PLAYING_ID) g.nextPlayingID = 1;
    event.eventID = eventID;
    event.gameObj = gameObj;
    event.flags = flags;
    event.callback = callback;
    event.cookie = cookie;
    e.events.push_back(event);
    for (const BankAction& action : bankEvent->actions) {
        switch (action.kind) {
            case BankAction::Play:
                StartPlay(e, action, event);
                break;
            case BankAction::Stop:
                StopVoicesWhere(e, [&](const Voice& v) {
                    return v.gameObj == gameObj && v.eventID == action.target &&
                           v.playingID != event.playingID;
                });
                break;
            case BankAction::StopAll:
                StopVoicesWhere(e, [&](const Voice& v) {
                    return v.gameObj == gameObj && v.playingID != event.playingID;
                });
                break;
        }
    }
    return event.playingID;
}

void StopAllVoices(Engine& e) {
    StopVoicesWhere(e, [](const Voice&) { return true; });
}

// The bank's identifier: the hash of its file name without the extension.
AkBankID BankIdOf(const char* fileName) {
    size_t n = std::strlen(fileName);
    const char* dot = std::strrchr(fileName, '.');
    if (dot) n = (size_t)(dot - fileName);
    return HashName(fileName, n);
}

}  // namespace

void StopVoicesOnDevice(AkDeviceID device) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Engine* e = TheEngine();
    if (!e) return;
    StopVoicesWhere(*e, [&](const Voice& v) { return v.decoder && v.decoder->Device() == device; });
}

}  // namespace soundengine

namespace AK {
namespace SoundEngine {

using namespace soundengine;

bool IsInitialized() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    return TheEngine() != nullptr;
}

void GetDefaultInitSettings(AkInitSettings& out_settings) { out_settings = AkInitSettings(); }

void GetDefaultPlatformInitSettings(AkPlatformInitSettings& out_platformSettings) {
    out_platformSettings = AkPlatformInitSettings();
}

AKRESULT Init(AkInitSettings* in_pSettings, AkPlatformInitSettings* in_pPlatformSettings) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    AkInitSettings init;
    AkPlatformInitSettings platform;
    if (in_pSettings) init = *in_pSettings;
    if (in_pPlatformSettings) platform = *in_pPlatformSettings;
    Trace("SoundEngine::Init defaultPool=%u lowerPool=%u", (unsigned)init.uDefaultPoolSize,
          (unsigned)platform.uLEngineDefaultPoolSize);
    Globals& g = GetGlobals();
    if (ShouldFail("SoundEngine::Init")) return AK_Fail;
    if (g.engine) return AK_Fail;
    if (!g.memoryMgrInitialized) {
        Report("SoundEngine::Init: the memory manager is not initialised");
        return AK_MemManagerNotInitialized;
    }
    // The default pool and the lower engine's pool.
    if (g.maxPools < g.poolsInUse + 2) {
        Report("SoundEngine::Init: the memory manager allows only %u pools", (unsigned)g.maxPools);
        return AK_InsufficientMemory;
    }
    Engine* e = mem::New<Engine>();
    if (!e) return AK_InsufficientMemory;
    e->init = init;
    e->platform = platform;
    e->budget = (uint64_t)init.uDefaultPoolSize + platform.uLEngineDefaultPoolSize;
    e->output = CreateOutput(g.requestedOutput, (int)platform.uSampleRate);
    if (!e->output) {
        mem::Delete(e);
        return AK_InsufficientMemory;
    }
    if (init.pfnAssertHook) g_pAssertHook = init.pfnAssertHook;
    g.poolsInUse += 2;
    g.engine = e;
    return AK_Success;
}

void Term() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::Term");
    Globals& g = GetGlobals();
    Engine* e = g.engine;
    if (!e) return;
    // Pending end-of-event callbacks are dropped, as callers expect after Term.
    StopAllVoices(*e);
    e->output->Release();
    e->output = nullptr;
    mem::Delete(e);
    g.engine = nullptr;
    g.poolsInUse = g.poolsInUse >= 2 ? g.poolsInUse - 2 : 0;
}

AKRESULT RenderAudio(bool in_bAllowSyncRender) {
    mem::Vector<std::pair<AkCallbackFunc, AkEventCallbackInfo>> finished;
    {
        std::lock_guard<std::recursive_mutex> lock(EngineMutex());
        Trace("SoundEngine::RenderAudio");
        Engine* e = TheEngine();
        if (!e) return AK_Fail;
        ++e->renderCount;

        for (AkGameObjectID id : e->defaultListeners) {
            auto it = e->objects.find(id);
            if (it == e->objects.end()) continue;
            e->output->SetListener(it->second.transform);
            break;
        }

        const AkTransform origin;
        for (auto it = e->voices.begin(); it != e->voices.end();) {
            Voice& v = *it;
            auto obj = e->objects.find(v.gameObj);
            const AkTransform& at = obj != e->objects.end() ? obj->second.transform : origin;
            if (!v.started) {
                std::string reason;
                v.started = e->output->Start(v, reason);
                if (!v.started) {
                    Report("event %u: cannot start '%s': %s", (unsigned)v.eventID, v.file.c_str(),
                           reason.c_str());
                    v.ended = true;
                }
            }
            if (v.started && !v.ended) e->output->Update(v, at);
            if (v.ended) {
                FreeVoiceResources(*e, v);
                it = e->voices.erase(it);
            } else {
                ++it;
            }
        }

        // An event ends when none of its voices is left.
        for (auto it = e->events.begin(); it != e->events.end();) {
            bool playing = false;
            for (const Voice& v : e->voices) {
                if (v.playingID == it->playingID) {
                    playing = true;
                    break;
                }
            }
            if (playing) {
                ++it;
                continue;
            }
            if ((it->flags & AK_EndOfEvent) && it->callback) {
                AkEventCallbackInfo info;
                info.pCookie = it->cookie;
                info.gameObjID = it->gameObj;
                info.playingID = it->playingID;
                info.eventID = it->eventID;
                finished.emplace_back(it->callback, info);
            }
            it = e->events.erase(it);
        }
    }
    // Outside the engine's lock: callbacks may take locks of their own and call back in.
    for (auto& [callback, info] : finished) callback(AK_EndOfEvent, &info);
    return AK_Success;
}

AKRESULT LoadBank(const char* in_pszString, AkMemPoolId in_memPoolId, AkBankID& out_bankID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::LoadBank %s pool=%d", in_pszString ? in_pszString : "(null)", (int)in_memPoolId);
    out_bankID = AK_INVALID_BANK_ID;
    Engine* e = TheEngine();
    if (!e) {
        Report("LoadBank: the sound engine is not initialised");
        return AK_Fail;
    }
    if (!in_pszString || !*in_pszString) {
        Report("LoadBank: no bank name");
        return AK_InvalidParameter;
    }
    const char* name = in_pszString;
    out_bankID = BankIdOf(name);
    for (const LoadedBank& bank : e->banks) {
        if (bank.bankID == out_bankID) {
            Report("LoadBank(\"%s\"): already loaded", name);
            return AK_BankAlreadyLoaded;
        }
    }

    OpenFile file;
    std::string reason;
    AKRESULT r = OpenForRead(name, file, reason);
    if (r != AK_Success) {
        Report("LoadBank(\"%s\"): %s (looked in the language folder, then the bank folder)", name,
               reason.c_str());
        return r;
    }
    const int64_t size = file.desc.iFileSize;
    if (size <= 0 || (uint64_t)size > kMaxBankBytes) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): %s", name,
               size <= 0 ? "the file is empty" : "the file is larger than 1 MiB");
        return AK_InvalidFile;
    }
    if (mem::GetCounters().bytesInUse + 2 * (uint64_t)size > e->budget) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): not enough sound memory", name);
        return AK_InsufficientMemory;
    }
    void* data = mem::VirtualReserve((size_t)size, true);
    if (!data) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): cannot allocate %" PRId64 " bytes", name, size);
        return AK_InsufficientMemory;
    }
    r = ReadAt(file, 0, data, (uint32_t)size);
    CloseFile(file);
    LoadedBank loaded;
    bool parsed = false;
    std::string error;
    if (r == AK_Success) parsed = ParseBank(static_cast<const char*>(data), (size_t)size, loaded.bank, error);
    mem::VirtualRelease(data, (size_t)size);
    if (r != AK_Success) {
        Report("LoadBank(\"%s\"): read error", name);
        return AK_BankReadError;
    }
    if (!parsed) {
        Report("LoadBank(\"%s\"): %s", name, error.c_str());
        return AK_InvalidFile;
    }

    // Events already known from an earlier bank keep their first definition.
    for (auto it = loaded.bank.events.begin(); it != loaded.bank.events.end();) {
        if (FindEvent(*e, it->id)) {
            Report("LoadBank(\"%s\"): event %u is already loaded from another bank; ignored", name,
                   (unsigned)it->id);
            it = loaded.bank.events.erase(it);
        } else {
            ++it;
        }
    }
    // Media are streamed when played; say now which are missing. Each file is
    // opened once, however many actions play it.
    mem::Map<mem::String, bool> checked;
    for (const BankEvent& event : loaded.bank.events) {
        for (const BankAction& action : event.actions) {
            if (action.kind != BankAction::Play || !checked.emplace(action.file, true).second) continue;
            Decoder* d = Decoder::Open(action.file.c_str(), reason);
            if (!d)
                Report("LoadBank(\"%s\"): event %u: '%s': %s", name, (unsigned)event.id, action.file.c_str(),
                       reason.c_str());
            Decoder::Close(d);
        }
    }
    if (loaded.bank.hasMasterVolume) {
        e->masterGain = DbToGain(loaded.bank.masterVolumeDb);
        e->output->SetMasterGain(e->masterGain);
    }
    loaded.fileName = name;
    loaded.bankID = out_bankID;
    e->banks.push_back(std::move(loaded));
    return AK_Success;
}

AKRESULT UnloadBank(const char* in_pszString, const void*) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::UnloadBank %s", in_pszString ? in_pszString : "(null)");
    Engine* e = TheEngine();
    if (!e || !in_pszString) return AK_Fail;
    const AkBankID id = BankIdOf(in_pszString);
    for (auto it = e->banks.begin(); it != e->banks.end(); ++it) {
        if (it->bankID != id) continue;
        for (const BankEvent& event : it->bank.events)
            StopVoicesWhere(*e, [&](const Voice& v) { return v.eventID == event.id; });
        e->banks.erase(it);
        return AK_Success;
    }
    return AK_UnknownBankID;
}

AKRESULT RegisterGameObj(AkGameObjectID in_gameObjectID) { return RegisterGameObj(in_gameObjectID, nullptr); }

AKRESULT RegisterGameObj(AkGameObjectID in_gameObjectID, const char* in_pszObjName) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::RegisterGameObj %" PRIu64 " %s", (uint64_t)in_gameObjectID,
          in_pszObjName ? in_pszObjName : "");
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    if (in_gameObjectID == AK_INVALID_GAME_OBJECT) return AK_InvalidParameter;
    GameObject& obj = e->objects[in_gameObjectID];
    obj.name.clear();
    if (in_pszObjName) obj.name.assign(in_pszObjName, strnlen(in_pszObjName, kMaxObjectName));
    return AK_Success;
}

AKRESULT UnregisterGameObj(AkGameObjectID in_gameObjectID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::UnregisterGameObj %" PRIu64, (uint64_t)in_gameObjectID);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    auto it = e->objects.find(in_gameObjectID);
    if (it == e->objects.end()) return AK_IDNotFound;
    // Its sounds stop; their events end at the next render.
    StopVoicesWhere(*e, [&](const Voice& v) { return v.gameObj == in_gameObjectID; });
    e->objects.erase(it);
    return AK_Success;
}

AKRESULT UnregisterAllGameObj() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::UnregisterAllGameObj");
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    StopAllVoices(*e);
    e->objects.clear();
    return AK_Success;
}

AKRESULT SetDefaultListeners(const AkGameObjectID* in_pListenerObjs, AkUInt32 in_uNumListeners) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    std::string list;
    // Appended piece by piece: GCC 12 warns (-Wrestrict) wrongly about the
    // copy inside `" " + std::string` once it is inlined.
    for (AkUInt32 i = 0; in_pListenerObjs && i < in_uNumListeners && i < kMaxDefaultListeners; ++i) {
        list += ' ';
        list += std::to_string(in_pListenerObjs[i]);
    }
    Trace("SoundEngine::SetDefaultListeners%s", list.c_str());
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    if ((in_uNumListeners && !in_pListenerObjs) || in_uNumListeners > kMaxDefaultListeners)
        return AK_InvalidParameter;
    e->defaultListeners.assign(in_pListenerObjs, in_pListenerObjs + in_uNumListeners);
    return AK_Success;
}

AKRESULT SetPosition(AkGameObjectID in_GameObjectID, const AkSoundPosition& in_Position) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::SetPosition %" PRIu64, (uint64_t)in_GameObjectID);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    auto it = e->objects.find(in_GameObjectID);
    if (it == e->objects.end()) return AK_IDNotFound;
    it->second.transform = in_Position;
    it->second.positioned = true;
    return AK_Success;
}

AkPlayingID PostEvent(AkUniqueID in_eventID, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags,
                      AkCallbackFunc in_pfnCallback, void* in_pCookie, AkUInt32, AkExternalSourceInfo*,
                      AkPlayingID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::PostEvent %u %" PRIu64 " flags=%u", (unsigned)in_eventID, (uint64_t)in_gameObjectID,
          (unsigned)in_uFlags);
    Engine* e = TheEngine();
    if (!e) return AK_INVALID_PLAYING_ID;
    return Post(*e, in_eventID, in_gameObjectID, in_uFlags, in_pfnCallback, in_pCookie);
}

AkPlayingID PostEvent(const char* in_pszEventName, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags,
                      AkCallbackFunc in_pfnCallback, void* in_pCookie, AkUInt32 in_cExternals,
                      AkExternalSourceInfo* in_pExternalSources, AkPlayingID in_PlayingID) {
    if (!in_pszEventName) return AK_INVALID_PLAYING_ID;
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::PostEvent \"%s\"", in_pszEventName);
    const AkUniqueID id = GetIDFromString(in_pszEventName);
    return PostEvent(id, in_gameObjectID, in_uFlags, in_pfnCallback, in_pCookie, in_cExternals,
                     in_pExternalSources, in_PlayingID);
}

void StopAll(AkGameObjectID in_gameObjectID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::StopAll %" PRIu64, (uint64_t)in_gameObjectID);
    Engine* e = TheEngine();
    if (!e) return;
    StopVoicesWhere(*e, [&](const Voice& v) {
        return in_gameObjectID == AK_INVALID_GAME_OBJECT || v.gameObj == in_gameObjectID;
    });
}

void StopPlayingID(AkPlayingID in_playingID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::StopPlayingID %u", (unsigned)in_playingID);
    Engine* e = TheEngine();
    if (!e) return;
    StopVoicesWhere(*e, [&](const Voice& v) { return v.playingID == in_playingID; });
}

AkUInt32 GetIDFromString(const char* in_pszString) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::GetIDFromString %s", in_pszString ? in_pszString : "(null)");
    if (!in_pszString) return AK_INVALID_UNIQUE_ID;
    if (Engine* e = TheEngine()) {
        for (const LoadedBank& bank : e->banks)
            for (const BankEvent& event : bank.bank.events)
                if (!event.name.empty() && EqualNoCase(in_pszString, event.name)) return event.id;
    }
    return HashName(in_pszString);
}

AKRESULT SetRTPCValue(AkRtpcID in_rtpcID, AkRtpcValue in_value, AkGameObjectID in_gameObjectID,
                      AkTimeMs in_uValueChangeDuration, AkCurveInterpolation in_eFadeCurve,
                      bool in_bBypassInternalValueInterpolation) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::SetRTPCValue %u %g %" PRIu64 " %d %d %d", (unsigned)in_rtpcID, (double)in_value,
          (uint64_t)in_gameObjectID, (int)in_uValueChangeDuration, (int)in_eFadeCurve,
          in_bBypassInternalValueInterpolation ? 1 : 0);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    // Kept for banks that may read game parameters; ours do not yet.
    if (in_gameObjectID == AK_INVALID_GAME_OBJECT) e->rtpcs[in_rtpcID] = in_value;
    return AK_Success;
}

AKRESULT SetState(AkStateGroupID in_stateGroup, AkStateID in_state) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::SetState %u %u", (unsigned)in_stateGroup, (unsigned)in_state);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    e->states[in_stateGroup] = in_state;
    return AK_Success;
}

}  // namespace SoundEngine
}  // namespace AK
