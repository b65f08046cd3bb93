/*
 * Builds a synthetic placed and routed design from a request and a seed. make() sizes a square
 * die, places atoms region by region and joins them with random but repeatable connections.
 * group_nets, route_all and build_re_netlist must follow in that order, since each reads what the
 * one before it left. Atoms, nets and route elements refer to one another by index, so these
 * vectors may grow but not be reordered without renumbering. Two tables keep the result legal:
 * m_site_atom gives each site one atom, and m_owner gives each routing element one net.
 */
#include "design_gen_design.h"

#include "cdb_atom_netlist_builder.h"
#include "cdb_re_netlist_builder.h"
#include "cga_interface.h"
#include "design_gen_family.h"
#include "design_gen_group_a.h"
#include "design_gen_group_b.h"
#include "dygr_die_builder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace design_gen
{
namespace
{
// Side of the largest square die that size_grid tries. A request that needs more blocks than this
// fails there, before any atom is made.
constexpr int MAX_GRID = 1200;
// Logic blocks are filled to this many of their sites; the rest stay free for moves and for the
// atoms of extensions.
constexpr int LOGIC_FILL = 12;
// The physical implementation of a register placed in a logic block.
constexpr int LOGIC_REGISTER_IMPLEMENTATION = 392;
// The integer settings of a PLL's negative and positive delay chains.
constexpr int PLL_NEGATIVE_DELAY_CHAIN = 146;
constexpr int PLL_POSITIVE_DELAY_CHAIN = 147;

// This is the SplitMix64 step. The addition, the shifted exclusive-ors and the multiplications by
// odd numbers can each be undone modulo 2^64, so two different inputs never give the same result.
// The addition also keeps an input of 0 from staying 0 through the later stages.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Serials start at 1 and are shared by the whole process. The atomic counter lets designs made on
// several threads get different numbers. A serial depends on how many designs came before, so it
// must not feed anything that has to repeat for the same request.
std::uint64_t next_serial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// Number of data inputs make_connections tries to drive for an atom. The value also bounds the
// index into DESIGN_GEN_DATA_PORTS, so raising one above 4 needs that table to be long enough.
// Registers do not pass through this count there: they get one data input and a clock separately.
int inputs_of(DESIGN_GEN_KIND kind)
{
    switch (kind)
    {
    case DESIGN_GEN_LOGIC: return 4;
    case DESIGN_GEN_CARRY: return 3;
    case DESIGN_GEN_REGISTER: return 1;
    case DESIGN_GEN_RAM:
    case DESIGN_GEN_DSP: return 4;
    case DESIGN_GEN_DDIO:
    case DESIGN_GEN_LVDS:
    case DESIGN_GEN_TRANSCEIVER: return 2;
    default: return 1;
    }
}
}  // namespace

// size_grid adds up demand and place looks for sites through this one mapping, so a kind moved to
// another region moves in both. Kinds not named here, such as clock buffers and PLLs, fall to the
// special region, which region_at puts in the bottom row.
REGION region_of(DESIGN_GEN_KIND kind)
{
    switch (kind)
    {
    case DESIGN_GEN_LOGIC:
    case DESIGN_GEN_CARRY:
    case DESIGN_GEN_REGISTER: return REGION_LOGIC;
    case DESIGN_GEN_RAM: return REGION_RAM;
    case DESIGN_GEN_DSP: return REGION_DSP;
    case DESIGN_GEN_IO_INPUT:
    case DESIGN_GEN_IO_OUTPUT:
    case DESIGN_GEN_DDIO:
    case DESIGN_GEN_DQS:
    case DESIGN_GEN_LVDS: return REGION_IO;
    default: return REGION_SPECIAL;
    }
}

DESIGN::DESIGN(const DESIGN_GEN_REQUEST& request, DEV_DEVICE_ENUM device, DEV_FAMILY_ENUM family)
    : m_request(request), m_serial(next_serial()), m_device(device), m_family(family),
      m_kind_counts(DESIGN_GEN_KIND_COUNT, 0)
{
    // Only the copy held by the design loses its extensions; the caller's request is untouched.
    m_request.extensions.clear();
    // One list per kind, pushed in enumeration order so that the kind's number is its index. An
    // empty list means the family has no atom type for the kind.
    for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
        m_types.push_back(design_gen_types_of(family, static_cast<DESIGN_GEN_KIND>(k)));
}

DESIGN::~DESIGN() = default;

CDB_ATOM_NETLIST* DESIGN::get_atom_netlist() const
{
    // Null until make() has sized the grid and created the builder. The builder keeps the netlist,
    // so the pointer is good only as long as this design holds that builder.
    return m_builder ? m_builder->get_netlist() : nullptr;
}

std::int64_t DESIGN::get_atom_count(DESIGN_GEN_KIND kind) const
{
    // The counts rise in new_atom, so they give the atoms really made, not those requested. A kind
    // outside the enumeration gives 0.
    return kind >= 0 && kind < DESIGN_GEN_KIND_COUNT ? m_kind_counts[static_cast<std::size_t>(kind)] : 0;
}

std::uint64_t DESIGN::next_random()
{
    // The state is only the seed and a counter, so the same order of calls gives the same design.
    // One more or one fewer draw anywhere shifts every later choice. The multiplier sets the
    // starting points of neighbouring seeds about 1.1 * 10^12 counter steps apart, which keeps
    // their sequences from overlapping.
    return mix(m_request.seed * 0x100000001b3ull + m_counter++);
}

CDB_ATOM_TYPE DESIGN::type_for(DESIGN_GEN_KIND kind) const
{
    // CDB_ATOM_TYPE_MAX stands for "no such type", both for a kind out of range and for one the
    // family lacks.
    if (kind < 0 || kind >= DESIGN_GEN_KIND_COUNT)
        return CDB_ATOM_TYPE_MAX;
    const std::vector<CDB_ATOM_TYPE>& types = types_of(kind);
    return types.empty() ? CDB_ATOM_TYPE_MAX : types.front();
}

// ---- Grid ------------------------------------------------------------------------------------

REGION DESIGN::region_at(int x, int y) const
{
    // The order of the tests decides shared blocks: the corners of the bottom row belong to I/O,
    // and an edge column stays I/O even when its number would make it RAM. On a die 20 blocks
    // wide, x 19 is the right edge and so I/O, although 19 % 16 is 3; on a wider die it is a RAM
    // column. The capacities in size_grid repeat this layout and must change with it.
    if (x == 0 || x == m_die.nx() - 1)
        return REGION_IO;
    if (y == 0)
        return REGION_SPECIAL;
    if (x % 16 == 3)
        return REGION_RAM;
    if (x % 16 == 11)
        return REGION_DSP;
    return REGION_LOGIC;
}

bool DESIGN::size_grid(std::string* error)
{
    // The reserve counts in beside the atoms, so a die is chosen with room for atoms added later.
    // Kinds the family has no type for still add their demand, though make_atoms makes none of
    // them.
    std::int64_t demand[REGION_COUNT] = {};
    for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
        demand[region_of(static_cast<DESIGN_GEN_KIND>(k))] +=
            static_cast<std::int64_t>(m_request.counts[static_cast<std::size_t>(k)]) + m_request.reserve[static_cast<std::size_t>(k)];
    // The smallest side that fits wins. At n = 8 the inner columns are 1 to 6, of which column 3
    // is RAM, so logic has 5 columns * 7 rows * 12 sites = 420 places. A demand of 421 moves on to
    // n = 9, with 6 * 8 * 12 = 576.
    for (int n = 8; n <= MAX_GRID; ++n)
    {
        std::int64_t capacity[REGION_COUNT] = {};
        capacity[REGION_IO] = 2LL * n * SITES;
        capacity[REGION_SPECIAL] = static_cast<std::int64_t>(n - 2) * SITES;
        // Inner columns have n - 1 rows because row 0 is the special region. The first DSP column
        // is x 11, which is an inner column only from n = 13 on, so a single DSP atom already
        // forces a die of at least 13 by 13.
        for (int x = 1; x < n - 1; ++x)
        {
            const REGION r = x % 16 == 3 ? REGION_RAM : x % 16 == 11 ? REGION_DSP : REGION_LOGIC;
            capacity[r] += static_cast<std::int64_t>(n - 1) * (r == REGION_LOGIC ? LOGIC_FILL : SITES);
        }
        // Each region must hold its own demand. Spare sites in one region do not help another,
        // because place never leaves the region of the atom's kind.
        bool fits = true;
        for (int r = 0; r < REGION_COUNT; ++r)
            fits = fits && demand[r] <= capacity[r];
        if (fits)
        {
            m_die = DIE(n, n);
            return true;
        }
    }
    *error = "the design does not fit the largest die of the generator (" + std::to_string(MAX_GRID) + " x " +
             std::to_string(MAX_GRID) + " blocks)";
    return false;
}

// Gives the atom the first free site below `fill` in its region and records it on both sides: the
// site table and the atom. False leaves the atom without a site, and `error` may be null.
bool DESIGN::place(int atom, DESIGN_GEN_KIND kind, int fill, std::string* error)
{
    const REGION region = region_of(kind);
    const std::vector<std::int64_t>& blocks = m_region_blocks[region];
    int& cursor = m_region_cursor[region];
    // The cursor stays between calls and only moves forward, which keeps placing many atoms from
    // scanning full blocks again. A block passed with a small `fill` is not looked at again, even
    // when a later call for the region allows more sites.
    for (; cursor < static_cast<int>(blocks.size()); ++cursor)
    {
        const std::int64_t block = blocks[static_cast<std::size_t>(cursor)];
        for (int site = 0; site < fill; ++site)
        {
            int& slot = m_site_atom[static_cast<std::size_t>(block * SITES + site)];
            if (slot >= 0)
                continue;
            slot = atom;
            ATOM& a = m_atoms[static_cast<std::size_t>(atom)];
            // Blocks are numbered column by column, as x * ny + y. With ny = 8, block 19 is x 2, y
            // 3. This has to agree with the die's block_of, which filled the region lists.
            a.x = static_cast<int>(block / m_die.ny());
            a.y = static_cast<int>(block % m_die.ny());
            a.site = site;
            const int location = static_cast<int>(block * SITES + site);
            CDB_ATOM_NETLIST_BUILDER::set_location(a.node, location, role_data(ROLE_OUT).element);
            // A register in a logic block is that block's cell register.
            if (kind == DESIGN_GEN_REGISTER)
                CDB_ATOM_NETLIST_BUILDER::set_physical_implementation(
                    a.node, static_cast<DEV_PHYS_IMPL_ENUM>(LOGIC_REGISTER_IMPLEMENTATION));
            return true;
        }
    }
    if (error != nullptr)
        *error = std::string("no free site left for atoms of kind ") + design_gen_kind_name(kind);
    return false;
}

// Adds an unplaced atom and returns its index, the number by which connections, nets and the site
// table name it. The atom's id in the netlist is a separate number.
int DESIGN::new_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND kind, const std::string& name)
{
    ATOM a;
    a.node = m_builder->add_atom(type, name);
    a.kind = kind;
    const int index = static_cast<int>(m_atoms.size());
    m_atoms.push_back(a);
    const std::size_t id = a.node->get_id();
    // Ids may leave gaps: the new slots hold -1, so atom_index answers "not ours" for an id that
    // no atom of this design took.
    if (m_atom_of_id.size() <= id)
        m_atom_of_id.resize(id + 1, -1);
    m_atom_of_id[id] = index;
    ++m_kind_counts[static_cast<std::size_t>(kind)];
    // Only ports that differ from the default are stored; output_port_of supplies the default for
    // the rest.
    if (group_a_family(m_family) && group_a_output_port(a.node) != DESIGN_GEN_OUTPUT_PORT)
        m_driver_ports[index] = group_a_output_port(a.node);
    return index;
}

