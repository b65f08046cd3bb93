// The rest of a design: what install hands the stand-ins (device data, die, timing models), the
// views of the routed nets, the changes (moves, bad designs), the bytes of a design, and the
// entry points of the library.
#include "design_gen_design.h"

#include "cdb_atom_netlist_builder.h"
#include "design_gen_family.h"
#include "design_gen_group_a.h"
#include "design_gen_group_b.h"
#include "design_gen_group_c.h"
#include "design_gen_timing.h"
#include "dev_device_builder.h"
#include "dev_part_manager.h"
#include "dmgr_timing_data.h"
#include "dygr_die_builder.h"
#include "nlspc.h"
#include "sin.h"

#include <algorithm>
#include <limits>

namespace design_gen
{
namespace
{
// Key under which install stores each element's routing-element type, as role_re_type gives it for
// the role and the family.
constexpr auto RE_TYPE_DATUM = static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(14);
// Flag set in install on the element of ROLE_IN and on no other role's element.
constexpr auto SINK_DATUM = static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(2);

// The operating corner of each timing model's data: the supply of its tree and a junction
// temperature (hot for the slow model, cold for the fast ones).
DEV_TIMING_MODEL_ENUM corner_of(dat_timing_models model)
{
    // The voltages here have to agree with vdd_of in design_gen_timing.cpp, which writes 1150 into
    // the fast model's tree and 1100 into every other. A model added to the enum falls to the
    // default in both places.
    switch (model)
    {
    case DAT_TIMING_MODEL_SLOW: return DEV_TIMING_MODEL_1100MV_85C;
    case DAT_TIMING_MODEL_FAST: return DEV_TIMING_MODEL_1150MV_0C;
    case DAT_TIMING_MODEL_FASTEST_SLOW: return DEV_TIMING_MODEL_1100MV_0C;
    default: return DEV_TIMING_MODEL_1100MV_N40C;
    }
}

// The build as an extension sees it.
class BUILD_VIEW final : public DESIGN_GEN_DRAFT
{
public:
    // Keeps a reference and no copy, so the view lives no longer than the make_all call that
    // creates it. An extension may use it only inside extend.
    explicit BUILD_VIEW(DESIGN& design) : m_design(design) {}
    int get_part() const override { return m_design.get_part(); }
    DEV_FAMILY_ENUM get_family() const override { return m_design.get_family(); }
    CDB_ATOM_NETLIST* get_netlist() const override { return m_design.get_atom_netlist(); }
    CDB_ATOM_TYPE get_atom_type(DESIGN_GEN_KIND kind) const override { return m_design.type_for(kind); }
    std::vector<CDB_ATOM_TYPE> get_atom_types(DESIGN_GEN_KIND kind) const override
    {
        // A kind outside the enum gets an empty list and never reaches types_of.
        return kind >= 0 && kind < DESIGN_GEN_KIND_COUNT ? m_design.types_of(kind) : std::vector<CDB_ATOM_TYPE>{};
    }
    CDB_ATOM_NODE* add_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND placed_as, const std::string& name,
                            std::string* error) override
    {
        return m_design.add_atom(type, placed_as, name, error);
    }
    bool connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to, DB_INPUT_PORT_TYPE to_port,
                 int to_literal, std::string* error) override
    {
        return m_design.connect(from, from_port, to, to_port, to_literal, error);
    }
    std::uint64_t next_random() override { return m_design.next_random(); }

private:
    DESIGN& m_design;
};

// Returns false whatever happens, so a bool function can report and fail in one return statement.
// Functions that return a pointer call it and then return nullptr themselves.
bool set_error(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}
}  // namespace

