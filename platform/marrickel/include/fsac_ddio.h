// The DDIO register placement of the fitter library: bins (placement slots, numbered by
// global id), bin groups (the bins of one LAB and of the I/Os beside it), cells (one atom
// each) and cell groups (the atoms that must go to one bin group together).
//
// A global id here is a location index of the environment's FITCC_DEVICE: it gives the bin's
// (x, y, sub-location) and so its location constraint (source 0x20000000).
//
// FSAC_DDIO_PLACEMENT_OP_BASE owns every bin, bin group, cell and cell group.  initialize()
// builds the bin groups (slot 1) and then the cell groups (slot 2); place() offers every cell
// group that is not locked yet to the bin groups in creation order through slot 6, which asks
// slot 5 and stops at the first bin group that takes it, and hands each group's registers to
// the design as one DDIO register group (FITCC_DESIGN::add_ddio_register_group), which the fit's
// placement keeps in one LAB.
#pragma once

#include "fsac_ops.h"

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

enum FSAC_DDIO_ATOM_TYPE : int
{
    FSAC_DDIO_ATOM_UNKNOWN = 0,
    FSAC_DDIO_ATOM_IO_PAD = 1,
    FSAC_DDIO_ATOM_IO_BUFFER = 2,
    FSAC_DDIO_ATOM_MUX_LUT = 3,
    FSAC_DDIO_ATOM_FF_HIGH = 4,
    FSAC_DDIO_ATOM_FF_LOW = 5,
    FSAC_DDIO_ATOM_FF_LATCH = 6,
    FSAC_DDIO_ATOM_FF = 7
};

enum FSAC_DDIO_IO_TYPE : int
{
    FSAC_DDIO_IO_NONE = 0,
    FSAC_DDIO_IO_ANY = 1,
    FSAC_DDIO_IO_OUTPUT = 2,
    FSAC_DDIO_IO_INPUT = 3
};

enum FSAC_DDIO_GROUP_TYPE : int
{
    FSAC_DDIO_GROUP_INPUT = 0,
    FSAC_DDIO_GROUP_OUTPUT = 1
};

class FSAC_DDIO_BIN;
class FSAC_DDIO_BIN_GROUP;
class FSAC_DDIO_CELL_GROUP;

class MARRICKEL_EXPORT FSAC_DDIO_CELL
{
public:
    FSAC_DDIO_CELL(int atom_id, FSAC_DDIO_ATOM_TYPE type) : m_atom_id(atom_id), m_type(type) {}
    int get_atom_id() const { return m_atom_id; }
    FSAC_DDIO_ATOM_TYPE get_atom_type() const { return m_type; }
    FSAC_DDIO_BIN* get_bin() const { return m_bin; }
    bool is_placed() const { return m_bin != nullptr; }
    // Register types of the logic cell: 4 to 7.
    static bool is_fsac_ddio_lcell_ff(FSAC_DDIO_ATOM_TYPE type);

private:
    friend class FSAC_DDIO_BIN;
    int m_atom_id;
    FSAC_DDIO_ATOM_TYPE m_type;
    FSAC_DDIO_BIN* m_bin = nullptr;
};

class MARRICKEL_EXPORT FSAC_DDIO_BIN
{
public:
    FSAC_DDIO_BIN(DEV_ELEMENT_ENUM element, int gid) : m_element(element), m_gid(gid) {}
    DEV_ELEMENT_ENUM get_element() const { return m_element; }
    int get_gid() const { return m_gid; }
    FSAC_DDIO_CELL* get_cell() const { return m_cell; }
    bool is_empty() const { return m_cell == nullptr; }
    // A bin takes one cell; placing into a full bin, or a placed cell, is an internal error.
    void place_cell(FSAC_DDIO_CELL* cell);
    void unplace_cell();
    // The element that holds atoms of the type: pad 610, buffer 607, LUT 516, register 604.
    static DEV_ELEMENT_ENUM atom_type_to_bin_type(FSAC_DDIO_ATOM_TYPE type);

private:
    DEV_ELEMENT_ENUM m_element;
    int m_gid;
    FSAC_DDIO_CELL* m_cell = nullptr;
};

