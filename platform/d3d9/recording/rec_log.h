// Internal side of the recording log: fault injection for the recording
// objects. The public side is in platform/d3d9/d3d9_backend.h.
#pragma once

#include <string>

namespace d3d9rec::internal {

// True (and one pending failure used up) when FailNext armed `name`.
bool TakeFailure(const std::string& name);

}  // namespace d3d9rec::internal
