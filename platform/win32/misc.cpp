// Small kernel services: module handles and string length.
#include <cstring>

#include "platform/win32/win_api.h"

namespace {
// The program's one module; its address serves as the handle.
struct Module {
    int unused;
} g_module;
}  // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // Only the program itself is a module here.
    if (moduleName) return nullptr;
    return reinterpret_cast<HMODULE>(&g_module);
}

int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
