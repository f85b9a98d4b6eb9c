#include "platform/win32/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win32/report_lines.h"

namespace win32files {

namespace {

// Windows compares file names by their upper case, letters beyond ASCII
// included. Those take Unicode's simple upper-case mapping from the C.UTF-8
// locale, made once and never changed; without it they compare exactly.
locale_t Utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return locale;
}

// A byte that is not part of well-formed UTF-8 stands for itself, apart
// from every code point.
constexpr uint32_t kStrayByte = 0x110000;

// The next character of a UTF-8 name, advancing `p`.
uint32_t NextChar(const unsigned char*& p, const unsigned char* end) {
    const unsigned lead = *p++;
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t c = 0, min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, c = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2, c = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
        return kStrayByte + lead;
    }
    if (end - p < extra) return kStrayByte + lead;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return kStrayByte + lead;
        c = c << 6 | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kStrayByte + lead;
    p += extra;
    return c;
}

uint32_t Upper(uint32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
    if (c >= kStrayByte) return c;
    const locale_t locale = Utf8Locale();
    return locale ? (uint32_t)towupper_l((wint_t)c, locale) : c;
}

// A name as Windows compares it: each character by its upper case, in
// UTF-8; a stray byte as 0xFF (never part of UTF-8) and the byte itself.
std::string Folded(const char* name, size_t size) {
    std::string out;
    out.reserve(size);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* end = p + size;
    while (p < end) {
        const uint32_t c = Upper(NextChar(p, end));
        if (c >= kStrayByte) {
            out += '\xFF';
            out += (char)(c - kStrayByte);
        } else if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | c >> 18);
            out += (char)(0x80 | (c >> 12 & 0x3F));
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Listings of folders already read, so that a name looked up again (every
// material of a model naming one missing texture) costs a stat of its
// folder, not a read of the folder. A listing is used while the folder is
// the same one (device, inode) and unchanged (modification and change
// times). A folder changed less than kSettleNs before it was read is not
// kept: a file system stamps times coarsely, so a change in the same tick
// could leave the times as they were.
constexpr int64_t kSettleNs = 2000000000;
// Bound what the listings hold; past them they are dropped and read again.
constexpr size_t kMaxListedNames = 4096;
constexpr size_t kMaxListedFolders = 256;

struct FolderId {
    dev_t dev;
    ino_t ino;
    struct timespec mtime, ctime;
    bool operator==(const FolderId& o) const {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

FolderId IdOf(const struct stat& info) {
    return FolderId{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

struct Listing {
    FolderId id;
    std::unordered_map<std::string, std::string> byFolded;  // the smallest entry of each folded name
};

struct Listings {
    std::mutex mutex;
    std::vector<Listing> folders;
    size_t names = 0;
    std::function<int64_t()> clock;
};

Listings& TheListings() {
    static Listings* listings = new Listings();  // never destroyed: files may be opened during exit
    return *listings;
}

std::atomic<uint64_t> g_folderReads{0};

int64_t NowNs() {
    Listings& l = TheListings();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.clock) return l.clock();
    }
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

void Prefer(std::string& found, const char* name) {
    if (found.empty() || std::strcmp(name, found.c_str()) < 0) found = name;
}

// Reads `folder`, taking every entry into `listing` while they fit, and the
// entry matching `key` into `found` in any case. False when it cannot be read.
bool ReadFolder(const std::string& folder, const std::string& key, Listing& listing, bool& complete,
                std::string& found) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    ++g_folderReads;
    complete = true;
    while (const dirent* entry = readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        std::string folded = Folded(n, std::strlen(n));
        if (folded == key) Prefer(found, n);
        if (!complete) continue;
        if (listing.byFolded.size() >= kMaxListedNames) {
            complete = false;
            listing.byFolded.clear();
            continue;
        }
        Prefer(listing.byFolded[std::move(folded)], n);
    }
    closedir(dir);
    return true;
}

// The entry of `folder` that equals `part` without regard to case. Of
// several (a case-sensitive folder may hold "a.png" and "A.png"), the
// smallest byte string, so the choice never depends on the listing order.
bool FindIgnoringCase(const std::string& folder, const std::string& part, std::string& found) {
    const std::string dir = folder.empty() ? "." : folder;
    const std::string key = Folded(part.data(), part.size());
    found.clear();
    struct stat before;
    if (stat(dir.c_str(), &before) != 0) return false;
    const FolderId id = IdOf(before);
    Listings& listings = TheListings();
    {
        std::lock_guard<std::mutex> lock(listings.mutex);
        for (const Listing& l : listings.folders) {
            if (!(l.id == id)) continue;
            const auto it = l.byFolded.find(key);
            if (it != l.byFolded.end()) found = it->second;
            return !found.empty();
        }
    }

    const int64_t readAt = NowNs();
    Listing listing{id, {}};
    bool complete = false;
    if (!ReadFolder(dir, key, listing, complete, found)) return false;
    struct stat after;
    const int64_t changedAt = (int64_t)id.ctime.tv_sec * 1000000000 + id.ctime.tv_nsec;
    if (complete && stat(dir.c_str(), &after) == 0 && IdOf(after) == id && changedAt + kSettleNs <= readAt) {
        std::lock_guard<std::mutex> lock(listings.mutex);
        // A folder that changed leaves its old listing behind, and the listings are bounded.
        std::erase_if(listings.folders, [&](const Listing& l) {
            if (l.id.dev != id.dev || l.id.ino != id.ino) return false;
            listings.names -= l.byFolded.size();
            return true;
        });
        if (listings.names + listing.byFolded.size() > kMaxListedNames ||
            listings.folders.size() >= kMaxListedFolders) {
            listings.folders.clear();
            listings.names = 0;
        }
        listings.names += listing.byFolded.size();
        listings.folders.push_back(std::move(listing));
    }
    return !found.empty();
}

}  // namespace

std::string ResolveFileName(const char* name) {
    if (!name) return std::string();
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) == 0) return path;

    std::vector<std::string> parts;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        // Repeated separators count as one, as Windows reads them.
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::string resolved = path[0] == '/' ? "/" : "";
    bool lost = false;  // a component matched nothing: the rest is kept as given
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string next = resolved + parts[i];
        std::string found;
        if (!lost && parts[i] != "." && parts[i] != ".." && lstat(next.c_str(), &info) != 0) {
            if (FindIgnoringCase(resolved, parts[i], found))
                next = resolved + found;
            else
                lost = true;
        }
        resolved = next;
        if (i + 1 < parts.size()) resolved += '/';
    }
    return resolved;
}

int OpenDataFile(const char* name, std::string& reason) {
    if (!name || !*name) {
        reason = "no file name";
        return -1;
    }
    const std::string path = ResolveFileName(name);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        reason = std::string("cannot open: ") + std::strerror(error);
        errno = error;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = kNotRegularFile;
        return -1;
    }
    // Reads of the regular file then block as usual.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenDataStream(const char* name, std::string& reason) {
    const int fd = OpenDataFile(name, reason);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        reason = std::string("cannot open: ") + std::strerror(error);
        close(fd);
        errno = error;
    }
    return file;
}

std::FILE* CrtOpen(const char* name, const char* mode) {
    if (!name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(ResolveFileName(name).c_str(), mode);
    std::string reason;
    const int fd = OpenDataFile(name, reason);
    if (fd < 0) {
        if (reason == kNotRegularFile) {
            reports::Line("fopen", std::string("fopen: ") + name + ": " + reason);
            errno = EACCES;
        }
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

}  // namespace win32files

namespace filenamestest {

uint64_t FolderReads() { return win32files::g_folderReads.load(); }

void SetClock(std::function<int64_t()> clock) {
    win32files::Listings& l = win32files::TheListings();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.clock = std::move(clock);
}

}  // namespace filenamestest
