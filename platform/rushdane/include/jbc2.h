// rushdane: the STAPL compiler.  STAPL text in, byte code of format 2 out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// As jbc2_compile, the STAPL text given in memory (`size` bytes at `text`, which need not end
// in a null) and the byte code answered in *code (replaced; filled for results 0 and 1 only):
// nothing is read or written.  Result 3 when the text is larger than the compiler takes or
// `text` is null with a size ("ERROR,0,0,0,<what>").
RUSHDANE_EXPORT int jbc2_compile_text(const char* text, std::size_t size, std::vector<unsigned char>* code, int,
                                      int compress, int, std::string* message);
