/*
 * Resolves file names to paths under a base path and opens, reads and closes those files with
 * stdio for the stream manager. SetBasePath stores the base with forward slashes and a trailing
 * slash. GetCandidatePaths rejects absolute and climbing names and yields up to two paths, the
 * language folder first. Open tries them in order, keeps per thread the reason a present file was
 * refused, and fills the descriptor with a FILE* that Read seeks in and Close closes. Identify
 * stats an open stream so callers can tell when two names lead to the same file.
 */
#include "platform/soundengine/file_package_io.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "platform/soundengine/engine_internal.h"
#include "platform/win32/file_names.h"

using soundengine::Report;
using soundengine::ToUtf8;
using soundengine::Trace;

namespace {
// Thread-local, so Opens on different threads do not overwrite each other's reason.
thread_local std::string t_openFailure;  // see OpenFailure
}  // namespace

CAkFileLocationBase::CAkFileLocationBase() = default;

AKRESULT CAkFileLocationBase::SetBasePath(const AkOSChar* in_pszBasePath) {
    Trace("LowLevelIO::SetBasePath %s", ToUtf8(in_pszBasePath).c_str());
    if (!in_pszBasePath || std::wcslen(in_pszBasePath) >= AK_MAX_PATH) return AK_InvalidParameter;
    std::string path = ToUtf8(in_pszBasePath);
    for (char& c : path)
        if (c == '\\') c = '/';
    // An empty base stays empty, so each candidate path is just the name.
    if (!path.empty() && path.back() != '/') path += '/';
    m_basePath = path;
    return AK_Success;
}

