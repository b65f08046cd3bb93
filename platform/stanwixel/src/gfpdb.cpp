// Serial-flash database of the programmer.
#include "gfpdb.h"

#include <cstring>

namespace {

// Bytes in one megabit: 1024 * 1024 / 8 = 131072, so 512 * MBIT is 67108864 bytes (64 MiB). The
// ull suffix makes every density product 64-bit.
constexpr std::uint64_t MBIT = 1024ull * 1024 / 8;

// Public datasheet facts: density, stacked dies, and the default dummy clocks of the
// single-line fast read and of the quad I/O fast read.
const GFPDB_QSPI_FLASH s_flashes[] = {
    //                 name         density        dies template      x1  x4  legacy
    GFPDB_QSPI_FLASH("MT25QU512", 512 * MBIT, 1, "Micron", 8, 10, false),
    GFPDB_QSPI_FLASH("MT25QL512", 512 * MBIT, 1, "Micron", 8, 10, false),
    GFPDB_QSPI_FLASH("MT25QU01G", 1024 * MBIT, 2, "MT25QU512", 8, 10, false),
    GFPDB_QSPI_FLASH("MT25QL01G", 1024 * MBIT, 2, "MT25QL512", 8, 10, false),
    GFPDB_QSPI_FLASH("MT25QU02G", 2048 * MBIT, 4, "MT25QU01G", 8, 10, false),
    GFPDB_QSPI_FLASH("MT25QL02G", 2048 * MBIT, 4, "MT25QL01G", 8, 10, false),
    GFPDB_QSPI_FLASH("N25Q128", 128 * MBIT, 1, "Micron", 8, 10, true),
    GFPDB_QSPI_FLASH("MX25L256", 256 * MBIT, 1, "Generic", 8, 6, false),
    GFPDB_QSPI_FLASH("MX66L512", 512 * MBIT, 1, "Generic", 8, 6, false),
    GFPDB_QSPI_FLASH("S25FL512S", 512 * MBIT, 1, "Generic", 8, 6, false),
};

bool same_name(const std::string& a, const std::string& b, bool ignore_case)
{
    if (!ignore_case)
        return a == b;
    // The length check must stay: strncasecmp looks at no more than a.size() characters, so
    // without it a query "N25Q128A" would match the stored "N25Q128".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// Both strings are copied into std::string members, so neither pointer may be null.
GFPDB_QSPI_FLASH::GFPDB_QSPI_FLASH(const char* name, std::uint64_t density_in_bytes, unsigned total_die,
                                   const char* prog_flow_template, unsigned dummy_clock_cycle,
                                   unsigned dummy_clock_cycle_x4, bool legacy)
    : m_name(name),
      m_density_in_bytes(density_in_bytes),
      m_total_die(total_die),
      m_prog_flow_template(prog_flow_template),
      m_dummy_clock_cycle(dummy_clock_cycle),
      m_dummy_clock_cycle_x4(dummy_clock_cycle_x4),
      m_legacy(legacy)
{
}

GFPDB_QSPI_MGR::GFPDB_QSPI_MGR() = default;

GFPDB_QSPI_MGR::~GFPDB_QSPI_MGR() = default;

// Scans the table in order and returns the first match, so a second row with the same name could
// never be found by name. The pointer refers into the static table and must not be deleted.
const GFPDB_QSPI_FLASH* GFPDB_QSPI_MGR::get_flash(const std::string& name, bool ignore_case) const
{
    for (const GFPDB_QSPI_FLASH& f : s_flashes)
        if (same_name(f.get_name(), name, ignore_case))
            return &f;
    return nullptr;
}

bool GFPDB_QSPI_MGR::device_exist_in_db(const std::string& name, bool ignore_case) const
{
    return get_flash(name, ignore_case) != nullptr;
}

bool GFPDB_QSPI_MGR::device_is_legacy(const std::string& name, bool ignore_case) const
{
    const GFPDB_QSPI_FLASH* f = get_flash(name, ignore_case);
    // The null test comes first, so an unknown name gives false instead of a null dereference.
    return f != nullptr && f->is_legacy();
}

unsigned GFPDB_QSPI_MGR::get_n_flashes() const
{
    // Derived from the array itself, so a row added to the table is counted with no other edit.
    return static_cast<unsigned>(sizeof s_flashes / sizeof s_flashes[0]);
}

const GFPDB_QSPI_FLASH* GFPDB_QSPI_MGR::get_flash(unsigned index) const
{
    // With ten rows, indexes 0 to 9 are valid and 10 gives null. A negative argument converts to a
    // large unsigned value and gives null too.
    return index < get_n_flashes() ? &s_flashes[index] : nullptr;
}
