// Debug dumps that a user asks for by switch, written through the platform's output stream
// (QTL_ZOFSTREAM): a dump written anew goes to a temporary beside its file, which close puts in
// place (synced, the folder too) only when all of it was written, so an earlier dump stays as
// it was when writing fails; a dump that grows over a run is added at the end of its file,
// which is synced before the addition counts as written.  A dump that cannot be written says
// why on the debug channel; the timing run goes on.
#pragma once

#include <string>

class QTL_ZOFSTREAM;

// Opens `stream` on the dump `file_name` (anew, or at its end with `append`); false (said on
// the debug channel) when it cannot be opened.
bool tis_open_dump_file(QTL_ZOFSTREAM& stream, const std::string& file_name, bool append);
// Closes a dump opened by tis_open_dump_file: true when all of it reached the file.
bool tis_close_dump_file(QTL_ZOFSTREAM& stream);
// A whole dump text in one call.
bool tis_write_dump_file(const std::string& file_name, const std::string& text, bool append);
