// The stream manager: the current language, the file-location resolver and
// the streaming devices. Each device owns an I/O memory region reserved
// through the program's virtual-memory hook; voices take one granule of it
// as their streaming buffer, committed while held.
#include <cstring>
#include <cwchar>

#include "platform/soundengine/engine_internal.h"

namespace soundengine {

// 63 characters plus the terminator fill the 64-element language buffer; SetCurrentLanguage
// rejects anything longer.
constexpr size_t kMaxLanguageChars = 63;

// blockUsed has one byte per granule of ioMemory, set to 1 while a voice holds that granule.
struct Device {
    AkDeviceID id = AK_INVALID_DEVICE_ID;
    AK::StreamMgr::IAkIOHookBlocking* hook = nullptr;
    uint8_t* ioMemory = nullptr;
    size_t ioSize = 0;
    // True only when CreateDevice reserved ioMemory itself. Memory supplied by the caller is never
    // committed, decommitted or released here.
    bool ownsMemory = false;
    uint32_t granularity = 0;
    mem::Vector<uint8_t> blockUsed;
};

class StreamMgrImpl : public AK::IAkStreamMgr {
public:
    ~StreamMgrImpl() override = default;
    void Destroy() override;

    AK::StreamMgr::IAkFileLocationResolver* resolver = nullptr;
    mem::List<Device> devices;
    // Starts at 0 and only counts up, so a destroyed device's identifier is never handed out
    // again.
    AkDeviceID nextDeviceID = 0;
    AkOSChar language[kMaxLanguageChars + 1] = {};
};

namespace {

StreamMgrImpl* Impl() { return static_cast<StreamMgrImpl*>(AK::IAkStreamMgr::m_pStreamMgr); }

Device* FindDevice(AkDeviceID id) {
    StreamMgrImpl* s = Impl();
    if (!s) return nullptr;
    for (Device& d : s->devices)
        if (d.id == id) return &d;
    return nullptr;
}

// Passes the bytes still committed, that is the held granules times the granularity: 3 held at 16
// KiB gives 49152. Null ioMemory afterwards makes a second call return early.
void ReleaseDeviceMemory(Device& d) {
    if (!d.ownsMemory || !d.ioMemory) return;
    size_t committed = 0;
    for (uint8_t used : d.blockUsed)
        if (used) committed += d.granularity;
    mem::VirtualRelease(d.ioMemory, committed);
    d.ioMemory = nullptr;
}

}  // namespace

// Voices on each device stop before its memory is released, so no voice is left reading a freed
// buffer. The singleton is cleared before deletion, so Get() never returns the freed object.
void StreamMgrImpl::Destroy() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("StreamMgr::Destroy");
    for (Device& d : devices) {
        StopVoicesOnDevice(d.id);
        ReleaseDeviceMemory(d);
    }
    AK::IAkStreamMgr::m_pStreamMgr = nullptr;
    mem::Delete(this);
}

// Every attempt is counted in fileOpens, found or not. The UTF-8 name is widened because the
// resolver takes AkOSChar paths.
AKRESULT OpenForRead(const char* utf8Name, OpenFile& out, std::string& reason) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    StreamMgrImpl* s = Impl();
    if (!s || !s->resolver) {
        reason = "no stream manager or file location resolver";
        return AK_StreamMgrNotInitialized;
    }
    ++mem::GetCounters().fileOpens;
    std::wstring wide = FromUtf8(utf8Name);
    AkFileSystemFlags flags;
    bool syncOpen = true;
    out = OpenFile();
    AKRESULT r = s->resolver->Open(wide.c_str(), AK_OpenModeRead, &flags, syncOpen, out.desc);
    if (r != AK_Success) {
        // The reason is "file not found" for a missing file, else the default hook's own recorded
        // failure if it has one, else a generic refusal.
        const auto* ours = dynamic_cast<CAkDefaultIOHookBlocking*>(s->resolver);
        if (r == AK_FileNotFound)
            reason = "file not found";
        else if (ours && !CAkDefaultIOHookBlocking::OpenFailure().empty())
            reason = CAkDefaultIOHookBlocking::OpenFailure();
        else
            reason = "the file layer refused to open it";
        // Every failure other than file-not-found collapses to AK_Fail.
        return r == AK_FileNotFound ? AK_FileNotFound : AK_Fail;
    }
    Device* d = FindDevice(out.desc.deviceID);
    if (!d) {
        reason = "the file layer named no known streaming device";
        // The opened file names no device, so it is closed through the hook of the last device in
        // the list.
        AK::StreamMgr::IAkLowLevelIOHook* any = nullptr;
        for (Device& dev : s->devices) any = dev.hook;
        if (any) any->Close(out.desc);
        return AK_Fail;
    }
    out.hook = d->hook;
    // Only the default blocking hook fills in the identity; with any other hook, identified keeps
    // the value of the fresh OpenFile.
    if (auto* ours = dynamic_cast<CAkDefaultIOHookBlocking*>(d->hook))
        out.identified = ours->Identify(out.desc, out.identity);
    return AK_Success;
}

