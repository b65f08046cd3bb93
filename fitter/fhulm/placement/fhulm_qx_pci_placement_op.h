// Dual-purpose clock pins of the QX sub-family.  A pin may carry a user delay setting of the
// dual-purpose clock delay chain; the manager checks every setting against the device's range
// and against the pin's fixed location, writes it onto the pin, and later places every pin with
// a setting on a free dual-purpose clock pin.  One manager serves every compile of the loaded
// plug-in; it keeps nothing of a compile.
#pragma once

#include <string>
#include <vector>

#include "fitcc_placement_director.h"

class CDB_ATOM_NODE;

class FHULM_QX_PCI_PLACEMENT_OP
{
};

class FHULM_QX_PCI_PLACEMENT_UTIL
{
};

class FHULM_QX_PCI_PLACEMENT_MANAGER : public FITCC_PLACEMENT_MANAGER,
                                       public FHULM_QX_PCI_PLACEMENT_OP,
                                       public FHULM_QX_PCI_PLACEMENT_UTIL
{
public:
    // The manager of the plug-in, made on the first call.
    static FHULM_QX_PCI_PLACEMENT_MANAGER* get_or_create_manager();

    bool is_legal_location(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                           FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) override;
    bool is_legal_new_atom(int atom_id, FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) override;
    bool are_refreshed_constraints_legal(FITCC_MSGR* msgr) override;
    void location_constraint_added(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint) override;
    void snapshot_restored() override;
    bool may_apply_constraints_permanently() override;

    // Checks and writes the users' delay settings; false when one is out of range or sits on
    // a pin without the delay chain (the messages are posted).
    bool check_pci_clock_delay_assignments();
    // Places the pins that carry a setting; false at the first pin without a free location.
    bool placement_op();

    // Writes each pin's delay assignment onto its atom and checks it; messages go to `msgr`.
    bool apply_pci_clock_delay_assignments(FITCC_MSGR* msgr) const;
    // The I/O pads and buffers of the design, in id order.
    void collect_io_atoms(std::vector<CDB_ATOM_NODE*>* io_atoms) const;
    CDB_ATOM_NODE* get_io_pad_of_atom(int atom_id) const;
    bool check_pci_clock_delay_setting_range(int atom_id, FITCC_MSGR* msgr) const;
    bool check_dual_purpose_clock_pin_location(int atom_id, FITCC_MSGR* msgr) const;
    std::string get_atom_location_string(int atom_id) const;
    // The pads whose user set a delay, in id order.
    void collect_user_pci_clock_pads(std::vector<CDB_ATOM_NODE*>* pads) const;
    // The global ids of the bonded package pins (one pad each) with the delay chain, in pin order.
    void collect_dual_purpose_clock_pin_gids(std::vector<int>* dual_purpose_clock_pin_gids) const;
    FMAIN_LOCATION_CONSTRAINT make_gid_location_constraint(int global_id) const;
    std::string get_gid_location_string(int global_id) const;
    // Places the pads in order, each on the first location the director accepts; false at the
    // first pad that finds none.
    bool place_dual_purpose_clock_pins(const std::vector<CDB_ATOM_NODE*>& pads, FITCC_MSGR* msgr) const;

private:
    FHULM_QX_PCI_PLACEMENT_MANAGER() = default;
};
