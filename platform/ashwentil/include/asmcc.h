// Services of the assembler framework for the setting objects: the routing proxy, the placement
// of atoms in blocks (the caddy shack), the chip model, the netlist facts, the I/O atom proxy,
// and the free functions that answer questions about connections and routing paths.
//
// Everything here reads the built netlists (atoms: ardwynne; routing: ryelandor) and the
// compile's statics of ASM_MODEL; nothing changes them.  Connections between atoms have a kind
// (direct, block-local, routed: CDB_RE_CONNECTION_KIND), taken from the routing netlist of the
// routing proxy; without a proxy, a connection is routed when its input has a routing input
// object and direct otherwise.  Path searches walk routing elements one at a time: backwards
// from an input through each element's single input, forwards from an output through every
// fan-out.  A walk ends at an element marked source or destination when the caller asks it to,
// at an element with no (single) input, and at sinks; a walk that comes back to an element of
// its own path is a broken routing netlist and ends in a fatal internal error.
#pragma once

#include "asm_model.h"
#include "cdb_re_netlist.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The routing netlist of the compile, as the setting objects see it.
class ASHWENTIL_EXPORT ASM_RE_PROXY
{
public:
    explicit ASM_RE_PROXY(const CDB_RE_NETLIST* netlist) : m_netlist(netlist) {}
    const CDB_RE_NETLIST* get_netlist() const { return m_netlist; }
    // The element that drives a routing input: its source's element, looking past
    // pass-through elements through their single input; null for a null or undriven input, and
    // when the walk runs out of inputs before an element that does more than pass through.
    CDB_RE_NODE* get_first_useful_re_source(const CDB_RE_OBJECT* re_iterm) const;
    // The element's index among the lines of its block; -1 for none (or a null element).
    int get_index(const CDB_RE_NODE* node) const { return node != nullptr ? node->get_index() : -1; }

private:
    const CDB_RE_NETLIST* m_netlist;
};

// Which atom the placement put at a position (block type, index) of the device.
class ASHWENTIL_EXPORT ASMCC_CADDY_SHACK_BASE
{
public:
    virtual ~ASMCC_CADDY_SHACK_BASE();
    // The atom placed there, or null.  `placed_only` asks for atoms the placer put there as
    // against atoms assigned to the position later; this placement knows only placed atoms, so
    // both answer alike.
    virtual CDB_ATOM_NODE* get_target_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long index, bool placed_only) const;

protected:
    // Places `atom` at the position (the last placement of a position wins).
    void place_atom(ASMDB_ARCH_GROUP_BLOCK_TYPE block_type, long index, CDB_ATOM_NODE* atom);

private:
    std::map<std::pair<int, long>, CDB_ATOM_NODE*> m_atoms;
};

// The chip's structure beyond the die: which element of a kind encloses a global id (a
// location lies on a path, in a container, or a routing element belongs to an element), and
// the index of a block in another block type.
class ASHWENTIL_EXPORT ASMCC_CHIP_MODEL
{
public:
    virtual ~ASMCC_CHIP_MODEL();
    // The global id of the element of kind `element` that encloses `gid`; -1 when none does.
    virtual int get_enclosing_element_gid(unsigned gid, DEV_ELEMENT_ENUM element) const;
    // The index of block `index` of type `from` in block type `to`; -1 without an entry.
    virtual long convert_index(long index, ASMDB_ARCH_GROUP_BLOCK_TYPE from, ASMDB_ARCH_GROUP_BLOCK_TYPE to) const;

protected:
    void set_enclosing_element(unsigned gid, DEV_ELEMENT_ENUM element, int container_gid);
    void set_conversion(ASMDB_ARCH_GROUP_BLOCK_TYPE from, ASMDB_ARCH_GROUP_BLOCK_TYPE to, long index, long value);

private:
    std::map<std::pair<unsigned, int>, int> m_enclosing;
    std::map<std::pair<std::pair<int, int>, long>, long> m_conversions;
};

// Facts the framework gathered about the netlist before the phase.
class ASHWENTIL_EXPORT ASMCC_NETLIST_FAQ
{
public:
    explicit ASMCC_NETLIST_FAQ(bool end_of_phase_wanted) : m_end_of_phase_wanted(end_of_phase_wanted) {}
    // Whether settings that are written at the end of a phase are wanted in this compile.
    bool is_end_of_phase_wanted() const { return m_end_of_phase_wanted; }

private:
    bool m_end_of_phase_wanted;
};