// Runs the build in a fixed order: the generator's own atoms, then the additions through the view,
// then nets, routing and the die description. Additions have to precede routing because add_atom
// and connect refuse once m_re_netlist exists. The first step that fails ends the build.
bool DESIGN::make_all(const std::vector<std::shared_ptr<DESIGN_GEN_EXTENSION>>& extensions, std::string* error)
{
    if (!make(error))
        return false;
    BUILD_VIEW view(*this);
    if (design_gen_group_of(m_family) == 1 && !design_gen_group_b_wire(view, error))
        return false;
    for (const auto& extension : extensions)
    {
        if (!extension)
            continue;
        // Each extension writes into its own string, so the message can name the stage that failed
        // and still says something when the extension gives no reason.
        std::string why;
        if (!extension->extend(view, &why))
            return set_error(error, "an extension failed: " + (why.empty() ? std::string("no reason given") : why));
    }
    if (!design_gen_group_c_connect(view, error))
        return false;
    design_gen_group_c_settings(m_family, get_atom_netlist());
    // The last step that was handed the view lies above, so the connections are complete when they
    // are grouped. One added after this would belong to no net and get no route.
    group_nets();
    // The order counts: the operands run left to right and stop at the first false, so the routing
    // netlist is built only from a complete routing.
    if (!route_all(error) || !build_re_netlist(error) || !make_hard_blocks(error))
        return false;
    // Kept in the design because install hands this description to the die library. A null result
    // fails the build.
    m_die_description = m_die.describe(error);
    return m_die_description != nullptr;
}

// ---- Extensions' atoms and connections ----------------------------------------------------------

CDB_ATOM_NODE* DESIGN::add_atom(CDB_ATOM_TYPE type, DESIGN_GEN_KIND kind, const std::string& name, std::string* error)
{
    if (type < 0 || type >= CDB_ATOM_TYPE_MAX)
    {
        set_error(error, "atom type " + std::to_string(static_cast<int>(type)) + " is outside 0 .. " +
                             std::to_string(static_cast<int>(CDB_ATOM_TYPE_MAX) - 1));
        return nullptr;
    }
    if (kind < 0 || kind >= DESIGN_GEN_KIND_COUNT)
    {
        set_error(error, "atom kind " + std::to_string(static_cast<int>(kind)) + " does not exist");
        return nullptr;
    }
    // The routing netlist doubles as the mark of a routed design: it is null until
    // build_re_netlist has run.
    if (m_re_netlist)
    {
        set_error(error, "the design is routed already: atoms are added before routing");
        return nullptr;
    }
    // new_atom yields an index into m_atoms, and the node is read through that index again at the
    // end, after place has given the atom its site.
    const int a = new_atom(type, kind, name);
    if (!place(a, kind, SITES, error))
    {
        // Leave no unplaced atom behind: the netlist keeps it, but it has no site and no
        // connections, and the build fails.
        m_atoms[static_cast<std::size_t>(a)].kind = kind;
        return nullptr;
    }
    return m_atoms[static_cast<std::size_t>(a)].node;
}

