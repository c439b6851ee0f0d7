#pragma once

// The command-line programs write their tables and messages byte for byte as they make them:
// a line ends with LF alone on every system, so a table is the same file on Linux and Windows.

namespace korvanel {

// Puts standard output and standard error into binary mode where the system has a text mode
// (Windows would turn every LF into CR LF). Called once, before anything is written.
void writeStandardStreamsAsBytes();

}  // namespace korvanel
