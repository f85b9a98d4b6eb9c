// The process entry point: brings up SDL and runs the game's WinMain.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/win32/win_api.h"
#include "platform/win32/win_internal.h"

int main(int argc, char** argv) {
    // Audio belongs to the sound engine, which opens its own device.
    const Uint32 input = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(SDL_INIT_VIDEO | input) != 0) {
        std::fprintf(stderr, "drivegame: no display (%s); running without a window\n", SDL_GetError());
        if (SDL_Init(input) != 0) SDL_Init(SDL_INIT_EVENTS);
    }
    win32internal::EnableDialogs(true);

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    const int result = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
    if (result == -1) std::fprintf(stderr, "drivegame: start-up failed\n");
    SDL_Quit();
    return result;
}
