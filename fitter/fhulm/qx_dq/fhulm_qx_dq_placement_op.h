// The placement model of the QX sub-family's external-memory pins.
//
// Two mirrored trees, both grouped under PLL edge groups (one per PHY clock buffer):
//  - bins, one per usable device resource: a pad (IO bin), a DQS group of pads, an I/O clock
//    divider, a PHY clock buffer, a phase detector, the CK/CKn pad pair;
//  - cells, one per netlist item that must land in a bin: a DQ/DQS/DQSB/DM/CK/CKn pin, the pins
//    of one DQS group, an I/O clock divider, a PHY clock buffer, a phase detector.
// FHULM_QX_DQ_PLACEMENT_UTIL holds both trees and frees them when it goes away.  Every class
// numbers its objects with a counter of its own that keeps counting for the life of the
// process (the pins of all kinds share one).  Placement state is only the placed references of
// cells and bins; reset_placement clears it, except for phase detectors and CK/CKn pairs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fitcc_placement_director.h"
#include "fmain_constraint.h"

class CDB_ATOM_NODE;
class DEV_BASIC_INFO;
class DEV_DIE_INFO;
class DEV_PAD;
class DEV_PAD_INFO;
class DEV_PKG_INFO;
class DYGR_DIE_INFO;
class DYGR_PLACE_INFO;
class FITCC_PLACEMENT_DIRECTOR;
class FITCC_DESIGN;
class FITCC_DEVICE;
class FITCC_ENV;
class FHULM_QX_DQ_PLACEMENT_UTIL;
struct FHULM_QX_CELL_BUILD;
class FHULM_QX_IO_CELL;
class FHULM_QX_DQS_GROUP_CELL;
class FHULM_QX_IO_CLKDIV_CELL;
class FHULM_QX_PHY_CLKBUF_CELL;
class FHULM_QX_PHASE_DETECTOR_CELL;
class FHULM_QX_CK_CKN_CELL;
class FHULM_QX_EDGE_GROUPS_CELL;
class CDB_ATOM_OTERM;

// Orders atoms by id, so that maps keyed by atoms are walked the same way in every run.
struct FHULM_QX_ATOM_ID_LESS
{
    bool operator()(const CDB_ATOM_NODE* a, const CDB_ATOM_NODE* b) const;
};
template <typename VALUE>
using FHULM_QX_ATOM_MAP = std::map<CDB_ATOM_NODE*, VALUE, FHULM_QX_ATOM_ID_LESS>;
// DQS pad -> its (DQ pad, DQ group value) pairs, in assignment order.
using FHULM_QX_DQ_GROUP_MAP = FHULM_QX_ATOM_MAP<std::vector<std::pair<CDB_ATOM_NODE*, int>>>;

// What the netlist asks of the memory-pin placement: the I/O atoms, the clocking atoms and
// the user's DQ group, DM pin and memory clock assignments.
struct FHULM_QX_DQ_NETLIST_SURVEY
{
    std::vector<CDB_ATOM_OTERM*> io_terms;  // of every pad, input and output buffer, by atom id
    std::vector<CDB_ATOM_NODE*> pads;       // every I/O pad, by atom id
    std::vector<CDB_ATOM_NODE*> io_clkdivs;
    std::vector<CDB_ATOM_NODE*> phy_clkbufs;
    std::vector<CDB_ATOM_NODE*> phase_detectors;
    FHULM_QX_DQ_GROUP_MAP dq_group_map;
    std::vector<CDB_ATOM_NODE*> dm_pads;
    FHULM_QX_ATOM_MAP<std::vector<CDB_ATOM_NODE*>> ck_ckn_map;  // CK pad -> CKn pads
    FHULM_QX_ATOM_MAP<std::vector<CDB_ATOM_NODE*>> dqsb_map;    // DQS pad -> DQSB pads
};

// The common root of the model's objects, so that the holder can own them all in one list.
class FHULM_QX_DQ_MODEL_ITEM
{
public:
    virtual ~FHULM_QX_DQ_MODEL_ITEM() = default;
};

// ---------------------------------------------------------------------------------------- bins

class FHULM_QX_IO_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_IO_BIN(FHULM_QX_DQ_PLACEMENT_UTIL* owner, int gid);

    int get_id() const { return m_id; }
    int get_gid() const { return m_gid; }
    const std::string& get_pin_name() const { return m_pin_name; }
    const std::string& get_pad_label() const { return m_pad_label; }
    bool is_dm_pad() const { return m_is_dm_pad; }
    DEV_PAD* get_pad() const { return m_pad; }
    // Takes the pad's names and DM flag; a pad is set once.
    void set_pad(DEV_PAD* pad);
    const FMAIN_LOCATION_CONSTRAINT& get_location() const { return m_location; }
    void set_location(FMAIN_LOCATION_CONSTRAINT location) { m_location = std::move(location); }
    FHULM_QX_IO_CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(FHULM_QX_IO_CELL* cell) { m_placed_cell = cell; }
    FHULM_QX_DQ_PLACEMENT_UTIL* get_owner() const { return m_owner; }

private:
    int m_id;
    std::string m_pin_name;
    std::string m_pad_label;
    bool m_is_dm_pad = false;
    int m_gid;
    DEV_PAD* m_pad = nullptr;
    FMAIN_LOCATION_CONSTRAINT m_location;
    FHULM_QX_IO_CELL* m_placed_cell = nullptr;
    FHULM_QX_DQ_PLACEMENT_UTIL* m_owner;
};

class FHULM_QX_IO_CLKDIV_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_IO_CLKDIV_BIN(int gid, FHULM_QX_IO_BIN* io_bin, bool adj_to_dqs, bool fixed_input_at_pad);

    int get_id() const { return m_id; }
    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    int get_gid() const { return m_gid; }
    const FMAIN_LOCATION_CONSTRAINT& get_location() const { return m_location; }
    void set_location(FMAIN_LOCATION_CONSTRAINT location) { m_location = std::move(location); }
    bool is_adj_to_dqs() const { return m_adj_to_dqs; }
    FHULM_QX_IO_BIN* get_io_bin() const { return m_io_bin; }
    bool is_fixed_input_at_pad() const { return m_fixed_input_at_pad; }
    FHULM_QX_IO_CLKDIV_CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(FHULM_QX_IO_CLKDIV_CELL* cell) { m_placed_cell = cell; }

