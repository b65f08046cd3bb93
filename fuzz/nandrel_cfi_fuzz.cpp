// The CFI driver's table parse and interpretation on arbitrary probe dumps with override keys:
// whatever the dump and the keys say, the tables stay in their bounds and an accepted layout
// covers the device exactly, laid out back to back within 32-bit offsets.
//
// Input: one byte of settings (bits 0 and 1: the width index read, 3 meaning "as a pair of x16
// devices"; bits 2 and 3: the engine's width, none, 8, 16 or 32; bit 4: dual die), then the
// 1,024-byte dump (short input reads as erased bytes), then override lines "key=value".
#include "flashprog_cfi.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A CFI driver whose flash is the dump: the extended table is read from it, erased past its end.
class DUMP_DRIVER final : public FLASHPROG_CFI
{
public:
    DUMP_DRIVER(KIVO2_PROGRAMMER_ENGINE* engine, int width, const std::uint8_t (&dump)[CFI_DUMP_BYTES])
        : FLASHPROG_CFI(nullptr, engine, 0, width), m_dump(dump)
    {
    }
    bool read_flash(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) override
    {
        for (std::uint32_t i = 0; i < length; ++i)
            buffer[i] = std::uint64_t(offset) + i < CFI_DUMP_BYTES ? m_dump[offset + i] : 0xFF;
        return true;
    }

private:
    const std::uint8_t (&m_dump)[CFI_DUMP_BYTES];
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (std::freopen("/dev/null", "w", stdout) != nullptr);
    (void)quiet;
    static KIVO2_PROGRAMMER_ENGINE engine;
    if (size == 0)
        return 0;
    const std::uint8_t settings = data[0];
    std::uint8_t dump[CFI_DUMP_BYTES];
    std::memset(dump, 0xFF, sizeof(dump));
    const std::size_t dumped = std::min<std::size_t>(size - 1, CFI_DUMP_BYTES);
    std::memcpy(dump, data + 1, dumped);

    static const int WIDTHS[] = {0, 8, 16, 32};
    DUMP_DRIVER driver(&engine, WIDTHS[(settings >> 2) & 3], dump);
    driver.m_dual_die = (settings & 0x10) != 0;
    const unsigned index = settings & 3;
    if (index == 3)
        FLASHPROG_CFI::check_paired_x16(dump);
    else
        kivo2_set_paired_x16(false);
    const unsigned code = driver.parse_cfi_table(dump, index == 3 ? 2 : index);
    if (code != 0 && (code < 3 || code > 5))
        __builtin_trap();

    OVERRIDE_SECTION section{"FLASH-FUZZ", nullptr, {}};
    const std::string rest(reinterpret_cast<const char*>(data) + 1 + dumped, size - 1 - dumped);
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('\n', start);
        if (end == std::string::npos)
            end = rest.size();
        const std::string line = rest.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            section.pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    driver.apply_override_keys(section);
    if (driver.m_query_length > 256 || driver.m_extended_length > 64)
        __builtin_trap();

    if (driver.interpret_cfi_table()) {
        std::uint64_t offset = 0;
        for (const ERASE_REGION& region : driver.m_regions) {
            if (region.offset != offset)
                __builtin_trap();
            offset += std::uint64_t(region.count) * region.size;
        }
        if (offset != driver.m_device_size || offset > (std::uint64_t(1) << 31) || driver.m_write_buffer >= 32)
            __builtin_trap();
    }
    kivo2_set_paired_x16(false);
    return 0;
}
