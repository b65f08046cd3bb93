// Helpers shared by the conversion setup's sources.  Internal to the library.
#pragma once

#include <string>

class PGM_CHAIN_ELEMENT;

// True when the element carries an encryption key (key 0 or key 1).
bool pgmio_ccf_element_has_key(const PGM_CHAIN_ELEMENT* element);

// The display name of a configuration scheme; every value outside 0..22 (a scheme read from a
// setup or an image) is named "Illegal Configuration Scheme".
const char* pgmio_config_scheme_name(long long scheme);

// Highest configuration scheme value; 23 means none.
constexpr unsigned PGMIO_LAST_SCHEME = 22;
constexpr unsigned PGMIO_NO_SCHEME = 23;
