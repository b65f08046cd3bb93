/*
 * Keeps three models of one small chip in step: the atom netlist, the fitter's location grid and
 * the die of the current device. A location goes into the grid first, and the index it gets there
 * becomes its id in the die. Locations have to exist before an atom is placed, because placing
 * looks the index up in the grid, while an assignment needs just the atom's id. Construction and
 * destruction change process-wide test state, so two fits alive at once would disturb each other.
 */
#include "fhulm_test_fit.h"

#include <algorithm>
#include <stdexcept>

#include "dmgr_test.h"
#include "pemberlyn_test.h"

FHULM_TEST_FIT::FHULM_TEST_FIT(int family, int device, int part) : m_netlist(static_cast<DEV_FAMILY_ENUM>(family))
{
    // The members are built before this body runs, so the capture is in place when the debug level
    // goes up to 2.
    fmain_test_reset();
    msg_test_set_debug_level(2);
    m_env.set_family(static_cast<DEV_FAMILY_ENUM>(family));
    m_device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), part);
    m_device.create_die_info();
}

FHULM_TEST_FIT::~FHULM_TEST_FIT()
{
    // Runs before the members are destroyed, so the current device is reset while its builder
    // still exists.
    dmgr_test_reset();
    msg_test_set_debug_level(0);
}

void FHULM_TEST_FIT::add_lab(int x, int y, int positions, const std::vector<DEV_ELEMENT_ENUM>& register_sites,
                             const std::vector<int>& gaps)
{
    FITCC_DEVICE& device = m_env.device();
    for (int z = 0; z < positions; ++z) {
        if (std::find(gaps.begin(), gaps.end(), z) != gaps.end())
            continue;
        // Odd positions cycle through register_sites: with two kinds, Z 1 takes the first (1 / 2 =
        // 0), Z 3 the second and Z 5 the first again. A gap does not shift the later sites, as the
        // kind follows from Z. The list must not be empty once an odd position is built, because
        // its size is the divisor.
        const DEV_ELEMENT_ENUM element =
            z % 2 == 0 ? LE_COMB : register_sites[static_cast<size_t>(z / 2) % register_sites.size()];
        const int index = device.add_location(x, y, z, element);
        m_device.add_die_site(static_cast<unsigned>(index), element, "LE",
                              {{static_cast<DEV_LOCATION_ENUM>(13), x},
                               {static_cast<DEV_LOCATION_ENUM>(14), y},
                               {static_cast<DEV_LOCATION_ENUM>(15), z}});
        // Register sites are opened for 392, the value of LAB that add_ff sets on its registers.
        if (z % 2 == 0)
            device.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, x, y, z);
        else
            device.allow(CDB_ATOM_HULM_FF_ENUM, 392, x, y, z);
    }
}

CDB_ATOM_NODE* FHULM_TEST_FIT::add_comb(const std::string& name, std::uint16_t mask)
{
    CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, name);
    CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(9));
    atom->cast_to_hulm_lcell_comb()->set_lutmask(CDB_LUTMASK(mask));
    return atom;
}

CDB_ATOM_NODE* FHULM_TEST_FIT::add_ff(const std::string& name)
{
    CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, name);
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(atom, LAB);
    CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(10));
    return atom;
}

CDB_ATOM_NODE* FHULM_TEST_FIT::add_atom(CDB_ATOM_TYPE type, const std::string& name)
{
    return m_netlist.add_atom(type, name);
}

void FHULM_TEST_FIT::place(CDB_ATOM_NODE* atom, int x, int y, int z)
{
    const FITCC_DEVICE& device = m_env.device();
    // A negative index has to stop here, since it would otherwise be stored as the atom's
    // location.
    const int index = device.get_location_index(x, y, z);
    if (index < 0)
        throw std::runtime_error("no grid location at (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                 std::to_string(z) + ")");
    CDB_TEST_NETLIST_BUILDER::set_location(atom, index, device.get_sub_location_type(x, y, z));
}

CDB_ATOM_NODE* FHULM_TEST_FIT::place_alone(CDB_ATOM_NODE* atom)
{
    // The counter gives each call a row of its own: the first uses Y 100, the second 101. A test
    // should therefore not add LABs in column 0 from Y 100 upwards.
    const int y = 100 + m_spare_labs++;
    add_lab(0, y, 2);
    place(atom, 0, y, atom->is_ff() ? 1 : 0);
    return atom;
}

void FHULM_TEST_FIT::assign(const CDB_ATOM_NODE* atom, int x, int y, int z)
{
    assign(atom, FMAIN_LOCKED_CONSTRAINT(x, y, z));
}

void FHULM_TEST_FIT::assign(const CDB_ATOM_NODE* atom, const FMAIN_LOCKED_CONSTRAINT& locked)
{
    m_env.assign_location(atom->get_id(), locked);
}

void FHULM_TEST_FIT::connect(CDB_ATOM_NODE* from, int from_port, CDB_ATOM_NODE* to, int to_port)
{
    CDB_TEST_NETLIST_BUILDER::connect(from, static_cast<DB_OUTPUT_PORT_TYPE>(from_port), to,
                                      static_cast<DB_INPUT_PORT_TYPE>(to_port));
}

void FHULM_TEST_FIT::tie(CDB_ATOM_NODE* atom, int port, bool vcc)
{
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    // An input that is already there is reused, so tying a port twice does not add a second
    // terminal.
    if (iterm == nullptr)
        iterm = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(port));
    CDB_TEST_NETLIST_BUILDER::tie(iterm, vcc);
}

FITCC_ENV* FHULM_TEST_FIT::install()
{
    dmgr_test_set_current_device(m_device.build());
    m_env.set_netlist(m_netlist.get_netlist());
    return m_env.install();
}

std::vector<std::string> FHULM_TEST_FIT::traces() const
{
    std::vector<std::string> lines;
    for (const MSG_TEST_RECORD& record : m_capture.messages())
        if (record.kind == MSG_TEST_DEBUG)
            lines.push_back(record.text);
    return lines;
}

bool FHULM_TEST_FIT::has_trace(const std::string& text) const
{
    const std::vector<std::string> lines = traces();
    // The whole line has to match; a part of it is not enough.
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