int DESIGN::atom_index(const CDB_ATOM_NODE* atom) const
{
    // Ids are unique only within one netlist. Without the netlist comparison, an atom of another
    // design with the same id would be taken for one of this design's.
    if (atom == nullptr || !m_builder || atom->get_netlist() != m_builder->get_netlist())
        return -1;
    const std::size_t id = atom->get_id();
    return id < m_atom_of_id.size() ? m_atom_of_id[id] : -1;
}

// ---- Atoms -------------------------------------------------------------------------------------

void DESIGN::make_atoms()
{
    // The fill below is the rounded-up average of atoms per block. For 100 logic atoms on the 35
    // logic blocks of an 8 by 8 die it is (100 + 34) / 35 = 3 sites a block. Rounding up leaves
    // room for every atom, and the upper limit matches the capacity size_grid counted.
    const std::int64_t logic_blocks = static_cast<std::int64_t>(m_region_blocks[REGION_LOGIC].size());
    const std::int64_t logic_atoms = static_cast<std::int64_t>(m_request.counts[DESIGN_GEN_LOGIC]) +
                                     m_request.counts[DESIGN_GEN_CARRY] + m_request.counts[DESIGN_GEN_REGISTER];
    // Logic blocks are filled evenly, so that the design spreads over the die.
    const int logic_fill = static_cast<int>(
        std::clamp<std::int64_t>((logic_atoms + logic_blocks - 1) / std::max<std::int64_t>(1, logic_blocks), 1, LOGIC_FILL));
    std::string ignored;
    // Logic cells and registers in pairs (a register after the cell that feeds it), carry chains
    // as runs of cells that cross block boundaries.
    int logic = m_request.counts[DESIGN_GEN_LOGIC];
    int carry = m_request.counts[DESIGN_GEN_CARRY];
    int registers = m_request.counts[DESIGN_GEN_REGISTER];
    const CDB_ATOM_TYPE lcell = type_for(DESIGN_GEN_LOGIC);
    const CDB_ATOM_TYPE ff = type_for(DESIGN_GEN_REGISTER);
    // Every pass lowers at least one of the three counts, which is what ends the loop. For the
    // carry count this needs a request with a chain length of at least 1.
    while (logic + carry + registers > 0)
    {
        // While carry cells remain, about one pass in eight lays a chain, so chains are scattered
        // among the pairs; when nothing else is left, every pass does. The random number is drawn
        // only while carry cells remain, so their count also influences every later random choice.
        if (carry > 0 && (next_random() % 8 == 0 || logic + registers == 0))
        {
            // The last chain takes what is left: 100 cells with a chain length of 40 give chains
            // of 40, 40 and 20.
            const int length = std::min(carry, m_request.carry_chain_length);
            int previous = -1;
            for (int i = 0; i < length; ++i)
            {
                const int a = new_atom(lcell, DESIGN_GEN_CARRY, "");
                place(a, DESIGN_GEN_CARRY, logic_fill, &ignored);
                // Cells go down in chain order on following sites, so each cell is joined to the
                // one before it. The first cell of a chain gets no carry input.
                if (previous >= 0)
                    add_direct(previous, a, DESIGN_GEN_CARRY_IN);
                previous = a;
            }
            carry -= length;
            continue;
        }
        if (logic > 0)
        {
            const int a = new_atom(lcell, DESIGN_GEN_LOGIC, "");
            place(a, DESIGN_GEN_LOGIC, logic_fill, &ignored);
            --logic;
        }
        // Placed straight after its cell, the register normally lands on the next site of the same
        // block, where make_connections looks for its driver. When the cell took the last site
        // allowed, the register opens the next block and has no such neighbour; with a fill of 1
        // this happens to every register.
        if (registers > 0)
        {
            const int a = new_atom(ff, DESIGN_GEN_REGISTER, "");
            place(a, DESIGN_GEN_REGISTER, logic_fill, &ignored);
            --registers;
        }
    }
    // Every other kind: its types in turn.
    for (int k = DESIGN_GEN_RAM; k < DESIGN_GEN_KIND_COUNT; ++k)
    {
        const auto kind = static_cast<DESIGN_GEN_KIND>(k);
        const std::vector<CDB_ATOM_TYPE>& types = types_of(kind);
        // A kind without types gets a count of 0, which also keeps the modulo below from dividing
        // by zero.
        const int count = types.empty() ? 0 : m_request.counts[static_cast<std::size_t>(k)];
        const REGION region = region_of(kind);
        const std::int64_t blocks = static_cast<std::int64_t>(m_region_blocks[region].size());
        // I/O and special blocks are filled completely, since several kinds share those regions.
        // RAM and DSP have one kind each, so their atoms can be spread evenly over the columns.
        int fill = SITES;
        if (region == REGION_RAM || region == REGION_DSP)
            fill = static_cast<int>(std::clamp<std::int64_t>((count + blocks - 1) / std::max<std::int64_t>(1, blocks), 1, SITES));
        for (int i = 0; i < count; ++i)
        {
            // With two types, even positions take the first and odd ones the second. For pads and
            // buffers this puts the partner directly before its atom in m_atoms, and
            // make_connections pairs them by that neighbourhood.
            const int a = new_atom(types[static_cast<std::size_t>(i) % types.size()], kind, "");
            place(a, kind, fill, &ignored);
            CDB_ATOM_NODE* node = m_atoms[static_cast<std::size_t>(a)].node;
            // A PLL comes with its delay chains' bit settings (both chains off), a pin with its
            // I/O standard.
            if (kind == DESIGN_GEN_PLL)
                for (int setting : {PLL_NEGATIVE_DELAY_CHAIN, PLL_POSITIVE_DELAY_CHAIN})
                    cga_current_interface()->set_int_data(node, static_cast<CGA_INT_DATA_ENUM>(setting), 0);
            if (node->is_io_pin())
                cga_current_interface()->set_enum_data(node, CGA_ENUM_IO_STANDARD, DEV_IO_STANDARD_LVTTL);
            if (group_a_family(m_family))
                group_a_set_atom_data(node);
            // The port this call returns is where the atom's signal leaves. It must be recorded
            // before make_connections runs, because output terms are created there from
            // output_port_of.
            if (design_gen_group_of(m_family) == 1)
                if (const DB_OUTPUT_PORT_TYPE out = design_gen_group_b_settle(node); out != DESIGN_GEN_OUTPUT_PORT)
                    m_driver_ports[a] = out;
        }
    }
}