bool CAkFileLocationBase::GetCandidatePaths(const AkOSChar* in_pszFileName, std::string out_paths[2],
                                            int& out_count) const {
    out_count = 0;
    if (!in_pszFileName || !*in_pszFileName) return false;
    // Names may be written the Windows way; the file lookup reads '\' as a separator.
    std::string name = ToUtf8(in_pszFileName);
    for (char& c : name)
        if (c == '\\') c = '/';
    // This runs after slashes are normalised, so "..\\a" is caught too. Rejected: "/a", "..",
    // "../a", "a/../b" and "a/..". Names such as "a..b" or "..a" pass, because only whole ".."
    // components match.
    if (name[0] == '/' || name == ".." || name.rfind("../", 0) == 0 ||
        name.find("/../") != std::string::npos ||
        (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
        return false;
    // Example: base "data/", language "fr" and name "a.bnk" give "data/fr/a.bnk" and then
    // "data/a.bnk".
    std::string language = ToUtf8(AK::StreamMgr::GetCurrentLanguage());
    if (!language.empty()) {
        std::string localized = m_basePath + language + "/" + name;
        // A path that is too long is dropped, not fatal; if both are dropped, the function returns
        // false.
        if (localized.size() < AK_MAX_PATH) out_paths[out_count++] = localized;
    }
    std::string plain = m_basePath + name;
    if (plain.size() < AK_MAX_PATH) out_paths[out_count++] = plain;
    return out_count > 0;
}

// An invalid device ID marks the hook as not initialised, and both Init and Term test it.
CAkDefaultIOHookBlocking::CAkDefaultIOHookBlocking() : m_deviceID(AK_INVALID_DEVICE_ID) {}

CAkDefaultIOHookBlocking::~CAkDefaultIOHookBlocking() = default;

AKRESULT CAkDefaultIOHookBlocking::Init(const AkDeviceSettings& in_deviceSettings, bool in_bAsyncOpen) {
    Trace("LowLevelIO::Init asyncOpen=%d", in_bAsyncOpen ? 1 : 0);
    if (in_bAsyncOpen) return AK_InvalidParameter;
    if (m_deviceID != AK_INVALID_DEVICE_ID) return AK_Fail;
    if (!(in_deviceSettings.uSchedulerTypeFlags & AK_SCHEDULER_BLOCKING)) return AK_InvalidParameter;
    m_deviceID = AK::StreamMgr::CreateDevice(in_deviceSettings, this);
    if (m_deviceID == AK_INVALID_DEVICE_ID) return AK_Fail;
    // An existing resolver is kept; Term clears the resolver only when it is this object.
    if (!AK::StreamMgr::GetFileLocationResolver()) AK::StreamMgr::SetFileLocationResolver(this);
    return AK_Success;
}

void CAkDefaultIOHookBlocking::Term() {
    Trace("LowLevelIO::Term");
    if (AK::StreamMgr::GetFileLocationResolver() == this) AK::StreamMgr::SetFileLocationResolver(nullptr);
    if (m_deviceID != AK_INVALID_DEVICE_ID) AK::StreamMgr::DestroyDevice(m_deviceID);
    m_deviceID = AK_INVALID_DEVICE_ID;
}

AKRESULT CAkDefaultIOHookBlocking::Open(const AkOSChar* in_pszFileName, AkOpenMode in_eOpenMode,
                                        AkFileSystemFlags* in_pFlags, bool& io_bSyncOpen,
                                        AkFileDesc& io_fileDesc) {
    std::string& failure = t_openFailure;
    failure.clear();
    if (in_eOpenMode != AK_OpenModeRead) return AK_InvalidParameter;
    // Opening is always synchronous here.
    io_bSyncOpen = true;
    std::string paths[2];
    int count = 0;
    // An unusable name fails before failure gets any text, so OpenFailure stays empty.
    if (!GetCandidatePaths(in_pszFileName, paths, count)) return AK_InvalidParameter;
    for (int i = 0; i < count; ++i) {
        std::string reason;
        FILE* file = win32files::OpenDataStream(paths[i].c_str(), reason);
        if (!file) {
            // errno is saved at once, before Report or string work can change it.
            const int error = errno;
            // A file that cannot open is looked for in the next place. One that is there but
            // cannot be read as a file (a FIFO, a folder) is said; one that is there but may
            // not be read, or fails otherwise, is not missing: either is refused, with its
            // reason, if nothing else opens.
            if (reason == win32files::kNotRegularFile) {
                Report("'%s': %s", paths[i].c_str(), reason.c_str());
                failure = reason;
            } else if (error == EACCES || error == EPERM) {
                failure = "cannot be read: permission denied";
            } else if (error != ENOENT && error != ENOTDIR) {
                failure = reason;
            }
            continue;
        }
        struct stat info = {};
        fstat(fileno(file), &info);  // cannot fail on a stream that just opened
        io_fileDesc = AkFileDesc();
        io_fileDesc.iFileSize = (AkInt64)info.st_size;
        io_fileDesc.hFile = file;
        io_fileDesc.deviceID = m_deviceID;
        // Clears any reason left by an earlier candidate, so a successful open leaves OpenFailure
        // empty.
        failure.clear();
        return AK_Success;
    }
    // Later reasons overwrite earlier ones. Example: the localized path is missing (ENOENT) and
    // the plain one gives EACCES, so the result is AK_Fail with the permission reason. If both are
    // missing, the result is AK_FileNotFound.
    return failure.empty() ? AK_FileNotFound : AK_Fail;
}

const std::string& CAkDefaultIOHookBlocking::OpenFailure() { return t_openFailure; }

AKRESULT CAkDefaultIOHookBlocking::Read(AkFileDesc& in_fileDesc, const AkIoHeuristics& in_heuristics,
                                        void* out_pBuffer, AkIOTransferInfo& io_transferInfo) {
    FILE* file = static_cast<FILE*>(in_fileDesc.hFile);
    if (!file || !out_pBuffer || io_transferInfo.uRequestedSize > io_transferInfo.uBufferSize) return AK_Fail;
    // A position equal to the file size passes here; a nonzero request there then reads short and
    // fails below.
    if (io_transferInfo.uFilePosition > (AkUInt64)in_fileDesc.iFileSize) return AK_Fail;
    // Each read seeks to its absolute position, so it does not depend on where earlier reads left
    // the stream.
    if (std::fseek(file, (long)io_transferInfo.uFilePosition, SEEK_SET) != 0) return AK_Fail;
    size_t got = std::fread(out_pBuffer, 1, io_transferInfo.uRequestedSize, file);
    // Any short read, end of file included, is AK_Fail.
    return got == io_transferInfo.uRequestedSize ? AK_Success : AK_Fail;
}

AKRESULT CAkDefaultIOHookBlocking::Close(AkFileDesc& in_fileDesc) {
    FILE* file = static_cast<FILE*>(in_fileDesc.hFile);
    if (!file) return AK_Fail;
    std::fclose(file);
    // Clearing the handle makes a second Close return AK_Fail instead of closing the stream again.
    in_fileDesc.hFile = nullptr;
    return AK_Success;
}

// A block size of 1 puts no alignment on the positions and sizes this Read accepts.
AkUInt32 CAkDefaultIOHookBlocking::GetBlockSize(AkFileDesc&) { return 1; }

bool CAkDefaultIOHookBlocking::Identify(const AkFileDesc& in_fileDesc, FileIdentity& out_identity) const {
    FILE* file = static_cast<FILE*>(in_fileDesc.hFile);
    struct stat info = {};
    if (!file || fstat(fileno(file), &info) != 0) return false;
    // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
    const auto nanoseconds = [](const timespec& t) { return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec; };
    out_identity.device = (uint64_t)info.st_dev;
    out_identity.inode = (uint64_t)info.st_ino;
    out_identity.size = (int64_t)info.st_size;
    out_identity.modified = nanoseconds(info.st_mtim);
    out_identity.changed = nanoseconds(info.st_ctim);
    return true;
}
