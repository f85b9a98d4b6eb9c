// OpenGL entry points beyond 1.1, loaded through SDL for the current context.
#pragma once

#include "platform/d3d9/gl/gl_include.h"

namespace d3d9 {

struct GlFunctions {
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    PFNGLACTIVETEXTUREARBPROC ActiveTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC ClientActiveTexture = nullptr;
    PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
    PFNGLBLENDCOLORPROC BlendColor = nullptr;
    // Framebuffer objects (ARB or EXT names; the same signatures).
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
    PFNGLPROVOKINGVERTEXPROC ProvokingVertex = nullptr;  // optional

    bool framebuffers = false;  // an off-screen back buffer can be made
    bool bgraColors = false;    // glColorPointer takes GL_BGRA (D3DCOLOR bytes as they are)
    bool mirrorClamp = false;   // GL_MIRROR_CLAMP_TO_EDGE for D3DTADDRESS_MIRRORONCE
    GLint textureUnits = 1;     // fixed-function texture units

    // Loads for the current context. Returns false, with the reason, when
    // something the backend cannot do without is missing.
    bool Load(const char** missing);
};

}  // namespace d3d9