private:
    int m_id;
    std::string m_name;
    int m_gid;
    FMAIN_LOCATION_CONSTRAINT m_location;
    bool m_adj_to_dqs;
    FHULM_QX_IO_BIN* m_io_bin;
    FHULM_QX_IO_CLKDIV_CELL* m_placed_cell = nullptr;
    bool m_fixed_input_at_pad;
};

class FHULM_QX_DQS_GROUP_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    explicit FHULM_QX_DQS_GROUP_BIN(int group_size);

    int get_id() const { return m_id; }
    int get_group_size() const { return m_group_size; }
    FHULM_QX_IO_BIN* get_dqs_bin() const { return m_dqs_bin; }
    FHULM_QX_IO_BIN* get_dqsb_bin() const { return m_dqsb_bin; }
    // Each of these is set or added once.
    void set_dqs_bin(FHULM_QX_IO_BIN* bin);
    void set_dqsb_bin(FHULM_QX_IO_BIN* bin);
    void add_dq_bin(FHULM_QX_IO_BIN* dq_bin);
    void add_dm_bin(FHULM_QX_IO_BIN* dm_bin);
    void add_io_clkdiv_bin(FHULM_QX_IO_CLKDIV_BIN* io_clkdiv_bin);
    const std::vector<FHULM_QX_IO_BIN*>& get_dq_bins() const { return m_dq_bins; }
    int get_dq_bins_size() const { return static_cast<int>(m_dq_bins.size()); }
    const std::vector<FHULM_QX_IO_BIN*>& get_dm_bins() const { return m_dm_bins; }
    int get_dm_bins_size() const { return static_cast<int>(m_dm_bins.size()); }
    const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& get_io_clkdiv_bins() const { return m_io_clkdiv_bins; }
    FHULM_QX_DQS_GROUP_CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(FHULM_QX_DQS_GROUP_CELL* cell) { m_placed_cell = cell; }
    // Clears the placed references of the group and of all its pads and dividers.
    void clear_placement();

private:
    int m_id;
    int m_group_size;
    FHULM_QX_IO_BIN* m_dqs_bin = nullptr;
    FHULM_QX_IO_BIN* m_dqsb_bin = nullptr;
    std::vector<FHULM_QX_IO_BIN*> m_dq_bins;
    std::vector<FHULM_QX_IO_BIN*> m_dm_bins;
    std::vector<FHULM_QX_IO_CLKDIV_BIN*> m_io_clkdiv_bins;
    FHULM_QX_DQS_GROUP_CELL* m_placed_cell = nullptr;
};

// A bin of one resource found by its gid: the PHY clock buffer and the phase detector.
template <typename CELL>
class FHULM_QX_GID_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_GID_BIN(int id, int gid) : m_id(id), m_gid(gid) {}

    int get_id() const { return m_id; }
    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name) { m_name = name; }
    int get_gid() const { return m_gid; }
    const FMAIN_LOCATION_CONSTRAINT& get_location() const { return m_location; }
    void set_location(FMAIN_LOCATION_CONSTRAINT location) { m_location = std::move(location); }
    CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(CELL* cell) { m_placed_cell = cell; }

private:
    int m_id;
    std::string m_name;
    int m_gid;
    FMAIN_LOCATION_CONSTRAINT m_location;
    CELL* m_placed_cell = nullptr;
};

class FHULM_QX_PHY_CLKBUF_BIN : public FHULM_QX_GID_BIN<FHULM_QX_PHY_CLKBUF_CELL>
{
public:
    explicit FHULM_QX_PHY_CLKBUF_BIN(int gid);
};

class FHULM_QX_PHASE_DETECTOR_BIN : public FHULM_QX_GID_BIN<FHULM_QX_PHASE_DETECTOR_CELL>
{
public:
    explicit FHULM_QX_PHASE_DETECTOR_BIN(int gid);
};

class FHULM_QX_CK_CKN_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_CK_CKN_BIN();

    int get_id() const { return m_id; }
    FHULM_QX_IO_BIN* get_ck_bin() const { return m_ck_bin; }
    FHULM_QX_IO_BIN* get_ckn_bin() const { return m_ckn_bin; }
    void set_ck_bin(FHULM_QX_IO_BIN* bin);
    void set_ckn_bin(FHULM_QX_IO_BIN* bin);
    FHULM_QX_CK_CKN_CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(FHULM_QX_CK_CKN_CELL* cell) { m_placed_cell = cell; }

private:
    int m_id;
    FHULM_QX_IO_BIN* m_ck_bin = nullptr;
    FHULM_QX_IO_BIN* m_ckn_bin = nullptr;
    FHULM_QX_CK_CKN_CELL* m_placed_cell = nullptr;
};

// "PLL Edge Group": the DQS groups that one PHY clock buffer can clock.
class FHULM_QX_EDGE_GROUPS_BIN : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    explicit FHULM_QX_EDGE_GROUPS_BIN(FHULM_QX_PHY_CLKBUF_BIN* phy_clkbuf_bin);

    int get_id() const { return m_id; }
    FHULM_QX_PHY_CLKBUF_BIN* get_phy_clkbuf_bin() const { return m_phy_clkbuf_bin; }
    FHULM_QX_PHASE_DETECTOR_BIN* get_phase_detector_bin() const { return m_phase_detector_bin; }
    void set_phase_detector_bin(FHULM_QX_PHASE_DETECTOR_BIN* bin) { m_phase_detector_bin = bin; }
    const std::vector<FHULM_QX_DQS_GROUP_BIN*>& get_dqs_group_bins() const { return m_dqs_group_bins; }
    void add_dqs_group_bin(FHULM_QX_DQS_GROUP_BIN* bin) { m_dqs_group_bins.push_back(bin); }
    FHULM_QX_CK_CKN_BIN* get_ck_ckn_bin() const { return m_ck_ckn_bin; }
    void set_ck_ckn_bin(FHULM_QX_CK_CKN_BIN* bin) { m_ck_ckn_bin = bin; }
    // The distinct I/O clock divider bins of the DQS group bins, in creation order; gathered
    // while the list is empty.
    const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& get_io_clkdiv_bins();
    FHULM_QX_EDGE_GROUPS_CELL* get_placed_cell() const { return m_placed_cell; }
    void set_placed_cell(FHULM_QX_EDGE_GROUPS_CELL* cell) { m_placed_cell = cell; }
    // Clears the placed references of the group, its PHY clock buffer, its DQS groups and its
    // dividers; the phase detector and CK/CKn bins keep theirs.
    void clear_placement();

