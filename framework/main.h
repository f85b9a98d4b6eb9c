// Entry point and window procedure of the game, and the frame rate that the
// frame loop measures.
#pragma once

#include "platform/win32/win_api.h"

// Client area of the game window; the back buffer has the same size.
#define SCREEN_WIDTH (800)
#define SCREEN_HEIGHT (600)

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The frame rate last computed by the frame loop; 0 until the first
// computation, at least 500 ms after start-up.
int GetFPS();

// Adds the embedded pixel font to the process's fonts; NULL when the
// program carries no such resource.
HANDLE LoadFont(HINSTANCE hInstance);