// Checks everything first and changes the design only from the line that marks the pin as used, so
// a refused connection leaves pins, terms and connections as they were.
bool DESIGN::connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE from_port, CDB_ATOM_NODE* to,
                     DB_INPUT_PORT_TYPE to_port, int to_literal, std::string* error)
{
    const int driver = atom_index(from);
    const int sink = atom_index(to);
    if (driver < 0 || sink < 0)
        return set_error(error, "a connection between atoms that are not the design's");
    // A negative x marks an atom that has no site, and without one there is no pin to route to or
    // from.
    if (m_atoms[static_cast<std::size_t>(driver)].x < 0 || m_atoms[static_cast<std::size_t>(sink)].x < 0)
        return set_error(error, "a connection of an atom without a site");
    if (m_re_netlist)
        return set_error(error, "the design is routed already: connections are added before routing");
    if (from_port < 0 || from_port >= DB_MAX_OUTPUT_PORT_TYPE || to_port < 0 || to_port >= DB_MAX_INPUT_PORT_TYPE ||
        to_literal < 0 || to_literal > 65535)
        return set_error(error, "a port or literal index out of range");
    // One net per driving atom: the generator routes one output of an atom.
    const auto port = m_driver_ports.find(driver);
    // A driver with no entry has not been through connect yet and is taken to use
    // DESIGN_GEN_OUTPUT_PORT.
    const DB_OUTPUT_PORT_TYPE driven = port != m_driver_ports.end() ? port->second : DESIGN_GEN_OUTPUT_PORT;
    const CDB_ATOM_OTERM* other = from->get_output_term_by_type(driven, 0);
    // Only a port that has fan-outs blocks a change of port; an output term that drives nothing
    // does not. Repeating the same from_port is fine and adds another sink to the same net.
    if (driven != from_port && other != nullptr && !other->get_fanouts().empty())
        return set_error(error, "the atom drives a net from another output port already");
    // An existing input term counts as a taken input, since this function creates a term and
    // connects it in one go.
    if (to->get_input_term_by_type(to_port, to_literal) != nullptr)
        return set_error(error, "the input has a source already");
    ATOM& s = m_atoms[static_cast<std::size_t>(sink)];
    // Takes the lowest free pin. With pins_used at binary 0101, pin 0 is taken and pin 1 is free,
    // so pin becomes 1 and the mask becomes 0111. The second loop condition stops the search at
    // the first hit.
    int pin = -1;
    for (int p = 0; p < DATA_PINS && pin < 0; ++p)
        if ((s.pins_used & (1u << p)) == 0)
            pin = p;
    if (pin < 0)
        return set_error(error, "every input pin of the atom's site is taken");
    // The mask is stored through an unsigned char, so DATA_PINS has to fit in its eight bits.
    s.pins_used = static_cast<unsigned char>(s.pins_used | (1u << pin));
    CDB_ATOM_OTERM* out = from->get_output_term_by_type(from_port, 0);
    // Reuses the driver's output term when there is one, so that all sinks of the port hang on a
    // single net.
    if (out == nullptr)
        out = CDB_ATOM_NETLIST_BUILDER::add_oterm(from, from_port);
    CDB_ATOM_ITERM* in = CDB_ATOM_NETLIST_BUILDER::add_iterm(to, to_port, to_literal);
    CDB_ATOM_NETLIST_BUILDER::connect(out, in);
    // Stores the site pin chosen above, which is independent of to_port and to_literal. The last
    // field says that this is no clock connection.
    m_connections.push_back({driver, sink, in, pin, false});
    m_driver_ports[driver] = from_port;
    return true;
}

// ---- Install -------------------------------------------------------------------------------------

namespace
{
// The design whose world is installed (0: none).  The world belongs to the process.
std::uint64_t s_installed_serial = 0;
}  // namespace