// ---- Connections ------------------------------------------------------------------------------

DB_OUTPUT_PORT_TYPE DESIGN::output_port_of(int driver) const
{
    const auto port = m_driver_ports.find(driver);
    return port != m_driver_ports.end() ? port->second : DESIGN_GEN_OUTPUT_PORT;
}

// Joins two carry cells by a hard wire. The pin of -1 marks the connection as needing no routing:
// group_nets leaves it out of the nets, and build_re_netlist labels it as direct. It uses none of
// the sink's input pins, so the cell's data inputs stay available.
void DESIGN::add_direct(int driver, int sink, DB_INPUT_PORT_TYPE port)
{
    CDB_ATOM_NODE* from = m_atoms[static_cast<std::size_t>(driver)].node;
    CDB_ATOM_NODE* to = m_atoms[static_cast<std::size_t>(sink)].node;
    CDB_ATOM_OTERM* out = from->get_output_term_by_type(DESIGN_GEN_CARRY_OUT, 0);
    if (out == nullptr)
        out = CDB_ATOM_NETLIST_BUILDER::add_oterm(from, DESIGN_GEN_CARRY_OUT);
    CDB_ATOM_ITERM* in = CDB_ATOM_NETLIST_BUILDER::add_iterm(to, port);
    CDB_ATOM_NETLIST_BUILDER::connect(out, in);
    m_connections.push_back({driver, sink, in, -1, false});
}

