#pragma once

#include <cstdint>

namespace korvanel::platform {

// A handle the event loop can watch for being ready: a file descriptor on POSIX systems, an
// event object's or a pipe's handle on Windows.
using NativeHandle = std::intptr_t;

}  // namespace korvanel::platform
