// Which implementation Direct3DCreate9 hands out. The game uses the OpenGL
// backend; tests pick the recording backend to assert device calls.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

enum class Backend { GL, Recording };

// Takes effect at the next Direct3DCreate9.
void SetBackend(Backend backend);
Backend GetBackend();

}  // namespace d3d9

namespace d3d9rec {

// Every call made on a recording device (and on its Direct3D object, buffers
// and textures), one line each, in call order, as
//   Name(arg,arg,...)
// with the arguments in the documented parameter order:
// - integers and enums print in decimal (a D3DCOLOR too: 0xFF000000 is
//   4278190080), BOOL as 0/1, floats with %g;
// - NULL pointers print as "null"; an HWND prints as its decimal value;
// - device objects print as a tag with a serial number counted per device
//   from 1 in creation order: "vb1", "ib1", "tex1"; the device itself is
//   "device" and the Direct3D object "d3d";
// - the out-pointer of a Create call prints the tag of the object made (or
//   "null" when the call failed); DrawPrimitiveUP's vertex data prints as "data";
// - a matrix prints as "[_11 _12 _13 _14 _21 ... _44]"; records as "{...}"
//   with their fields in declaration order, nested records nested:
//   a light "{Type,{Diffuse},{Specular},{Ambient},{Position},{Direction},
//   Range,Falloff,Attenuation0,Attenuation1,Attenuation2,Theta,Phi}", a
//   material "{{Diffuse},{Ambient},{Specular},{Emissive},Power}", a viewport
//   "{X,Y,Width,Height,MinZ,MaxZ}", present parameters with all 14 fields,
//   RECT/D3DRECT "{a,b,c,d}".
// Methods of a buffer or texture name the object first:
//   Lock(vb1,0,0,0)  Unlock(vb1)  LockRect(tex1,0,null,0)  UnlockRect(tex1,0)
//   Release(vb1)     Release(device)     Release(d3d)
// Get* calls, AddRef and QueryInterface are not logged (they change no
// state). Examples:
//   Direct3DCreate9(32)
//   CreateDevice(0,1,65536,64,{800,600,22,1,0,0,1,null,1,1,80,0,0,0},device)
//   SetRenderState(137,1)   SetTransform(256,[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1])
//   CreateVertexBuffer(144,8,338,1,vb1,null)   SetStreamSource(0,vb1,0,36)
//   Clear(0,null,3,4278190080,1,0)   DrawPrimitive(5,0,2)
// The helpers below build expected lines in exactly this format.
const std::vector<std::string>& Calls();
void ClearCalls();

// Lines whose call name equals `name`.
std::vector<std::string> CallsNamed(const std::string& name);

// Makes the next `count` calls named `name` on the recording backend fail
// (the calls are still logged): "Direct3DCreate9" returns NULL,
// "GetAdapterDisplayMode" and "CreateDevice" return D3DERR_NOTAVAILABLE,
// "CreateVertexBuffer", "CreateIndexBuffer" and "CreateTexture" return
// D3DERR_OUTOFVIDEOMEMORY, "Lock" and "LockRect" return D3DERR_INVALIDCALL,
// "BeginScene" returns D3DERR_INVALIDCALL. Other names are accepted and
// make that call return D3DERR_INVALIDCALL. The first `skip` such calls
// succeed before the failures begin.
void FailNext(const std::string& name, int count = 1, int skip = 0);

// The log is on by default. Off, the recording objects neither format nor
// keep their lines (failures armed with FailNext still happen), so a
// benchmark of the game code on a recording device measures the game code.
void SetLogging(bool on);
bool Logging();

// Clears the log and every pending failure, and turns the log back on.
void Reset();

// ---- formatting, shared by the recording device and tests ----------------
std::string FormatFloat(double value);
std::string Format(const D3DMATRIX& m);
std::string Format(const D3DCOLORVALUE& c);
std::string Format(const D3DVECTOR& v);
std::string Format(const D3DLIGHT9& light);
std::string Format(const D3DMATERIAL9& material);
std::string Format(const D3DVIEWPORT9& viewport);
std::string Format(const D3DPRESENT_PARAMETERS& pp);
std::string Format(const RECT& r);
std::string Format(const D3DRECT& r);
inline std::string Format(const std::string& s) {
    return s;
}
inline std::string Format(const char* s) {
    return s ? std::string(s) : std::string("null");
}
inline std::string Format(std::nullptr_t) {
    return "null";
}

template <typename T>
std::string Arg(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return FormatFloat(value);
    } else if constexpr (std::is_pointer_v<T> && !std::is_same_v<std::decay_t<T>, const char*> &&
                         !std::is_same_v<std::decay_t<T>, char*>) {
        // Pointers to records print the record, or "null".
        return value ? Format(*value) : std::string("null");
    } else {
        return Format(value);
    }
}

// Line("SetRenderState", D3DRS_LIGHTING, TRUE) == "SetRenderState(137,1)".
template <typename... Args>
std::string Line(const std::string& name, const Args&... args) {
    std::string line = name;
    line += '(';
    bool first = true;
    ((line += (first ? "" : ","), line += Arg(args), first = false), ...);
    line += ')';
    return line;
}

}  // namespace d3d9rec

struct IDirect3DDevice9;

namespace d3d9rec {

// True when `device` is a recording device.
bool IsRecording(IDirect3DDevice9* device);
// Appends a line to the log; D3DX objects use it to record their own calls
// (e.g. a font's DrawTextA) on a recording device.
void Log(const std::string& line);
// Calls made through LogCall since the last Reset, counted whether the log
// is on or off: what a frame costs in device calls.
uint64_t CallCount();
void CountCall();
// Logs Line(name, args...), formatting it only while the log is on.
template <typename... Args>
void LogCall(const std::string& name, const Args&... args) {
    CountCall();
    if (Logging()) Log(Line(name, args...));
}

}  // namespace d3d9rec
