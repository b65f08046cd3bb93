// The digest of what the timing stores answer: one line per timing model, "answers_<model>
// <MD5 of the answer dump> <bytes of the dump>\n", so that two processes compare every answer
// without writing the dumps out.  Shared by the end-to-end test and its fresh-process reader.
#pragma once

#include "qtl.h"

#include <fstream>
#include <string>

// The digest line of one model's answer dump.
inline std::string ombrel_e2e_answer_digest(const std::string& model, const std::string& dump)
{
    return "answers_" + model + " " + QTL_MD5::hex_digest_of(dump.data(), dump.size()) + " " +
           std::to_string(dump.size()) + "\n";
}

// Writes `text` as the whole file `path`; false when the file cannot be opened or any write,
// flush or close fails.
inline bool ombrel_e2e_write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    const bool written = out.good();
    out.close();
    return written && !out.fail();
}