// Connects the driver's normal output to a free input pin of the sink, making the output term on
// first use. A false result means that no pin was free or the port was already connected, and in
// that case neither atom has changed.
bool DESIGN::add_connection(int driver, int sink, DB_INPUT_PORT_TYPE port, int literal, bool clock)
{
    ATOM& s = m_atoms[static_cast<std::size_t>(sink)];
    // `pin` is the physical input the router must reach, separate from the logical port. A clock
    // may use only CLOCK_PIN; data takes the lowest free pin, and on a register it avoids
    // CLOCK_PIN so that the clock connection made afterwards still finds it free. Other atoms may
    // use that pin for data.
    int pin = -1;
    if (clock)
        pin = (s.pins_used & (1u << CLOCK_PIN)) == 0 ? CLOCK_PIN : -1;
    else
        for (int p = 0; p < DATA_PINS && pin < 0; ++p)
            if ((s.pins_used & (1u << p)) == 0 && (p != CLOCK_PIN || s.kind != DESIGN_GEN_REGISTER))
                pin = p;
    // The port may be replaced here, so the test for an existing term has to come after it.
    if (group_a_family(m_family) && !clock)
        port = group_a_input_port(m_atoms[static_cast<std::size_t>(driver)].node, s.node, port);
    if (pin < 0 || s.node->get_input_term_by_type(port, literal) != nullptr)
        return false;
    // One bit per pin: taking pin 2 when pins 0 and 1 are in use turns the mask from 3 into 7.
    s.pins_used = static_cast<unsigned char>(s.pins_used | (1u << pin));
    CDB_ATOM_NODE* from = m_atoms[static_cast<std::size_t>(driver)].node;
    const DB_OUTPUT_PORT_TYPE from_port = output_port_of(driver);
    CDB_ATOM_OTERM* out = from->get_output_term_by_type(from_port, 0);
    if (out == nullptr)
        out = CDB_ATOM_NETLIST_BUILDER::add_oterm(from, from_port);
    CDB_ATOM_ITERM* in = CDB_ATOM_NETLIST_BUILDER::add_iterm(s.node, port, literal);
    CDB_ATOM_NETLIST_BUILDER::connect(out, in);
    if (clock)
        CDB_ATOM_NETLIST_BUILDER::set_flags(in, 1u);
    m_connections.push_back({driver, sink, in, pin, clock});
    return true;
}

// Chooses an atom near the sink that can still take a fan-out, or gives -1 when the one block it
// looks at has none. The callers then leave that input open. It draws one random number per call
// and cuts all its choices from different bits of it.
int DESIGN::pick_driver(int sink)
{
    const ATOM& s = m_atoms[static_cast<std::size_t>(sink)];
    const std::uint64_t r = next_random();
    // Rent-like: most inputs come from the same block, many from the neighbours, a few from a
    // wider ring and a few from anywhere on the die.
    const int choice = static_cast<int>(r % 1000);
    int x = s.x, y = s.y;
    // Moves the block by -radius to +radius in each direction. For radius 4 the span is 9, so a
    // remainder of 0 gives -4 and 8 gives +4. An offset of 0 is possible, so a ring draw can still
    // end in the sink's own block.
    auto ring = [&](int radius) {
        const int span = 2 * radius + 1;
        x += static_cast<int>((r >> 10) % static_cast<std::uint64_t>(span)) - radius;
        y += static_cast<int>((r >> 26) % static_cast<std::uint64_t>(span)) - radius;
    };
    // The limits are in thousandths: 55% stay in the block, 35% use radius 1, 8% radius 4, 1.8%
    // radius 16 and 0.2% the whole die. A remainder of 930 therefore looks within four blocks.
    if (choice >= 550 && choice < 900)
        ring(1);
    else if (choice >= 900 && choice < 980)
        ring(4);
    else if (choice >= 980 && choice < 998)
        ring(16);
    else if (choice >= 998)
    {
        x = static_cast<int>((r >> 10) % static_cast<std::uint64_t>(m_die.nx()));
        y = static_cast<int>((r >> 26) % static_cast<std::uint64_t>(m_die.ny()));
    }
    // Near the edge a ring can leave the die; clamping brings it back, so edge blocks are picked
    // somewhat more often.
    x = std::clamp(x, 0, m_die.nx() - 1);
    y = std::clamp(y, 0, m_die.ny() - 1);
    const std::int64_t block = m_die.block_of(x, y);
    // The scan starts at a random site and wraps around the block, so low sites are not favoured
    // and every site is tried once.
    const int start = static_cast<int>((r >> 40) % SITES);
    for (int i = 0; i < SITES; ++i)
    {
        const int candidate = m_site_atom[static_cast<std::size_t>(block * SITES + (start + i) % SITES)];
        if (candidate < 0 || candidate == sink)
            continue;
        const DESIGN_GEN_KIND kind = m_atoms[static_cast<std::size_t>(candidate)].kind;
        // Output pads drive nothing on the die.
        if (kind == DESIGN_GEN_IO_OUTPUT && m_atoms[static_cast<std::size_t>(candidate)].node->get_atom_type() ==
                                                 types_of(DESIGN_GEN_IO_OUTPUT).back())
            continue;
        if (group_a_family(m_family) && !group_a_drives_logic(m_atoms[static_cast<std::size_t>(candidate)].node))
            continue;
        // An atom without an output term has no fan-out yet and so qualifies. The limit holds only
        // for drivers picked here: clocks, pads with their buffers and register pairs are
        // connected without it.
        const CDB_ATOM_OTERM* out =
            m_atoms[static_cast<std::size_t>(candidate)].node->get_output_term_by_type(output_port_of(candidate), 0);
        if (out == nullptr || static_cast<int>(out->get_fanouts().size()) < m_request.max_fanout)
            return candidate;
    }
    return -1;
}

