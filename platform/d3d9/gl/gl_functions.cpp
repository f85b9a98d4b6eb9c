/*
 * Fills GlFunctions for the context that is current when Load runs. Load turns GL_VERSION into a
 * two-digit number, looks up each entry point through SDL, and tries an ARB or EXT name when the
 * core name is missing. It stops with a reason in `missing` at the first thing the backend needs
 * that is not there: buffer objects, blending and multitexture, or BGRA vertex colours.
 * Framebuffer objects, the provoking vertex and mirror-once clamping are optional, and are
 * recorded only as flags or null pointers.
 */
#include "platform/d3d9/gl/gl_functions.h"

#include <cstdio>
#include <cstring>

namespace d3d9 {

namespace {

template <typename T>
void LoadProc(T& out, const char* name, const char* fallback = nullptr) {
    // When neither name resolves, `out` stays null, so the checks after the lookups can see the
    // gap.
    out = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    if (!out && fallback) out = reinterpret_cast<T>(SDL_GL_GetProcAddress(fallback));
}

}  // namespace

bool GlFunctions::Load(const char** missing) {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        *missing = "a readable GL_VERSION";
        return false;
    }
    // The version becomes one number: "2.1" gives 21 and "4.6" gives 46. The thresholds 15, 30, 32
    // and 44 below are compared against it.
    int glVersion = major * 10 + minor;
    auto has = [](const char* extension) { return SDL_GL_ExtensionSupported(extension) == SDL_TRUE; };

    LoadProc(GenBuffers, "glGenBuffers", "glGenBuffersARB");
    LoadProc(DeleteBuffers, "glDeleteBuffers", "glDeleteBuffersARB");
    LoadProc(BindBuffer, "glBindBuffer", "glBindBufferARB");
    LoadProc(BufferData, "glBufferData", "glBufferDataARB");
    LoadProc(BufferSubData, "glBufferSubData", "glBufferSubDataARB");
    LoadProc(ActiveTexture, "glActiveTexture", "glActiveTextureARB");
    LoadProc(ClientActiveTexture, "glClientActiveTexture", "glClientActiveTextureARB");
    LoadProc(BlendEquation, "glBlendEquation", "glBlendEquationEXT");
    LoadProc(BlendEquationSeparate, "glBlendEquationSeparate", "glBlendEquationSeparateEXT");
    LoadProc(BlendFuncSeparate, "glBlendFuncSeparate", "glBlendFuncSeparateEXT");
    LoadProc(BlendColor, "glBlendColor", "glBlendColorEXT");
    // Both the version and the five pointers must pass. ARB pointers alone are not enough, because
    // a 1.4 context fails the version test.
    if (glVersion < 15 || !GenBuffers || !DeleteBuffers || !BindBuffer || !BufferData || !BufferSubData) {
        *missing = "vertex buffer objects (OpenGL 1.5)";
        return false;
    }
    if (!ActiveTexture || !ClientActiveTexture || !BlendEquation || !BlendFuncSeparate || !BlendColor ||
        !BlendEquationSeparate) {
        *missing = "OpenGL 2.0 blending and multitexture entry points";
        return false;
    }

    // Load returns false right after when this is unset, so after a successful Load the flag is
    // always true.
    bgraColors = glVersion >= 32 || has("GL_ARB_vertex_array_bgra") || has("GL_EXT_vertex_array_bgra");
    if (!bgraColors) {
        *missing = "GL_ARB_vertex_array_bgra (vertex colours in D3DCOLOR byte order)";
        return false;
    }

    // Core names are tried first. EXT names are used only when both the EXT framebuffer and blit
    // extensions exist. Otherwise all ten pointers stay null.
    if (glVersion >= 30 || has("GL_ARB_framebuffer_object")) {
        LoadProc(GenFramebuffers, "glGenFramebuffers");
        LoadProc(DeleteFramebuffers, "glDeleteFramebuffers");
        LoadProc(BindFramebuffer, "glBindFramebuffer");
        LoadProc(FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        LoadProc(CheckFramebufferStatus, "glCheckFramebufferStatus");
        LoadProc(GenRenderbuffers, "glGenRenderbuffers");
        LoadProc(DeleteRenderbuffers, "glDeleteRenderbuffers");
        LoadProc(BindRenderbuffer, "glBindRenderbuffer");
        LoadProc(RenderbufferStorage, "glRenderbufferStorage");
        LoadProc(BlitFramebuffer, "glBlitFramebuffer");
    } else if (has("GL_EXT_framebuffer_object") && has("GL_EXT_framebuffer_blit")) {
        LoadProc(GenFramebuffers, "glGenFramebuffersEXT");
        LoadProc(DeleteFramebuffers, "glDeleteFramebuffersEXT");
        LoadProc(BindFramebuffer, "glBindFramebufferEXT");
        LoadProc(FramebufferRenderbuffer, "glFramebufferRenderbufferEXT");
        LoadProc(CheckFramebufferStatus, "glCheckFramebufferStatusEXT");
        LoadProc(GenRenderbuffers, "glGenRenderbuffersEXT");
        LoadProc(DeleteRenderbuffers, "glDeleteRenderbuffersEXT");
        LoadProc(BindRenderbuffer, "glBindRenderbufferEXT");
        LoadProc(RenderbufferStorage, "glRenderbufferStorageEXT");
        LoadProc(BlitFramebuffer, "glBlitFramebufferEXT");
    }
    // This is true only when every one of the ten functions resolved. When it is false, Load still
    // succeeds and only the off-screen back buffer is unavailable.
    framebuffers = GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferRenderbuffer &&
                   CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers && BindRenderbuffer &&
                   RenderbufferStorage && BlitFramebuffer;

    // ProvokingVertex can remain null even after Load succeeds, so callers must check it before
    // calling.
    if (glVersion >= 32 || has("GL_ARB_provoking_vertex")) {
        LoadProc(ProvokingVertex, "glProvokingVertex");
    } else if (has("GL_EXT_provoking_vertex")) {
        LoadProc(ProvokingVertex, "glProvokingVertexEXT");
    }
    mirrorClamp = glVersion >= 44 || has("GL_ARB_texture_mirror_clamp_to_edge") ||
                  has("GL_EXT_texture_mirror_clamp") || has("GL_ATI_texture_mirror_once");
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &textureUnits);
    // A zero or negative answer is raised to one unit, so fixed-function texturing always has at
    // least unit 0.
    if (textureUnits < 1) textureUnits = 1;
    return true;
}

}  // namespace d3d9