// Replaces the process-wide device, die, timing models and chip with this design's. It needs a
// design that make_all has completed, since the die description comes from there.
bool DESIGN::install(std::string* error)
{
    // The installed design again (after a move, a net routed off the device, a foreign atom):
    // none of those change the device, the die or the timing models, and the libraries keep
    // pointers into them (stores link their nodes to the trees), so the world stays as it is.
    if (m_serial == s_installed_serial)
        return true;
    // Cleared before anything is replaced and set again only after the last step. A failure
    // halfway therefore leaves no design marked as installed, and the next install, even of the
    // design installed before, runs in full.
    s_installed_serial = 0;
    DEV_DEVICE_BUILDER device;
    device.create_basic_info(m_family, m_device, m_request.part);
    device.set_basic_int(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT, DEV_LOCATION_INDEX);
    design_gen_group_c_device(m_family, device);
    device.create_die_info();
    device.create_routing_switch_info();
    add_switch_data(device);
    for (int role = 0; role < ROLE_COUNT; ++role)
    {
        const ROLE_DATA& data = role_data(static_cast<ELEMENT_ROLE>(role));
        device.add_element(data.element);
        device.set_element_desc_int(data.element, RE_TYPE_DATUM, role_re_type(static_cast<ELEMENT_ROLE>(role), m_family));
        if (role == ROLE_IN)
            device.set_element_desc_bool(data.element, SINK_DATUM, true);
    }
    // Pads: one per site of the I/O columns; the part's package pins take them in order.
    device.create_pad_info();
    // Two columns of ny blocks with SITES pads each: for ny = 20 that is 40 * SITES pads.
    const int pads = 2 * m_die.ny() * SITES;
    for (int pad = 0; pad < pads; ++pad)
        device.add_pad(pad);
    device.create_pkg_info(DEV_PART_MANAGER::get_package_of(m_request.part));
    // Pin names count from 1 and pads from 0. With 400 pads and 484 pins, PIN_1 to PIN_400 take
    // pads 0 to 399 and PIN_401 to PIN_484 get an empty pad list.
    const int pins = DEV_PART_MANAGER::get_pin_count_of(m_request.part);
    for (int pin = 0; pin < pins; ++pin)
        device.add_pin("PIN_" + std::to_string(pin + 1),
                       pin < pads ? std::vector<int>{pin} : std::vector<int>{});
    device.install();

    DYGR_DIE_INFO* die = dygr_install_die(m_die_description);
    if (die == nullptr || !die->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_PLACE | DYGR_DATA_ROUTE_TIMING, ""))
        return set_error(error, "the die could not be installed");

    const DEV_SPEED_ENUM speed = DEV_PART_MANAGER::get_speed_of(m_request.part);
    // The I/O simulation results of the world installed before go: each group installs only the
    // kinds it simulates, and the rest must not answer for this design.
    sin_clear_installed_data();
    // Every model gets its own tree, corner and routing factor. The factor is the per-mille scale
    // that also shrinks the tree's delays, so cells and wires speed up together: 1000 gives 1.0
    // for the slow model, 620 gives 0.62 for the fast one.
    for (int model = DAT_TIMING_MODEL_SLOW; model < DAT_TIMING_MODEL_MAX; ++model)
    {
        const auto m = static_cast<dat_timing_models>(model);
        // design_gen_timing_tree makes a new tree on each call and gives it to its caller; it is
        // passed straight on and no pointer to it is kept here.
        dmgr_install_timing_info(m, design_gen_timing_tree(m_family, m));
        dmgr_unload_timing_info(m);
        // A part without a speed grade leaves none of the part before.
        dmgr_set_speed_enum_for_model(m, speed);
        // The model's corner, and the I/O process model that simulates the I/O buffers there.
        dmgr_set_loaded_timing_model_enum(m, corner_of(m));
        sin_install_process_model(m, corner_of(m));
        // The routing of the model's corner: slower than the fast corners' in the slow one.
        nlspc_set_corner_factor(m, design_gen_model_scale(m) / 1000.0);
        if (group_a_family(m_family))
            group_a_install_io_results(m, corner_of(m), design_gen_model_scale(m));
        if (design_gen_group_of(m_family) == 1)
            design_gen_group_b_install(m, corner_of(m));
        design_gen_group_c_install(m_family, m, corner_of(m));
    }
    if (!DMGR_UTILITY::create_device(m_request.part))
        return set_error(error, "the device of part " + std::to_string(m_request.part) + " could not be made");
    if (!install_chip(error))
        return false;
    // From here on a repeated install returns at once, and rebuild_re_netlist also refreshes the
    // chip entry.
    s_installed_serial = m_serial;
    return true;
}

// ---- Views ---------------------------------------------------------------------------------------

DESIGN_GEN_NET DESIGN::get_net(std::int64_t index) const
{
    // An index out of range returns this default-constructed net, with no elements and no sinks.
    DESIGN_GEN_NET out;
    if (index < 0 || index >= get_net_count())
        return out;
    const NET& net = m_nets[static_cast<std::size_t>(index)];
    out.driver = m_atoms[static_cast<std::size_t>(net.driver)].node->get_output_term_by_type(net.port, 0);
    out.elements.reserve(net.route.size());
    // Elements are copied one for one and in route order, so a parent value means the same in the
    // copy as in the stored route.
    for (const ROUTE_ELEMENT& e : net.route)
    {
        DESIGN_GEN_RC_ELEMENT element;
        element.gid = e.gid;
        element.parent = e.parent;
        m_die.rc_of(e.gid, &element.r_ohm, &element.c_ff, &element.length_um);
        // A connection index of 0 or more marks an element that ends at an input pin. Sinks are
        // therefore listed in route order, which may differ from the order in which they were
        // connected.
        if (e.connection >= 0)
        {
            element.sink = m_connections[static_cast<std::size_t>(e.connection)].term;
            out.sinks.push_back(element.sink);
        }
        out.elements.push_back(element);
    }
    return out;
}

