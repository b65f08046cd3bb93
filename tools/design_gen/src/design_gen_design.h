// The design the generator makes: atoms with their sites, the connections between them, the
// routes of the nets, and the netlists, die, device data and timing models made from them.
// Internal to the generator.
#pragma once

#include "design_gen.h"
#include "design_gen_die.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_NETLIST_BUILDER;

namespace design_gen
{
struct HARD_BLOCKS;  // design_gen_hard_blocks.h

// The regions of the grid where kinds of atoms are placed.
enum REGION : int
{
    REGION_LOGIC,    // logic blocks
    REGION_RAM,      // RAM columns
    REGION_DSP,      // DSP columns
    REGION_IO,       // the left and right columns
    REGION_SPECIAL,  // the bottom row between the I/O columns
    REGION_COUNT
};
REGION region_of(DESIGN_GEN_KIND kind);

struct ATOM
{
    CDB_ATOM_NODE* node = nullptr;
    DESIGN_GEN_KIND kind = DESIGN_GEN_LOGIC;
    int x = -1;
    int y = -1;
    int site = -1;
    unsigned char pins_used = 0;  // input pins taken, one bit each
};

// A connection from the output of `driver` into an input term of `sink`.  Direct connections
// (carry chains) are hard-wired and not routed; a clock connection goes over a spine.
struct CONNECTION
{
    int driver = -1;
    int sink = -1;
    CDB_ATOM_ITERM* term = nullptr;
    int pin = -1;  // input pin of the sink's site; -1 for a direct connection
    bool clock = false;
};

// One element of a net's route: its gid, the index of its parent in the route (-1 for the
// driver's output pin) and, for an input pin, the connection it ends.
struct ROUTE_ELEMENT
{
    unsigned gid = 0;
    int parent = -1;
    int connection = -1;
};

// A place where a net's route can be continued: the block an element ends in.
struct ROUTE_END
{
    int x, y, element;
};

struct NET
{
    int driver = -1;
    DB_OUTPUT_PORT_TYPE port = DESIGN_GEN_OUTPUT_PORT;
    int spine = -1;                 // the spine of a clock net
    std::vector<int> connections;   // routed connections, in order
    std::vector<ROUTE_ELEMENT> route;
};

class DESIGN final : public DESIGN_GEN_DESIGN
{
public:
    DESIGN(const DESIGN_GEN_REQUEST& request, DEV_DEVICE_ENUM device, DEV_FAMILY_ENUM family);
    ~DESIGN() override;

    // Makes everything (atoms, the extensions' additions, routes, netlists, die); false with
    // `error`.
    bool make_all(const std::vector<std::shared_ptr<DESIGN_GEN_EXTENSION>>& extensions, std::string* error);

    int get_part() const override { return m_request.part; }
    DEV_DEVICE_ENUM get_device() const override { return m_device; }
    DEV_FAMILY_ENUM get_family() const override { return m_family; }
    CDB_ATOM_NETLIST* get_atom_netlist() const override;
    CDB_RE_NETLIST* get_re_netlist() const override { return m_re_netlist.get(); }
    std::shared_ptr<const DYGR_DIE_DESCRIPTION> get_die() const override { return m_die_description; }
    int get_grid_width() const override { return m_die.nx(); }
    int get_grid_height() const override { return m_die.ny(); }
    std::int64_t get_atom_count(DESIGN_GEN_KIND kind) const override;
    std::int64_t get_atom_count() const override { return static_cast<std::int64_t>(m_atoms.size()); }
    bool install(std::string* error) override;
    std::int64_t get_net_count() const override { return static_cast<std::int64_t>(m_nets.size()); }
    DESIGN_GEN_NET get_net(std::int64_t index) const override;
    std::vector<std::int64_t> get_nets_of(const CDB_ATOM_NODE* atom) const override;
    bool move_atom(CDB_ATOM_NODE* atom, std::vector<std::int64_t>* changed, std::string* error) override;
    CDB_ATOM_NODE* add_foreign_atom(std::string* error) override;
    bool route_net_off_device(std::int64_t index, std::string* error) override;
    std::string serialize() const override;
    const std::vector<DESIGN_GEN_TIMED_BLOCK>& get_hard_blocks() const override;

