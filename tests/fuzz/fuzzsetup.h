// What both fuzz targets share: the library set up for compiling untrusted text
// (errors recover, nothing runs or writes, huge literals stop early), and the
// return to a clean state after a jump out of the scanner or compiler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Once per process.
void setup(void);
// Pushes data as a string level; returns the input depth to come back to.
int pushinput(const uint8_t *data, size_t size);
// Closes the levels above depth and puts back what a jump may have left.
void cleanup(int depth, bool jumped);

} // namespace fuzz
