// The compile of the pin model's tests: chip, device (pads, package pins, die sites), the
// device information tree, the die's placement names and the chip model's paths, all set as
// the framework's statics while it lives; and the model with its protected members in reach.
#pragma once

#include "asmio_pin_model.h"

#include "ashwentil_test.h"
#include "cdb_atom_test.h"
#include "cdb_chip_db_entry.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dygr_test.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "asmdb.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;
using USAGE = PIN_MODEL::ASMIO_IO_USAGE_ENUM;

inline ASMDB_ARCH_GROUP_BLOCK_TYPE block(int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); }

// The pin model with its protected steps and tables in reach.
class TEST_PIN_MODEL : public PIN_MODEL
{
public:
    using PIN_MODEL::PIN_MODEL;
    using PIN_MODEL::add_conversion_index;
    using PIN_MODEL::CONVERSION_MAP;
    using PIN_MODEL::construct_gid_to_pin_index_map;
    using PIN_MODEL::convert_index;
    using PIN_MODEL::GID_MAP;
    using PIN_MODEL::read_bfx_dqs_clock_tree_from_dirt;
    using PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE;
    using PIN_MODEL::m_conversion_map_cache;
    using PIN_MODEL::m_index_to_atom;
    using PIN_MODEL::m_index_to_pad;
    using PIN_MODEL::m_opa_dq_clock_usage;
    using PIN_MODEL::m_opa_dqs_clock_usage;
    using PIN_MODEL::m_w5_leveling_mux_usage_cache;
    using PIN_MODEL::m_oe_clock_inversion_cache;
    using PIN_MODEL::m_forbid_ddio_out_clock;
    using PIN_MODEL::m_pin_type_list;
    using PIN_MODEL::put_atom_in_mask;
    using PIN_MODEL::get_io_type_for_wolmerkv;
    using PIN_MODEL::get_io_type_for_jebrov;
    using PIN_MODEL::process_output_phase_alignment;
    using PIN_MODEL::create_opa_clock_profile;
    using PIN_MODEL::opa_clocks_match;
    using PIN_MODEL::update_opa_clock_profile;
    using PIN_MODEL::get_pad_atom_for_output_phase_alignment;
    using PIN_MODEL::cache_inversion_on_clock_to_oe_ff;
    using PIN_MODEL::compute_w5_leveling_mux_usage_cache;

    // The state of a pin; -1 when its block type has no list, -2 when the list lacks the index.
    int pin_state(int block_type, std::uint32_t io_index) const
    {
        auto list = m_pin_type_list.find(block_type);
        if (list == m_pin_type_list.end())
            return -1;
        auto pin = list->second.find(io_index);
        return pin == list->second.end() ? -2 : pin->second;
    }
    std::size_t pin_count(int block_type) const
    {
        auto list = m_pin_type_list.find(block_type);
        return list == m_pin_type_list.end() ? 0 : list->second.size();
    }
    bool has_gid_map(int block_type) const { return m_gidmap_block_cache.count(block_type) != 0; }
    bool forbids_ddio_out_clock() const { return m_forbid_ddio_out_clock; }
    const std::map<int, std::map<int, CONVERSION_MAP>>& conversion_maps() const { return m_conversion_map_cache; }
    // Fills the conversion from block type 132 to `to` from the die's table `name`.
    void add_conversion(int from, int to, const std::string& name, std::uint32_t io_index)
    {
        add_conversion_index(name, io_index, m_conversion_map_cache[from][to]);
    }
};

// One compile: chip, device (pads, package pins), the device information tree and the die,
// all set as the framework's statics while it lives.
class COMPILE
{
public:
    COMPILE()
    {
        msg_test_start_capture();
        msg_test_set_debug_level(2);
        m_device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
        m_device.create_pad_info();
        m_device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        m_device.create_die_info();
        m_gid_maps = ASMDB_BUILDER::index_cache(&m_dirt, 23);
        cdb_test_open_revision("top");
        m_chip.user_family = 8;
    }
    ~COMPILE()
    {
        dygr_test_reset();
        cdb_test_reset();
        msg_test_stop_capture();
    }
    COMPILE(const COMPILE&) = delete;
    COMPILE& operator=(const COMPILE&) = delete;

