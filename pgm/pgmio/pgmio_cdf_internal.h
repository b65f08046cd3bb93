// Shared pieces of the chain description readers and writers.  Internal to the library.
#pragma once

#include "msg.h"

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
