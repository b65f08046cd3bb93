// Shared pieces of the chain description readers and writers.  Internal to the library.
#pragma once

#include "msg.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PGM_CHAIN_ELEMENT;

// Posts a message made by one of the msg_* constructors and frees it (null posts nothing).
template <typename MSG>
inline void pgmio_cdf_post(MSG* message)
{
    std::unique_ptr<MSG> owned(message);
    if (owned)
        owned->post();
}

// Destroys every element and empties the chain.
void pgmio_cdf_free_chain(std::vector<PGM_CHAIN_ELEMENT*>& chain);

// Whether the text begins with the prefix, without regard to ASCII case.
bool pgmio_cdf_starts_with_nocase(const std::string& text, const char* prefix);

class PGMIO_CDF_IFILE;

// "JedecChain", "FileRevision", "JESD32A", then "DefaultPath" and "DefaultMfr" with one token
// each, any number and order; `tok` is left at the first token after them.
bool pgmio_cdf_read_header(PGMIO_CDF_IFILE& in, std::string& tok, std::string& default_mfr);

// The manufacturer code of a device line ("MfrCode" when `tok` is it, else the default) must
// be "6e"; `tok` moves past the code.
bool pgmio_cdf_read_mfr(PGMIO_CDF_IFILE& in, std::string& tok, const std::string& default_mfr);