private:
    int m_id;
    FHULM_QX_PHY_CLKBUF_BIN* m_phy_clkbuf_bin;
    FHULM_QX_PHASE_DETECTOR_BIN* m_phase_detector_bin = nullptr;
    std::vector<FHULM_QX_DQS_GROUP_BIN*> m_dqs_group_bins;
    FHULM_QX_CK_CKN_BIN* m_ck_ckn_bin = nullptr;
    std::vector<FHULM_QX_IO_CLKDIV_BIN*> m_io_clkdiv_bins;
    FHULM_QX_EDGE_GROUPS_CELL* m_placed_cell = nullptr;
};

// --------------------------------------------------------------------------------------- cells

// One pin; the group value is -1 for CK and CKn.
class FHULM_QX_IO_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_IO_CELL(CDB_ATOM_NODE* pad_atom, int group_value, bool user_assigned);

    int get_group_value() const { return m_group_value; }
    int get_id() const { return m_id; }
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    FHULM_QX_IO_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_IO_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }
    bool is_user_assigned() const { return m_user_assigned; }

private:
    int m_group_value;
    int m_id;
    CDB_ATOM_NODE* m_atom;
    FHULM_QX_IO_BIN* m_placed_bin = nullptr;
    bool m_user_assigned;
};

class FHULM_QX_IO_CLKDIV_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_IO_CLKDIV_CELL(CDB_ATOM_NODE* atom, bool in_dqs_group, bool user_assigned,
                            FHULM_QX_DQS_GROUP_CELL* dqs_group_cell);

    int get_id() const { return m_id; }
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    bool is_in_dqs_group() const { return m_in_dqs_group; }
    FHULM_QX_IO_CLKDIV_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_IO_CLKDIV_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }
    bool is_user_assigned() const { return m_user_assigned; }
    FHULM_QX_DQS_GROUP_CELL* get_dqs_group_cell() const { return m_dqs_group_cell; }

private:
    int m_id;
    CDB_ATOM_NODE* m_atom;
    bool m_in_dqs_group;
    FHULM_QX_IO_CLKDIV_BIN* m_placed_bin = nullptr;
    bool m_user_assigned;
    FHULM_QX_DQS_GROUP_CELL* m_dqs_group_cell;
};

class FHULM_QX_DQS_GROUP_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_DQS_GROUP_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner, int group_value);

    int get_id() const { return m_id; }
    int get_group_value() const { return m_group_value; }
    void set_group_value(int group_value) { m_group_value = group_value; }
    FHULM_QX_IO_CELL* get_dqs_cell() const { return m_dqs_cell; }
    FHULM_QX_IO_CELL* get_dqsb_cell() const { return m_dqsb_cell; }
    // The DQS and DQSB cells are set once.
    void set_dqs_cell(FHULM_QX_IO_CELL* cell);
    void set_dqsb_cell(FHULM_QX_IO_CELL* cell);
    void add_dm_cell(FHULM_QX_IO_CELL* cell) { m_dm_cells.push_back(cell); }
    void add_dq_cell(FHULM_QX_IO_CELL* cell) { m_dq_cells.push_back(cell); }
    // New pin cells of the group, also listed in the holder's pin cells.
    FHULM_QX_IO_CELL* create_dqs_cell(CDB_ATOM_NODE* dqs_pad_atom, int group_value, bool user_assigned);
    FHULM_QX_IO_CELL* create_dqsb_cell(CDB_ATOM_NODE* dqsb_pad_atom, int group_value, bool user_assigned);
    FHULM_QX_IO_CELL* add_dq_cell(CDB_ATOM_NODE* dq_pad_atom, int group_value, bool user_assigned);
    FHULM_QX_IO_CELL* add_dm_cell(CDB_ATOM_NODE* dm_pad_atom, int group_value, bool user_assigned);
    void add_io_clkdiv_cell(FHULM_QX_IO_CLKDIV_CELL* cell) { m_io_clkdiv_cells.push_back(cell); }
    const std::vector<FHULM_QX_IO_CELL*>& get_dm_cells() const { return m_dm_cells; }
    int get_dm_cells_size() const { return static_cast<int>(m_dm_cells.size()); }
    const std::vector<FHULM_QX_IO_CELL*>& get_dq_cells() const { return m_dq_cells; }
    int get_dq_cells_size() const { return static_cast<int>(m_dq_cells.size()); }
    const std::vector<FHULM_QX_IO_CLKDIV_CELL*>& get_io_clkdiv_cells() const { return m_io_clkdiv_cells; }
    FHULM_QX_DQ_PLACEMENT_UTIL* get_owner() const { return m_owner; }

private:
    int m_id;
    int m_group_value;
    FHULM_QX_IO_CELL* m_dqs_cell = nullptr;
    FHULM_QX_IO_CELL* m_dqsb_cell = nullptr;
    std::vector<FHULM_QX_IO_CELL*> m_dm_cells;
    std::vector<FHULM_QX_IO_CELL*> m_dq_cells;
    std::vector<FHULM_QX_IO_CLKDIV_CELL*> m_io_clkdiv_cells;
    FHULM_QX_DQ_PLACEMENT_UTIL* m_owner;
};

