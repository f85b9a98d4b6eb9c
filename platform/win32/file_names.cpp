#include "platform/win32/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

bool SameIgnoringCase(const std::string& a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* pEnd = p + a.size();
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    const unsigned char* qEnd = q + std::strlen(b);
    while (p < pEnd && q < qEnd)
        if (Upper(NextChar(p, pEnd)) != Upper(NextChar(q, qEnd))) return false;
    return p == pEnd && q == qEnd;
}

// The entry of `folder` that equals `part` without regard to case. Of
// several (a case-sensitive folder may hold "a.png" and "A.png"), the
// smallest byte string, so the choice never depends on the listing order.
bool FindIgnoringCase(const std::string& folder, const std::string& part, std::string& found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    found.clear();
    while (const dirent* entry = readdir(dir)) {
        const char* n = entry->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        if (SameIgnoringCase(part, n) && (found.empty() || std::strcmp(n, found.c_str()) < 0)) found = n;
    }
    closedir(dir);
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
        reason = std::string("cannot open: ") + std::strerror(errno);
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
        reason = std::string("cannot open: ") + std::strerror(errno);
        close(fd);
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