// Scans all nets, so the cost grows with the whole design. A net is listed once even if the atom
// both drives it and is one of its sinks, and the indices come out ascending. An atom that is not
// the design's gives an empty list.
std::vector<std::int64_t> DESIGN::get_nets_of(const CDB_ATOM_NODE* atom) const
{
    std::vector<std::int64_t> nets;
    const int a = atom_index(atom);
    if (a < 0)
        return nets;
    for (std::size_t n = 0; n < m_nets.size(); ++n)
    {
        const NET& net = m_nets[n];
        bool touches = net.driver == a;
        for (int c : net.connections)
            touches = touches || m_connections[static_cast<std::size_t>(c)].sink == a;
        if (touches)
            nets.push_back(static_cast<std::int64_t>(n));
    }
    return nets;
}

// ---- Changes -------------------------------------------------------------------------------------

bool DESIGN::move_atom(CDB_ATOM_NODE* atom, std::vector<std::int64_t>* changed, std::string* error)
{
    // Works in three stages: find a free site without changing anything, release the old routes
    // and move, then route again. The netlist node is told its new location only once routing has
    // succeeded.
    const int a = atom_index(atom);
    if (a < 0 || m_atoms[static_cast<std::size_t>(a)].x < 0)
        return set_error(error, "the atom is not one the design placed");
    ATOM& moved = m_atoms[static_cast<std::size_t>(a)];
    if (region_of(moved.kind) != REGION_LOGIC)
        return set_error(error, "only atoms of the logic blocks move");
    // Gathered once, because the same list serves to release, to reroute, to restore and to report
    // the changed nets.
    const std::vector<std::int64_t> nets = get_nets_of(atom);
    // The nearest logic block with a free site, other than the atom's own: searched ring by ring.
    int best_x = -1, best_y = -1, best_site = -1;
    // No two blocks of the grid are further apart than the longer side less one, so radii below
    // this limit reach every block. With a longer side of 10, the last radius is 9.
    const int limit = std::max(m_die.nx(), m_die.ny());
    // Starting at radius 1 leaves out the atom's own block. All the loops test best_site, so the
    // first free site ends the whole search; within a ring the lowest x wins, then the lowest y,
    // then the lowest site.
    for (int radius = 1; radius < limit && best_site < 0; ++radius)
        for (int dx = -radius; dx <= radius && best_site < 0; ++dx)
            for (int dy = -radius; dy <= radius && best_site < 0; ++dy)
            {
                // Keeps only the rim of the square, as the inside was searched at smaller radii.
                // At radius 2, 16 of the 25 offsets pass: with dx = 0 only dy = -2 and dy = 2 do.
                if (std::max(std::abs(dx), std::abs(dy)) != radius)
                    continue;
                const int x = moved.x + dx, y = moved.y + dy;
                if (!m_die.in_grid(x, y) || region_at(x, y) != REGION_LOGIC)
                    continue;
                const std::int64_t block = m_die.block_of(x, y);
                // The site table is indexed by block * SITES + site and holds the atom's index, or
                // a negative value for a free site.
                for (int site = 0; site < SITES && best_site < 0; ++site)
                    if (m_site_atom[static_cast<std::size_t>(block * SITES + site)] < 0)
                    {
                        best_x = x;
                        best_y = y;
                        best_site = site;
                    }
            }
    if (best_site < 0)
        return set_error(error, "no free site in another logic block");
    // Free the old routes, move, route again; on failure the old place and routes come back.
    const ATOM before = moved;
    // All the routes are released before any net is routed again, so the new routes may use
    // elements that the old ones held.
    for (std::int64_t n : nets)
        release_route(static_cast<int>(n));
    // The old entry is cleared while moved still holds the old coordinates; the table and the
    // atom's own position have to agree.
    m_site_atom[static_cast<std::size_t>(m_die.block_of(moved.x, moved.y) * SITES + moved.site)] = -1;
    m_site_atom[static_cast<std::size_t>(m_die.block_of(best_x, best_y) * SITES + best_site)] = a;
    moved.x = best_x;
    moved.y = best_y;
    moved.site = best_site;
    std::string why;
    bool routed = true;
    // After the first failure no further net is tried, and why keeps that net's reason.
    for (std::int64_t n : nets)
        routed = routed && route_net(static_cast<int>(n), &why);
    if (!routed)
    {
        // Releases every net, including those the loop above never reached, so release_route has
        // to accept a net that has no route.
        for (std::int64_t n : nets)
            release_route(static_cast<int>(n));
        // Has to come before moved is restored, since it frees the new site by the new
        // coordinates.
        m_site_atom[static_cast<std::size_t>(m_die.block_of(moved.x, moved.y) * SITES + moved.site)] = -1;
        moved = before;
        m_site_atom[static_cast<std::size_t>(m_die.block_of(moved.x, moved.y) * SITES + moved.site)] = a;
        for (std::int64_t n : nets)
            route_net(static_cast<int>(n), &why);
        return set_error(error, "the moved atom's nets cannot be routed: " + why);
    }
    CDB_ATOM_NETLIST_BUILDER::set_location(atom, static_cast<int>(m_die.block_of(best_x, best_y) * SITES + best_site),
                                           role_data(ROLE_OUT).element);
    // Written only for a completed move; when a move is refused or undone, the caller's list stays
    // untouched.
    if (changed != nullptr)
        *changed = nets;
    return rebuild_re_netlist(error);
}

