// Basic Windows-era scalar types, handles and result codes used across the
// platform layer and the game code. Values follow the documented ABI where a
// value is observable (HRESULT codes, BOOL, handle nullness).
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int32_t INT;
// BOOL is a plain int, so any nonzero value counts as true, and comparing a result with TRUE
// checks for exactly 1.
typedef int BOOL;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef float FLOAT;
typedef int32_t HRESULT;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef ULONG_PTR SIZE_T;
typedef ULONG_PTR DWORD_PTR;
// WPARAM is unsigned and LPARAM and LRESULT are signed, all pointer-sized, so a procedure's
// LRESULT of -1 stays negative and can be compared with -1, as CreateWindowExA does for WM_CREATE.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

// Opaque handles. Each is a distinct pointer type so they do not mix by accident.
#define DECLARE_PLATFORM_HANDLE(name) \
    struct name##__ { int unused; };  \
    typedef struct name##__* name
DECLARE_PLATFORM_HANDLE(HWND);
DECLARE_PLATFORM_HANDLE(HINSTANCE);
DECLARE_PLATFORM_HANDLE(HICON);
DECLARE_PLATFORM_HANDLE(HCURSOR);
DECLARE_PLATFORM_HANDLE(HBRUSH);
DECLARE_PLATFORM_HANDLE(HMENU);
DECLARE_PLATFORM_HANDLE(HRSRC);
DECLARE_PLATFORM_HANDLE(HGLOBAL);
DECLARE_PLATFORM_HANDLE(HMONITOR);
DECLARE_PLATFORM_HANDLE(HDC);
DECLARE_PLATFORM_HANDLE(HFONT);
// HMODULE is the same type as HINSTANCE, so the two pass for each other without a cast; HANDLE is
// void* and takes any pointer.
typedef HINSTANCE HMODULE;
typedef void* HANDLE;

// HRESULT values as documented.
#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_PENDING ((HRESULT)0x8000000AL)
// SUCCEEDED and FAILED test only the sign: S_FALSE (1) succeeds, and E_FAIL, 0x80004005, is
// negative as an int32_t, so it fails.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes to bit 31, facility to bits 16 and up, code to the low bits: MAKE_HRESULT(1, 7,
// 0x57) gives 0x80000000 | 0x00070000 | 0x57 = 0x80070057, which equals E_INVALIDARG.
#define MAKE_HRESULT(sev, fac, code) \
    ((HRESULT)(((unsigned long)(sev) << 31) | ((unsigned long)(fac) << 16) | ((unsigned long)(code))))

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;

// Compares field by field, so padding bytes play no part; two GUIDs are equal only when Data1 to
// Data3 and all eight Data4 bytes match.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(const GUID& a, const GUID& b) { return a == b ? TRUE : FALSE; }

// Minimal reference-counted object base shared by every emulated COM object.
struct IUnknown {
    // The default ignores riid, clears *ppv when given and answers E_NOINTERFACE for every
    // interface, IUnknown's own included, until a derived object overrides it.
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) {
        (void)riid;
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Each object keeps its own count; the base holds no count field.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // The destructor is protected, so code outside the hierarchy cannot delete through an IUnknown
    // pointer and must end an object's life through Release.
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;
