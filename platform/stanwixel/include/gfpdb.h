// Serial-flash database of the programmer: the quad-SPI flash memories that the
// programmer drives directly, with their density, die count, programming-flow template
// and read dummy clock cycles.
//
// Dummy clock cycles count the clocks between the last address bit and the first data
// bit (mode-bit clocks included) at the parts' power-on defaults: get_dummy_clock_cycle
// for the single-line fast read, get_dummy_clock_cycle_x4 for the quad I/O fast read.
// The programming-flow template is either the name of another flash of the database whose
// flow this one follows, or the name of a generic flow ("Micron", "Generic").
// A legacy flash is one that the programmer handles through its older device catalogue.
#ifndef GFPDB_H
#define GFPDB_H

#include <cstdint>
#include <string>

#define STANWIXEL_EXPORT __attribute__((visibility("default")))

class STANWIXEL_EXPORT GFPDB_QSPI_FLASH
{
public:
    GFPDB_QSPI_FLASH(const char* name, std::uint64_t density_in_bytes, unsigned total_die, const char* prog_flow_template,
                     unsigned dummy_clock_cycle, unsigned dummy_clock_cycle_x4, bool legacy);

    const std::string& get_name() const { return m_name; }
    std::uint64_t get_density_in_bytes() const { return m_density_in_bytes; }
    unsigned get_total_die() const { return m_total_die; }
    const std::string& get_prog_flow_template() const { return m_prog_flow_template; }
    unsigned get_dummy_clock_cycle() const { return m_dummy_clock_cycle; }
    unsigned get_dummy_clock_cycle_x4() const { return m_dummy_clock_cycle_x4; }
    bool is_legacy() const { return m_legacy; }

private:
    std::string m_name;
    std::uint64_t m_density_in_bytes;
    unsigned m_total_die;
    std::string m_prog_flow_template;
    unsigned m_dummy_clock_cycle;
    unsigned m_dummy_clock_cycle_x4;
    bool m_legacy;
};

// The database manager.  Every manager reads the same constant table; flash records stay
// valid for the life of the process.  Names are compared exactly, or without regard to
// ASCII case when `ignore_case` is set.
class STANWIXEL_EXPORT GFPDB_QSPI_MGR
{
public:
    GFPDB_QSPI_MGR();
    ~GFPDB_QSPI_MGR();
    GFPDB_QSPI_MGR(const GFPDB_QSPI_MGR&) = delete;
    GFPDB_QSPI_MGR& operator=(const GFPDB_QSPI_MGR&) = delete;

    bool device_exist_in_db(const std::string& name, bool ignore_case) const;
    // False also for a name the database does not hold.
    bool device_is_legacy(const std::string& name, bool ignore_case) const;
    // The flash record, or null.
    const GFPDB_QSPI_FLASH* get_flash(const std::string& name, bool ignore_case) const;

    unsigned get_n_flashes() const;
    const GFPDB_QSPI_FLASH* get_flash(unsigned index) const;
};

#endif
