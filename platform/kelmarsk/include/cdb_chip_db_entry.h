// The compiler database: the revision's compiler entry and its chip entry (part, operating
// conditions, the atom and routing netlists of the compilation), instance names with their
// hierarchy paths, derived project options, and the compiler facade.
//
// Everything is filled by the compilation that runs the tool (in tests: kelmarsk_test.h).
// The database hands out pointers that stay valid until the test interface replaces them;
// it owns none of the netlists or settings that a chip entry points to.  One thread at a time.
#pragma once

#include "dstr_enums_fwd.h"

#include <cstdint>
#include <string>

#define KELMARSK_EXPORT __attribute__((visibility("default")))

class CDB_ATOM_NETLIST;
class CDB_RE_NETLIST;
class CDB_PWR_TILE_SETTING_INFO;
class U2B_BCM_NETLIST;
class U2B_CONFIG_DB;

// Flags of an instance name (what made it, how the compilation treats it), one bit each.
class KELMARSK_EXPORT HDB_INSTANCE_NAME_FLAG
{
public:
    void set_flag(std::uint32_t flag) { m_flags |= flag; }
    void clear_flag(std::uint32_t flag) { m_flags &= ~flag; }
    bool test_flag(std::uint32_t flag) const { return (m_flags & flag) == flag; }
    std::uint32_t get_flags() const { return m_flags; }

private:
    std::uint32_t m_flags = 0;
};

class HDB_NAME_SPACE;

// The name of an instance of the design: its full hierarchy path ("a|b|c"), any bytes, with
// its flags and the source id of the name space it was made in (0: none).
class KELMARSK_EXPORT HDB_INSTANCE_NAME
{
public:
    HDB_INSTANCE_NAME() = default;
    explicit HDB_INSTANCE_NAME(std::string path) : m_path(std::move(path)) {}
    const std::string& get_hierarchy_path() const { return m_path; }
    bool empty() const { return m_path.empty(); }
    // The first component of the path ("a" of "a|b|c").
    HDB_INSTANCE_NAME get_root() const { return HDB_INSTANCE_NAME(m_path.substr(0, m_path.find('|'))); }
    // The path as a user names the instance.  A component may carry the name of what it
    // instantiates before a ':' ("core:u0|data"); format 0, the one the suite asks for, leaves
    // those out ("u0|data").  The stand-in reads every format as 0.
    std::string get_short_hpath(int format) const;
    HDB_INSTANCE_NAME_FLAG& get_name_flags() { return m_flags; }
    const HDB_INSTANCE_NAME_FLAG& get_name_flags() const { return m_flags; }
    int get_source_id() const { return m_source_id; }

    // A new name `leaf` below `parent` ("parent|leaf"; `leaf` alone below an empty parent),
    // made in a name space with that source id; the caller owns it.  Null for an empty leaf
    // and for one holding the separator '|', which would name another instance.
    static HDB_INSTANCE_NAME* create_name(const HDB_INSTANCE_NAME& parent, int source_id, const std::string& leaf);

private:
    std::string m_path;
    HDB_INSTANCE_NAME_FLAG m_flags;
    int m_source_id = 0;
};

// The name space of a compilation: the design's root instance and the source id that names
// made in it carry.
class KELMARSK_EXPORT HDB_NAME_SPACE
{
public:
    HDB_NAME_SPACE(HDB_INSTANCE_NAME root, int source_id) : m_root(std::move(root)), m_source_id(source_id) {}
    const HDB_INSTANCE_NAME& get_root() const { return m_root; }
    int get_source_components() const { return m_source_id; }

private:
    HDB_INSTANCE_NAME m_root;
    int m_source_id;
};

// Project options as the compilation derives them for an instance.
class KELMARSK_EXPORT HDB_DERIVED_OPTION
{
public:
    // The one value of assignment `assignment` on the instance, as text (any bytes; the
    // caller reads it).  With `inherit`, an instance without an assignment of its own takes
    // that of the nearest enclosing instance ("a|b|c" inherits from "a|b", then "a").  False,
    // with `value` untouched, when there is none or no project is open.
    static bool get_single_option(int assignment, const HDB_INSTANCE_NAME& instance, bool inherit,
                                  std::string& value);
};

class CDB_CHIP_DB_ENTRY;

class KELMARSK_EXPORT CDB_DB_ENTRIES
{
public:
    // Null when the compilation has no chip entry yet.
    CDB_CHIP_DB_ENTRY* get_chip_db_entry() const;
};

// The compiler entry of a revision (its name space in the compiler database).
class KELMARSK_EXPORT CDB_CMP_ENTRY
{
public:
    const std::string& get_name() const;
    // Null when the revision has no database entries.
    CDB_DB_ENTRIES* get_db_entries() const;
};

