// Preloaded into a program under measurement (LD_PRELOAD): after each
// SDL_GL_SwapWindow returns it writes the moment, CLOCK_MONOTONIC
// nanoseconds in decimal and a newline, to the file descriptor named by
// DRIVEGAME_PRESENT_FD (a pipe the benchmark reads). Both the game and the
// reference programs present through that one call, so both are timed at
// the same point.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Window;

namespace {

using SwapFn = void (*)(SDL_Window*);

int OutputFd() {
    static const int fd = [] {
        const char* value = std::getenv("DRIVEGAME_PRESENT_FD");
        return value ? std::atoi(value) : -1;
    }();
    return fd;
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    static const SwapFn real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    const int fd = OutputFd();
    if (fd < 0) return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[32];
    const int length = std::snprintf(line, sizeof line, "%lld\n",
                                     static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    // One short write to a pipe is atomic; a failed one only loses a sample.
    if (write(fd, line, static_cast<size_t>(length)) < 0) return;
}
