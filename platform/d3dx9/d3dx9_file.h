// Whole-file reads for the D3DX loaders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace d3dx9 {

// Reads the file into `data`, its name read as Windows reads it (see
// platform/win32/file_names.h). False with a reason when it cannot be opened,
// is not a regular file, cannot be read, or is larger than maxBytes.
bool ReadWholeFile(const char* path, size_t maxBytes, std::vector<unsigned char>& data, std::string& error);

// One line on stderr: "<function>: <file>: <reason>".
void ReportLoadFailure(const char* function, const char* path, const std::string& reason);

}  // namespace d3dx9