void DESIGN::make_connections()
{
    // A clock source's position in m_clock_sources becomes its spine number in group_nets, so
    // there can be no more sources than spines. The row test keeps atoms that did not get a site
    // in the bottom row out of the list.
    const std::vector<CDB_ATOM_TYPE>& input_types = types_of(DESIGN_GEN_IO_INPUT);
    const std::vector<CDB_ATOM_TYPE>& output_types = types_of(DESIGN_GEN_IO_OUTPUT);
    // The spines' drivers: clock buffers first, then PLLs, all in the bottom row.
    for (DESIGN_GEN_KIND kind : {DESIGN_GEN_CLOCK, DESIGN_GEN_PLL})
        for (std::size_t a = 0; a < m_atoms.size() && m_clock_sources.size() < SPINES; ++a)
            if (m_atoms[a].kind == kind && m_atoms[a].y == 0)
                m_clock_sources.push_back(static_cast<int>(a));
    int registers = 0;
    for (std::size_t i = 0; i < m_atoms.size(); ++i)
    {
        const int a = static_cast<int>(i);
        const ATOM atom = m_atoms[i];
        if (atom.x < 0)
            continue;
        const CDB_ATOM_TYPE type = atom.node->get_atom_type();
        // Pads: an input pad drives the input buffer after it; an output buffer drives the pad
        // after it.
        if (atom.kind == DESIGN_GEN_IO_INPUT && input_types.size() > 1 && type == input_types[0])
            continue;
        // Relies on the alternating order from make_atoms: the atom one index earlier must be the
        // pad. A buffer without such a neighbour falls through to the general case and picks a
        // driver.
        if (atom.kind == DESIGN_GEN_IO_INPUT && input_types.size() > 1 && i > 0 &&
            m_atoms[i - 1].node->get_atom_type() == input_types[0] && m_atoms[i - 1].kind == DESIGN_GEN_IO_INPUT)
        {
            add_connection(a - 1, a, DESIGN_GEN_DATA_PORTS[0], 0, false);
            continue;
        }
        if (atom.kind == DESIGN_GEN_IO_OUTPUT && output_types.size() > 1 && type == output_types.back() && i > 0 &&
            m_atoms[i - 1].kind == DESIGN_GEN_IO_OUTPUT && m_atoms[i - 1].node->get_atom_type() == output_types[0])
        {
            add_connection(a - 1, a, DESIGN_GEN_DATA_PORTS[0], 0, false);
            continue;
        }
        if (atom.kind == DESIGN_GEN_REGISTER)
        {
            // Data from the cell before it in its block, when there is one; the clock from a spine.
            const std::int64_t block = m_die.block_of(atom.x, atom.y);
            // Site 0 has no neighbour before it in the block, and without this test the index
            // would reach into the block before. A register there, or one behind another register,
            // gets its data from pick_driver.
            const int before = atom.site > 0 ? m_site_atom[static_cast<std::size_t>(block * SITES + atom.site - 1)] : -1;
            const bool paired = before >= 0 && (m_atoms[static_cast<std::size_t>(before)].kind == DESIGN_GEN_LOGIC ||
                                                m_atoms[static_cast<std::size_t>(before)].kind == DESIGN_GEN_CARRY);
            const int driver = paired ? before : pick_driver(a);
            if (driver >= 0)
                add_connection(driver, a, DESIGN_GEN_DATA_PORTS[0], 0, false);
            // Registers take the clock sources in turn: with three sources, the fourth register is
            // back on the first. With no source at all the registers stay without a clock.
            if (!m_clock_sources.empty())
                add_connection(m_clock_sources[static_cast<std::size_t>(registers) % m_clock_sources.size()], a,
                               DESIGN_GEN_CLOCK_PORT, 0, true);
            ++registers;
            continue;
        }
        const int inputs = inputs_of(atom.kind);
        for (int p = 0; p < inputs; ++p)
        {
            const int driver = pick_driver(a);
            if (driver >= 0)
                add_connection(driver, a, DESIGN_GEN_DATA_PORTS[p], 0, false);
        }
    }
    // This has to come last, because only now is it known which clock buffers nobody took as a
    // driver.
    drive_idle_clocks();
}

void DESIGN::drive_idle_clocks()
{
    // A clock buffer drives something in any design the compiler hands over (it removes one
    // that drives nothing, and timing one needs its output).  A large die has more clock
    // buffers than spines, and a buffer that no nearby cell took as a driver would be left
    // without an output: it drives a free data input of the nearest logic cell instead.
    for (std::size_t c = 0; c < m_atoms.size(); ++c)
    {
        const ATOM& clock = m_atoms[c];
        // An existing output term means the buffer already drives something, as terms are made
        // only together with a connection.
        if (clock.kind != DESIGN_GEN_CLOCK || clock.x < 0 ||
            clock.node->get_output_term_by_type(output_port_of(static_cast<int>(c)), 0) != nullptr)
            continue;
        if (group_a_family(m_family) && !group_a_drives_logic(clock.node))
            continue;
        int best = -1;
        int best_port = -1;
        long long best_distance = 0;
        for (std::size_t s = 0; s < m_atoms.size(); ++s)
        {
            const ATOM& sink = m_atoms[s];
            if (sink.kind != DESIGN_GEN_LOGIC || sink.x < 0)
                continue;
            // Distance is counted in blocks along x plus y. Of two equally near cells the one with
            // the lower index stays, which keeps the result repeatable.
            const long long distance = std::llabs(static_cast<long long>(sink.x) - clock.x) +
                                       std::llabs(static_cast<long long>(sink.y) - clock.y);
            if (best >= 0 && distance >= best_distance)
                continue;
            // The cell needs both a free physical pin and an unused logical port, the same two
            // conditions add_connection tests. Checking them here means that the connection made
            // for the chosen cell is not refused.
            int free_pins = 0;
            for (int p = 0; p < DATA_PINS; ++p)
                free_pins += (sink.pins_used & (1u << p)) == 0 ? 1 : 0;
            int port = -1;
            for (int p = 0; p < inputs_of(DESIGN_GEN_LOGIC) && port < 0 && free_pins > 0; ++p)
            {
                const DB_INPUT_PORT_TYPE candidate =
                    group_a_family(m_family) ? group_a_input_port(clock.node, sink.node, DESIGN_GEN_DATA_PORTS[p])
                                             : DESIGN_GEN_DATA_PORTS[p];
                if (sink.node->get_input_term_by_type(candidate, 0) == nullptr)
                    port = p;
            }
            if (port < 0)
                continue;
            best = static_cast<int>(s);
            best_port = port;
            best_distance = distance;
        }
        if (best >= 0)
            add_connection(static_cast<int>(c), best, DESIGN_GEN_DATA_PORTS[best_port], 0, false);
    }
}

// ---- Nets and routes ---------------------------------------------------------------------------

