// The blocking low-level file layer that the stream manager reads banks and
// audio files through: a file-location resolver that keeps a base path and
// looks for each file under <base>/<current language>/ first, then <base>/,
// and a blocking read hook over stdio.
#pragma once

#include <cstdint>
#include <string>

#include "platform/soundengine/sound_engine_api.h"

#define AK_MAX_PATH 260

namespace AK {
namespace StreamMgr {

class IAkFileLocationResolver {
public:
    // Opens a file by name and fills out_fileDesc (size, handle, device).
    virtual AKRESULT Open(const AkOSChar* in_pszFileName, AkOpenMode in_eOpenMode,
                          AkFileSystemFlags* in_pFlags, bool& io_bSyncOpen, AkFileDesc& io_fileDesc) = 0;

protected:
    virtual ~IAkFileLocationResolver() = default;
};

class IAkLowLevelIOHook {
public:
    virtual AKRESULT Close(AkFileDesc& in_fileDesc) = 0;
    virtual AkUInt32 GetBlockSize(AkFileDesc& in_fileDesc) = 0;

protected:
    virtual ~IAkLowLevelIOHook() = default;
};

class IAkIOHookBlocking : public IAkLowLevelIOHook {
public:
    // Reads in_transferInfo.uRequestedSize bytes at uFilePosition; AK_Fail on a short read.
    virtual AKRESULT Read(AkFileDesc& in_fileDesc, const AkIoHeuristics& in_heuristics, void* out_pBuffer,
                          AkIOTransferInfo& in_transferInfo) = 0;
};

}  // namespace StreamMgr
}  // namespace AK

// Keeps the base path and builds full paths from it.
class CAkFileLocationBase {
public:
    CAkFileLocationBase();
    virtual ~CAkFileLocationBase() = default;

    // AK_InvalidParameter when the path is null or longer than AK_MAX_PATH.
    AKRESULT SetBasePath(const AkOSChar* in_pszBasePath);
    const std::string& GetBasePath() const { return m_basePath; }

protected:
    // The path of the file under the language folder (when a language is set)
    // and under the base folder, in the order they are tried. False when the
    // name is unusable (empty, absolute, climbing with "..", too long).
    bool GetCandidatePaths(const AkOSChar* in_pszFileName, std::string out_paths[2], int& out_count) const;

    std::string m_basePath;  // UTF-8, ends with '/' unless empty
};

class CAkDefaultIOHookBlocking : public CAkFileLocationBase,
                                 public AK::StreamMgr::IAkFileLocationResolver,
                                 public AK::StreamMgr::IAkIOHookBlocking {
public:
    CAkDefaultIOHookBlocking();
    ~CAkDefaultIOHookBlocking() override;

    // Creates the streaming device on the stream manager and becomes its
    // file-location resolver unless one is set. Asynchronous opening is not
    // offered; true is refused.
    AKRESULT Init(const AkDeviceSettings& in_deviceSettings, bool in_bAsyncOpen = false);
    // Stops being the resolver and destroys the device. Safe to call twice.
    void Term();

    AKRESULT Open(const AkOSChar* in_pszFileName, AkOpenMode in_eOpenMode, AkFileSystemFlags* in_pFlags,
                  bool& io_bSyncOpen, AkFileDesc& io_fileDesc) override;
    AKRESULT Read(AkFileDesc& in_fileDesc, const AkIoHeuristics& in_heuristics, void* out_pBuffer,
                  AkIOTransferInfo& io_transferInfo) override;
    AKRESULT Close(AkFileDesc& in_fileDesc) override;
    AkUInt32 GetBlockSize(AkFileDesc& in_fileDesc) override;

    // A file this layer opened, as the system knows it: one file may have many
    // names (letter case, links), and is read once for all of them; a file
    // whose size or times differ has changed since it was last seen.
    struct FileIdentity {
        uint64_t device = 0, inode = 0;
        int64_t size = 0;
        int64_t modified = 0, changed = 0;  // nanoseconds
        bool SameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
        bool operator==(const FileIdentity&) const = default;
    };
    bool Identify(const AkFileDesc& in_fileDesc, FileIdentity& out_identity) const;

    // Why the last Open on this thread that found no file to open refused
    // one that is there ("not a regular file", "cannot be read: permission
    // denied"); empty when it opened one or found none.
    static const std::string& OpenFailure();

protected:
    AkDeviceID m_deviceID;
};

// The kit's name for the blocking layer the game instantiates. File packages
// are not used here, so it adds nothing to the blocking hook.
class CAkFilePackageLowLevelIOBlocking : public CAkDefaultIOHookBlocking {
public:
    CAkFilePackageLowLevelIOBlocking() = default;
    ~CAkFilePackageLowLevelIOBlocking() override = default;
};