    // --- For the build view of extensions --------------------------------------------------
    std::uint64_t next_random();
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND kind, const std::string& name, std::string* error);
    bool connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to, DB_INPUT_PORT_TYPE to_port,
                 int to_literal, std::string* error);
    CDB_ATOM_TYPE type_for(DESIGN_GEN_KIND kind) const;
    const std::vector<CDB_ATOM_TYPE>& types_of(DESIGN_GEN_KIND kind) const { return m_types[static_cast<std::size_t>(kind)]; }

private:
    bool make(std::string* error);
    bool size_grid(std::string* error);
    REGION region_at(int x, int y) const;
    bool place(int atom, DESIGN_GEN_KIND kind, int fill, std::string* error);
    int new_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND kind, const std::string& name);
    void make_atoms();
    void make_connections();
    // Gives each clock buffer that drives nothing a sink.
    void drive_idle_clocks();
    // A connection into a free input pin of the sink (data or clock); false when it has none.
    bool add_connection(int driver, int sink, DB_INPUT_PORT_TYPE port, int literal, bool clock);
    void add_direct(int driver, int sink, DB_INPUT_PORT_TYPE port);
    int pick_driver(int sink);
    // The output port whose net the atom drives (DESIGN_GEN_OUTPUT_PORT unless m_driver_ports
    // names another).
    DB_OUTPUT_PORT_TYPE output_port_of(int driver) const;
    void group_nets();
    bool route_all(std::string* error);
    bool route_net(int net, std::string* error);
    int claim_element(int net, unsigned gid, int parent, int connection);
    bool walk(int net, int* x, int* y, int* element, int to_x, int to_y, std::vector<ROUTE_END>* ends);
    bool search(int net, std::vector<ROUTE_END>& ends, int to_x, int to_y, int* x, int* y, int* element);
    void release_route(int net);
    bool build_re_netlist(std::string* error);
    int atom_index(const CDB_ATOM_NODE* atom) const;
    // The hard blocks' data and the chip entry (design_gen_hard_blocks.cpp): made once the design
    // is routed, handed to the stand-ins by install.
    bool make_hard_blocks(std::string* error);
    bool install_chip(std::string* error);
    // Gives the open revision the chip entry of the design's current netlists (after install, and
    // again when a move or a net routed off the device makes a new routing netlist).
    bool set_chip_entry(std::string* error);
    // The routing netlist made anew; the chip entry follows it when the design is installed.
    bool rebuild_re_netlist(std::string* error);

    DESIGN_GEN_REQUEST m_request;
    std::uint64_t m_serial;  // tells designs apart: the installed one is remembered by it
    DEV_DEVICE_ENUM m_device;
    DEV_FAMILY_ENUM m_family;
    std::uint64_t m_counter = 0;
    DIE m_die{0, 0};
    std::unique_ptr<CDB_ATOM_NETLIST_BUILDER> m_builder;
    std::unique_ptr<CDB_RE_NETLIST> m_re_netlist;
    std::shared_ptr<const DYGR_DIE_DESCRIPTION> m_die_description;
    std::vector<ATOM> m_atoms;
    std::vector<int> m_atom_of_id;          // atom id -> index into m_atoms (-1: not the generator's)
    std::vector<CONNECTION> m_connections;
    std::vector<NET> m_nets;
    std::vector<int> m_net_of_driver;       // atom index -> net index, -1
    std::vector<int> m_owner;               // gid -> net index, -1 free
    std::vector<int> m_site_atom;           // (block * SITES + site) -> atom index, -1 free
    std::vector<int> m_region_cursor;       // per region: the next block index to search
    std::vector<std::vector<std::int64_t>> m_region_blocks;  // per region: its blocks in fill order
    std::vector<int> m_clock_sources;       // atom indexes of the spines' drivers
    std::vector<std::int64_t> m_kind_counts;
    std::vector<std::vector<CDB_ATOM_TYPE>> m_types;  // per kind: the family's types
    std::map<int, DB_OUTPUT_PORT_TYPE> m_driver_ports;  // drivers whose net leaves another port
    std::shared_ptr<HARD_BLOCKS> m_hard_blocks;  // last: gone before the atoms it names
};
}  // namespace design_gen