AKRESULT ReadAt(OpenFile& file, uint64_t position, void* buffer, uint32_t size) {
    if (!file.hook) return AK_Fail;
    // A zero-size read succeeds without calling the hook or counting bytes.
    if (size == 0) return AK_Success;
    AkIoHeuristics heuristics;
    AkIOTransferInfo transfer;
    transfer.uFilePosition = position;
    transfer.uBufferSize = size;
    transfer.uRequestedSize = size;
    // Counts the requested bytes before the read, whether or not the read succeeds.
    mem::GetCounters().fileBytesRead += size;
    return file.hook->Read(file.desc, heuristics, buffer, transfer);
}

void CloseFile(OpenFile& file) {
    if (!file.hook) return;
    // Clearing hook makes a second CloseFile a no-op and any later ReadAt return AK_Fail.
    file.hook->Close(file.desc);
    file.hook = nullptr;
}

// Takes the first free granule. Its address is ioMemory plus index times granularity, so granule 2
// at 16 KiB starts 32768 bytes in. If the commit fails, the granule stays free and the call
// returns false.
bool AcquireBlock(AkDeviceID device, StreamBlock& out) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Device* d = FindDevice(device);
    if (!d) return false;
    for (size_t i = 0; i < d->blockUsed.size(); ++i) {
        if (d->blockUsed[i]) continue;
        uint8_t* p = d->ioMemory + i * d->granularity;
        if (d->ownsMemory && !mem::VirtualCommit(p, d->granularity)) return false;
        d->blockUsed[i] = 1;
        out.data = p;
        out.size = d->granularity;
        out.device = device;
        return true;
    }
    return false;
}

void ReleaseBlock(StreamBlock& block) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Device* d = FindDevice(block.device);
    if (d && block.data) {
        // The granule index comes from the byte offset. The bounds and used checks keep a repeated
        // release, or a pointer from another region, from decommitting memory.
        size_t index = (size_t)((uint8_t*)block.data - d->ioMemory) / d->granularity;
        if (index < d->blockUsed.size() && d->blockUsed[index]) {
            d->blockUsed[index] = 0;
            if (d->ownsMemory) mem::VirtualDecommit(block.data, d->granularity);
        }
    }
    // The caller's block is reset whether or not anything was released.
    block = StreamBlock();
}

}  // namespace soundengine

AK::IAkStreamMgr* AK::IAkStreamMgr::m_pStreamMgr = nullptr;

namespace AK {
namespace StreamMgr {

using namespace soundengine;

void GetDefaultSettings(AkStreamMgrSettings& out_settings) { out_settings = AkStreamMgrSettings(); }

void GetDefaultDeviceSettings(AkDeviceSettings& out_settings) { out_settings = AkDeviceSettings(); }

// The failure hook is checked before the existing instance, so an injected failure returns null
// even when one exists. A second call returns the existing instance unchanged. MemoryMgr::Init
// must come first.
IAkStreamMgr* Create(const AkStreamMgrSettings& in_settings) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("StreamMgr::Create");
    if (ShouldFail("StreamMgr::Create")) return nullptr;
    if (IAkStreamMgr::m_pStreamMgr) return IAkStreamMgr::m_pStreamMgr;
    if (!GetGlobals().memoryMgrInitialized) {
        Report("StreamMgr::Create: the memory manager is not initialised");
        return nullptr;
    }
    StreamMgrImpl* s = mem::New<StreamMgrImpl>();
    IAkStreamMgr::m_pStreamMgr = s;
    return s;
}

IAkFileLocationResolver* GetFileLocationResolver() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    return s ? s->resolver : nullptr;
}

void SetFileLocationResolver(IAkFileLocationResolver* in_pFileLocationResolver) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    // Has no effect when no stream manager exists.
    if (s) s->resolver = in_pFileLocationResolver;
}