// The compiled chip of the design.
class KELMARSK_EXPORT HDB_CHIP
{
public:
    const std::string& get_name() const;
};

// The chip of the compilation.
class KELMARSK_EXPORT CDB_CHIP_DB_ENTRY
{
public:
    // How the device's unused pins are reserved.
    enum RESERVED_MODE : int
    {
        AS_INPUT_TRI_STATED = 0,
        AS_OUTPUT_DRIVING_GROUND = 1,
        AS_OUTPUT_DRIVING_UNSPECIFIED = 2,
        AS_INPUT_TRI_STATED_WITH_BUS_HOLD = 3,
        AS_INPUT_TRI_STATED_WITH_WEAK_PULL_UP = 4,
        UNRESERVED = 5
    };

    // The chip's setting as stored: any number, the values above among them.
    RESERVED_MODE get_unused_pins_reserved_mode() const;
    DEV_FAMILY_ENUM get_user_family_enum() const;
    // The base family of the chip's device (the family whose rules its settings follow).
    DEV_FAMILY_ENUM get_base_family_enum() const;
    // The I/O voltage at a package pin; DEV_VOLTAGE_INVALID (0) for a pin without one.
    DEV_VOLTAGE_ENUM get_voltage_at_pin(int pin_id) const;
    // The configuration of an unused pad; 0 for a pad without one.
    DEV_UNUSED_PAD_CONFIG_ENUM get_config_at_unused_pad(int pad_id) const;
    const HDB_CHIP* get_chip() const;
    // Whether the chip's CRC error detection is on.
    bool is_crc_error() const;

    int get_part_enum_for_timing() const;
    // Millivolts and degrees Celsius.
    int get_nominal_core_voltage() const;
    int get_min_junction_temperature() const;
    int get_max_junction_temperature() const;
    // Each null when the compilation has none.
    CDB_ATOM_NETLIST* get_atom_netlist() const;
    CDB_RE_NETLIST* get_re_netlist() const;
    CDB_PWR_TILE_SETTING_INFO* get_pwr_tile_setting_info() const;
    U2B_CONFIG_DB* get_u2b_config_db() const;
    // The chip's hard-block netlist (wadsleyn); null when the compilation has none.
    U2B_BCM_NETLIST* get_bcm_netlist() const;
};

// The revision's name manager.
class KELMARSK_EXPORT HDB_NAME_MGR
{
public:
    // The compiler entry of the current revision; null when there is none.
    CDB_CMP_ENTRY* get_cmp_entry() const;
};

// The current name manager; null when no revision is open.
KELMARSK_EXPORT HDB_NAME_MGR* hdb_get_current_name_mgr();

// The user-interface manager of the compiler database (the suite's main program).
class KELMARSK_EXPORT DBMUI_MANAGER
{
public:
    // The manager of database `index`; only index 0 exists.
    static DBMUI_MANAGER* get_dbmui_manager(int index);

    // The compiler entry of the current revision for the action point `name`; null when no
    // revision is open or the tool is not the suite's main program (gen_get_is_main_program),
    // which alone holds action points.  Every successful get is balanced by an unget under the same name.
    CDB_CMP_ENTRY* get_hdb_cmp_action_pt_instance(const char* name, int index, bool create, void* options,
                                                  bool quiet);
    void unget_hdb_cmp_action_pt_instance(const char* name);
};

// The running compilation's facade.  The test interface (kelmarsk_test.h) gives its answers
// and records the progress it is told.
class KELMARSK_EXPORT CMP_FACADE
{
public:
    // The device family and part of the compilation.
    virtual DEV_FAMILY_ENUM get_device_family() const;
    virtual int get_part() const;
    // Whether the compilation fits the design's I/O only (no core logic).
    virtual bool is_io_only() const;
    // The base name of the compilation's files (the revision's name).
    virtual const std::string& get_base_name() const;
    virtual ~CMP_FACADE();
    // Whether the operations after the fit set up the placement director and the I/O managers
    // themselves.
    virtual bool needs_post_fit_setup() const;
    // The progress of the running step, in percent (values outside 0 .. 100 are held to it).
    virtual void report_progress(int percent);
    // The design's name space; null when the compilation has none.
    virtual const HDB_NAME_SPACE* get_name_space() const;

    // The compilation's mode word.  Bit 25 (QCU_MODE_NO_TIMING_FILES) asks the timing store to
    // leave its files alone.
    std::uint32_t get_mode() const;
};

constexpr std::uint32_t QCU_MODE_NO_TIMING_FILES = 0x2000000u;

class KELMARSK_EXPORT QCU_FACADE_UTIL
{
public:
    // Null when the tool runs without a compiler facade.
    static QCU_FACADE_UTIL* get_instance();
    // Null when no compilation is running.
    CMP_FACADE* get_facade() const;
};
