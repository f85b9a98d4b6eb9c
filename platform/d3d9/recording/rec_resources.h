// Buffers and textures of the recording device: the memory-backed objects
// with a tag ("vb1", "ib1", "tex1") and their calls logged.
#pragma once

#include <string>

#include "platform/d3d9/d3d9_index_buffer.h"
#include "platform/d3d9/d3d9_texture.h"
#include "platform/d3d9/d3d9_vertex_buffer.h"

namespace d3d9 {

// The tag a recording object prints as.
class RecTagged {
public:
    explicit RecTagged(std::string tag) : m_tag(std::move(tag)) {}
    virtual ~RecTagged() = default;
    const std::string& Tag() const { return m_tag; }

private:
    std::string m_tag;
};

// "null" for NULL, the tag for a recording object, "?" for anything else.
std::string TagOf(IUnknown* object);

}  // namespace d3d9
