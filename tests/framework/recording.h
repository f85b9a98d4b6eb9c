// Reading the recording device's log in tests: call names and arguments.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/d3d9_backend.h"

namespace rec {

// "SetRenderState(7,1)" -> "SetRenderState".
inline std::string Name(const std::string& line) { return line.substr(0, line.find('(')); }

// The top-level arguments of a line, split at commas outside brackets and braces.
inline std::vector<std::string> Args(const std::string& line) {
    std::vector<std::string> out;
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) return out;
    int depth = 0;
    std::string cur;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = line[i];
        if (c == '[' || c == '{' || c == '(') ++depth;
        if (c == ']' || c == '}' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// Names of every logged call, in order.
inline std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const std::string& line : d3d9rec::Calls()) out.push_back(Name(line));
    return out;
}

// Index of the first line at or after `from` whose text starts with `prefix`; -1 if none.
inline int Find(const std::string& prefix, int from = 0) {
    const auto& calls = d3d9rec::Calls();
    for (int i = from; i < static_cast<int>(calls.size()); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    return -1;
}

}  // namespace rec
