#include "platform/d3dx9/d3dx9_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace d3dx9 {

bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<unsigned char>& data, std::string& error) {
    data.clear();
    if (!path || !*path) {
        error = "no file name";
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        error = "not a regular file";
        return false;
    }
    if ((unsigned long long)st.st_size > maxBytes) {
        std::fclose(f);
        error = "file too large (" + std::to_string((long long)st.st_size) + " bytes)";
        return false;
    }
    data.resize((size_t)st.st_size);
    size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || got != data.size()) {
        error = "read error";
        data.clear();
        return false;
    }
    return true;
}

void ReportLoadFailure(const char* function, const char* path, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", function, path ? path : "(null)", reason.c_str());
}

}  // namespace d3dx9