class FHULM_QX_PHY_CLKBUF_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_PHY_CLKBUF_CELL(CDB_ATOM_NODE* atom, CDB_ATOM_NODE* pll_atom, bool user_assigned);

    int get_id() const { return m_id; }
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    CDB_ATOM_NODE* get_pll_atom() const { return m_pll_atom; }
    FHULM_QX_PHY_CLKBUF_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_PHY_CLKBUF_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }
    bool is_user_assigned() const { return m_user_assigned; }

private:
    int m_id;
    CDB_ATOM_NODE* m_atom;
    CDB_ATOM_NODE* m_pll_atom;
    FHULM_QX_PHY_CLKBUF_BIN* m_placed_bin = nullptr;
    [[maybe_unused]] int m_reserved = -1;
    bool m_user_assigned;
};

class FHULM_QX_PHASE_DETECTOR_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_PHASE_DETECTOR_CELL(CDB_ATOM_NODE* atom, bool user_assigned);

    int get_id() const { return m_id; }
    CDB_ATOM_NODE* get_atom() const { return m_atom; }
    FHULM_QX_PHASE_DETECTOR_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_PHASE_DETECTOR_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }
    bool is_user_assigned() const { return m_user_assigned; }

private:
    int m_id;
    CDB_ATOM_NODE* m_atom;
    FHULM_QX_PHASE_DETECTOR_BIN* m_placed_bin = nullptr;
    bool m_user_assigned;
};

class FHULM_QX_CK_CKN_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    explicit FHULM_QX_CK_CKN_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner);

    int get_id() const { return m_id; }
    FHULM_QX_IO_CELL* get_ck_cell() const { return m_ck_cell; }
    FHULM_QX_IO_CELL* get_ckn_cell() const { return m_ckn_cell; }
    void set_ck_cell(FHULM_QX_IO_CELL* cell);
    void set_ckn_cell(FHULM_QX_IO_CELL* cell);
    // New pin cells of the pair (group value -1), also listed in the holder's CK/CKn cells.
    FHULM_QX_IO_CELL* create_ck_cell(CDB_ATOM_NODE* ck_pad_atom, bool user_assigned);
    FHULM_QX_IO_CELL* create_ckn_cell(CDB_ATOM_NODE* ckn_pad_atom, bool user_assigned);
    FHULM_QX_CK_CKN_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_CK_CKN_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }

private:
    int m_id;
    FHULM_QX_IO_CELL* m_ck_cell = nullptr;
    FHULM_QX_IO_CELL* m_ckn_cell = nullptr;
    FHULM_QX_CK_CKN_BIN* m_placed_bin = nullptr;
    FHULM_QX_DQ_PLACEMENT_UTIL* m_owner;
};

// "PLL Edge Group": the pins clocked by one PHY clock buffer.
class FHULM_QX_EDGE_GROUPS_CELL : public FHULM_QX_DQ_MODEL_ITEM
{
public:
    FHULM_QX_EDGE_GROUPS_CELL(FHULM_QX_DQ_PLACEMENT_UTIL* owner, FHULM_QX_PHY_CLKBUF_CELL* phy_clkbuf_cell);

    int get_id() const { return m_id; }
    FHULM_QX_EDGE_GROUPS_BIN* get_placed_bin() const { return m_placed_bin; }
    void set_placed_bin(FHULM_QX_EDGE_GROUPS_BIN* bin) { m_placed_bin = bin; }
    bool is_placed() const { return m_placed_bin != nullptr; }
    FHULM_QX_PHY_CLKBUF_CELL* get_phy_clkbuf_cell() const { return m_phy_clkbuf_cell; }
    FHULM_QX_PHASE_DETECTOR_CELL* get_phase_detector_cell() const { return m_phase_detector_cell; }
    void set_phase_detector_cell(FHULM_QX_PHASE_DETECTOR_CELL* cell) { m_phase_detector_cell = cell; }
    const std::vector<FHULM_QX_DQS_GROUP_CELL*>& get_dqs_group_cells() const { return m_dqs_group_cells; }
    void add_dqs_group_cell(FHULM_QX_DQS_GROUP_CELL* cell) { m_dqs_group_cells.push_back(cell); }
    FHULM_QX_CK_CKN_CELL* get_ck_ckn_cell() const { return m_ck_ckn_cell; }
    void set_ck_ckn_cell(FHULM_QX_CK_CKN_CELL* cell) { m_ck_ckn_cell = cell; }
    // The stand-alone I/O clock dividers (those of no DQS group).
    const std::vector<FHULM_QX_IO_CLKDIV_CELL*>& get_io_clkdiv_cells() const { return m_io_clkdiv_cells; }
    void add_io_clkdiv_cell(FHULM_QX_IO_CLKDIV_CELL* cell) { m_io_clkdiv_cells.push_back(cell); }

private:
    int m_id;
    FHULM_QX_EDGE_GROUPS_BIN* m_placed_bin = nullptr;
    FHULM_QX_PHY_CLKBUF_CELL* m_phy_clkbuf_cell;
    FHULM_QX_PHASE_DETECTOR_CELL* m_phase_detector_cell = nullptr;
    std::vector<FHULM_QX_DQS_GROUP_CELL*> m_dqs_group_cells;
    FHULM_QX_CK_CKN_CELL* m_ck_ckn_cell = nullptr;
    std::vector<FHULM_QX_IO_CLKDIV_CELL*> m_io_clkdiv_cells;
    [[maybe_unused]] FHULM_QX_DQ_PLACEMENT_UTIL* m_owner;  // the model it belongs to
};

// ------------------------------------------------------------------------------------- holder

// The legality checks of the model read these switches.
class FHULM_QX_DQ_PLACEMENT_CHECKER
{
public:
    explicit FHULM_QX_DQ_PLACEMENT_CHECKER(FHULM_QX_DQ_PLACEMENT_UTIL* util);

    FHULM_QX_DQ_PLACEMENT_UTIL* get_util() const { return m_util; }
    bool are_checks_disabled() const { return m_disable_checks; }
    bool allows_orphan_io_clock_divider() const { return m_allow_orphan_io_clock_divider; }
    bool allows_standalone_phy_clkbuf() const { return m_allow_standalone_phy_clkbuf; }