AkDeviceID CreateDevice(const AkDeviceSettings& in_settings, IAkLowLevelIOHook* in_pLowLevelHook) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("StreamMgr::CreateDevice");
    if (ShouldFail("StreamMgr::CreateDevice")) return AK_INVALID_DEVICE_ID;
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    if (!s) {
        Report("StreamMgr::CreateDevice: no stream manager");
        return AK_INVALID_DEVICE_ID;
    }
    // Only the blocking scheduler exists here; it needs a blocking hook.
    IAkIOHookBlocking* hook = dynamic_cast<IAkIOHookBlocking*>(in_pLowLevelHook);
    if (!hook || !(in_settings.uSchedulerTypeFlags & AK_SCHEDULER_BLOCKING)) {
        Report("StreamMgr::CreateDevice: only a blocking low-level I/O hook is supported");
        return AK_INVALID_DEVICE_ID;
    }
    // Granularity must be 2 KiB to 1 MiB, and the I/O memory at least one granule and at most 256
    // MiB.
    const uint32_t granularity = in_settings.uGranularity;
    if (granularity < 2048 || granularity > 1024 * 1024 || in_settings.uIOMemorySize < granularity ||
        in_settings.uIOMemorySize > 256u * 1024 * 1024) {
        Report("StreamMgr::CreateDevice: unusable granularity %u or I/O memory size %u",
               (unsigned)granularity, (unsigned)in_settings.uIOMemorySize);
        return AK_INVALID_DEVICE_ID;
    }
    Device d;
    d.hook = hook;
    d.granularity = granularity;
    // Rounds down to whole granules: 2 MiB plus 5000 bytes at 16 KiB gives 128 blocks of 2097152
    // bytes, and the remainder is never used.
    const size_t blocks = in_settings.uIOMemorySize / granularity;
    d.ioSize = blocks * granularity;
    if (in_settings.pIOMemory) {
        d.ioMemory = static_cast<uint8_t*>(in_settings.pIOMemory);
    } else {
        // The region is only reserved; AcquireBlock commits each granule as a voice takes it.
        d.ioMemory = static_cast<uint8_t*>(mem::VirtualReserve(d.ioSize, false));
        d.ownsMemory = true;
        if (!d.ioMemory) {
            Report("StreamMgr::CreateDevice: cannot reserve %zu bytes of I/O memory", d.ioSize);
            return AK_INVALID_DEVICE_ID;
        }
    }
    d.blockUsed.assign(blocks, 0);
    // The identifier is assigned only after every check passes, so a failed creation consumes
    // none.
    d.id = s->nextDeviceID++;
    s->devices.push_back(std::move(d));
    return s->devices.back().id;
}

AKRESULT DestroyDevice(AkDeviceID in_deviceID) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("StreamMgr::DestroyDevice %u", (unsigned)in_deviceID);
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    if (!s) return AK_Fail;
    for (auto it = s->devices.begin(); it != s->devices.end(); ++it) {
        if (it->id != in_deviceID) continue;
        // Voices using the device stop before its memory goes away. An unknown identifier gives
        // AK_InvalidParameter, and no stream manager gives AK_Fail.
        StopVoicesOnDevice(in_deviceID);
        ReleaseDeviceMemory(*it);
        s->devices.erase(it);
        return AK_Success;
    }
    return AK_InvalidParameter;
}

AKRESULT SetCurrentLanguage(const AkOSChar* in_pszLanguageName) {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    Trace("StreamMgr::SetCurrentLanguage %s", ToUtf8(in_pszLanguageName).c_str());
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    if (!s) return AK_Fail;
    if (!in_pszLanguageName) return AK_InvalidParameter;
    size_t length = std::wcslen(in_pszLanguageName);
    // The language names a folder under the base path: one plain component.
    if (length > kMaxLanguageChars || std::wcschr(in_pszLanguageName, L'/') ||
        std::wcschr(in_pszLanguageName, L'\\') || std::wcscmp(in_pszLanguageName, L"..") == 0 ||
        std::wcscmp(in_pszLanguageName, L".") == 0) {
        Report("StreamMgr::SetCurrentLanguage: unusable language name");
        return AK_InvalidParameter;
    }
    // Copies length + 1 characters so the terminator comes along.
    std::wmemcpy(s->language, in_pszLanguageName, length + 1);
    return AK_Success;
}

const AkOSChar* GetCurrentLanguage() {
    std::lock_guard<std::recursive_mutex> lock(EngineMutex());
    StreamMgrImpl* s = static_cast<StreamMgrImpl*>(IAkStreamMgr::m_pStreamMgr);
    // Returns a pointer into the instance's buffer. A later SetCurrentLanguage rewrites the buffer
    // in place, and the pointer dangles once Destroy runs.
    return s ? s->language : L"";
}

}  // namespace StreamMgr
}  // namespace AK
