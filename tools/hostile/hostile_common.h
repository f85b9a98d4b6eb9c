// Generators of hostile but well-formed data files: each file is small and
// valid in its format, and asks a loader for far more work or memory than
// its size, through a count, a reference, a name or a repetition. Tests
// build them at run time; benchmarks and fuzz seeds use the same makers.
#pragma once

#include <string>

namespace hostile {

// Writes `bytes` to `path`, making its folders; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

// `unit` repeated `count` times.
std::string Repeat(const std::string& unit, size_t count);

}  // namespace hostile
