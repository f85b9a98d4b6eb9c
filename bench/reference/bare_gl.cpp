// The benchmarks' reference program: the least an SDL + OpenGL 2.1 program
// does, built here so that the game's figures have something measured in
// the same run beside them.
//   bench_reference_gl first-frame   an 800 x 600 window, a GL 2.1 context,
//                                    a clear and a swap; then it ends.
//   bench_reference_gl loop          the same window drawing a clear and one
//                                    textured quad, swapping, and sleeping to
//                                    the next 16 ms deadline, until it is
//                                    asked to quit (SIGTERM or the window's
//                                    close).
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <errno.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int64_t kStepNs = 16000000;

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void SleepUntil(int64_t deadline) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / 1000000000);
    ts.tv_nsec = static_cast<long>(deadline % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

bool QuitAsked() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) return true;
    }
    return false;
}

void DrawQuad(GLuint texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 0);
    glVertex2f(-0.5f, 0.5f);
    glTexCoord2f(1, 0);
    glVertex2f(0.5f, 0.5f);
    glTexCoord2f(0, 1);
    glVertex2f(-0.5f, -0.5f);
    glTexCoord2f(1, 1);
    glVertex2f(0.5f, -0.5f);
    glEnd();
}

GLuint MakeTexture() {
    uint32_t texels[64 * 64];
    for (int i = 0; i < 64 * 64; ++i) texels[i] = ((i / 64 + i) / 8) % 2 ? 0xFFFFFFFFu : 0xFF4080C0u;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    return texture;
}

}  // namespace

int main(int argc, char** argv) {
    const bool loop = argc > 1 && std::strcmp(argv[1], "loop") == 0;
    if (argc < 2 || (!loop && std::strcmp(argv[1], "first-frame") != 0)) {
        std::fprintf(stderr, "usage: %s first-frame|loop\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no display (%s)\n", SDL_GetError());
        return 1;
    }
    // The attributes the game's device asks for.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800,
                                          600, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no OpenGL 2.1 context (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    if (loop) {
        const GLuint texture = MakeTexture();
        int64_t deadline = NowNs();
        while (!QuitAsked()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            DrawQuad(texture);
            SDL_GL_SwapWindow(window);
            const int64_t now = NowNs();
            do {
                deadline += kStepNs;
            } while (deadline <= now);
            SleepUntil(deadline);
        }
        glDeleteTextures(1, &texture);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
