// Feeds arbitrary text to the SVF writer's TCK frequency parser (requested frequencies come
// from command options and the INI switch "pgm_svf_tck"), and checks that a parsed value is
// stable when the text is parsed again with blanks around it.
#include "pgmio_svf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const unsigned hz = pgmio_parse_tck_frequency(text);
    if (text.find('\0') == std::string::npos && pgmio_parse_tck_frequency(" \t" + text + " ") != hz)
        std::abort();
    return 0;
}
