// The main families' DQ placement world of the plug-in's tests and fuzz target: a device whose
// die has one I/O block per gid at (gid, 1, 0), pads at the gids asked for, a timing model and
// the design's pins; the placement director and the manager come with install.
#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_test_fit.h"
#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "pemberlyn_test.h"

inline constexpr DEV_ELEMENT_ENUM FHULM_DQ_PLACE_PAD_ELEMENT = static_cast<DEV_ELEMENT_ENUM>(1);
inline constexpr int FHULM_DQ_PLACE_GIDS = 160;
inline constexpr int FHULM_DQ_PLACE_STANDARD = 28;  // "SSTL-2 Class I"
inline constexpr int FHULM_DQ_PLACE_STRENGTH = 11;
inline constexpr unsigned FHULM_DQ_PLACE_USER = 0x2000;

// A device whose die has one I/O block per gid at (gid, 1, 0), pads at the gids the test asks
// for, a timing model and the design's pins; the placement director and the manager come
// with install.  Every pin pad starts in the fixture's standard and strength, without a
// dual-purpose clock pin delay setting, and every DQS pin runs at 200 MHz.
class FhulmDqPlaceFit
{
public:
    FhulmDqPlaceFit()
    {
        acf_test_reset();
        acf_test_set_project_open(true);
        DEV_TEST_DEVICE_BUILDER& device = m_fit.device_builder();
        device.create_pad_info();
        device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54), 2);
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55), 5);
        m_die.set_grid(FHULM_DQ_PLACE_GIDS, 3);
        for (int gid = 0; gid < FHULM_DQ_PLACE_GIDS; ++gid)
        {
            m_die.add_block(FHULM_DQ_PLACE_PAD_ELEMENT, gid, 1, 0);
            device.add_die_site(static_cast<unsigned>(gid), FHULM_DQ_PLACE_PAD_ELEMENT, "PIN",
                                {{static_cast<DEV_LOCATION_ENUM>(13), gid},
                                 {static_cast<DEV_LOCATION_ENUM>(14), 1},
                                 {static_cast<DEV_LOCATION_ENUM>(15), 0}});
        }
        m_cut_atom_io.reset(CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14)));
        m_fit.env_builder().set_cut_atom_io(m_cut_atom_io.get());
        m_fit.env_builder().device().set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, FHULM_DQ_PLACE_PAD_ELEMENT);
        supported(FHULM_DQ_PLACE_STANDARD, FHULM_DQ_PLACE_STRENGTH, 46, 400);
    }
    ~FhulmDqPlaceFit()
    {
        if (m_manager != nullptr)
        {
            FITCC_PLACEMENT_DIRECTOR::destroy_director();
            FHULM_DQ_PLACEMENT_MANAGER::destroy();
        }
        dygr_test_reset();
        acf_test_reset();
    }

    // A bonded pad at a gid with the pad bools given.
    void pad(int gid, std::initializer_list<int> bools = {})
    {
        DEV_TEST_DEVICE_BUILDER& device = m_fit.device_builder();
        device.add_pad(gid);
        device.set_pad_int(gid, static_cast<DEV_PAD_INT_DATA_ENUM>(0), gid);
        device.set_pad_bool(gid, static_cast<DEV_PAD_BOOL_DATA_ENUM>(0), true);
        for (const int item : bools)
            device.set_pad_bool(gid, static_cast<DEV_PAD_BOOL_DATA_ENUM>(item), true);
    }
    // An x9 device group: its DQS pad and `size` DQ pads after it, each DQ pad a package pin.
    void device_group(int dqs_gid, int size, std::initializer_list<int> dqs_bools = {},
                      std::initializer_list<int> dq_bools = {})
    {
        pad(dqs_gid, dqs_bools);
        for (int gid = dqs_gid + 1; gid <= dqs_gid + size; ++gid)
        {
            pad(gid, dq_bools);
            const int pin = m_fit.device_builder().add_pin("PIN_" + std::to_string(gid), {gid});
            m_fit.device_builder().set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
            m_fit.device_builder().set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(5), dqs_gid);
        }
    }
    // The model's I/O delay of a standard and strength on a path, as a frequency in MHz.
    void supported(int standard, int strength, int path, int mhz)
    {
        m_timing.value(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(standard)),
                       {DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(
                            static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength)),
                        8, path, 208},
                       mhz);
    }

    CDB_ATOM_NODE* pin(const std::string& name)
    {
        CDB_ATOM_NODE* pad_atom = m_fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        CDB_TEST_NETLIST_BUILDER::add_oterm(pad_atom, static_cast<DB_OUTPUT_PORT_TYPE>(114));
        m_pins.push_back(pad_atom);
        return pad_atom;
    }
    // A DQS pin at 200 MHz and its DQ pins "<dqs>_dq<i>".
    int group(const std::string& dqs, int size, int value = 9, const char* frequency = "200 MHz")
    {
        const int id = pin(dqs)->get_id();
        if (frequency != nullptr)
            acf_test_add_assignment(354, dqs, frequency);
        for (int i = 0; i < size; ++i)
        {
            const std::string dq = dqs + "_dq" + std::to_string(i);
            pin(dq);
            acf_test_add_assignment_from(949, dqs, dq, std::to_string(value));
        }
        return id;
    }
    void assign(int atom_id, const FMAIN_LOCKED_CONSTRAINT& locked) { m_fit.env_builder().assign_location(atom_id, locked); }
    void assign(int atom_id, int gid) { assign(atom_id, FMAIN_LOCKED_CONSTRAINT(gid, 1, 0)); }

    void install(bool build_groups = true)
    {
        m_env = m_fit.install();
        std::string error;
        DYGR_DIE_INFO* die = dygr_test_install_die(m_die.build(&error));
        if (die == nullptr)
            throw std::runtime_error("broken test die: " + error);
        if (!die->load_data(DYGR_DATA_PLACE, ""))
            throw std::runtime_error("the test die has no placement data");
        dmgr_test_set_dtm_root_node(DAT_TIMING_MODEL_SLOW, m_timing.take());
        for (CDB_ATOM_NODE* pad_atom : m_pins)
        {
            cga_current_interface()->set_enum_data(pad_atom, CGA_ENUM_IO_STANDARD, FHULM_DQ_PLACE_STANDARD);
            cga_current_interface()->set_enum_data(pad_atom, CGA_ENUM_CURRENT_STRENGTH, FHULM_DQ_PLACE_STRENGTH);
            cga_current_interface()->set_bool_data(pad_atom, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false);
            cga_current_interface()->set_uint_data(pad_atom, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 0);
        }
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env);
        m_manager = FHULM_DQ_PLACEMENT_MANAGER::create();
        if (build_groups)
            m_manager->build_dq_groups();
        m_msgr = std::make_unique<FITCC_MSGR>(m_env);
    }

    FITCC_PLACEMENT_DIRECTOR* director() const { return FITCC_PLACEMENT_DIRECTOR::get_director(); }
    // The gid of the atom's exact constraint of the DQ placement's source; -1 without one.
    int placed_gid(int atom_id) const
    {
        const FMAIN_LOCKED_CONSTRAINT* locked =
            director()->get_location_constraint(atom_id)->get_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x100000));
        return locked != nullptr ? locked->get_x() : -1;
    }
    // Names of the posted messages at the top level ("<kind><name>").
    static std::vector<std::string> posted_tops()
    {
        std::vector<std::string> names;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind != MSG_TEST_DEBUG && record.depth == 0)
                names.push_back(record.name);
        return names;
    }
    static std::size_t posted_count() 
    {
        std::size_t count = 0;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            count += record.kind != MSG_TEST_DEBUG ? 1 : 0;
        return count;
    }

    FHULM_TEST_FIT m_fit;
    DYGR_TEST_DIE_BUILDER m_die;
    DTM_TEST_TREE_BUILDER m_timing;
    std::unique_ptr<CUT_ATOM_IO> m_cut_atom_io;
    std::vector<CDB_ATOM_NODE*> m_pins;
    FITCC_ENV* m_env = nullptr;
    FHULM_DQ_PLACEMENT_MANAGER* m_manager = nullptr;
    std::unique_ptr<FITCC_MSGR> m_msgr;
};
