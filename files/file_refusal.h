#pragma once
// Whether a file of a folder can be taken as one of the instrument's files
// (to list it, to copy it): a regular file below the device root no larger
// than the instrument reads one, told without reading it.
#include <cstdint>

#include "core/text.h"

namespace files {

// Why the file `name` of `folder` cannot be taken, as a line for the user
// that names it; empty when it can, or when it is gone (the copy says so).
core::Text FileRefusal(const core::Text& folder, const core::Text& name, uint64_t max_bytes);

}  // namespace files