class MARRICKEL_EXPORT FSAC_DDIO_BIN_GROUP
{
public:
    FSAC_DDIO_BIN_GROUP() = default;
    void set_lab_gid(int gid) { m_lab_gid = gid; }
    int get_lab_gid() const { return m_lab_gid; }
    void insert_ddio_lcell_bin(FSAC_DDIO_BIN* bin);
    void insert_ddio_io_bin(FSAC_DDIO_BIN* bin, FSAC_DDIO_IO_TYPE io_type);
    const std::vector<FSAC_DDIO_BIN*>& get_lcell_bins() const { return m_lcell_bins; }
    const std::vector<std::pair<FSAC_DDIO_BIN*, FSAC_DDIO_IO_TYPE>>& get_io_bins() const { return m_io_bins; }
    void set_region_constraint(const FMAIN_LOCATION_CONSTRAINT& region) { m_region = region; }
    const FMAIN_LOCATION_CONSTRAINT& get_region_constraint() const { return m_region; }

    // The first empty logic-cell bin of that element; null when there is none.
    FSAC_DDIO_BIN* get_empty_lcell_bin(DEV_ELEMENT_ENUM bin_type) const;
    // The empty I/O bins of the atom type's element whose I/O type suits `io_type`
    // (FSAC_DDIO_IO_ANY suits every type), in insertion order.
    void get_empty_io_bin_vec(FSAC_DDIO_ATOM_TYPE type, const CDB_ATOM_NODE* atom, FSAC_DDIO_IO_TYPE io_type,
                              std::vector<FSAC_DDIO_BIN*>& bins) const;
    // Whether the group has enough empty bins of each element for the cells not placed yet.
    // `msg` (may be null) is the caller's legality message; the check adds nothing to it.
    bool is_legal_to_place_ddio_group(const FSAC_DDIO_CELL_GROUP* cell_group, MSG_I* msg) const;

private:
    int m_lab_gid = -1;
    std::vector<FSAC_DDIO_BIN*> m_lcell_bins;
    std::vector<std::pair<FSAC_DDIO_BIN*, FSAC_DDIO_IO_TYPE>> m_io_bins;
    FMAIN_LOCATION_CONSTRAINT m_region;
};

class MARRICKEL_EXPORT FSAC_DDIO_CELL_GROUP
{
public:
    FSAC_DDIO_CELL_GROUP(int id, FSAC_DDIO_IO_TYPE io_type, FSAC_DDIO_GROUP_TYPE group_type)
        : m_id(id), m_io_type(io_type), m_group_type(group_type)
    {
    }
    int get_id() const { return m_id; }
    FSAC_DDIO_IO_TYPE get_io_type() const { return m_io_type; }
    FSAC_DDIO_GROUP_TYPE get_group_type() const { return m_group_type; }
    const std::vector<std::unique_ptr<FSAC_DDIO_CELL>>& get_cells() const { return m_cells; }
    FSAC_DDIO_BIN_GROUP* get_locked_bin_group() const { return m_locked; }
    void lock_to_bin_group(FSAC_DDIO_BIN_GROUP* group) { m_locked = group; }

private:
    friend class FSAC_DDIO_PLACEMENT_OP_BASE;
    int m_id;
    FSAC_DDIO_IO_TYPE m_io_type;
    FSAC_DDIO_GROUP_TYPE m_group_type;
    std::vector<std::unique_ptr<FSAC_DDIO_CELL>> m_cells;
    FSAC_DDIO_BIN_GROUP* m_locked = nullptr;
};