// Configuration of I/O atoms as the framework reads it.
class ASHWENTIL_EXPORT ASM_IO_ATOM_PROXY
{
public:
    // The clock source (CDB_ATOM_LEVELING_DELAY_CHAIN_CLOCK_SOURCE_ENUM, 0 to 4) of a leveling
    // delay chain: its setting CGA_ENUM_PHYSICAL_CLOCK_SOURCE (144); -1 for a null atom, an
    // atom that is no leveling delay chain, or one without the setting.
    int get_leveling_delay_clock_source(const CDB_ATOM_NODE* atom) const;
};

// The group's node of the device information tree: the child of the group's index under the
// root's child of the group's type; null when either is missing (or for a null tree or group).
ASHWENTIL_EXPORT const ASMDB_DIRT* asm_get_dirt_for_arch_group(const ASMDB_DIRT* dirt,
                                                               const ASMDB_ARCH_GROUP_BASE* group);

// The base device of a device (the catalogue's).
ASHWENTIL_EXPORT DEV_DEVICE_ENUM asmcc_get_base_device(DEV_DEVICE_ENUM device);

// Whether `iterm` is driven by an output of `source` over a direct (hard-wired) connection,
// or over the block's local routing.
ASHWENTIL_EXPORT bool asm_is_direct_connection(const CDB_ATOM_NODE* source, const CDB_ATOM_ITERM* iterm);
ASHWENTIL_EXPORT bool asm_two_atoms_connected_via_blc(const CDB_ATOM_NODE* source, const CDB_ATOM_ITERM* iterm);
// Whether the output drives anything.
ASHWENTIL_EXPORT bool asm_is_connected(const CDB_ATOM_OTERM* oterm);

// Checks that `iterm` is the input of `atom` at `port`; anything else is a fatal internal
// error.
ASHWENTIL_EXPORT void asm_validate_port_polarity(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm,
                                                 DB_INPUT_PORT_TYPE port);

// The block-local names of a routing element; false, the outputs untouched, for an element
// without them (or a null one).
ASHWENTIL_EXPORT bool asmcc_get_blc_re_string_name(const CDB_RE_NODE* node, DEV_ELEMENT_ENUM& element,
                                                   std::string& name, std::string& line_name, int& block_index);

// Whether the routing that feeds input (port, port_index) of `atom` passes an element of
// `re_type` whose line name is `name`.  The walk starts at the element that drives the
// input's routing object; a positive `max_elements` bounds the number of elements examined
// (0 or less: no bound); with `stop_at_src_or_dest` the walk ends after examining an element
// marked source or destination.  An absent, undriven or constant input, or one without
// routing, answers false.  `found`, when given, receives the matching element (null without
// a match).
ASHWENTIL_EXPORT bool asmcc_check_for_specific_re_on_input_path(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                                                int port_index, CDB_RE_TYPE re_type,
                                                                const std::string& name, int max_elements,
                                                                bool stop_at_src_or_dest, CDB_RE_NODE** found);
// The same for the routing that output (port, port_index) of `atom` drives: every fan-out,
// depth first, starting at the fan-outs of the atom's routing element's output object of that
// port and index.
ASHWENTIL_EXPORT bool asmcc_check_for_specific_re_on_output_path(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                                 int port_index, CDB_RE_TYPE re_type,
                                                                 const std::string& name, int max_elements,
                                                                 bool stop_at_src_or_dest, CDB_RE_NODE** found);
// Whether core routing elements reach input (port, port_index) of `atom`: the elements marked
// core on the walk back from the input up to a source or destination element, nearest first,
// into `core_res` when given.
ASHWENTIL_EXPORT bool asmcc_find_core_res_to_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                                   int port_index, std::vector<CDB_RE_NODE*>* core_res = nullptr);

// The I/O index of an I/O atom and its block type: the pad of the atom (the atom itself, or
// the pad the compile's netlist utilities find for a buffer, DDIO or I/O register), looked up
// by its location in the pin model.  -1 with BLOCK_NO_TYPE when the atom has no placed pad or
// the model does not know its location.  `io_kind` names the kind of I/O asked for; callers
// pass 14 and every value answers alike here.  The device data is the compile's.  A null pin
// model is a fatal internal error.
ASHWENTIL_EXPORT long asmcc_calculate_io_index(const CDB_ATOM_NODE* atom, int io_kind, const ASM_DDB_PROXY* ddb,
                                               const ASMIO_MODULAR_IO_PIN_MODEL* pin_model,
                                               ASMDB_ARCH_GROUP_BLOCK_TYPE& block_type);
