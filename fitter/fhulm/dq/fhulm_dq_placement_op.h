// DQ/DQS placement of the main families: the table of the design's DQ groups (one DQS pin and
// the DQ and DM pins that its DQ_GROUP assignments name), the DQ groups that the device offers,
// and the placement manager that checks and places them before the general placer.
//
// The table is a QTL_HASH from the DQS pin's atom id to the group's entries; every walk over
// the groups follows its order (buckets upwards, each chain from its head).  A group's entries
// are in ascending atom-id order of its DQ and DM pins; a pin named by two DQS pins is in both
// groups.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dev_device.h"
#include "fitcc_placement_director.h"
#include "fmain_constraint.h"
#include "qtl_hash.h"

class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class FITCC_MSGR;

// One pin of a group.  In a design group: the DQS pin's atom id, one DQ or DM pin's atom id and
// the value of that pin's DQ_GROUP assignment.  In a device group: the DQS location's gid, one
// DQ location's gid and the group mode (9, 18 or 36).
struct FHULM_DQ_PIN_ENTRY
{
    int dqs;
    int dq;
    int group_value;

    bool operator==(const FHULM_DQ_PIN_ENTRY&) const = default;
};

using FHULM_DQ_GROUP = std::vector<FHULM_DQ_PIN_ENTRY>;

class FHULM_DQ_PLACEMENT_OP
{
public:
    FHULM_DQ_PLACEMENT_OP();
    virtual ~FHULM_DQ_PLACEMENT_OP();
    FHULM_DQ_PLACEMENT_OP(const FHULM_DQ_PLACEMENT_OP&) = delete;
    FHULM_DQ_PLACEMENT_OP& operator=(const FHULM_DQ_PLACEMENT_OP&) = delete;

    // Fills the table from the DQ_GROUP assignments of the design's I/O pins, marking every DQS
    // pad and DQ pad on the way.  Always true.
    bool build_dq_groups();

    // Whether the pads of the table's groups carry the configuration settings that the checks
    // and the placement read of them: CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN and
    // CGA_UINT_PCI_CLOCK_DELAY_CHAIN on each DQS pad, and, unless the I/O-standard checks are
    // switched off, CGA_ENUM_IO_STANDARD and CGA_ENUM_CURRENT_STRENGTH on every pad of a group.
    // When a pin of a group is fixed to an RUP/RDN location (is_locked_to_rup_rdn_with_oct),
    // also CGA_ENUM_OCT_TYPE on the output buffer of every pin of the design.  A pad or buffer
    // without one is refused with a non-fatal internal error naming the pin and the setting (a
    // compile built by hand may lack it).
    bool check_group_pad_settings() const;

    // The pad of a pin atom (an I/O pad, or the pad behind an I/O input or output buffer).
    CDB_ATOM_NODE* get_io_pad(int atom_id) const;

    // Copies of the design groups, in table order (the list must be empty).
    void get_design_dq_groups(std::vector<FHULM_DQ_GROUP>* dq_groups_vector) const;

    // The DQS locations of a group mode (9, 18, 36; any other mode has none), each once.
    void get_device_dqs_gids(int mode, std::vector<int>* gids) const;
    // Appends the DQ locations of the device group of a DQS location.
    void get_device_dq_gids(int mode, int dqs_gid, std::vector<int>* gids) const;
    // The device groups of a mode, one per DQS location.
    void get_device_dq_groups(int mode, std::vector<FHULM_DQ_GROUP>* groups) const;

    // The I/O standard of the pin's pad (a DEV_IO_STANDARD_ENUM value).
    int get_io_standard(int atom_id) const;

    // The DDIO input register that the pin's input buffer feeds, clocked on the edge asked for;
    // null when there is none.
    CDB_ATOM_NODE* get_ddio_input_register(int atom_id, bool negative_edge) const;
    // The first DQS frequency of the pin as a delay; BIG_ILLEGAL_TSM_DELAY when the pin has none
    // or its time does not convert.
    int get_dqs_frequency_period(int atom_id) const;

