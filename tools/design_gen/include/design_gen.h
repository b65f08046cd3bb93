// The design generator: placed and routed designs of a catalogue device, made the same way on
// every run and every platform, for callers that need the suite's side of a job (a netlist the
// fitter placed and the router routed, the die it sits on, the device data and the timing
// models of the device) without the suite.
//
// A design is made from a DESIGN_GEN_REQUEST: the catalogue part, a seed and the number of atoms
// of each kind (design_gen_request_for_size spreads a total over the kinds the part's family has).
// The generator
//   1. places the atoms of every kind on the sites of a die grid sized for the design: logic
//      cells (some in carry chains crossing blocks) and registers in logic blocks, block RAM
//      and DSP blocks in their columns, I/O buffers with their pads, DDIO registers, DQS logic
//      and LVDS/SERDES blocks in the I/O columns, PLLs, clock buffers, transceivers and the
//      hard blocks in the bottom row;
//   2. connects them (Rent-like locality: most inputs come from the same or a near block, a
//      few from across the die; registers take a global clock; carry chains are hard-wired);
//   3. runs every extension of the request in order: an extension adds atoms and connections of
//      its caller's own (I/O standards, DQ/DQS groups, settings) through DESIGN_GEN_DRAFT;
//   4. routes every connection that is not hard-wired on the die's routing graph: output pin,
//      local line or horizontal and vertical wires of one and four blocks, local line, input
//      pin; clocks over a global clock spine, the clock line of each row's first block and the
//      clock lines of the row's blocks;
//   5. describes the device (basic, package, die and routing-switch data) and the timing-model
//      tree of each timing model, slow values above fast ones (design_gen_timing.h).
// DESIGN_GEN_DESIGN::install makes all of it the current world of the stand-ins: the device
// data of the part (DMGR_UTILITY::create_device(part) then makes the device), its die, its
// timing models with the corner of each, the circuit simulator's routing corner factor of each
// model (the slow model's routing slower than the fast one's), the I/O process model of each
// model and corner, the open revision "top" with the design's chip entry (the part at 1,100 mV
// and 0 .. 85 degrees C, each model's corner the one of those conditions, the netlists), and the
// hard-block timing data of its hard blocks (DESIGN_GEN_TIMED_BLOCK).
//
// What a caller passes is checked like outside input: a part that is no catalogue part or
// whose family has no timing classes, negative or oversized counts, an extension that fails,
// a design that does not fit the generator's largest die all give false or null with `error`
// naming the fault;
// nothing is half made.
//
// Nothing is random across runs: every choice comes from a counter-based generator seeded by
// the request's seed, and nothing depends on addresses, hash order or the platform; the same request
// gives the same bytes (DESIGN_GEN_DESIGN::serialize).  Time and memory grow linearly with
// the number of atoms.
//
// Threads: a design belongs to one thread while it is made, changed or installed; once
// installed, any thread may read its netlists.  install replaces the stand-ins' current world,
// which belongs to the process, so one design at a time is installed.
#pragma once

#include "cdb_atom_netlist.h"
#include "cdb_port_types.h"
#include "cdb_re_netlist.h"
#include "db_port_id.h"
#include "dat_timing_models.h"
#include "dstr_enums.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#define DESIGN_GEN_EXPORT __attribute__((visibility("default")))

struct DYGR_DIE_DESCRIPTION;
class DESIGN_GEN_DESIGN;

// The kinds of atoms a request counts.  Carry chains count logic cells that sit in a chain
// (chains of DESIGN_GEN_REQUEST::carry_chain_length); DQS counts the atoms of the DQS logic (DQS
// delay chains, configurations, enable controls, DLLs, ...); the hard blocks are the family's
// (JTAG, CRC, oscillator, remote update, ...).  The atoms of a kind take the family's types of
// that kind in turn (design_gen's list of the types its group's calculator visits).
enum DESIGN_GEN_KIND : int
{
    DESIGN_GEN_LOGIC = 0,
    DESIGN_GEN_CARRY,
    DESIGN_GEN_REGISTER,
    DESIGN_GEN_RAM,
    DESIGN_GEN_DSP,
    DESIGN_GEN_PLL,
    DESIGN_GEN_CLOCK,
    DESIGN_GEN_IO_INPUT,
    DESIGN_GEN_IO_OUTPUT,
    DESIGN_GEN_DDIO,
    DESIGN_GEN_DQS,
    DESIGN_GEN_LVDS,
    DESIGN_GEN_TRANSCEIVER,
    DESIGN_GEN_HARD_BLOCK,
    DESIGN_GEN_KIND_COUNT
};

// "logic", "carry", ... ; "" for a value outside the enumeration.
DESIGN_GEN_EXPORT const char* design_gen_kind_name(DESIGN_GEN_KIND kind);

// The ports the generator's atoms use: every atom has up to four routed data inputs and one
// routed output; registers take their clock on DESIGN_GEN_CLOCK_PORT, carry chains run from
// DESIGN_GEN_CARRY_OUT to DESIGN_GEN_CARRY_IN.
constexpr DB_INPUT_PORT_TYPE DESIGN_GEN_DATA_PORTS[4] = {DB_INPUT_PORT_TYPE(12), DB_INPUT_PORT_TYPE(13),
                                                         DB_INPUT_PORT_TYPE(14), DB_INPUT_PORT_TYPE(15)};
