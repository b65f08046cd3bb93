// Feeds arbitrary bytes as the external flash switch value to the loader (decoding, field
// extraction, assignment and the soundness test).  A first byte of 0 encodes the rest as a
// line first, so that the field parser is reached with arbitrary entry text.
#include "pgmio_flash_manager.h"

#include "cfg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
class FLASH_INI_PROBE : public PGMIO_FLASH_MANAGER
{
public:
    FLASH_INI_PROBE() : PGMIO_FLASH_MANAGER(true, 1, true, false) {}
    using PGMIO_FLASH_MANAGER::encode_ini;
    void load() { parse_ext_flash_info(); }
    const PGMIO_SFL_FLASH_INFO& entry() const { return m_ini_database; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    std::string value(reinterpret_cast<const char*>(data), size);
    if (size != 0 && data[0] == 0)
        value = FLASH_INI_PROBE::encode_ini(value.substr(1));
    // The INI file keeps one line per key; an override may hold anything.
    cfg_set_value(PGMIO_FLASH_MANAGER::get_ext_flash_switch_name(), value.c_str());
    FLASH_INI_PROBE probe;
    probe.load();
    // A kept entry is sound: it names a device and has a legal divisor.
    if (!probe.entry().device_name.empty() &&
        (probe.entry().memory_id == 0 || probe.entry().bulk_erase_time == 0 || probe.entry().memory_id_index > 2))
        std::abort();
    std::cout.rdbuf(old);
    return 0;
}
