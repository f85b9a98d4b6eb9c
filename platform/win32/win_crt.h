// The C runtime's fopen as a program written for Windows has it: the CRT
// opens files through the Win32 file system, so names take '\' and match
// without regard to case (see file_names.h).
//
// Game code that opens files with the CRT includes this header after its
// other headers. The call then stays the plain fopen it is in the source;
// only the translation units that include this header are redirected, and
// the rest of the process (the platform, the libraries) keeps libc's fopen.
#pragma once

#include <stdio.h>

#include <cstdio>

#include "platform/win32/file_names.h"

#define fopen(name, mode) ::win32files::CrtOpen((name), (mode))