// Puts an atom of a type outside the family on a logic site. It calls new_atom and place directly,
// past the check in add_atom, so it also works on a routed design. The atom gets no connections,
// so no net has to be routed again.
CDB_ATOM_NODE* DESIGN::add_foreign_atom(std::string* error)
{
    // CDB_ATOM_TYPE_MAX is the answer when no foreign type exists.
    const CDB_ATOM_TYPE type = design_gen_foreign_type(m_family);
    if (type == CDB_ATOM_TYPE_MAX)
    {
        set_error(error, "every atom type is the family's");
        return nullptr;
    }
    const int a = new_atom(type, DESIGN_GEN_LOGIC, "foreign");
    if (!place(a, DESIGN_GEN_LOGIC, SITES, error))
        return nullptr;
    return m_atoms[static_cast<std::size_t>(a)].node;
}

// Makes a bad route on purpose: the element keeps its parent and its place in the net, but its id
// becomes one that the die does not have.
bool DESIGN::route_net_off_device(std::int64_t index, std::string* error)
{
    if (index < 0 || index >= get_net_count())
        return set_error(error, "net " + std::to_string(index) + " does not exist");
    NET& net = m_nets[static_cast<std::size_t>(index)];
    // The last element that is no input pin leaves the die.
    for (auto it = net.route.rbegin(); it != net.route.rend(); ++it)
        if (it->connection < 0 && it->parent >= 0)
        {
            // Gives the real element back only if this net holds it. The size test is needed when
            // the net was sent off the device before, because its id then lies beyond the owner
            // table.
            if (it->gid < m_owner.size() && m_owner[it->gid] == static_cast<int>(index))
                m_owner[it->gid] = -1;
            // Ids of the die end below element_count, and adding the net's index keeps the false
            // ids of different nets apart. With 50000 elements, net 7 gets 51007.
            it->gid = static_cast<unsigned>(m_die.element_count() + 1000 + index);
            return rebuild_re_netlist(error);
        }
    // Reached when the route has only its root, which has no parent, and input pins.
    return set_error(error, "net " + std::to_string(index) + " has no routing element between its pins");
}

// Called after a change to the routes. The chip entry is refreshed only if this design is the
// installed one; for any other design the routing netlist alone is rebuilt.
bool DESIGN::rebuild_re_netlist(std::string* error)
{
    if (!build_re_netlist(error))
        return false;
    return m_serial != s_installed_serial || set_chip_entry(error);
}