    // The checks of the user's DQ group and DM pin assignments, each reported through a check
    // group of its own (its messages wrapped under the placement's error, or its warning).
    bool check_dm_pins_in_dq_groups(const std::vector<CDB_ATOM_NODE*>& dm_pads,
                                    const FHULM_QX_DQ_GROUP_MAP& dq_group_map) const;
    bool check_io_clock_divider_without_dq_group(const std::vector<CDB_ATOM_NODE*>& io_clkdivs) const;
    bool check_dq_group_assignments(const FHULM_QX_DQ_GROUP_MAP& dq_group_map) const;
    bool check_phy_clkbuf_exists(const std::vector<CDB_ATOM_NODE*>& phy_clkbufs) const;
    // The group checks; they add their messages to the caller's messenger.
    bool check_duplicate_dq_group_assignments(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    bool check_dq_group_values(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    bool check_common_dq_group_value(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    bool check_dq_group_bus_width(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    bool check_supported_io_standards(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    bool check_matching_io_standards(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;
    // False on an error; a warning only clears `all_pins_connected`.
    bool check_dq_group_ddio_connections(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, bool* all_pins_connected,
                                         FITCC_MSGR* msgr) const;
    bool check_single_io_clock_divider_per_group(const FHULM_QX_DQ_GROUP_MAP& dq_group_map, FITCC_MSGR* msgr) const;

    // The checks of the built model against the device (before placement).
    bool run_legality_checks() const;
    bool check_memory_interface_supported(FITCC_MSGR* msgr) const;
    bool check_device_supports_dq_groups(FITCC_MSGR* msgr) const;
    bool check_dq_group_locations(FITCC_MSGR* msgr) const;
    bool check_dqs_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells, FITCC_MSGR* msgr) const;
    bool check_dq_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells, FITCC_MSGR* msgr) const;
    bool check_dqsn_pin_locations(const std::vector<FHULM_QX_DQS_GROUP_CELL*>& cells, FITCC_MSGR* msgr) const;
    bool check_io_clock_dividers(FITCC_MSGR* msgr) const;
    bool check_phy_clkbufs_have_dq_groups(FITCC_MSGR* msgr) const;

private:
    FHULM_QX_DQ_PLACEMENT_UTIL* m_util;
    bool m_disable_checks;
    bool m_allow_orphan_io_clock_divider;
    bool m_allow_standalone_phy_clkbuf;
};

class FHULM_QX_DQ_PLACEMENT_UTIL
{
public:
    // Takes the fit's design and device; both must exist.
    explicit FHULM_QX_DQ_PLACEMENT_UTIL(FITCC_ENV* env);
    ~FHULM_QX_DQ_PLACEMENT_UTIL();
    FHULM_QX_DQ_PLACEMENT_UTIL(const FHULM_QX_DQ_PLACEMENT_UTIL&) = delete;
    FHULM_QX_DQ_PLACEMENT_UTIL& operator=(const FHULM_QX_DQ_PLACEMENT_UTIL&) = delete;

    // Creates a model object that the holder owns.
    template <typename ITEM, typename... ARGS>
    ITEM* make(ARGS&&... args)
    {
        ITEM* item = new ITEM(std::forward<ARGS>(args)...);
        m_items.emplace_back(item);
        return item;
    }

    // The trees.  The builders fill them; the holder keeps the registries of every object.
    std::vector<FHULM_QX_EDGE_GROUPS_CELL*>& get_edge_groups_cell_vec() { return m_edge_groups_cell_vec; }
    std::vector<FHULM_QX_EDGE_GROUPS_BIN*>& get_edge_groups_bin_vec() { return m_edge_groups_bin_vec; }
    int get_edge_groups_bin_vec_size() const { return static_cast<int>(m_edge_groups_bin_vec.size()); }
    std::vector<FHULM_QX_IO_CELL*>& get_io_cells() { return m_io_cells; }
    std::vector<FHULM_QX_IO_CELL*>& get_ck_io_cells() { return m_ck_io_cells; }
    std::vector<FHULM_QX_IO_CLKDIV_CELL*>& get_io_clkdiv_cells() { return m_io_clkdiv_cells; }
    std::vector<FHULM_QX_PHY_CLKBUF_CELL*>& get_phy_clkbuf_cells() { return m_phy_clkbuf_cells; }
    std::vector<FHULM_QX_PHASE_DETECTOR_CELL*>& get_phase_detector_cells() { return m_phase_detector_cells; }
    std::vector<FHULM_QX_IO_BIN*>& get_dqs_bins() { return m_dqs_bins; }
    std::vector<FHULM_QX_IO_BIN*>& get_dqsb_bins() { return m_dqsb_bins; }
    // Every IO bin by its pad's gid, sorted by gid.
    const std::vector<std::pair<int, FHULM_QX_IO_BIN*>>& get_gid_io_bin_map() const { return m_gid_io_bin_map; }
    const std::map<int, FHULM_QX_IO_CLKDIV_BIN*>& get_gid_io_clkdiv_map() const { return m_gid_io_clkdiv_map; }
    std::map<int, std::vector<int>>& get_phyclk_pad_gids_map() { return m_phyclk_pad_gids_map; }

    FITCC_ENV* get_env() const { return m_env; }
    FITCC_DEVICE* get_device() const { return m_device; }
    FITCC_DESIGN* get_design() const { return m_design; }
    FHULM_QX_DQ_PLACEMENT_CHECKER* get_checker() const { return m_checker.get(); }
    bool is_debug_mode() const { return m_debug_mode; }
    bool ignores_ddr_migratable_flag() const { return m_ignore_ddr_migratable_flag; }
    bool enables_test_mode_placement() const { return m_enable_test_mode_placement; }
    bool dumps_netlist() const { return m_dump_netlist; }

    // Whether the user fixed the atom's location (a design constraint of source 0x2000).
    bool is_user_assigned(const CDB_ATOM_NODE* atom) const;

    // The device facts the placement reads.  The handles come from the current device and are
    // cleared when the holder goes away.
    static FITCC_PLACEMENT_DIRECTOR* refresh_device_handles();
    static FITCC_PLACEMENT_DIRECTOR* get_placement_director();
    static void clear_device_handles();
    // The gid of an element kind at (x, y, sub-location); -1 when the device has no such kind.
    static int get_element_gid_at(int element, int x, int y, int sub_location);
    // The placer's constraint (source 0x20000000) at the gid's location.
    static void make_location_constraint(FMAIN_LOCATION_CONSTRAINT& out, int global_id);
    static int get_pad_gid(const DEV_PAD* pad);
    static DEV_PAD* get_pad_by_gid(int target_pad_gid, int* pad_id = nullptr);
    // A bonded pad whose package pin is not kept from memory use.
    bool is_usable_memory_pad(const DEV_PAD* pad) const;
    // The elements of `result_kind` at the locations of the enabled elements of `target_kind`
    // that the routing graph reaches from `fanout_gid` within `max_depth - depth` steps, each
    // once, in first-found order; the walk stops at each element of the target kind.
    static void collect_fanout_element_gids(std::vector<int>& out, int fanout_gid, int target_kind, int result_kind,
                                            int depth, int max_depth);
    // The gids the atom's current constraint allows, appended to `out`: the exact location's, or
    // every element of the atom's kind in the region, column by column.  True when the
    // constraint is the user's.
    bool get_location_gids(const CDB_ATOM_NODE* atom, std::vector<int>& out) const;
    // The locked constraint of the atom's current constraint, under its own source.
    static const FMAIN_LOCKED_CONSTRAINT* get_locked_location(const CDB_ATOM_NODE* atom);
    // Whether the current device can hold the memory interface while one of its migration
    // targets cannot.
    static bool has_migration_target_without_dq_groups();
    // Whether the current device, and a part, can hold the memory interface.
    static bool device_supports_memory_interface();
    static bool part_supports_memory_interface(int part);

    // Model queries.  The DQS group bins of the given size (0: all) and the DQS group cells of
    // the given group value (0: all), in model order, appended to `out`.
    void collect_dqs_group_bins(std::vector<FHULM_QX_DQS_GROUP_BIN*>* dqs_group_bin_vec, int size) const;
    void collect_dqs_group_cells(std::vector<FHULM_QX_DQS_GROUP_CELL*>* dqs_group_cell_vec, int value) const;
    // The one DQS group bin of that size whose DQS pad is `dqs_bin`.
    FHULM_QX_DQS_GROUP_BIN* get_dqs_group_bin_of(const FHULM_QX_IO_BIN* dqs_bin, int size) const;
    FHULM_QX_IO_BIN* find_io_bin(int gid) const;
    FHULM_QX_IO_CLKDIV_BIN* get_io_clkdiv_bin(int gid) const;
    // The distinct I/O clock divider bins of every edge group, in creation order.
    const std::vector<FHULM_QX_IO_CLKDIV_BIN*>& get_all_io_clkdiv_bins();
    FHULM_QX_IO_CLKDIV_CELL* get_io_clkdiv_cell_at_pad(int pad_gid);
    bool is_dqs_bin(const FHULM_QX_IO_BIN* bin) const;

    // Marks the nets of the PHY clock buffers global: the fan-out of their connected outputs
    // and their connected inputs.
    void make_phy_clkbuf_nets_global(const std::vector<CDB_ATOM_NODE*>& phy_clkbuf_atoms) const;

    // Clears the placed references of both trees so that the placer can run again; phase
    // detectors and CK/CKn pairs keep theirs.
    void reset_placement();
    // The pads whose DDIO input or output registers the PHY clock buffer clocks, each once, in
    // atom-id order; `out` is cleared first.
    void get_pads_clocked_by(const CDB_ATOM_NODE* phy_clkbuf_atom, std::vector<CDB_ATOM_NODE*>& out) const;

    // Navigation between an I/O pad and its DDIO registers; null where the path ends.  The pad
    // must be an I/O pad, and its buffers the I/O buffers; the register at the end may be any
    // atom of the design (a DQ_GROUP assignment may name any pin), and one that is not a DDIO
    // register of the kind asked for is none.
    static CDB_ATOM_NODE* get_ddio_in_of_pad(const CDB_ATOM_NODE* io_pad);
    static CDB_ATOM_NODE* get_ddio_oe_of_pad(const CDB_ATOM_NODE* io_pad);
    static CDB_ATOM_NODE* get_ddio_out_of_pad(const CDB_ATOM_NODE* io_pad);
    // And back: the pad of an I/O atom (the atom itself when it is a pad), of a DDIO input and
    // of a DDIO output register.
    CDB_ATOM_NODE* get_pad_atom(const CDB_ATOM_NODE* io_atom) const;
    CDB_ATOM_NODE* get_pad_of_ddio_in(const CDB_ATOM_NODE* ddio_in_atom) const;
    CDB_ATOM_NODE* get_pad_of_ddio_out(const CDB_ATOM_NODE* ddio_out_atom) const;
    // The pad on the complement leg of a pseudo-differential pair whose true leg is `io_pad`.
    CDB_ATOM_NODE* get_pseudo_diff_complement_pad(const CDB_ATOM_NODE* io_pad) const;
    // The I/O clock divider that clocks the pad's DDIO input register.
    static CDB_ATOM_NODE* get_io_clock_divider_of_pad(const CDB_ATOM_NODE* io_pad);
    // The PHY clock buffer that clocks the DDIO output register behind the pad; none where the
    // path is unconnected, constant or reaches another kind of atom (the user's design).
    static CDB_ATOM_NODE* get_phy_clkbuf_of_pad(const CDB_ATOM_NODE* dqs_pad_atom);
    // The PHY clock buffer that clocks the I/O clock divider; none as above.
    static CDB_ATOM_NODE* get_phy_clkbuf_of_io_clock_divider(const CDB_ATOM_NODE* io_clkdiv_atom);

    // The model builders.  The survey reads the netlist and the user's assignments (and makes
    // the PHY clock buffers' nets global); build_cells turns it into the cell tree and answers
    // false, with the cause on the debug trace, when the user's design cannot form one.
    void survey_netlist(FHULM_QX_DQ_NETLIST_SURVEY& survey) const;
    bool build_cells(const FHULM_QX_DQ_NETLIST_SURVEY& survey);
    // The pads of input pins whose current constraint allows exactly one location.
    void collect_fixed_input_pad_gids(const std::vector<CDB_ATOM_NODE*>& pads, std::vector<int>& out) const;
    // The bin tree from the current device; the device's broken invariants are internal errors.
    void build_bins(const std::vector<int>& fixed_input_pad_gids);
    // The IO bin of the pad's gid, made on first request; `created` tells which.
    FHULM_QX_IO_BIN* get_or_create_io_bin(DEV_PAD* pad, bool* created = nullptr);
    // A new PHY clock buffer cell of the edge group, with the PLL that feeds the buffer; null
    // when the buffer is fed by no PLL or by several (the user's design).
    FHULM_QX_PHY_CLKBUF_CELL* create_phy_clkbuf_cell(CDB_ATOM_NODE* phy_clkbuf_atom);

    // Debug aids.  The dumps of the two trees (debug mode; no file for an empty tree), the
    // location line of an atom in the cells dump, the netlist dump before placement and the
    // general debug output after it.
    void dump_bins() const;
    void dump_cells() const;
    void dump_location(std::string& text, int atom_id, unsigned user_source, unsigned placer_source) const;
    void dump_netlist(const char* suffix) const;
    void generate_debug_output() const;
    static void set_test_value(const char* key, const std::string& value);
    // The I/O standard of a pad (DEV_IO_STANDARD_ENUM).
    static int get_io_standard(const CDB_ATOM_NODE* io_pad);

    // The model of the design: the survey, the assignment checks, then the cells and bins; the
    // trees are dumped in debug mode whatever the result.
    bool build_model();

private:
    // DQS pad gid -> the DQS group bins of that pad (size 9 and 18), in creation order.
    using DQS_GROUP_BIN_MAP = std::multimap<int, FHULM_QX_DQS_GROUP_BIN*>;

    FHULM_QX_EDGE_GROUPS_CELL* create_edge_groups_cell(CDB_ATOM_NODE* phy_clkbuf_atom);
    // The steps of build_cells: the survey checked, the DQS groups with their dividers, the edge
    // groups of the PHY clock buffers, and the phase detector and memory clock pair they share.
    bool check_survey(const FHULM_QX_DQ_NETLIST_SURVEY& survey);
    void build_dqs_group_cells(FHULM_QX_CELL_BUILD& b);
    FHULM_QX_EDGE_GROUPS_CELL* edge_groups_of(FHULM_QX_CELL_BUILD& b, CDB_ATOM_NODE* phy_clkbuf_atom);
    bool build_edge_groups_cells(FHULM_QX_CELL_BUILD& b);
    bool attach_shared_cells(FHULM_QX_CELL_BUILD& b);
    FHULM_QX_IO_CLKDIV_CELL* create_io_clkdiv_cell(CDB_ATOM_NODE* io_clkdiv_atom, bool in_dqs_group,
                                                   FHULM_QX_DQS_GROUP_CELL* owner);
    FHULM_QX_DQS_GROUP_BIN* get_or_create_dqs_group_bin(DQS_GROUP_BIN_MAP& dqs_group_bin_map, DEV_PAD* dqs_pad,
                                                        DEV_PAD* dqsb_pad, int size);
    FHULM_QX_CK_CKN_BIN* create_ck_ckn_bin(DEV_PAD* ck_pad, DEV_PAD* ckn_pad);
    void build_edge_groups_bins(const DQS_GROUP_BIN_MAP& dqs_group_bin_map, FHULM_QX_CK_CKN_BIN* ck_ckn_bin);
    void build_io_clkdiv_bins(const DQS_GROUP_BIN_MAP& dqs_group_bin_map, const std::vector<int>& fixed_input_pad_gids);
    std::string pin_line(const char* kind, const FHULM_QX_IO_CELL* cell) const;

    // Where gid's entry of m_gid_io_bin_map is, or goes.
    std::vector<std::pair<int, FHULM_QX_IO_BIN*>>::const_iterator io_bin_slot(int gid) const;

    std::vector<std::pair<int, FHULM_QX_IO_BIN*>> m_gid_io_bin_map;
    std::map<int, FHULM_QX_IO_CLKDIV_BIN*> m_gid_io_clkdiv_map;
    std::vector<FHULM_QX_EDGE_GROUPS_CELL*> m_edge_groups_cell_vec;
    std::vector<FHULM_QX_IO_CELL*> m_io_cells;
    std::vector<FHULM_QX_IO_CELL*> m_ck_io_cells;
    std::vector<FHULM_QX_IO_CLKDIV_CELL*> m_io_clkdiv_cells;
    std::vector<FHULM_QX_PHY_CLKBUF_CELL*> m_phy_clkbuf_cells;
    std::vector<FHULM_QX_PHASE_DETECTOR_CELL*> m_phase_detector_cells;
    std::vector<FHULM_QX_EDGE_GROUPS_BIN*> m_edge_groups_bin_vec;
    std::vector<FHULM_QX_IO_BIN*> m_dqs_bins;
    std::vector<FHULM_QX_IO_BIN*> m_dqsb_bins;
    std::vector<FHULM_QX_IO_CLKDIV_BIN*> m_all_io_clkdiv_bins;
    std::map<int, std::vector<int>> m_phyclk_pad_gids_map;
    FITCC_ENV* m_env;
    FITCC_DEVICE* m_device = nullptr;
    FITCC_DESIGN* m_design = nullptr;
    std::unique_ptr<FHULM_QX_DQ_PLACEMENT_CHECKER> m_checker;
    bool m_debug_mode;
    bool m_ignore_ddr_migratable_flag;
    bool m_enable_test_mode_placement;
    bool m_dump_netlist;
    std::vector<std::unique_ptr<FHULM_QX_DQ_MODEL_ITEM>> m_items;  // every bin and cell, owned
};

// ------------------------------------------------------------------------------ manager and op

// The placement search of the model: greedy per PLL edge group, under director snapshots.
// The placed references written during a trial are journalled with the snapshot that was
// current, and undone when the director returns to a snapshot taken before them.
class FHULM_QX_DQ_PLACER
{
public:
    FHULM_QX_DQ_PLACER(FITCC_ENV* env, FHULM_QX_DQ_PLACEMENT_UTIL* util);

    bool is_placement_disabled() const { return m_disable_placement; }
    // One timed search under an outer snapshot; `msgr` collects the director's refusals.
    bool run_search(FITCC_MSGR* msgr);
    // The edge groups cells in search order (the last search's).
    const std::vector<FHULM_QX_EDGE_GROUPS_CELL*>& get_edge_groups_order() const { return m_edge_groups_order; }
    // Internal error for a cell without placement.
    static void assert_all_placed(FHULM_QX_DQ_PLACEMENT_UTIL* util);

private:
    bool search_edge_groups(FITCC_MSGR* msgr);
    void order_edge_groups_cells();
    int weigh_dqs_group_cell(FHULM_QX_DQS_GROUP_CELL* cell);
    bool place_phy_clkbuf(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr);
    bool place_phase_detector(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr);
    bool place_dqs_groups(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr);
    bool place_ck_ckn(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr);
    bool place_standalone_io_clkdivs(FHULM_QX_EDGE_GROUPS_CELL* cell, FHULM_QX_EDGE_GROUPS_BIN* bin, FITCC_MSGR* msgr);
    bool place_dqs_group(FHULM_QX_DQS_GROUP_CELL* cell, FHULM_QX_DQS_GROUP_BIN* bin, FITCC_MSGR* msgr);
    bool place_pins(const std::vector<FHULM_QX_IO_CELL*>& cells, const std::vector<FHULM_QX_IO_BIN*>& bins, bool dq,
                    FITCC_MSGR* msgr);
    bool place_io_cell(FHULM_QX_IO_CELL* cell, FHULM_QX_IO_BIN* bin, FITCC_MSGR* msgr);
    bool place_io_clkdiv_cell(FHULM_QX_IO_CLKDIV_CELL* cell, FHULM_QX_IO_CLKDIV_BIN* bin, FITCC_MSGR* msgr);
    // Asks the director for the atom at the location and adds the constraint when it agrees.
    bool constrain(const CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT& location, const char* success,
                   const char* failure, const char* add_failure, FITCC_MSGR* msgr);

    // Snapshots with the journal of placed references.
    int save_snapshot();
    void restore_snapshot(int snapshot);
    void pop_snapshot(int snapshot);
    template <typename BIN, typename CELL>
    void record_placed_cell(BIN* bin, CELL* cell);
    template <typename CELL, typename BIN>
    void record_placed_bin(CELL* cell, BIN* bin);

    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it places
    FHULM_QX_DQ_PLACEMENT_UTIL* m_util;
    bool m_disable_placement;
    std::vector<FHULM_QX_EDGE_GROUPS_CELL*> m_edge_groups_order;
    std::map<const FHULM_QX_EDGE_GROUPS_CELL*, std::vector<FHULM_QX_DQS_GROUP_CELL*>> m_dqs_group_order;
    std::map<const FHULM_QX_EDGE_GROUPS_CELL*, std::vector<FHULM_QX_IO_CLKDIV_CELL*>> m_io_clkdiv_order;
    std::map<const FHULM_QX_DQS_GROUP_CELL*, std::vector<FHULM_QX_IO_CELL*>> m_dq_order;
    std::map<const FHULM_QX_DQS_GROUP_CELL*, std::vector<FHULM_QX_IO_CELL*>> m_dm_order;
    std::vector<std::function<void()>> m_journal;            // undo steps, oldest first
    std::vector<std::pair<int, std::size_t>> m_snapshots;    // open snapshots and their journal marks
};

// The op owns the model and the placer.
class FHULM_QX_DQ_PLACEMENT_OP
{
public:
    explicit FHULM_QX_DQ_PLACEMENT_OP(FITCC_ENV* env);

    FHULM_QX_DQ_PLACEMENT_UTIL* get_util() const { return m_util.get(); }
    FHULM_QX_DQ_PLACER* get_placer() const { return m_placer.get(); }
    // The netlist dump, the model and the checks of the model against the device.
    bool prepare();
    bool placement_op();
    bool post_placement_op();
    // Whether the pin may take the proposed location (the director's question).
    bool check_pin_location(CDB_ATOM_NODE* atom, const FMAIN_LOCATION_CONSTRAINT* constraint,
                            FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr);

private:
    [[maybe_unused]] FITCC_ENV* m_env;  // the fit it serves
    std::unique_ptr<FHULM_QX_DQ_PLACEMENT_UTIL> m_util;
    std::unique_ptr<FHULM_QX_DQ_PLACER> m_placer;
};

// The placement manager of the QX memory pins: one per compile, answering the director's
// location questions through its op.  Destroying it frees the op with its model.
class FHULM_QX_DQ_PLACEMENT_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    // The manager of the compile, made (with its op) on the first call.
    static FHULM_QX_DQ_PLACEMENT_MANAGER* create(FITCC_ENV* env);
    static void destroy();
    static FHULM_QX_DQ_PLACEMENT_MANAGER* get_manager();
    static FHULM_QX_DQ_PLACEMENT_OP* create_dqs_op(FITCC_ENV* env);

    FHULM_QX_DQ_PLACEMENT_OP* get_op() const { return m_dqs_op.get(); }

    bool is_legal_location(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                           FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) override;
    bool is_legal_new_atom(int atom_id, FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr) override;
    bool are_refreshed_constraints_legal(FITCC_MSGR* msgr) override;
    void location_constraint_added(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint) override;
    void snapshot_restored() override;
    bool may_apply_constraints_permanently() override;

private:
    explicit FHULM_QX_DQ_PLACEMENT_MANAGER(FITCC_ENV* env);
    ~FHULM_QX_DQ_PLACEMENT_MANAGER() override;

    FITCC_ENV* m_env;
    std::unique_ptr<FHULM_QX_DQ_PLACEMENT_OP> m_dqs_op;
};