void DESIGN::group_nets()
{
    // Collects the routable connections into one net per driver. The nets start without routes, so
    // a new call drops earlier ones, and route_all has to run again before build_re_netlist.
    m_nets.clear();
    m_net_of_driver.assign(m_atoms.size(), -1);
    for (std::size_t c = 0; c < m_connections.size(); ++c)
    {
        const CONNECTION& connection = m_connections[c];
        if (connection.pin < 0)
            continue;
        int& net = m_net_of_driver[static_cast<std::size_t>(connection.driver)];
        if (net < 0)
        {
            net = static_cast<int>(m_nets.size());
            NET made;
            made.driver = connection.driver;
            const auto port = m_driver_ports.find(connection.driver);
            if (port != m_driver_ports.end())
                made.port = port->second;
            m_nets.push_back(made);
        }
        m_nets[static_cast<std::size_t>(net)].connections.push_back(static_cast<int>(c));
    }
    // Nets in the order of their drivers.
    std::vector<int> order(m_nets.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // The router gives earlier nets the first choice of wires, so sorting by driver makes that
    // priority independent of the order in which connections were added.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        return m_nets[static_cast<std::size_t>(a)].driver < m_nets[static_cast<std::size_t>(b)].driver;
    });
    std::vector<NET> sorted;
    sorted.reserve(m_nets.size());
    for (int i : order)
        sorted.push_back(std::move(m_nets[static_cast<std::size_t>(i)]));
    m_nets = std::move(sorted);
    // The sort has changed the positions. If drivers 5 and 2 had made nets 0 and 1, driver 2 now
    // has net 0 and driver 5 net 1, so the table has to be written again before the spines are
    // assigned through it.
    for (std::size_t n = 0; n < m_nets.size(); ++n)
        m_net_of_driver[static_cast<std::size_t>(m_nets[n].driver)] = static_cast<int>(n);
    for (std::size_t s = 0; s < m_clock_sources.size(); ++s)
    {
        const int net = m_net_of_driver[static_cast<std::size_t>(m_clock_sources[s])];
        if (net >= 0)
            m_nets[static_cast<std::size_t>(net)].spine = static_cast<int>(s);
    }
}

// Gives the net's elements back so that it can be routed again. Only elements the net still owns
// are freed, so a claim made by another net in the meantime survives.
void DESIGN::release_route(int net)
{
    NET& n = m_nets[static_cast<std::size_t>(net)];
    for (const ROUTE_ELEMENT& e : n.route)
        if (e.gid < m_owner.size() && m_owner[e.gid] == net)
            m_owner[e.gid] = -1;
    n.route.clear();
}

// Builds the net's route as a tree from the driver's output pin, one sink after another. Elements
// already claimed stay claimed on failure. A net that has a route must go through release_route
// first, or it finds its own output pin taken.
bool DESIGN::route_net(int net, std::string* error)
{
    NET& n = m_nets[static_cast<std::size_t>(net)];
    const ATOM& driver = m_atoms[static_cast<std::size_t>(n.driver)];
    n.route.clear();
    auto claim = [this, net](unsigned gid, int parent, int connection) { return claim_element(net, gid, parent, connection); };
    const unsigned root_gid = m_die.out_pin(driver.x, driver.y, driver.site);
    if (m_owner[root_gid] >= 0)
    {
        *error = "output pin " + std::to_string(root_gid) + " taken twice";
        return false;
    }
    // The root is element 0 of the route; the first entry of `ends` and the spine name it as their
    // parent by that number.
    claim(root_gid, -1, -1);
    // Where the route can be continued: the root and every wire's end, with the block it ends in.
    std::vector<ROUTE_END> ends{{driver.x, driver.y, 0}};
    // The local line the net owns in a block, by block (few per net: a short list).
    std::vector<std::pair<std::int64_t, int>> locals;
    std::unordered_map<std::int64_t, int> clock_lines;  // block -> element of its clock line
    int spine_element = -1;
    for (int c : n.connections)
    {
        const CONNECTION& connection = m_connections[static_cast<std::size_t>(c)];
        const ATOM& sink = m_atoms[static_cast<std::size_t>(connection.sink)];
        const std::int64_t block = m_die.block_of(sink.x, sink.y);
        const unsigned pin_gid = m_die.in_pin(sink.x, sink.y, sink.site, connection.pin);
        if (m_owner[pin_gid] >= 0)
        {
            *error = "input pin " + std::to_string(pin_gid) + " taken twice";
            return false;
        }
        if (connection.clock && n.spine >= 0)
        {
            // Clock elements are claimed without asking whether they are free, since the spine
            // number belongs to this one net. For sinks at (5, 7) and (9, 7) the spine and the
            // line of block (0, 7) are claimed once, and then one line for each sink's block. A
            // sink in column 0 finds the row's line and uses it directly.
            if (spine_element < 0)
                spine_element = claim(m_die.spine(n.spine), 0, -1);
            // Spine, the clock line of the row's first block, the clock line of the sink's block.
            const std::int64_t row = m_die.block_of(0, sink.y);
            auto row_line = clock_lines.find(row);
            if (row_line == clock_lines.end())
                row_line = clock_lines.emplace(row, claim(m_die.clock_line(0, sink.y, n.spine), spine_element, -1)).first;
            auto line = clock_lines.find(block);
            if (line == clock_lines.end())
                line = clock_lines.emplace(block, claim(m_die.clock_line(sink.x, sink.y, n.spine), row_line->second, -1)).first;
            claim(pin_gid, line->second, c);
            continue;
        }
        // All sinks of the net in one block share a local line, so only the first of them needs
        // wires and the others add just their input pin.
        int local = -1;
        for (const auto& [b, element] : locals)
            if (b == block)
                local = element;
        if (local < 0)
        {
            // The end nearest to the sink's block, then wires towards it: long ones while four
            // blocks or more remain in a direction, horizontal first, vertical first when the
            // horizontal tracks are taken.
            std::size_t best = 0;
            int best_distance = std::numeric_limits<int>::max();
            for (std::size_t e = 0; e < ends.size(); ++e)
            {
                const int d = std::abs(ends[e].x - sink.x) + std::abs(ends[e].y - sink.y);
                if (d < best_distance)
                {
                    best_distance = d;
                    best = e;
                }
            }
            int x = ends[best].x, y = ends[best].y, element = ends[best].element;
            // walk is quick but gives up easily; search is slower and goes around taken wires. A
            // failed walk leaves the position, the element and the list of ends as they were, so
            // search starts clean. When an end already lies in the sink's block, walk succeeds
            // without a wire and the local line hangs directly on that end.
            if (!walk(net, &x, &y, &element, sink.x, sink.y, &ends) &&
                !search(net, ends, sink.x, sink.y, &x, &y, &element))
            {
                *error = "no free wires from block (" + std::to_string(driver.x) + ", " + std::to_string(driver.y) +
                         ") to block (" + std::to_string(sink.x) + ", " + std::to_string(sink.y) + ")";
                return false;
            }
            int line = -1;
            for (int l = 0; l < LOCAL_LINES && line < 0; ++l)
                if (m_owner[m_die.local_line(x, y, l)] < 0)
                    line = l;
            if (line < 0)
            {
                *error = "no free local line in block (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                return false;
            }
            local = claim(m_die.local_line(x, y, line), element, -1);
            locals.emplace_back(block, local);
        }
        claim(pin_gid, local, c);
    }
    return true;
}

