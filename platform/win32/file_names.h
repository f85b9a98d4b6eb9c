// File names as the Win32 file system reads them, for every part of the
// platform that opens a data file the game names (textures, models, motion
// scripts, banks, audio). Names come as a Windows program writes them:
// '\' separates folders, and letter case does not matter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace win32files {

// The path on disk that `name` refers to. '\' and '/' both separate
// components. When the exact path does not exist, each component is looked
// up in its folder without regard to letter case, an exact match first.
// From a component that matches nothing on, the rest is kept as given, so
// that opening the path fails as it usually does, and a new file is made in
// the folder that was found. A folder's listing is read once and kept while
// the folder stays unchanged, so a name looked up again costs a stat of its
// folder.
std::string ResolveFileName(const char* name);

// The reason OpenDataFile gives for a FIFO, a device, a folder.
constexpr const char kNotRegularFile[] = "not a regular file";

// Opens a data file for reading: the name is resolved as above, opened
// without waiting (a FIFO would otherwise block until a writer comes) and
// refused unless it is a regular file. Returns the descriptor, or -1 with
// the reason ("cannot open: <system error>", errno telling which, or "not a
// regular file").
int OpenDataFile(const char* name, std::string& reason);

// The same as a stdio stream; null with the reason.
std::FILE* OpenDataStream(const char* name, std::string& reason);

// The C runtime's fopen for a program written for Windows, whose CRT opens
// files through the Win32 file system: names resolved as above, and a read
// of anything but a regular file refused (errno EACCES) with a line on
// stderr. Game code reaches it through platform/win32/win_crt.h.
std::FILE* CrtOpen(const char* name, const char* mode);

}  // namespace win32files

namespace filenamestest {

// Folder listings read from the disk since the start.
uint64_t FolderReads();

// Replaces the clock (real time in nanoseconds) against which a folder's
// last change is judged too recent for its listing to be kept; empty
// restores it.
void SetClock(std::function<int64_t()> clock);

}  // namespace filenamestest