    void gid_map(int kind, std::initializer_list<std::uint32_t> locations)
    {
        ASMDB_BUILDER::add_child(m_gid_maps, kind, locations);
    }
    void gid_map(int kind, const std::vector<std::uint32_t>& locations)
    {
        ASMDB_DIRT* child = ASMDB_BUILDER::add_child(m_gid_maps, kind);
        for (std::uint32_t location : locations)
            ASMDB_BUILDER::add_entry(child, location);
    }
    void empty_gid_map_slot() { ASMDB_BUILDER::add_empty_child(m_gid_maps); }
    // A pad at a location; bonded (datum 0), pin id (datum 1, -1: none given), voltage check
    // (datum 18), forced reference (datum 34, -1: none given).
    void pad(int id, std::uint32_t location, bool bonded, int pin_id = -1, bool check_voltage = false,
             int force_vref = -1)
    {
        m_device.add_pad(id);
        m_device.set_pad_int(id, static_cast<DEV_PAD_INT_DATA_ENUM>(0), static_cast<int>(location));
        m_device.set_pad_bool(id, DEV_PAD_BOOL_IS_BONDED, bonded);
        m_device.set_pad_string(id, static_cast<DEV_PAD_STRING_DATA_ENUM>(5), "PIN_" + std::to_string(id));
        if (pin_id != -1 || check_voltage)
            m_device.set_pad_int(id, static_cast<DEV_PAD_INT_DATA_ENUM>(1), pin_id);
        if (check_voltage)
            m_device.set_pad_bool(id, static_cast<DEV_PAD_BOOL_DATA_ENUM>(18), true);
        if (force_vref != -1)
            m_device.set_pad_int(id, static_cast<DEV_PAD_INT_DATA_ENUM>(34), force_vref);
    }
    // A package pin that names an unbonded pad (pin datum 15).
    void package_names_unbonded_pad(int pad_id)
    {
        const int pin = m_device.add_pin({pad_id});
        m_device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(15), pad_id);
    }

    DEV_TEST_DEVICE_BUILDER& device() { return m_device; }
    void project_path(const FIO_PATH& path) { m_context.set_project_path(path); }

    std::unique_ptr<TEST_PIN_MODEL> build(int base_family = 14, bool soc_device = false)
    {
        cdb_test_set_chip_entry(m_chip);
        m_built.reset(m_device.build());
        m_context.set_families(static_cast<DEV_FAMILY_ENUM>(base_family), static_cast<DEV_FAMILY_ENUM>(m_chip.user_family));
        m_context.set_device(m_built.get(), soc_device);
        m_context.set_dirt(build_without_dirt ? nullptr : build_without_gid_maps ? &m_bare_dirt : &m_dirt);
        m_context.set_die(&m_die);
        m_context.set_chip(chip());
        m_context.set_chip_model(&chip_model);
        m_context.set_cga_interface(cga_current_interface());
        if (m_has_blocks)
        {
            std::string error;
            std::shared_ptr<const DYGR_DIE_DESCRIPTION> die = m_dygr.build(&error);
            if (!die)
                throw std::runtime_error("broken test die: " + error);
            dygr_test_install_die(die);
        }
        return std::make_unique<TEST_PIN_MODEL>(chip(), m_built->get_die_info(), m_built->get_pad_info());
    }
    static const CDB_CHIP_DB_ENTRY* chip()
    {
        return hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
    }

    // An I/O atom of a placed location: `kind` besides its type's kinds, the location's element,
    // its physical implementation in the die and the design name of its sub-block, the atom's
    // own mode.  Sites are part of the device: add atoms before build().
    CDB_ATOM_NODE* atom(CDB_ATOM_KIND kind, DEV_ELEMENT_ENUM element, int phys_impl, const std::string& name = "",
                        int mode = 0)
    {
        const unsigned gid = location(element, phys_impl, name);
        CDB_ATOM_NODE* a = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        CDB_TEST_NETLIST_BUILDER::add_kind(a, kind);
        CDB_TEST_NETLIST_BUILDER::set_location(a, static_cast<int>(gid), element);
        CDB_TEST_NETLIST_BUILDER::set_physical_implementation(a, static_cast<DEV_PHYS_IMPL_ENUM>(mode));
        return a;
    }
    // A location: a placement block with a design name, and a die site with a physical
    // implementation (none when `phys_impl` is -1).
    unsigned location(DEV_ELEMENT_ENUM element, int phys_impl, const std::string& name = "")
    {
        if (!m_has_blocks)
            m_dygr.set_grid(1, 1);
        m_has_blocks = true;
        const unsigned gid = static_cast<unsigned>(m_dygr.add_block(element, 0, 0, m_next_sub++, name));
        m_device.add_die_site(gid, element, "site_" + std::to_string(gid), {});
        if (phys_impl != -1)
            m_device.set_die_int(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, phys_impl);
        return gid;
    }
    // Puts the atom's location on a path element of kind `path`.
    void on_path(const CDB_ATOM_NODE* a, int path)
    {
        chip_model.enclose(static_cast<unsigned>(a->get_location_index()), path, 1);
    }
    // Before build(): the device's number of PIA lines per I/O.
    void num_pia_lines_per_io(int lines) { m_context.set_num_pia_lines_per_io(lines); }
    void set_families(int base_family, int user_family)
    {
        m_context.set_families(static_cast<DEV_FAMILY_ENUM>(base_family), static_cast<DEV_FAMILY_ENUM>(user_family));
    }

    ASMDB_DIE m_die;
    CDB_TEST_CHIP_ENTRY m_chip;
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    ASM_TEST_CHIP_MODEL chip_model;

private:
    ASM_COMPILE_CONTEXT m_context;
    DEV_TEST_DEVICE_BUILDER m_device;
    std::unique_ptr<DEV_DEVICE> m_built;
public:
    ASMDB_DIRT m_dirt;
    bool build_without_gid_maps = false;  // a tree without the GID-map cache
    bool build_without_dirt = false;

private:
    ASMDB_DIRT m_bare_dirt;

private:
    ASMDB_DIRT* m_gid_maps = nullptr;
    DYGR_TEST_DIE_BUILDER m_dygr;
    bool m_has_blocks = false;
    int m_next_sub = 0;
};


