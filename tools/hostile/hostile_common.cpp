/*
 * Two file helpers for the hostile-data generators: WriteFile creates any missing parent folders,
 * then truncates and writes the bytes, and Repeat concatenates one string `count` times.
 */
#include "tools/hostile/hostile_common.h"

#include <filesystem>
#include <fstream>

namespace hostile {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The result is the stream's state after writing, so a folder that could not be made shows up
    // only as a failed open.
    return (bool)out;
}

std::string Repeat(const std::string& unit, size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i) out += unit;
    return out;
}

}  // namespace hostile