// Takes the element without checking its owner, so callers must have seen it free. The returned
// index serves as the parent of whatever comes next. Parents thus stand before their children in
// the route, and build_re_netlist depends on that.
int DESIGN::claim_element(int net, unsigned gid, int parent, int connection)
{
    NET& n = m_nets[static_cast<std::size_t>(net)];
    m_owner[gid] = net;
    n.route.push_back({gid, parent, connection});
    return static_cast<int>(n.route.size()) - 1;
}

bool DESIGN::walk(int net, int* x, int* y, int* element, int to_x, int to_y, std::vector<ROUTE_END>* ends)
{
    // Straight towards the block: long wires while four blocks or more remain in a direction,
    // horizontal first, vertical first when the horizontal tracks are taken.  Nothing is claimed
    // unless the whole walk succeeds.
    std::vector<std::pair<unsigned, std::pair<int, int>>> steps;
    int cx = *x, cy = *y;
    bool horizontal_first = true;
    int turns = 0;
    std::vector<unsigned> taken;
    auto is_free = [&](unsigned w) {
        return m_owner[w] < 0 && std::find(taken.begin(), taken.end(), w) == taken.end();
    };
    while (cx != to_x || cy != to_y)
    {
        // Keeps to the preferred direction until it is used up, then takes the other. Directions 0
        // and 1 go towards larger and smaller x, 2 and 3 towards larger and smaller y.
        const bool go_x = cx != to_x && (horizontal_first || cy == to_y);
        const int distance = go_x ? to_x - cx : to_y - cy;
        const int direction = go_x ? (distance > 0 ? 0 : 1) : (distance > 0 ? 2 : 3);
        unsigned chosen = 0;
        int length = 0;
        // A wire is used only when it does not overshoot, and a long one is tried before a short
        // one. A distance of 6 becomes 4 + 1 + 1 when tracks are free; with all long tracks taken
        // it becomes six short wires.
        for (int l : {4, 1})
        {
            if (length != 0 || std::abs(distance) < l)
                continue;
            for (int t = 0; t < (l == 1 ? WIRES_1 : WIRES_4); ++t)
                if (is_free(m_die.wire(cx, cy, direction, l, t)))
                {
                    chosen = m_die.wire(cx, cy, direction, l, t);
                    length = l;
                    break;
                }
        }
        if (length == 0)
        {
            // Being blocked swaps the preferred direction, at most twice in a walk. When only one
            // direction remains there is nothing to swap to, so the walk ends at once.
            if (++turns > 2 || cx == to_x || cy == to_y)
                return false;
            horizontal_first = !horizontal_first;
            continue;
        }
        taken.push_back(chosen);
        cx += DIR_DX[direction] * length;
        cy += DIR_DY[direction] * length;
        steps.push_back({chosen, {cx, cy}});
    }
    // Each wire becomes the parent of the next, and each wire's end joins the list, so later sinks
    // of the net can branch off along the way.
    for (const auto& [gid, at] : steps)
    {
        *element = claim_element(net, gid, *element, -1);
        ends->push_back({at.first, at.second, *element});
    }
    *x = to_x;
    *y = to_y;
    return true;
}

