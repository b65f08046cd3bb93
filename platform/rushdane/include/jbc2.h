// rushdane: the STAPL compiler.  STAPL text in, byte code of format 2 out.
#pragma once

#include <string>

#define RUSHDANE_EXPORT __attribute__((visibility("default")))

// Compiles the STAPL text file `source` into the byte-code file `target` (replaced whole).
// `compress` changes nothing (compressed "@" arrays are always kept compressed); the other
// two numbers are not used.  Results:
//   0  compiled; *message empty.
//   1  compiled and written, but the CRC statement does not match the text before it
//      ("CRC,<line>,<crc in the file>,<computed crc>", hexadecimal) or is missing
//      ("CRC,<line after the last>,0,0").
//   2  an error in the text: nothing written; "ERROR,<line>,0,0,<what>".
//   3  the source could not be read or the target not written: "ERROR,0,0,0,<what>".
// `message` may be null.
RUSHDANE_EXPORT int jbc2_compile(const char* source, const char* target, int, int compress, int,
                                 std::string* message);