constexpr DB_INPUT_PORT_TYPE DESIGN_GEN_CLOCK_PORT = DB_INPUT_PORT_TYPE(1);
constexpr DB_INPUT_PORT_TYPE DESIGN_GEN_CARRY_IN = DB_INPUT_PORT_TYPE(16);
constexpr DB_OUTPUT_PORT_TYPE DESIGN_GEN_OUTPUT_PORT = DB_OUTPUT_PORT_TYPE(9);
constexpr DB_OUTPUT_PORT_TYPE DESIGN_GEN_CARRY_OUT = DB_OUTPUT_PORT_TYPE(10);

// The design in progress (a draft), as an extension sees it: the family, the atoms placed so far, and
// calls that add atoms and connections to be routed with the generator's own.
class DESIGN_GEN_EXPORT DESIGN_GEN_DRAFT
{
public:
    virtual ~DESIGN_GEN_DRAFT() = default;
    virtual int get_part() const = 0;
    virtual DEV_FAMILY_ENUM get_family() const = 0;
    virtual CDB_ATOM_NETLIST* get_netlist() const = 0;
    // The atom type the family uses for atoms of a kind (its first, where it has several);
    // CDB_ATOM_TYPE_MAX when the family has no atom of that kind.
    virtual CDB_ATOM_TYPE get_atom_type(DESIGN_GEN_KIND kind) const = 0;
    // Every atom type of the kind the family has, in a fixed order (empty: none).
    virtual std::vector<CDB_ATOM_TYPE> get_atom_types(DESIGN_GEN_KIND kind) const = 0;
    // A new atom of `type`, placed at the next free site of the region where atoms of
    // `placed_as` go (I/O kinds in the I/O columns, and so on).  Null, with `error`, when the
    // type is outside 0 .. CDB_ATOM_TYPE_MAX - 1 or the region is full.
    virtual CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND placed_as, const std::string& name,
                                    std::string* error) = 0;
    // A connection from the output `from_port` of `from` into the input `to_port` (literal
    // `to_literal`) of `to`, routed with the others.  False, with `error`, for an atom of
    // another netlist, or an input that has a source already.
    virtual bool connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to,
                         DB_INPUT_PORT_TYPE to_port, int to_literal, std::string* error) = 0;
    // The next number of the generator's seeded sequence (the same on every run).
    virtual std::uint64_t next_random() = 0;
};

// Adds a caller's own atoms and connections before routing.  An extension that answers false
// ends the build (its error is the build's error).
class DESIGN_GEN_EXPORT DESIGN_GEN_EXTENSION
{
public:
    virtual ~DESIGN_GEN_EXTENSION() = default;
    virtual bool extend(DESIGN_GEN_DRAFT& draft, std::string* error) = 0;
};

struct DESIGN_GEN_REQUEST
{
    int part = -1;                 // a catalogue part (DEV_PART_MANAGER) of a family with timing classes
    std::uint64_t seed = 1;
    std::array<int, DESIGN_GEN_KIND_COUNT> counts{};  // atoms per kind, 0 .. 2,000,000 in all
    int carry_chain_length = 12;   // logic cells per carry chain, 2 .. 64
    int max_fanout = 24;           // fan-out of a data net, 1 .. 256 (clocks are not limited)
    // Free sites kept per kind for the atoms that extensions add (add_atom), 0 .. 1,000,000 each.
    std::array<int, DESIGN_GEN_KIND_COUNT> reserve{};
    std::vector<std::shared_ptr<DESIGN_GEN_EXTENSION>> extensions;  // run in order before routing
};

// A request for `atoms` atoms (100 .. 2,000,000) of the part: logic cells, carry chains and
// registers take most, every other kind the family has its share (at least one each), kinds
// the family does not have none.  False, with `error`, for a part the generator does not take
// or a size outside the range.
DESIGN_GEN_EXPORT bool design_gen_request_for_size(int part, std::int64_t atoms, DESIGN_GEN_REQUEST* request,
                                                std::string* error);

// The parts the generator takes: one catalogue part of every family that has timing classes
// (family groups A, B and C), in family order.
DESIGN_GEN_EXPORT std::vector<int> design_gen_parts();

// One routing element of a routed net, as its RC network: the element's gid, the index of the
// element that drives it in the net's list (-1 for the net's first element, the driver's output
// pin), its wire resistance and capacitance (ohm, fF) and length (um), and for a sink the input
// term it enters.  The wires are not the whole network behind the timing service's interconnect
// delays: each stage it simulates adds its driver switch's resistance and output capacitance,
// the switches on the wire as loads by mode, the timing model's corner factor and an input
// edge.  The timing service hands over every stage it ran, by the gids of these elements
// (tis_rc_stage.h).
struct DESIGN_GEN_RC_ELEMENT
{
    unsigned gid = 0;
    int parent = -1;
    double r_ohm = 0;
    double c_ff = 0;
    int length_um = 0;
    const CDB_ATOM_ITERM* sink = nullptr;
};