// Finds a path with the fewest wires, a long wire counting the same as a short one. It claims
// nothing when there is no path inside the box, even if one exists outside it.
bool DESIGN::search(int net, std::vector<ROUTE_END>& ends, int to_x, int to_y, int* x, int* y, int* element)
{
    // Breadth first over blocks through free wires, inside the box around the block and the
    // net's end nearest to it, with a margin of eight blocks, from every end of the net in the box.
    std::size_t nearest = 0;
    for (std::size_t e = 1; e < ends.size(); ++e)
        if (std::abs(ends[e].x - to_x) + std::abs(ends[e].y - to_y) <
            std::abs(ends[nearest].x - to_x) + std::abs(ends[nearest].y - to_y))
            nearest = e;
    // The margin leaves room for detours while keeping the table small. For a sink at (20, 5) and
    // a nearest end at (12, 5) the box is x 4 to 28 and y 0 to 13, cut off at the die's edges.
    int x0 = std::min(to_x, ends[nearest].x), x1 = std::max(to_x, ends[nearest].x);
    int y0 = std::min(to_y, ends[nearest].y), y1 = std::max(to_y, ends[nearest].y);
    constexpr int MARGIN = 8;
    x0 = std::max(0, x0 - MARGIN);
    y0 = std::max(0, y0 - MARGIN);
    x1 = std::min(m_die.nx() - 1, x1 + MARGIN);
    y1 = std::min(m_die.ny() - 1, y1 + MARGIN);
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    struct STEP
    {
        int from = -2;  // -2 unvisited, -1 an end of the net
        unsigned gid = 0;
        int end = -1;
    };
    std::vector<STEP> steps(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // Numbers the box column by column; dividing by h and taking the remainder, as the path does
    // later, gives the block back.
    auto cell = [&](int bx, int by) { return static_cast<std::size_t>(bx - x0) * static_cast<std::size_t>(h) + static_cast<std::size_t>(by - y0); };
    std::vector<std::pair<int, int>> queue;
    for (std::size_t e = 0; e < ends.size(); ++e)
    {
        if (ends[e].x < x0 || ends[e].x > x1 || ends[e].y < y0 || ends[e].y > y1)
            continue;
        // Only the first end in a block becomes a starting point; further ends there would reach
        // nothing new.
        STEP& s = steps[cell(ends[e].x, ends[e].y)];
        if (s.from == -2)
        {
            s.from = -1;
            s.end = static_cast<int>(e);
            queue.emplace_back(ends[e].x, ends[e].y);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head)
    {
        const auto [bx, by] = queue[head];
        if (bx == to_x && by == to_y)
            break;
        for (int d = 0; d < DIRECTIONS; ++d)
            for (int l : {1, 4})
            {
                const int nx = bx + DIR_DX[d] * l, ny = by + DIR_DY[d] * l;
                if (nx < x0 || ny < y0 || nx > x1 || ny > y1 || steps[cell(nx, ny)].from != -2)
                    continue;
                // One free track is enough, as every track of this length leads to the same block.
                // Marking the block when it is queued lets it enter the queue only once and keeps
                // the first, shortest way to it.
                for (int t = 0; t < (l == 1 ? WIRES_1 : WIRES_4); ++t)
                {
                    const unsigned wire = m_die.wire(bx, by, d, l, t);
                    if (m_owner[wire] < 0)
                    {
                        steps[cell(nx, ny)] = {static_cast<int>(cell(bx, by)), wire, -1};
                        queue.emplace_back(nx, ny);
                        break;
                    }
                }
            }
    }
    if (steps[cell(to_x, to_y)].from == -2)
        return false;
    // The path back to the end it starts from, then claimed from there.
    std::vector<std::pair<unsigned, std::pair<int, int>>> path;
    std::size_t at = cell(to_x, to_y);
    // Follows the steps backwards until a block marked -1, which is an end of the net. The blocks
    // come out in reverse, so the claims below run from the back of the list and every parent
    // exists before its child.
    while (steps[at].from >= 0)
    {
        const int bx = static_cast<int>(at / static_cast<std::size_t>(h)) + x0;
        const int by = static_cast<int>(at % static_cast<std::size_t>(h)) + y0;
        path.push_back({steps[at].gid, {bx, by}});
        at = static_cast<std::size_t>(steps[at].from);
    }
    int parent = ends[static_cast<std::size_t>(steps[at].end)].element;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
    {
        parent = claim_element(net, it->first, parent, -1);
        ends.push_back({it->second.first, it->second.second, parent});
    }
    *x = to_x;
    *y = to_y;
    *element = parent;
    return true;
}

bool DESIGN::route_all(std::string* error)
{
    // Clears all ownership, so every net is routed afresh. Nets are not moved to make room for
    // later ones: the first that fails ends the run, with the routes before it still in place.
    m_owner.assign(static_cast<std::size_t>(m_die.element_count()), -1);
    for (std::size_t n = 0; n < m_nets.size(); ++n)
    {
        std::string why;
        if (!route_net(static_cast<int>(n), &why))
        {
            *error = "net " + std::to_string(n) + " cannot be routed: " + why;
            return false;
        }
    }
    return true;
}

// Turns the routes into the routing netlist. Needs group_nets and a successful route_all before
// it, since it reads both the routes and the table of nets by driver.
bool DESIGN::build_re_netlist(std::string* error)
{
    CDB_RE_NETLIST_BUILDER builder;
    std::size_t elements = 0;
    for (const NET& net : m_nets)
        elements += net.route.size();
    // An upper bound: each route element makes one node, and each atom can add at most one more
    // for an output pin without a net.
    builder.reserve(elements + m_atoms.size());
    std::vector<CDB_RE_OBJECT*> outputs;
    for (std::size_t n = 0; n < m_nets.size(); ++n)
    {
        const NET& net = m_nets[n];
        // Holds the output of each element by its index in the route. A parent's entry is already
        // filled when a child asks for it. Entries of input pins stay null, which is harmless
        // because they end their branch.
        outputs.assign(net.route.size(), nullptr);
        for (std::size_t e = 0; e < net.route.size(); ++e)
        {
            const ROUTE_ELEMENT& element = net.route[e];
            ELEMENT_ROLE role = ROLE_OUT;
            int x = 0, y = 0, slot = 0;
            int re_type = role_re_type(ROLE_WIRE_H1, m_family);
            if (m_die.decode(element.gid, &role, &x, &y, &slot))
                re_type = role_re_type(role, m_family);
            CDB_RE_NODE* node = nullptr;
            if (element.connection >= 0)
            {
                // An element with a connection is a sink's input pin. It is tied to the atom's own
                // input term, so port and literal index come from there and the atom and routing
                // netlists agree.
                const CONNECTION& connection = m_connections[static_cast<std::size_t>(element.connection)];
                node = builder.add_node(element.gid, static_cast<CDB_RE_TYPE>(re_type),
                                        m_atoms[static_cast<std::size_t>(connection.sink)].node, true);
                CDB_RE_OBJECT* from = outputs[static_cast<std::size_t>(element.parent)];
                builder.connect(from, node, connection.term->get_port_type(), connection.term->get_literal_index(),
                                connection.term);
                builder.set_src_or_dest(node);
                continue;
            }
            if (element.parent < 0)
            {
                node = builder.add_node(element.gid, static_cast<CDB_RE_TYPE>(re_type),
                                        m_atoms[static_cast<std::size_t>(net.driver)].node);
                builder.set_src_or_dest(node);
                outputs[e] = builder.add_single_output(node, net.port);
                continue;
            }
            node = builder.add_node(element.gid, static_cast<CDB_RE_TYPE>(re_type));
            builder.set_core(node);
            // An element enters another element on no particular port.
            builder.connect(outputs[static_cast<std::size_t>(element.parent)], node, DB_MAX_INPUT_PORT_TYPE);
            outputs[e] = builder.add_single_output(node, DB_OUTPUT_PORT_TYPE(0));
        }
    }
    // A placed atom whose output drives no routed net (nothing at all, or only a carry chain's
    // hard wire) still has its output pin as its routing element, with no fan-out.
    const int out_type = role_re_type(ROLE_OUT, m_family);
    // The table has one entry per atom as of the last group_nets. Atoms without a site are passed
    // over because they have no output pin on the die.
    for (std::size_t a = 0; a < m_net_of_driver.size(); ++a)
    {
        const ATOM& atom = m_atoms[a];
        if (m_net_of_driver[a] >= 0 || atom.x < 0)
            continue;
        const auto port = m_driver_ports.find(static_cast<int>(a));
        CDB_RE_NODE* node = builder.add_node(m_die.out_pin(atom.x, atom.y, atom.site),
                                             static_cast<CDB_RE_TYPE>(out_type), atom.node);
        builder.set_src_or_dest(node);
        builder.add_single_output(node, port != m_driver_ports.end() ? port->second : DESIGN_GEN_OUTPUT_PORT);
    }
    for (const CONNECTION& connection : m_connections)
        if (connection.pin < 0)
            builder.set_connection_kind(connection.term, CDB_RE_CONNECTION_DIRECT);
    m_re_netlist = builder.release();
    if (!m_re_netlist)
    {
        *error = "the routing netlist could not be made";
        return false;
    }
    return true;
}

// ---- The whole build ---------------------------------------------------------------------------

bool DESIGN::make(std::string* error)
{
    // The grid comes first because the site table, the region lists and the fill of the blocks are
    // all derived from its size. Nets and routes are not made here.
    if (!size_grid(error))
        return false;
    m_builder = std::make_unique<CDB_ATOM_NETLIST_BUILDER>(m_family);
    m_site_atom.assign(static_cast<std::size_t>(m_die.blocks() * SITES), -1);
    m_region_blocks.assign(REGION_COUNT, {});
    m_region_cursor.assign(REGION_COUNT, 0);
    // Walking x before y lists each region column by column from the left, and place fills it in
    // that order. The I/O sites of the left edge are therefore used up before those of the right
    // edge.
    for (int x = 0; x < m_die.nx(); ++x)
        for (int y = 0; y < m_die.ny(); ++y)
            m_region_blocks[region_at(x, y)].push_back(m_die.block_of(x, y));
    std::int64_t total = 0;
    for (int count : m_request.counts)
        total += count;
    m_atoms.reserve(static_cast<std::size_t>(total));
    make_atoms();
    make_connections();
    return true;
}

}  // namespace design_gen
