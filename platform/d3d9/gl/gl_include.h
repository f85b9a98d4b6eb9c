// OpenGL headers for the GL backend (fixed-function OpenGL 2.1 compatibility).
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
