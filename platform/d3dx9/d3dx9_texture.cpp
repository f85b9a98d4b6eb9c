// D3DXCreateTextureFromFileA: one A8R8G8B8 level in the managed pool, filled
// through LockRect so it works on every device backend.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3dx9/d3dx9_api.h"
#include "platform/d3dx9/d3dx9_file.h"
#include "platform/d3dx9/d3dx9_image.h"
#include "platform/d3dx9/d3dx9_image_codecs.h"
#include "platform/win32/file_names.h"

namespace {

constexpr size_t kMaxImageFileBytes = 128u << 20;
constexpr char kFunction[] = "D3DXCreateTextureFromFileA";

// The game asks again for a texture that failed to load every time it needs
// it (each particle the title screen makes names its texture), and a file
// may take a full decode before its damage shows. So a file refused for
// what it holds is refused again without being read, for as long as it is
// the same file with the same size and times.
class Refusals {
public:
    const std::string* Find(const struct stat& st) const {
        for (const Entry& e : entries_)
            if (!e.reason.empty() && Same(e.file, st)) return &e.reason;
        return nullptr;
    }
    void Remember(const struct stat& st, const std::string& reason) {
        entries_[next_] = {st, reason};
        next_ = (next_ + 1) % entries_.size();
    }

private:
    struct Entry {
        struct stat file;
        std::string reason;
    };
    static bool Same(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }
    std::array<Entry, 16> entries_{};
    size_t next_ = 0;
};

Refusals& RecentRefusals() {
    static Refusals refusals;
    return refusals;
}

// Reads an open file on from what `bytes` holds of its start, up to `size` bytes in all.
bool ReadUpTo(int fd, size_t size, std::vector<unsigned char>& bytes) {
    size_t got = bytes.size();
    bytes.resize(size);
    while (got < size) {
        const ssize_t n = pread(fd, bytes.data() + got, size - got, (off_t)got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += (size_t)n;
        d3dx9::AddImageCosts({.fileBytesRead = (uint64_t)n});
    }
    return true;
}

// The first read of a file: a PNG's header, and a JPEG's after its usual tables.
constexpr size_t kFirstRead = 4096;

// Reads an open file of `size` bytes into `bytes`, its start first: when the
// header there shows a picture that has no room in `room` pixels, stops with
// `noRoom` and the reason, having read no more than the header needed.
bool ReadImageFile(int fd, size_t size, int64_t room, std::vector<unsigned char>& bytes, bool& noRoom,
                   std::string& error) {
    noRoom = false;
    for (size_t want = std::min(size, kFirstRead);;) {
        if (!ReadUpTo(fd, want, bytes)) return false;
        size_t more = 0;
        if (d3dx9::HeaderShowsNoRoom(bytes.data(), bytes.size(), room, error, more)) {
            noRoom = true;
            return true;
        }
        if (more == 0 || want == size || want >= d3dx9::kMaxImageHeaderBytes) break;
        want = std::min({size, d3dx9::kMaxImageHeaderBytes, std::max(more, want) + kFirstRead});
    }
    return ReadUpTo(fd, size, bytes);
}

// Releases the texture unless it was handed over.
struct TextureHold {
    IDirect3DTexture9* texture = nullptr;
    ~TextureHold() {
        if (texture) texture->Release();
    }
};

HRESULT CreateFilledTexture(IDirect3DDevice9* device, const d3dx9::DecodedImage& image, const char* srcFile,
                            IDirect3DTexture9** texture) {
    TextureHold hold;
    HRESULT hr = device->CreateTexture((UINT)image.width, (UINT)image.height, 1, 0, D3DFMT_A8R8G8B8,
                                       D3DPOOL_MANAGED, &hold.texture, nullptr);
    if (FAILED(hr) || !hold.texture) {
        d3dx9::ReportLoadFailure(kFunction, srcFile, "cannot create the texture");
        return FAILED(hr) ? hr : E_FAIL;
    }
    D3DLOCKED_RECT locked;
    if (FAILED(hr = hold.texture->LockRect(0, &locked, nullptr, 0))) return hr;
    const size_t rowBytes = (size_t)image.width * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + (size_t)y * locked.Pitch,
                    &image.argb[(size_t)y * image.width], rowBytes);
    hold.texture->UnlockRect(0);
    *texture = hold.texture;
    hold.texture = nullptr;
    return D3D_OK;
}

HRESULT LoadTexture(IDirect3DDevice9* device, const char* srcFile, IDirect3DTexture9** texture) {
    std::string error;
    const int fd = win32files::OpenDataFile(srcFile, error);
    if (fd < 0) {
        d3dx9::ReportLoadFailure(kFunction, srcFile, error);
        return E_FAIL;
    }
    struct stat st;
    std::vector<unsigned char> bytes;
    const bool statted = fstat(fd, &st) == 0;
    const std::string* refused = statted ? RecentRefusals().Find(st) : nullptr;
    const bool tooLarge = statted && (unsigned long long)st.st_size > kMaxImageFileBytes;
    // The texture's one A8R8G8B8 level must fit in the device's texture memory: a picture
    // that cannot is refused from its header, having read no more of the file than that.
    const int64_t room = (int64_t)(device->GetAvailableTextureMem() / 4);
    bool noRoom = false;
    const bool read =
        statted && !refused && !tooLarge && ReadImageFile(fd, (size_t)st.st_size, room, bytes, noRoom, error);
    close(fd);
    if (refused) {
        d3dx9::ReportLoadFailure(kFunction, srcFile, *refused);
        return D3DXERR_INVALIDDATA;
    }
    if (tooLarge) {
        d3dx9::ReportLoadFailure(kFunction, srcFile,
                                 "file too large (" + std::to_string((long long)st.st_size) + " bytes)");
        return E_FAIL;
    }
    if (!read) {
        d3dx9::ReportLoadFailure(kFunction, srcFile, "read error");
        return E_FAIL;
    }
    // Room may come back; only what the file holds is remembered against it.
    if (noRoom) {
        d3dx9::ReportLoadFailure(kFunction, srcFile, error);
        return D3DXERR_INVALIDDATA;
    }
    d3dx9::DecodedImage image;
    // A header past the start read ahead is checked for room as the file decodes.
    if (!d3dx9::DecodeImage(bytes.data(), bytes.size(), image, error, room)) {
        if (!image.noRoom) RecentRefusals().Remember(st, error);
        d3dx9::ReportLoadFailure(kFunction, srcFile, error);
        return D3DXERR_INVALIDDATA;
    }
    bytes = std::vector<unsigned char>();
    return CreateFilledTexture(device, image, srcFile, texture);
}

}  // namespace

HRESULT D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR srcFile, LPDIRECT3DTEXTURE9* texture) {
    if (texture) *texture = nullptr;
    if (!device || !srcFile || !texture) return D3DERR_INVALIDCALL;
    // Running out of memory anywhere refuses the file; the game goes on.
    try {
        return LoadTexture(device, srcFile, texture);
    } catch (const std::bad_alloc&) {
    }
    try {
        d3dx9::ReportLoadFailure(kFunction, srcFile, "out of memory");
    } catch (const std::bad_alloc&) {
        // Not even the line could be made: written as it is.
        for (const char* part : {kFunction, ": ", (const char*)srcFile, ": out of memory\n"})
            std::fputs(part, stderr);
    }
    return E_OUTOFMEMORY;
}