class MARRICKEL_EXPORT FSAC_DDIO_PLACEMENT_OP_BASE
{
public:
    explicit FSAC_DDIO_PLACEMENT_OP_BASE(FITCC_ENV* env);
    virtual ~FSAC_DDIO_PLACEMENT_OP_BASE();                                                          // 0
    virtual bool build_ddio_bin_groups() = 0;                                                        // 1
    virtual bool build_ddio_cell_groups() = 0;                                                       // 2
    virtual void get_atom_location_constraint(const CDB_ATOM_NODE* atom, FMAIN_LOCATION_CONSTRAINT& out) = 0;  // 3
    // Slot 4: true when every cell group ended locked to a bin group.
    virtual bool place();
    virtual bool try_place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group, FSAC_DDIO_CELL_GROUP* cell_group,
                                                   MSG_I* msg) = 0;                                   // 5
    // Slot 6: slot 5 with a fresh legality message; the message is dropped.
    virtual bool place_cell_group_in_bin_group(FSAC_DDIO_BIN_GROUP* bin_group, FSAC_DDIO_CELL_GROUP* cell_group);

    // Slots 1 and 2 in order; false when one of them fails.
    bool initialize();

    // Ownership and look-ups for the family's slots.
    FSAC_DDIO_BIN_GROUP* create_ddio_bin_group();
    FSAC_DDIO_BIN* create_ddio_bin(DEV_ELEMENT_ENUM element, int gid);
    void insert_ddio_bin_group_into_hash(FSAC_DDIO_BIN_GROUP* group, int gid);
    void insert_ddio_bin_into_hash(FSAC_DDIO_BIN* bin, int gid);
    FSAC_DDIO_BIN* get_ddio_bin_for_gid(int gid) const;
    FSAC_DDIO_BIN_GROUP* get_ddio_bin_group_for_gid(int gid) const;
    // The smallest region holding the locations of the ids (ids the device lacks are ignored);
    // floating when none is known.
    FMAIN_LOCATION_CONSTRAINT get_region_constraint_for_gid_list(const std::vector<int>& gids) const;
    // The bin's exact location; an id the device lacks is an internal error.
    FMAIN_LOCATION_CONSTRAINT get_bin_location_constraint(const FSAC_DDIO_BIN* bin) const;
    bool cell_group_already_exists(const std::vector<int>& atom_ids) const;
    // A cell per atom, typed from the atom (pad, buffer, logic cell, register); an id without
    // an atom is an internal error.
    FSAC_DDIO_CELL_GROUP* construct_cell_group_for_ddio_atoms(const std::vector<int>& atom_ids, FSAC_DDIO_IO_TYPE io_type,
                                                              FSAC_DDIO_GROUP_TYPE group_type);
    const std::vector<std::unique_ptr<FSAC_DDIO_CELL_GROUP>>& get_cell_groups() const { return m_cell_groups; }

    FSAC_DDIO_PLACEMENT_OP_BASE(const FSAC_DDIO_PLACEMENT_OP_BASE&) = delete;
    FSAC_DDIO_PLACEMENT_OP_BASE& operator=(const FSAC_DDIO_PLACEMENT_OP_BASE&) = delete;

protected:
    FITCC_ENV* m_env;
    FITCC_DESIGN* m_design;
    FITCC_DEVICE* m_device;
    std::vector<FSAC_DDIO_BIN_GROUP*> m_ddio_bin_group_vec;
    std::vector<FSAC_DDIO_BIN*> m_ddio_bin_vec;
    int m_num_ddio_bin_groups = 0;
    int m_num_ddio_bins = 0;
    int m_max_x = 0;
    int m_max_y = 0;
    bool m_report = false;

private:
    // The bins of every LAB beside the I/O ring, thousands on the smallest device, are made for
    // each fit: they are kept in blocks and found by gid through hashes, not a node each.
    std::deque<FSAC_DDIO_BIN_GROUP> m_owned_bin_groups;
    std::deque<FSAC_DDIO_BIN> m_owned_bins;
    std::vector<std::unique_ptr<FSAC_DDIO_CELL_GROUP>> m_cell_groups;
    std::unordered_map<int, FSAC_DDIO_BIN*> m_bin_hash;
    std::unordered_map<int, FSAC_DDIO_BIN_GROUP*> m_bin_group_hash;
    FMAIN_LIVE_OBJECT m_live{"FSAC_DDIO_PLACEMENT_OP_BASE"};
};