// A routed net: the output term that drives it, its sinks in routing order and its elements,
// each after the element that drives it.
struct DESIGN_GEN_NET
{
    const CDB_ATOM_OTERM* driver = nullptr;
    std::vector<const CDB_ATOM_ITERM*> sinks;
    std::vector<DESIGN_GEN_RC_ELEMENT> elements;
};

// A hard block whose cell delays the hard-block timing flow gives (the blocks of families 8, 9,
// 12, 18 and 51): its atom, the block's netlist type in the hard-block timing data, and the arcs
// that data gives the atom, each from an input port to an output port (DB_PORT_ID: direction 0
// input, 1 output; port type; literal).  install() makes the hard-block netlist of the chip entry,
// the netlist type of each block's atom, the type's port translator and its arcs at the corner
// of every timing model (slower models' delays above faster ones).
struct DESIGN_GEN_TIMED_BLOCK
{
    CDB_ATOM_NODE* atom = nullptr;
    int netlist_type = -1;
    std::vector<std::pair<DB_PORT_ID, DB_PORT_ID>> arcs;
};

class DESIGN_GEN_EXPORT DESIGN_GEN_DESIGN
{
public:
    virtual ~DESIGN_GEN_DESIGN() = default;

    virtual int get_part() const = 0;
    virtual DEV_DEVICE_ENUM get_device() const = 0;
    virtual DEV_FAMILY_ENUM get_family() const = 0;
    virtual CDB_ATOM_NETLIST* get_atom_netlist() const = 0;
    // The routing netlist; made again by move_atom and route_net_off_device.  Every atom the
    // build placed has its output pin as routing element, also one whose output drives nothing.
    virtual CDB_RE_NETLIST* get_re_netlist() const = 0;
    virtual std::shared_ptr<const DYGR_DIE_DESCRIPTION> get_die() const = 0;
    // The grid of the die (blocks in x and y) and the sites of one block.
    virtual int get_grid_width() const = 0;
    virtual int get_grid_height() const = 0;
    // Atoms placed as the kind (the request's counts plus the extensions' atoms).
    virtual std::int64_t get_atom_count(DESIGN_GEN_KIND kind) const = 0;
    virtual std::int64_t get_atom_count() const = 0;

    // Makes the design the stand-ins' current world: installs the device data of the part, the
    // die as its routing and placement graph, and the timing-model tree of every timing model
    // in the device's timing data with the model's corner (the loaded corner), the I/O process
    // model of each model and corner (with the buffers' simulation results the family's
    // calculators read), the routing corner scale of each model and the chip entry of revision
    // "top"; then makes the part's device the current device.
    // False, with `error`, when the device cannot be made.  Installing the installed design
    // again (after move_atom, route_net_off_device or add_foreign_atom, which change none of
    // these) keeps its world as it is: the libraries' pointers into it stay valid; a move or a
    // net routed off the device gives the installed chip entry its new routing netlist.
    virtual bool install(std::string* error) = 0;

    // The routed nets, in a fixed order (net i of every call is the same net).
    virtual std::int64_t get_net_count() const = 0;
    virtual DESIGN_GEN_NET get_net(std::int64_t index) const = 0;
    // The nets the atom drives or enters, by index.
    virtual std::vector<std::int64_t> get_nets_of(const CDB_ATOM_NODE* atom) const = 0;

    // Moves a placed atom of a logic block to the nearest free site of another logic block and
    // routes its nets again (every other net keeps its route); `changed`, when given, receives
    // the indexes of the nets routed again.  False, with `error`, for an atom the design did
    // not place or one outside the logic blocks.  The routing netlist is made anew: pointers
    // into the old one are gone.  An installed design must be installed again.
    virtual bool move_atom(CDB_ATOM_NODE* atom, std::vector<std::int64_t>* changed, std::string* error) = 0;

    // Bad designs.  An atom of a type the family's timing classes do not have (placed, its
    // output driving nothing, so that it has no routing element either: the delay trees of a
    // netlist that holds it cannot be built); null when every type is the family's.
    virtual CDB_ATOM_NODE* add_foreign_atom(std::string* error) = 0;
    // Routes net `index` through an element that is not on the die (its last wire's gid moved
    // past the die's elements); false for an index out of range.
    virtual bool route_net_off_device(std::int64_t index, std::string* error) = 0;

    // The design as bytes: atoms with their types, places, terms and connections, then every
    // net's route.  Equal requests give equal bytes.
    virtual std::string serialize() const = 0;

    // The hard blocks of the hard-block timing flow, in atom order (empty for a family the flow
    // does not time).
    virtual const std::vector<DESIGN_GEN_TIMED_BLOCK>& get_hard_blocks() const = 0;
};

// Makes the design of a request (see the file comment); null, with `error`, on bad input.
DESIGN_GEN_EXPORT std::unique_ptr<DESIGN_GEN_DESIGN> design_gen_build(const DESIGN_GEN_REQUEST& request,
                                                                      std::string* error);
