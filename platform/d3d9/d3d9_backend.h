// Which implementation Direct3DCreate9 hands out. The game uses the OpenGL
// backend; tests pick the recording backend to assert device calls.
#pragma once

#include <string>
#include <vector>

namespace d3d9 {

enum class Backend { GL, Recording };

// Takes effect at the next Direct3DCreate9.
void SetBackend(Backend backend);
Backend GetBackend();

}  // namespace d3d9

namespace d3d9rec {

// Every call made on a recording device (and on its buffers and textures,
// for Lock/Unlock/Release), one line each, in call order, as
//   Name(arg,arg,...)
// Integers and enums print in decimal, floats with %g, BOOL as 0/1,
// NULL pointers as "null", device objects as a tag with a serial number
// assigned at creation ("vb1", "ib1", "tex1"), matrices as
// "[_11 _12 ... _44]" and records (lights, materials) as "{...}" with their
// fields in declaration order. Formatting helpers below build expected lines.
const std::vector<std::string>& Calls();
void ClearCalls();

// Lines whose call name equals `name`.
std::vector<std::string> CallsNamed(const std::string& name);

}  // namespace d3d9rec

struct IDirect3DDevice9;

namespace d3d9rec {

// True when `device` is a recording device.
bool IsRecording(IDirect3DDevice9* device);
// Appends a line to the log; D3DX objects use it to record their own calls
// (e.g. a font's DrawTextA) on a recording device.
void Log(const std::string& line);

}  // namespace d3d9rec
