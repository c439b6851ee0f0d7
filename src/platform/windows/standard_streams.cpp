/*
 * Switches stdout and stderr to binary mode, flushing first so text already buffered is written
 * under the old translation.
 */
#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace korvanel {

void writeStandardStreamsAsBytes() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace korvanel
