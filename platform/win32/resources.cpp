// Embedded resources: a table of named byte blocks that the build (and tests)
// fill. A lookup that finds nothing is silent and yields NULL, so the chain
// FindResource / LoadResource / LockResource / SizeofResource gives NULL or 0.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/win32/win_api.h"
#include "platform/win32/win_testing.h"

namespace {

struct Resource {
    std::string name;  // empty for integer names
    uintptr_t nameId = 0;
    std::string type;
    uintptr_t typeId = 0;
    const void* data = nullptr;
    DWORD size = 0;
};

// A deque keeps the addresses that handles point at stable.
std::deque<Resource>& Table() {
    static std::deque<Resource> t;
    return t;
}

bool IsIntResource(LPCSTR s) { return (reinterpret_cast<uintptr_t>(s) >> 16) == 0; }

bool SameId(LPCSTR s, const std::string& str, uintptr_t id) {
    if (IsIntResource(s)) return str.empty() && reinterpret_cast<uintptr_t>(s) == id;
    return !str.empty() && str == s;
}

Resource* FromHandle(const void* handle) {
    for (Resource& r : Table())
        if (&r == handle) return &r;
    return nullptr;
}

}  // namespace

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
    if (!name || !type) return nullptr;
    for (Resource& r : Table())
        if (SameId(name, r.name, r.nameId) && SameId(type, r.type, r.typeId))
            return reinterpret_cast<HRSRC>(&r);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    return FromHandle(resource) ? reinterpret_cast<HGLOBAL>(resource) : nullptr;
}

LPVOID LockResource(HGLOBAL resData) {
    Resource* r = FromHandle(resData);
    return r ? const_cast<void*>(r->data) : nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    Resource* r = FromHandle(resource);
    return r ? r->size : 0;
}

namespace win32test {

void AddResource(const std::string& name, LPCSTR type, const void* data, DWORD size) {
    Resource r;
    r.name = name;
    if (type && IsIntResource(type))
        r.typeId = reinterpret_cast<uintptr_t>(type);
    else
        r.type = type ? type : "";
    r.data = data;
    r.size = size;
    Table().push_back(r);
}

void ClearResources() { Table().clear(); }

}  // namespace win32test
