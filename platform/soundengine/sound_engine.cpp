// The sound engine proper: game objects and listeners, banks, events and
// their voices, and the render step that moves, feeds and retires voices and
// runs end-of-event callbacks.
#include <cinttypes>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "platform/soundengine/audio_header.h"
#include "platform/soundengine/decoder.h"
#include "platform/soundengine/engine_internal.h"
#include "platform/soundengine/output.h"
#include "platform/win32/report_lines.h"

namespace soundengine {

namespace {

constexpr AkUInt32 kMaxDefaultListeners = 64;
constexpr size_t kMaxObjectName = 255;

Engine* TheEngine() { return GetGlobals().engine; }

const BankEvent* FindEvent(Engine& e, AkUniqueID id, LoadedBank** in = nullptr) {
    for (LoadedBank& bank : e.banks) {
        if (const BankEvent* event = bank.bank.Find(id)) {
            if (in) *in = &bank;
            return event;
        }
    }
    return nullptr;
}

std::string FileName(const LoadedBank& bank, uint32_t media) {
    return std::string(bank.bank.FileName(media));
}

// Opens a decoder on a file the file layer has opened, taking the file over,
// and keeps what it found with the file's identity. `known` is what an
// earlier check found of this very file, or null to check it now. Null, with
// the reason and why, when it does not open.
Decoder* OpenNoting(LoadedBank& bank, uint32_t media, OpenFile& opened, const MediaRecord* known,
                    std::string& reason, Decoder::Failure& failure) {
    // The identity is read before Decoder::Open takes the file over, so the record can still name
    // the file afterwards.
    const bool identified = opened.identified;
    const CAkDefaultIOHookBlocking::FileIdentity identity = opened.identity;
    // Filled by Decoder::Open only when no earlier check is passed in; its charge stays zero if
    // the check stops early.
    CheckedFile fresh;
    Decoder* decoder =
        Decoder::Open(opened, reason, &failure, known ? &known->checked : nullptr, known ? nullptr : &fresh);
    // Every charge is at least the least charge: none means the check did not get that far.
    const bool passed = known || fresh.charge != 0;
    // Two outcomes record the file as checked: it opened, or it passed its check and only memory
    // was short. In the second case the charge says how much room the next play must find.
    if (decoder || (failure == Decoder::Failure::NoMemory && passed)) {
        // It plays, or will once memory is free: its charge is the room its next play needs.
        const CheckedFile checked = known ? known->checked : fresh;
        MediaRecord* record = nullptr;
        // Taking a slot in bank.records may allocate. On failure the open decoder is closed first,
        // then the exception goes on to the caller's bad_alloc handler.
        try {
            record = &bank.records[media];
        } catch (const std::bad_alloc&) {
            Decoder::Close(decoder);
            throw;
        }
        // A passed check clears any reason left from an earlier refusal of the same media.
        record->status = MediaRecord::Checked;
        record->identified = identified;
        record->identity = identity;
        record->checked = checked;
        record->reason.clear();
    } else if (failure != Decoder::Failure::NoMemory && identified) {
        // Refused for what it holds, until the file changes.
        MediaRecord& record = bank.records[media];
        // The reason is kept so that later plays of the unchanged file report it without decoding
        // again.
        record.reason.assign(reason.data(), reason.size());
        record.status = MediaRecord::Refused;
        record.identified = true;
        record.identity = identity;
        // A refused file keeps no charge: StartPlay asks no room for a refused file, so the charge
        // would go unread.
        record.checked = CheckedFile();
    } else if (!known) {
        // Nothing is known of the file as it is now.
        bank.records.erase(media);
    }
    // Null when the file did not open. A record is written, kept or erased only as the three
    // branches above decide.
    return decoder;
}

// Frees in this order: the output's hold on the voice, then its block, then its decoder. The voice
// stays in e.voices, so callers erase it themselves.
void FreeVoiceResources(Engine& e, Voice& v) {
    if (v.started) e.output->Stop(v);
    if (v.block.data) ReleaseBlock(v.block);
    Decoder::Close(v.decoder);
    v.decoder = nullptr;
}

template <class Pred>
void StopVoicesWhere(Engine& e, Pred pred) {
    // Erasing returns the next element, so the loop advances only when the voice is kept. The
    // predicate sees each voice before its resources are freed.
    for (auto it = e.voices.begin(); it != e.voices.end();) {
        if (pred(*it)) {
            FreeVoiceResources(e, *it);
            it = e.voices.erase(it);
        } else {
            ++it;
        }
    }
}

// Starts a voice. A play is refused before any file is touched when every
// voice plays, when plays have opened their share of files since the last
// render, or when the engine's memory has no room for the file's decoder (as
// last charged, or the least charge for a file not checked yet). A file that
// is the same as when it was last checked is opened only to see so: a
// refused one is refused again, and one that passed is decoded without its
// header being read again. Any other is checked.
void StartPlay(Engine& e, LoadedBank& bank, const BankAction& action, const PlayingEvent& event) {
    // The file name is copied once here for the reports and for the voice, which keeps its own
    // copy.
    const std::string file = FileName(bank, action.media);
    // Each refusal goes out through ReportAt under a fixed heading, so repeats of one kind gather
    // under that heading.
    const auto noMemory = [&] {
        ReportAt("plays refused for want of sound memory",
                 "event %u: out of sound memory; '%s' does not play", (unsigned)event.eventID, file.c_str());
    };
    const auto cannotPlay = [&](const std::string& why) {
        ReportAt("plays of files that cannot play", "event %u: cannot play '%s': %s", (unsigned)event.eventID,
                 file.c_str(), why.c_str());
    };
    // The checks run cheapest first: the voice count, then the open budget, then memory. None of
    // them touches the file.
    if (e.voices.size() >= kMaxVoices) {
        ReportAt("plays refused while every voice plays",
                 "event %u: all %zu voices are playing; '%s' does not play", (unsigned)event.eventID,
                 kMaxVoices, file.c_str());
        return;
    }
    // The count is reset by RenderAudio, so a burst of posts in one frame opens at most
    // kMaxFilesOpenedPerRender files.
    if (e.filesOpenedSinceRender >= kMaxFilesOpenedPerRender) {
        // Whatever was known of the file may no longer hold: only the budget is said.
        ReportAt("plays refused until the next render",
                 "event %u: %zu files opened since the last render; '%s' does not play",
                 (unsigned)event.eventID, kMaxFilesOpenedPerRender, file.c_str());
        return;
    }
    // A media with no record has never been checked, or its record was erased when the file
    // stopped opening or changed.
    auto found = bank.records.find(action.media);
    const MediaRecord* record = found != bank.records.end() ? &found->second : nullptr;
    // A limit of zero means no limit. For example, with a limit of 1000, 900 in use and a charge
    // of 150, the sum is 1050, which exceeds 1000, so the play is refused.
    const auto noRoom = [](uint64_t room) { return mem::Limit() && mem::InUse() + room > mem::Limit(); };
    // A refused file needs no room: it is opened only to see whether it changed.
    if (!(record && record->status == MediaRecord::Refused) &&
        noRoom(record ? record->checked.charge : audiolimits::kLeastCharge)) {
        noMemory();
        return;
    }
    // Counted before the open, so a failed open also spends the budget.
    ++e.filesOpenedSinceRender;
    std::string reason;
    OpenFile opened;
    // The record is dropped because the file may be gone or replaced; its next play checks it from
    // scratch.
    if (OpenForRead(file.c_str(), opened, reason) != AK_Success) {
        bank.records.erase(action.media);
        cannotPlay(reason);
        return;
    }
    // Only a file identified both now and at its last check can be the same. An unidentified file
    // is always checked again.
    const bool same =
        record && record->identified && opened.identified && record->identity == opened.identity;
    // An unchanged refused file is closed at once and its stored reason is given again.
    if (same && record->status == MediaRecord::Refused) {
        CloseFile(opened);
        cannotPlay(record->reason.c_str());
        return;
    }
    // A changed file, including one that was refused before, must now find the least charge. The
    // room check above was made on the old record's charge, or skipped for a refused file.
    if (!same && noRoom(audiolimits::kLeastCharge)) {
        // What was known no longer holds; until memory is free, its plays open nothing.
        CloseFile(opened);
        bank.records.erase(action.media);
        noMemory();
        return;
    }
    Decoder::Failure failure = Decoder::Failure::None;
    // The record is passed as known only when the file is unchanged, so that the decoder can reuse
    // the earlier check instead of reading the header again.
    Decoder* decoder = OpenNoting(bank, action.media, opened, same ? record : nullptr, reason, failure);
    if (!decoder) {
        if (failure == Decoder::Failure::NoMemory)
            noMemory();
        else
            cannotPlay(reason);
        return;
    }
    // If adding the voice throws, the decoder is closed so that it does not outlive the failed
    // play.
    try {
        e.voices.emplace_back();
    } catch (const std::bad_alloc&) {
        Decoder::Close(decoder);
        throw;
    }
    // The voice is only queued here: RenderAudio calls the output's Start for voices not yet
    // started, at its next pass.
    Voice& v = e.voices.back();
    v.playingID = event.playingID;
    v.eventID = event.eventID;
    v.gameObj = event.gameObj;
    v.loop = action.loop;
    // The action's volume is in decibels. DbToGain turns it into the linear gain the voice is
    // mixed at.
    v.gain = DbToGain(action.volumeDb);
    v.decoder = decoder;
    v.file.assign(file.data(), file.size());
}

AkPlayingID Post(Engine& e, AkUniqueID eventID, AkGameObjectID gameObj, AkUInt32 flags,
                 AkCallbackFunc callback, void* cookie) {
    // An unregistered object posts nothing: no playing ID is spent and no event is queued.
    if (e.objects.find(gameObj) == e.objects.end()) {
        Report("PostEvent: event %u on game object %" PRIu64 ", which is not registered", (unsigned)eventID,
               (uint64_t)gameObj);
        return AK_INVALID_PLAYING_ID;
    }
    LoadedBank* bank = nullptr;
    const BankEvent* bankEvent = FindEvent(e, eventID, &bank);
    if (!bankEvent) {
        Report("PostEvent: event %u is in no loaded bank", (unsigned)eventID);
        return AK_INVALID_PLAYING_ID;
    }
    PlayingEvent event;
    Globals& g = GetGlobals();
    // If the counter wraps onto the invalid ID, it restarts at 1, so a returned ID is never the
    // invalid one.
    event.playingID = g.nextPlayingID++;
    if (g.nextPlayingID == AK_INVALID_PLAYING_ID) g.nextPlayingID = 1;
    event.eventID = eventID;
    event.gameObj = gameObj;
    event.flags = flags;
    event.callback = callback;
    event.cookie = cookie;
    // The event is queued before its actions run. Even if every play is refused, the next render
    // finds it without voices, ends it and runs its end-of-event callback.
    e.events.push_back(event);
    // Actions run in bank order. The Stop and StopAll cases spare the event's own voices, so a
    // play earlier in the same event is not cut off.
    for (const BankAction& action : bankEvent->actions) {
        switch (action.kind) {
            case BankAction::Play:
                StartPlay(e, *bank, action, event);
                break;
            case BankAction::Stop:
                StopVoicesWhere(e, [&](const Voice& v) {
                    // Stop matches voices by event ID on the same object, so it stops every
                    // playing instance of the target event there.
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

// A bank's buffer of file bytes, given back however loading ends.
class BankBytes {
public:
    // Data is null when the reservation fails. The destructor hands the reservation back on every
    // path out of Load.
    explicit BankBytes(size_t size) : m_size(size), m_data(mem::VirtualReserve(size, true)) {}
    ~BankBytes() { mem::VirtualRelease(m_data, m_size); }
    BankBytes(const BankBytes&) = delete;
    BankBytes& operator=(const BankBytes&) = delete;
    void* Data() const { return m_data; }

private:
    size_t m_size;
    void* m_data;
};

// Says now which of a bank's audio files cannot play (they stream when they
// play). Each file is checked once, however many plays name it and however
// they spell it, and a file reached by several names (links, letter case
// beyond ASCII) is decoded once for all of them.
void CheckMedia(LoadedBank& loaded, const char* name) {
    const Bank& bank = loaded.bank;
    // Only media named by a Play action are checked. Others are never opened here.
    std::vector<bool> played(bank.media.size());
    for (const BankEvent& event : bank.events)
        for (const BankAction& action : event.actions)
            if (action.kind == BankAction::Play) played[action.media] = true;
    // Used only for files whose identity the file layer reports. Unidentified files are each
    // checked on their own.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> files;  // device, inode -> first media
    size_t checked = 0, left = 0;
    for (uint32_t m = 0; m < bank.media.size(); ++m) {
        if (!played[m]) continue;
        // Past the cap, files are only counted; they are checked at their first play instead.
        if (checked == kMaxFilesCheckedAtLoad) {
            ++left;
            continue;
        }
        ++checked;
        const std::string file = FileName(loaded, m);
        OpenFile opened;
        std::string reason;
        const auto cannotPlay = [&] {
            ReportAt("LoadBank: audio files that cannot play", "LoadBank(\"%s\"): event %u: '%s': %s", name,
                     (unsigned)bank.media[m].firstEvent, file.c_str(), reason.c_str());
        };
        // No record is written for a file that does not open, so its first play looks for it
        // again.
        if (OpenForRead(file.c_str(), opened, reason) != AK_Success) {
            cannotPlay();  // looked for again when it plays
            continue;
        }
        if (opened.identified) {
            auto [it, fresh] =
                files.emplace(std::make_pair(opened.identity.device, opened.identity.inode), m);
            // A second name for a file already seen copies the first name's record. If the first
            // left no record, none is copied and the check waits for a play.
            if (!fresh) {
                CloseFile(opened);
                auto first = loaded.records.find(it->second);
                if (first != loaded.records.end()) loaded.records[m] = first->second;
                continue;
            }
        }
        Decoder::Failure failure = Decoder::Failure::None;
        // The decoder is opened only to check the file and record the result, then closed at once;
        // voices open their own.
        if (Decoder* decoder = OpenNoting(loaded, m, opened, nullptr, reason, failure)) {
            Decoder::Close(decoder);
            continue;
        }
        cannotPlay();
    }
    if (left) {
        Report(
            "LoadBank(\"%s\"): %zu more audio files are checked as they first play (the first %zu are "
            "checked as a bank loads)",
            name, left, kMaxFilesCheckedAtLoad);
    }
}

// The checks run in this order: already loaded, the file opens, size in range, room for the bytes.
// Only then is the file read and parsed.
AKRESULT Load(Engine& e, const char* name, AkBankID& out_bankID) {
    out_bankID = BankIdOf(name);
    for (const LoadedBank& bank : e.banks) {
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
    // An empty file is refused, as is one above kMaxBankBytes. The cap also keeps the size within
    // the uint32_t used by ReadAt.
    if (size <= 0 || (uint64_t)size > kMaxBankBytes) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): %s", name,
               size <= 0 ? "the file is empty" : "the file is larger than 1 MiB");
        return AK_InvalidFile;
    }
    // The bank needs twice its file size free under the engine's budget. For example, a 300 KiB
    // bank needs 600 KiB left.
    if (mem::InUse() + 2 * (uint64_t)size > e.budget) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): not enough sound memory", name);
        return AK_InsufficientMemory;
    }
    BankBytes data((size_t)size);
    if (!data.Data()) {
        CloseFile(file);
        Report("LoadBank(\"%s\"): cannot allocate %" PRId64 " bytes", name, size);
        return AK_InsufficientMemory;
    }
    // The whole file is read in one call and closed whatever the result.
    r = ReadAt(file, 0, data.Data(), (uint32_t)size);
    CloseFile(file);
    if (r != AK_Success) {
        Report("LoadBank(\"%s\"): read error", name);
        return AK_BankReadError;
    }
    LoadedBank loaded;
    std::string error;
    if (!ParseBank(static_cast<const char*>(data.Data()), (size_t)size, loaded.bank, error)) {
        Report("LoadBank(\"%s\"): %s", name, error.c_str());
        return AK_InvalidFile;
    }

    // Events already known from an earlier bank keep their first definition.
    mem::Vector<BankEvent>& events = loaded.bank.events;
    size_t kept = 0;
    // The events kept are compacted in place, in their order: kept counts those kept so far, and
    // each is moved down over the ones dropped.
    for (size_t i = 0; i < events.size(); ++i) {
        if (FindEvent(e, events[i].id)) {
            ReportAt("LoadBank: events loaded already",
                     "LoadBank(\"%s\"): event %u is already loaded from another bank; ignored", name,
                     (unsigned)events[i].id);
            continue;
        }
        if (kept != i) events[kept] = std::move(events[i]);
        ++kept;
    }
    // After events are dropped, Index is run again over the shortened list.
    if (kept != events.size()) {
        events.erase(events.begin() + (ptrdiff_t)kept, events.end());
        loaded.bank.Index();
    }
    // Runs after duplicate events are dropped, so files named only by ignored events are not
    // checked.
    CheckMedia(loaded, name);
    // The master volume is set by each bank that carries one, so the last such bank loaded wins.
    if (loaded.bank.hasMasterVolume) {
        e.masterGain = DbToGain(loaded.bank.masterVolumeDb);
        e.output->SetMasterGain(e.masterGain);
    }
    loaded.fileName = name;
    loaded.bankID = out_bankID;
    // The bank becomes visible to FindEvent only here, after every step above has succeeded.
    e.banks.push_back(std::move(loaded));
    return AK_Success;
}

}  // namespace

// Voices without a decoder are kept, since no device can be read from them.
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

// The settings are copied, so that null pointers fall back to the defaults and the caller's
// structures are not kept.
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
    // A second Init while an engine exists fails and leaves that engine as it is.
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
    // The budget is the sum of the two pool sizes. LoadBank checks against it, and SetLimit
    // applies it.
    e->budget = (uint64_t)init.uDefaultPoolSize + platform.uLEngineDefaultPoolSize;
    // The header says CreateOutput is never null. The check still frees the engine if it is.
    e->output = CreateOutput(g.requestedOutput, (int)platform.uSampleRate);
    if (!e->output) {
        mem::Delete(e);
        return AK_InsufficientMemory;
    }
    if (init.pfnAssertHook) g_pAssertHook = init.pfnAssertHook;
    g.poolsInUse += 2;
    g.engine = e;
    // From now on the pools bound what the engine and its decoders hold.
    mem::SetLimit(e->budget);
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
    mem::SetLimit(0);
    // Clamped at zero, so the count never drops below zero.
    g.poolsInUse = g.poolsInUse >= 2 ? g.poolsInUse - 2 : 0;
}

AKRESULT RenderAudio(bool in_bAllowSyncRender) {
    // Declared outside the lock's scope, so the callbacks can run after the lock is released.
    std::vector<std::pair<AkCallbackFunc, AkEventCallbackInfo>> finished;
    {
        std::lock_guard<std::recursive_mutex> lock(EngineMutex());
        Trace("SoundEngine::RenderAudio");
        Engine* e = TheEngine();
        if (!e) return AK_Fail;
        try {
            // Every event may end in this render.
            finished.reserve(e->events.size());
        } catch (const std::bad_alloc&) {
            return AK_InsufficientMemory;
        }
        ++e->renderCount;
        // Resets the per-render open budget that StartPlay checks.
        e->filesOpenedSinceRender = 0;

        // The first default listener still registered sets the listener. If none is registered,
        // the listener keeps its last transform.
        for (AkGameObjectID id : e->defaultListeners) {
            auto it = e->objects.find(id);
            if (it == e->objects.end()) continue;
            e->output->SetListener(it->second.transform);
            break;
        }

        // A voice whose object is gone is placed at the default transform.
        const AkTransform origin;
        for (auto it = e->voices.begin(); it != e->voices.end();) {
            Voice& v = *it;
            auto obj = e->objects.find(v.gameObj);
            const AkTransform& at = obj != e->objects.end() ? obj->second.transform : origin;
            if (!v.started) {
                std::string reason;
                // A voice is started at its first render after it was posted. One that cannot
                // start is marked ended and freed in the same pass.
                v.started = e->output->Start(v, reason);
                if (!v.started) {
                    Report("event %u: cannot start '%s': %s", (unsigned)v.eventID, v.file.c_str(),
                           reason.c_str());
                    v.ended = true;
                }
            }
            // Update may set ended, and the voice is then retired below in this same pass.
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
            // An event lives while any voice carries its playing ID. This scans every voice for
            // each event.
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
            // Only events posted with AK_EndOfEvent and a callback queue one. Other events are
            // erased silently.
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
    // The bank ID is invalid on every failure return before Load runs.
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
    AKRESULT result;
    try {
        result = Load(*e, in_pszString, out_bankID);
    } catch (const std::bad_alloc&) {
        Report("LoadBank(\"%s\"): not enough memory", in_pszString);
        result = AK_InsufficientMemory;
    }
    // The bank's count lines follow its own lines.
    reports::Flush();
    return result;
}

AKRESULT UnloadBank(const char* in_pszString, const void*) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::UnloadBank %s", in_pszString ? in_pszString : "(null)");
    Engine* e = TheEngine();
    if (!e || !in_pszString) return AK_Fail;
    // Unloading matches by the hashed name, so any spelling with the same stem and hash unloads
    // the bank.
    const AkBankID id = BankIdOf(in_pszString);
    for (auto it = e->banks.begin(); it != e->banks.end(); ++it) {
        if (it->bankID != id) continue;
        const Bank& bank = it->bank;
        // Voices of the bank's events stop before it is erased. Their events end at the next
        // render.
        StopVoicesWhere(*e, [&](const Voice& v) { return bank.Find(v.eventID) != nullptr; });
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
    try {
        // Registering an object twice keeps its transform and replaces its name. A null name
        // clears the name.
        GameObject& obj = e->objects[in_gameObjectID];
        obj.name.clear();
        // Names are cut at kMaxObjectName bytes.
        if (in_pszObjName) obj.name.assign(in_pszObjName, strnlen(in_pszObjName, kMaxObjectName));
    } catch (const std::bad_alloc&) {
        Report("RegisterGameObj: not enough memory");
        return AK_InsufficientMemory;
    }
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
    // Events outlive this call and end, with their callbacks, at the next render.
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
    // A count of zero with any pointer clears the default listeners.
    if ((in_uNumListeners && !in_pListenerObjs) || in_uNumListeners > kMaxDefaultListeners)
        return AK_InvalidParameter;
    try {
        e->defaultListeners.assign(in_pListenerObjs, in_pListenerObjs + in_uNumListeners);
    } catch (const std::bad_alloc&) {
        return AK_InsufficientMemory;
    }
    return AK_Success;
}

AKRESULT SetPosition(AkGameObjectID in_GameObjectID, const AkSoundPosition& in_Position) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::SetPosition %" PRIu64, (uint64_t)in_GameObjectID);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    auto it = e->objects.find(in_GameObjectID);
    if (it == e->objects.end()) return AK_IDNotFound;
    // The engine's transform follows the output's, left-handed with z forward; the output converts
    // it.
    it->second.transform = in_Position;
    it->second.positioned = true;
    return AK_Success;
}

// External sources, extra flags and a requested playing ID are ignored.
AkPlayingID PostEvent(AkUniqueID in_eventID, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags,
                      AkCallbackFunc in_pfnCallback, void* in_pCookie, AkUInt32, AkExternalSourceInfo*,
                      AkPlayingID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::PostEvent %u %" PRIu64 " flags=%u", (unsigned)in_eventID, (uint64_t)in_gameObjectID,
          (unsigned)in_uFlags);
    Engine* e = TheEngine();
    if (!e) return AK_INVALID_PLAYING_ID;
    try {
        return Post(*e, in_eventID, in_gameObjectID, in_uFlags, in_pfnCallback, in_pCookie);
    } catch (const std::bad_alloc&) {
        // What started plays on; the event ends with it.
        ReportAt("PostEvent: not enough memory", "PostEvent: event %u: not enough memory",
                 (unsigned)in_eventID);
        return AK_INVALID_PLAYING_ID;
    }
}

AkPlayingID PostEvent(const char* in_pszEventName, AkGameObjectID in_gameObjectID, AkUInt32 in_uFlags,
                      AkCallbackFunc in_pfnCallback, void* in_pCookie, AkUInt32 in_cExternals,
                      AkExternalSourceInfo* in_pExternalSources, AkPlayingID in_PlayingID) {
    if (!in_pszEventName) return AK_INVALID_PLAYING_ID;
    // The recursive mutex lets the inner PostEvent and GetIDFromString take the lock again on this
    // thread.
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
    // The invalid object ID means every object.
    StopVoicesWhere(*e, [&](const Voice& v) {
        return in_gameObjectID == AK_INVALID_GAME_OBJECT || v.gameObj == in_gameObjectID;
    });
}

void StopPlayingID(AkPlayingID in_playingID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::StopPlayingID %u", (unsigned)in_playingID);
    Engine* e = TheEngine();
    if (!e) return;
    // Stopped voices are gone, but their event ends, and its callback runs, at the next render.
    StopVoicesWhere(*e, [&](const Voice& v) { return v.playingID == in_playingID; });
}

AkUInt32 GetIDFromString(const char* in_pszString) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::GetIDFromString %s", in_pszString ? in_pszString : "(null)");
    // Names of events in loaded banks resolve to their bank IDs; any other name is hashed. A null
    // name gives the invalid ID.
    if (!in_pszString) return AK_INVALID_UNIQUE_ID;
    if (Engine* e = TheEngine()) {
        for (const LoadedBank& bank : e->banks)
            if (const BankEvent* event = bank.bank.FindName(in_pszString)) return event->id;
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
    try {
        // Only global values, posted with the invalid object, are stored; values for one object
        // are accepted and dropped.
        if (in_gameObjectID == AK_INVALID_GAME_OBJECT) e->rtpcs[in_rtpcID] = in_value;
    } catch (const std::bad_alloc&) {
        return AK_InsufficientMemory;
    }
    return AK_Success;
}

AKRESULT SetState(AkStateGroupID in_stateGroup, AkStateID in_state) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("SoundEngine::SetState %u %u", (unsigned)in_stateGroup, (unsigned)in_state);
    Engine* e = TheEngine();
    if (!e) return AK_Fail;
    try {
        // The state for a group replaces the one before; nothing here reads the states back.
        e->states[in_stateGroup] = in_state;
    } catch (const std::bad_alloc&) {
        return AK_InsufficientMemory;
    }
    return AK_Success;
}

}  // namespace SoundEngine
}  // namespace AK
