// Feeds arbitrary text to the JSON device-programming description.  It may refuse the text
// with std::runtime_error; it may not crash, stop with an internal error or throw anything
// else, and what it accepts prints.
#include "pgmio_pof2_sys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<PGMIO_IPOF2_DEVPROG> devprog;
    try
    {
        devprog.reset(pgmio_devprog_parse(in));
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }
    std::ostringstream out;
    out << *devprog;
    return 0;
}
