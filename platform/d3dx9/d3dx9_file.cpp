/*
 * Loads a whole file into memory through win32files::OpenDataFile and reports loader failures as
 * one line. The size comes from fstat before reading, so a file over maxBytes is refused before
 * any buffer is allocated.
 */
#include "platform/d3dx9/d3dx9_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win32/file_names.h"
#include "platform/win32/report_lines.h"

namespace d3dx9 {

bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<unsigned char>& data, std::string& error) {
    data.clear();
    if (!path || !*path) {
        error = "no file name";
        return false;
    }
    const int fd = win32files::OpenDataFile(path, error);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        error = "read error";
        return false;
    }
    if ((unsigned long long)st.st_size > maxBytes) {
        close(fd);
        error = "file too large (" + std::to_string((long long)st.st_size) + " bytes)";
        return false;
    }
    data.resize((size_t)st.st_size);
    size_t got = 0;
    // A read interrupted by a signal is retried. End of file or an error stops the loop early, and
    // the size check below turns that short read into "read error" with data emptied.
    while (got < data.size()) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    if (got != data.size()) {
        error = "read error";
        data.clear();
        return false;
    }
    return true;
}

void ReportLoadFailure(const char* function, const char* path, const std::string& reason) {
    reports::Line(function, std::string(function) + ": " + (path ? path : "(null)") + ": " + reason);
}

}  // namespace d3dx9