// ---- Bytes ---------------------------------------------------------------------------------------

std::string DESIGN::serialize() const
{
    std::string out;
    // Writes each value as eight bytes, lowest first, whatever the byte order of the machine. 258
    // becomes 2, 1 and six zeros; -1 becomes eight bytes of 255.
    auto put = [&out](std::int64_t v) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xffu));
    };
    put(m_die.nx());
    put(m_die.ny());
    // A count precedes each list, here and below, so lists of different lengths cannot run
    // together into the same bytes.
    put(static_cast<std::int64_t>(m_atoms.size()));
    for (const ATOM& a : m_atoms)
    {
        put(a.node->get_id());
        put(a.node->get_atom_type());
        put(a.kind);
        put(a.x);
        put(a.y);
        put(a.site);
        put(a.node->get_location_index());
    }
    put(static_cast<std::int64_t>(m_connections.size()));
    for (const CONNECTION& c : m_connections)
    {
        put(c.driver);
        put(c.sink);
        put(c.term->get_port_type());
        put(c.term->get_literal_index());
        put(c.pin);
        put(c.clock ? 1 : 0);
    }
    put(static_cast<std::int64_t>(m_nets.size()));
    for (const NET& n : m_nets)
    {
        put(n.driver);
        put(n.spine);
        put(static_cast<std::int64_t>(n.route.size()));
        for (const ROUTE_ELEMENT& e : n.route)
        {
            put(e.gid);
            put(e.parent);
            put(e.connection);
        }
    }
    return out;
}
}  // namespace design_gen

// ---- Entry points ----------------------------------------------------------------------------------

std::unique_ptr<DESIGN_GEN_DESIGN> design_gen_build(const DESIGN_GEN_REQUEST& request, std::string* error)
{
    std::string ignored;
    // Binds to the caller's string or to the local one, so the checks below can write a reason
    // without testing for null.
    std::string& why = error != nullptr ? *error : ignored;
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(request.part);
    const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(device);
    // A negative group means that the family belongs to none of the generator's groups.
    if (request.part <= 0 || design_gen_group_of(family) < 0)
    {
        why = "part " + std::to_string(request.part) + " is no catalogue part of a family with timing classes";
        return nullptr;
    }
    // Summed in 64 bits, since a single count has no upper limit of its own and several large ones
    // could overflow an int. Reserves are limited per kind and do not enter the total.
    std::int64_t total = 0;
    for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
    {
        const int count = request.counts[static_cast<std::size_t>(k)];
        const int reserve = request.reserve[static_cast<std::size_t>(k)];
        if (count < 0 || reserve < 0 || reserve > 1000000)
        {
            why = std::string("a negative or oversized count of kind ") +
                  design_gen_kind_name(static_cast<DESIGN_GEN_KIND>(k));
            return nullptr;
        }
        // Only a kind that is asked for has to exist in the family; a count of zero passes for a
        // kind without types.
        if (count > 0 && design_gen_types_of(family, static_cast<DESIGN_GEN_KIND>(k)).empty())
        {
            why = std::string("the family of part ") + std::to_string(request.part) + " has no atoms of kind " +
                  design_gen_kind_name(static_cast<DESIGN_GEN_KIND>(k));
            return nullptr;
        }
        total += count;
    }
    if (total > 2000000)
    {
        why = "a design of " + std::to_string(total) + " atoms: at most 2,000,000";
        return nullptr;
    }
    if (request.carry_chain_length < 2 || request.carry_chain_length > 64)
    {
        why = "carry chains of " + std::to_string(request.carry_chain_length) + " cells: 2 .. 64";
        return nullptr;
    }
    if (request.max_fanout < 1 || request.max_fanout > 256)
    {
        why = "a fan-out of " + std::to_string(request.max_fanout) + ": 1 .. 256";
        return nullptr;
    }
    auto design = std::make_unique<design_gen::DESIGN>(request, device, family);
    // On failure the partly built design is destroyed on return, and why already holds the reason.
    if (!design->make_all(request.extensions, &why))
        return nullptr;
    return design;
}