    // Timing-model lookups: the I/O delay of a standard and current strength at a location (the
    // path of a clock shared across sides, or the location's side), DTM_ILLEGAL_DELAY when the
    // model has none; the delay of a PCI clock delay chain setting.
    int get_io_delay(int io_standard, int current_strength, bool shared_clock, int gid) const;
    int get_setting_delay(int setting) const;
    // Gives the DQS pad the delay chain setting whose delay is closest to the target (the lower
    // setting on a tie).
    void choose_dqs_delay_setting(CDB_ATOM_NODE* io_pad, int target_delay) const;

    // Checks of one group (the key is its DQS pin's atom id); true when the group passes.
    // Findings go to the messenger.
    bool check_duplicate_dq_group_assignments(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_supported_dq_group_values(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_common_io_standard(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_bus_width(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_common_dq_group_value(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_dqs_delay(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_dqs_frequency_assigned(int dqs_id, FITCC_MSGR* msgr) const;
    // Checks after placement (warnings).
    bool check_ddio_input_common_clock(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_ddio_input_fan_out(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_ddio_output_common_clock(int dqs_id, FITCC_MSGR* msgr) const;

    // The location constraint of a device location under the manager's source, and its text.
    FMAIN_LOCATION_CONSTRAINT make_gid_constraint(int gid) const;
    std::string get_gid_location_string(int gid) const;

    // Whether the device has a group for every design group of each mode.
    bool check_device_supports_dq_groups(FITCC_MSGR* msgr) const;

    // The locations of the pad's current constraint: its exact location, or every block of
    // its region; true when that constraint is the user's location assignment.
    bool get_candidate_gids(int atom_id, std::vector<int>* gids) const;
    // The current strength of the pin's pad (a DEV_CURRENT_STRENGTH_ENUM value), resolved for
    // its standard at the pad's location when it has exactly one.
    int get_current_strength(int atom_id) const;
    // The text of the pin's current location constraint.
    std::string get_location_string(int atom_id) const;
    // The device locations that take a dual-purpose clock pin delay setting (the list must be
    // empty).
    void get_dual_purpose_clock_pin_gids(std::vector<int>* gids) const;

    // The check pass over every group: each check's result is and-ed into the flag of its
    // kind; the findings go to the messenger.  Post placement adds the late checks.
    void check_dq_groups(bool post_placement, bool* no_warnings, bool* no_critical_warnings, bool* error_free,
                         FITCC_MSGR* msgr);
    bool check_dqs_location(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_dq_locations(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_rup_rdn_oct(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_ddr_io_settings(int dqs_id, FITCC_MSGR* msgr) const;
    bool check_dqs_frequency_at_location(int dqs_id, FITCC_MSGR* msgr) const;

    // Side pairs of a pin (every candidate location's pad on sides 3/4, or on 1/2), and the
    // RUP/RDN locations (no pad, or a pad flagged as one).
    bool is_on_side_pair_3_4(int atom_id) const;
    bool is_on_side_pair_1_2(int atom_id) const;
    bool is_rup_rdn_location(int gid) const;
    // Whether some pin with calibrated series termination lies on the pad's side pair.
    bool is_oct_used_on_same_side(int atom_id) const;
    // Whether the pad is fixed to an RUP/RDN location while calibrated termination is used on
    // its side pair.
    bool is_locked_to_rup_rdn_with_oct(int atom_id) const;
    // Whether the pin's pad is fixed exactly to an RUP/RDN location.
    bool is_fixed_to_rup_rdn_location(int atom_id) const;
    // Whether every output buffer of the design has its termination setting; the first without
    // one is refused as check_group_pad_settings refuses a pad.
    bool check_output_buffer_settings() const;

    // The user's dual-purpose clock pin delay settings: given to their pins and checked.
    bool process_dual_purpose_clock_pin_assignments(FITCC_MSGR* msgr);
    bool check_dual_purpose_clock_pin_delay(int atom_id, FITCC_MSGR* msgr) const;
    bool check_dqs_dual_purpose_clock_location(int atom_id, FITCC_MSGR* msgr) const;

    // Placement: the groups in placement order, one group onto a device group, its DQ pins
    // onto the DQ locations of a DQS location, and the pins with a delay setting.
    void order_dq_groups(std::vector<FHULM_DQ_GROUP>* dq_groups_vector) const;
    bool place_dqs_group(int dqs_id, FITCC_MSGR* msgr);
    bool place_dq_pins(int dqs_id, int dqs_gid, FITCC_MSGR* msgr);
    // A group that found no device group although the director gave no reason: an error naming
    // each of its pins with a location of the user's (165047 for the DQS pin, 165050 for a DQ
    // pin) and that location, so a pin held to a partial location or a region is named as one
    // at an exact location is; false when no pin of the group has one.
    bool name_user_located_pins(int dqs_id, FITCC_MSGR* msgr) const;
    // False, with a non-fatal internal error naming the pin, when an I/O pad atom has no
    // CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN setting.
    bool get_dual_purpose_clock_pins(std::vector<CDB_ATOM_NODE*>* pads) const;
    bool place_dual_purpose_clock_pins(const std::vector<CDB_ATOM_NODE*>& pads, FITCC_MSGR* msgr) const;

    // After placement: whether the pad's DDIO input clock also clocks a DQ pin on the other
    // side pair, and the pad-to-core delay chains of a group's input pins.
    bool shares_ddio_clock_across_sides(int pad_id) const;
    // False, with a non-fatal internal error naming the pin, when an input pin that needs them
    // has no CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0 or CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1.
    bool set_pad_to_core_delay_chains(int dqs_id);

    const QTL_HASH<std::uint32_t, FHULM_DQ_GROUP>& get_dq_group_map() const { return m_dq_group_map; }
    const std::vector<std::uint32_t>& get_placed_dq_gids() const { return m_placed_dq_gids; }
    bool is_dq_group_placement_checks_disabled() const { return m_disable_dq_group_placement_checks; }
    bool is_dq_group_io_standard_checks_disabled() const { return m_disable_dq_group_io_standard_checks; }

protected:
    const FHULM_DQ_GROUP& get_group(int dqs_id) const;
    // The (I/O standard, current strength) pairs the timing model knows, in that order (asked
    // once per compile), and the device's DQS and DQ locations of a mode (once per check pass):
    // they depend on the device only.
    const std::vector<std::pair<int, int>>& get_supported_io_settings() const;
    const std::vector<int>& known_device_dqs_gids(int mode) const;
    const std::vector<int>& known_device_dq_gids(int mode, int dqs_gid) const;

    bool m_disable_dq_group_placement_checks;
    bool m_disable_dq_group_io_standard_checks;
    QTL_HASH<std::uint32_t, FHULM_DQ_GROUP> m_dq_group_map;
    std::vector<std::uint32_t> m_placed_dq_gids;
    mutable std::vector<std::pair<int, int>> m_supported_io_settings;
    mutable bool m_supported_io_settings_known = false;
    mutable std::map<int, std::vector<int>> m_known_device_dqs_gids;
    mutable std::map<std::pair<int, int>, std::vector<int>> m_known_device_dq_gids;
};

class FHULM_DQ_PLACEMENT_UTIL
{
};

class FHULM_DQ_PLACEMENT_MANAGER : public FITCC_PLACEMENT_MANAGER,
                                   public FHULM_DQ_PLACEMENT_OP,
                                   public FHULM_DQ_PLACEMENT_UTIL
{
public:
    // The single manager of the compile, made on the first call.
    static FHULM_DQ_PLACEMENT_MANAGER* create();
    static void destroy();
    // The manager of the compile; null outside create .. destroy.
    static FHULM_DQ_PLACEMENT_MANAGER* get_manager() { return s_manager; }

    bool initialize();
    bool placement_op();
    bool post_placement_op();

private:
    FHULM_DQ_PLACEMENT_MANAGER() = default;
    ~FHULM_DQ_PLACEMENT_MANAGER() override = default;

    static FHULM_DQ_PLACEMENT_MANAGER* s_manager;
};
