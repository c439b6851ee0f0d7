#include "platform/standard_streams.h"

namespace korvanel {

// POSIX streams have no text mode: every byte goes out as written.
void writeStandardStreamsAsBytes() {}

}  // namespace korvanel
