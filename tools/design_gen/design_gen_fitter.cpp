#include "design_gen_fitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>

#include "acf_project_setup.h"
#include "cdb_atom_netlist_builder.h"
#include "cdb_compile_setup.h"
#include "cga_interface.h"
#include "cmp_facade_setup.h"
#include "cut_atom_io.h"
#include "dev_device_builder.h"
#include "dev_part_manager.h"
#include "dmgr_timing_data.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dtm_tree_builder.h"
#include "dygr.h"
#include "dygr_die_builder.h"
#include "fitcc_env_builder.h"
#include "fsac_migration.h"
#include "wys_info_setup.h"

namespace {

// Device elements of the grid.
constexpr auto DGF_LAB = static_cast<DEV_ELEMENT_ENUM>(227);
constexpr auto DGF_LE_COMB = static_cast<DEV_ELEMENT_ENUM>(516);
constexpr auto DGF_LE_FF = static_cast<DEV_ELEMENT_ENUM>(517);
constexpr auto DGF_DDIO_FF = static_cast<DEV_ELEMENT_ENUM>(604);
constexpr auto DGF_IBUF = static_cast<DEV_ELEMENT_ENUM>(607);
constexpr auto DGF_PAD = static_cast<DEV_ELEMENT_ENUM>(610);
// The I/O cells' other elements: output buffer, DDIO input and output registers, DQS delay chain.
constexpr auto DGF_OBUF = static_cast<DEV_ELEMENT_ENUM>(608);
constexpr auto DGF_IO_DDIO_IN = static_cast<DEV_ELEMENT_ENUM>(614);
constexpr auto DGF_IO_DDIO_OUT = static_cast<DEV_ELEMENT_ENUM>(615);
constexpr auto DGF_DQS_DELAY_CHAIN = static_cast<DEV_ELEMENT_ENUM>(635);
constexpr int DGF_IO_CELL_Z = 2;  // the left edge's I/O cell sites start above its pad and buffer
constexpr int DGF_LAB_MODE = 392;
constexpr int DGF_LAB_POSITIONS = 32;
constexpr int DGF_PADS_PER_COLUMN = 4;

// Ports.
constexpr auto DGF_CARRY_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
constexpr auto DGF_CARRY_IN = static_cast<DB_INPUT_PORT_TYPE>(2);
constexpr auto DGF_COMB_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr auto DGF_FF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr auto DGF_FF_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr auto DGF_FF_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr auto DGF_FF_SLOAD = static_cast<DB_INPUT_PORT_TYPE>(33);
constexpr auto DGF_LUT_A = static_cast<DB_INPUT_PORT_TYPE>(12);
constexpr auto DGF_PAD_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(116);  // the pad's input side, to its input buffer
constexpr auto DGF_IBUF_IN = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr auto DGF_IBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto DGF_RAM_TYPE = static_cast<CDB_ATOM_TYPE>(600);
constexpr int DGF_RAM_WRITE_ENABLE_A = 90;
constexpr int DGF_RAM_READ_ENABLE_A = 91;
constexpr int DGF_RAM_CLOCK0 = 35;

// Device data and assignments of the memory interfaces.
constexpr int DGF_STANDARD = 28;  // "SSTL-2 Class I"
constexpr int DGF_STRENGTH = 11;
constexpr int DGF_OCT_NONE = 0;  // an output buffer's on-chip termination: none
constexpr int DGF_DQ_GROUP_ASSIGNMENT = 949;
constexpr int DGF_DQS_FREQUENCY_ASSIGNMENT = 354;
constexpr int DGF_DDIO_INPUT_ASSIGNMENT = 897;

bool dgf_in(int value, int low, int high) { return value >= low && value <= high; }

constexpr int DGF_FAMILIES[] = {14, 15, 17, 47, 53, 61};
constexpr int DGF_FAMILY_QX = 61;
constexpr auto DGF_UNVM = static_cast<DEV_ELEMENT_ENUM>(526);
constexpr auto DGF_ADC = static_cast<DEV_ELEMENT_ENUM>(1710);
constexpr auto DGF_UNVM_TYPE = static_cast<CDB_ATOM_TYPE>(488);
constexpr auto DGF_ADC_TYPE = static_cast<CDB_ATOM_TYPE>(489);
constexpr int DGF_UNVM_BITS = 4096;
constexpr int DGF_PART_SCAN = 0x10000;

// Family 61's memory interfaces: a PHY clock buffer whose DQS clock lines reach the I/O block
// of every memory pad (the pad block's parent), and the DDIO outputs it clocks.
constexpr auto DGF_PHY_CLKBUF = static_cast<DEV_ELEMENT_ENUM>(1063);
constexpr auto DGF_DQS_CLK = static_cast<DEV_ELEMENT_ENUM>(692);
constexpr auto DGF_IO = static_cast<DEV_ELEMENT_ENUM>(163);
constexpr auto DGF_PAD_DATA = static_cast<DB_INPUT_PORT_TYPE>(25);
constexpr auto DGF_OBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto DGF_OBUF_DATA = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr auto DGF_DDIO_REGOUT = static_cast<DB_OUTPUT_PORT_TYPE>(3);
constexpr auto DGF_DDIO_OUT_CLK = static_cast<DB_INPUT_PORT_TYPE>(581);
constexpr auto DGF_DDIO_OUT_CLKLO = static_cast<DB_INPUT_PORT_TYPE>(582);
constexpr auto DGF_DDIO_OUT_MUXSEL = static_cast<DB_INPUT_PORT_TYPE>(583);
constexpr auto DGF_CLKBUF_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(22);  // PLL and PHY clock buffer outputs
constexpr auto DGF_CLKBUF_CLK = static_cast<DB_INPUT_PORT_TYPE>(71);
constexpr int DGF_QX_STANDARD = 30;  // a standard of DQS and DQ pins alike
constexpr int DGF_QX_IO_Z = 4;       // an I/O block's sub-location above its pad's
constexpr int DGF_QX_LINE_Z = 8;     // a DQS clock line's sub-location above its pad's
constexpr int DGF_PAD_PIN_ID = 1;    // pad int: the package pin bonded to it
constexpr int DGF_PAD_DQS_COMPLEMENT = 14;
constexpr int DGF_PAD_IS_DQS = 24;
constexpr int DGF_PAD_IS_DQ = 36;

// The atom types placed in the I/O cells' elements besides pads and input buffers.
struct DGF_IO_CELL
{
    CDB_ATOM_TYPE type;
    DEV_ELEMENT_ENUM element;
};
constexpr DGF_IO_CELL DGF_IO_CELLS[] = {{CDB_ATOM_HULM_IO_OBUF_ENUM, DGF_OBUF},
                                        {CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, DGF_IO_DDIO_IN},
                                        {CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, DGF_IO_DDIO_OUT},
                                        {CDB_ATOM_HULM_EC_ENUM, DGF_DQS_DELAY_CHAIN}};

const DGF_IO_CELL* dgf_io_cell_of_element(DEV_ELEMENT_ENUM element)
{
    for (const DGF_IO_CELL& cell : DGF_IO_CELLS)
        if (cell.element == element)
            return &cell;
    return nullptr;
}

// The package pin item holding the DQS pad of a group of that width.
int dgf_group_pin_item(int width) { return width == 9 ? 5 : width == 18 ? 6 : 8; }

}  // namespace

struct DESIGN_GEN_FIT::STATE
{
    explicit STATE(const DESIGN_GEN_FIT_REQUEST& s) : request(s), netlist(static_cast<DEV_FAMILY_ENUM>(s.family)) {}

    // One location of the grid; its index is the device's global id.
    struct SITE
    {
        int x;
        int y;
        int z;
        DEV_ELEMENT_ENUM element;
    };

    DESIGN_GEN_FIT_REQUEST request;
    CDB_ATOM_NETLIST_BUILDER netlist;
    std::vector<SITE> sites;
    std::map<std::uint64_t, int> gid_at;
    int nx = 0;
    int ny = 0;
    int atoms = 0;
    int io_logic_atoms = 0;

    std::vector<DESIGN_GEN_FIT_DQ_GROUP> dq_groups;
    std::vector<DESIGN_GEN_FIT_DEVICE_GROUP> device_groups;
    std::vector<std::pair<int, int>> ddio_registers;
    std::vector<int> rams;
    std::vector<int> carry_chain;
    std::vector<int> pins;  // every I/O pad atom
    std::vector<int> memory_pins;  // the memory interfaces' pins among them
    std::vector<int> output_buffers;  // every output buffer atom
    // Family 61: the PHY clock buffer's routing element, the DQS clock line and I/O block of each
    // memory pad (by pad gid), and the buffer atom that clocks the design's groups.
    int phy_clkbuf_gid = -1;
    std::vector<std::pair<int, std::pair<int, int>>> memory_pad_io;  // (pad gid, (line gid, I/O gid))
    CDB_ATOM_NODE* phy_clkbuf = nullptr;
    int forbidden_pin_atom = -1;
    int unvm_gid = -1;
    int adc_gid = -1;
    std::vector<std::pair<int, int>> hard_blocks;  // (atom id, gid of its block)
    int forbidden_pin_index = -1;
    std::vector<std::pair<int, std::pair<int, int>>> package_pins;  // (pad gid, (item, dqs gid))
    std::vector<std::pair<int, int>> user_assignments;               // (atom id, gid)
    std::vector<std::pair<int, int>> off_grid_assignments;           // (atom id, X beyond the grid) at Y 0, Z 0
    std::vector<std::pair<std::string, std::string>> ddio_flags;     // (register, value)
    std::vector<std::pair<std::string, std::string>> frequencies;    // (DQS pin, frequency)
    std::vector<std::pair<std::pair<std::string, std::string>, int>> group_assignments;

    // Installed parts.
    bool installed = false;
    bool device_made = false;
    FITCC_ENV_BUILDER env_builder;
    std::unique_ptr<CUT_ATOM_IO> cut_atom_io;
    CMP_FACADE* facade = nullptr;
    FITCC_ENV* env = nullptr;
    CDB_CHIP_DB_ENTRY* chip = nullptr;
    const DEV_DEVICE* device = nullptr;

    static std::uint64_t key(int x, int y, int z)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 40) ^
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 16) ^ static_cast<std::uint32_t>(z);
    }
    int add_site(int x, int y, int z, DEV_ELEMENT_ENUM element)
    {
        const int gid = static_cast<int>(sites.size());
        sites.push_back({x, y, z, element});
        gid_at[key(x, y, z)] = gid;
        return gid;
    }
    int gid(int x, int y, int z) const
    {
        const auto found = gid_at.find(key(x, y, z));
        return found == gid_at.end() ? -1 : found->second;
    }

    CDB_ATOM_NODE* add(CDB_ATOM_TYPE type, const std::string& name, bool io_or_logic = true)
    {
        ++atoms;
        io_logic_atoms += io_or_logic ? 1 : 0;
        return netlist.add_atom(type, name);
    }
    CDB_ATOM_NODE* comb(const std::string& name, std::uint16_t mask = 0xAAAA)
    {
        CDB_ATOM_NODE* atom = add(CDB_ATOM_HULM_LCELL_COMB_ENUM, name);
        CDB_ATOM_NETLIST_BUILDER::add_oterm(atom, DGF_COMB_OUT);
        atom->cast_to_hulm_lcell_comb()->set_lutmask(CDB_LUTMASK(mask));
        return atom;
    }
    CDB_ATOM_NODE* ff(const std::string& name, CDB_ATOM_OTERM* clock)
    {
        CDB_ATOM_NODE* atom = add(CDB_ATOM_HULM_FF_ENUM, name);
        CDB_ATOM_NETLIST_BUILDER::set_physical_implementation(atom, static_cast<DEV_PHYS_IMPL_ENUM>(DGF_LAB_MODE));
        CDB_ATOM_NETLIST_BUILDER::add_oterm(atom, DGF_FF_OUT);
        if (clock != nullptr)
            CDB_ATOM_NETLIST_BUILDER::connect(clock, CDB_ATOM_NETLIST_BUILDER::add_iterm(atom, DGF_FF_CLOCK));
        return atom;
    }
    static void connect(CDB_ATOM_NODE* from, DB_OUTPUT_PORT_TYPE out, CDB_ATOM_NODE* to, DB_INPUT_PORT_TYPE in)
    {
        CDB_ATOM_NETLIST_BUILDER::connect(from, out, to, in);
    }
    // An input pin with its buffer; the buffer's data output drives the design.
    CDB_ATOM_NODE* input_pin(const std::string& name, CDB_ATOM_NODE** buffer)
    {
        CDB_ATOM_NODE* pad = add(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        pins.push_back(pad->get_id());
        CDB_ATOM_NODE* ibuf = add(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "~ibuf");
        connect(pad, DGF_PAD_OUT, ibuf, DGF_IBUF_IN);
        CDB_ATOM_NETLIST_BUILDER::add_oterm(ibuf, DGF_IBUF_OUT);
        *buffer = ibuf;
        return pad;
    }
    // A memory-interface pin: bidirectional, its pad driving an input buffer and driven by an
    // output buffer, for the DQ placement.  With a PHY clock buffer (family 61) a DDIO output
    // register that the buffer clocks drives the output buffer, and a DQ pin's input buffer
    // feeds a DDIO input register that the buffer clocks too.
    CDB_ATOM_NODE* memory_pin(const std::string& name, bool dq)
    {
        CDB_ATOM_NODE* pad = add(CDB_ATOM_HULM_IO_PAD_ENUM, name);
        pins.push_back(pad->get_id());
        memory_pins.push_back(pad->get_id());
        CDB_ATOM_NODE* ibuf = add(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "~ibuf");
        connect(pad, DGF_PAD_OUT, ibuf, DGF_IBUF_IN);
        CDB_ATOM_NETLIST_BUILDER::add_oterm(ibuf, DGF_IBUF_OUT);
        CDB_ATOM_NODE* obuf = add(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "~obuf");
        connect(obuf, DGF_OBUF_OUT, pad, DGF_PAD_DATA);
        output_buffers.push_back(obuf->get_id());
        if (!dq) {
            // The DQS pin's input buffer feeds its group's DQS delay chain.
            CDB_ATOM_NODE* chain = add(CDB_ATOM_HULM_EC_ENUM, name + "~dqs_delay_chain", false);
            CDB_ATOM_NETLIST_BUILDER::add_kind(chain, CDB_ATOM_KIND_DQS_DELAY_CHAIN);
            connect(ibuf, DGF_IBUF_OUT, chain, DGF_IBUF_IN);
        }
        if (phy_clkbuf != nullptr) {
            CDB_ATOM_NODE* ddio = add(CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, name + "~ddio_out");
            connect(ddio, DGF_DDIO_REGOUT, obuf, DGF_OBUF_DATA);
            // The high and low halves and the multiplexer that selects between them all run
            // on the PHY clock.
            for (const DB_INPUT_PORT_TYPE clock_port : {DGF_DDIO_OUT_CLK, DGF_DDIO_OUT_CLKLO, DGF_DDIO_OUT_MUXSEL})
                connect(phy_clkbuf, DGF_CLKBUF_OUT, ddio, clock_port);
            if (dq) {
                CDB_ATOM_NODE* ddio_in = add(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, name + "~ddio_in");
                connect(ibuf, DGF_IBUF_OUT, ddio_in, DGF_FF_DATA);
                connect(phy_clkbuf, DGF_CLKBUF_OUT, ddio_in, DGF_FF_CLOCK);
            }
        }
        return pad;
    }
    void assign(const CDB_ATOM_NODE* atom, int at) { user_assignments.emplace_back(atom->get_id(), at); }
};

int design_gen_fitter_part(int family)
{
    int best = 0;
    for (int part = 1; part < DGF_PART_SCAN; ++part) {
        const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(part);
        if (static_cast<int>(device) <= 0 || static_cast<int>(DEV_PART_MANAGER::get_family_of(device)) != family)
            continue;
        if (best == 0 || DEV_PART_MANAGER::get_pin_count_of(part) > DEV_PART_MANAGER::get_pin_count_of(best))
            best = part;
    }
    return best;
}

std::vector<int> design_gen_fitter_families()
{
    return std::vector<int>(std::begin(DGF_FAMILIES), std::end(DGF_FAMILIES));
}

DESIGN_GEN_FIT::DESIGN_GEN_FIT() = default;

namespace
{
// The fit installed now (one at a time); plain, so that no static destruction touches it.
DESIGN_GEN_FIT* dgf_installed = nullptr;
}  // namespace

DESIGN_GEN_FIT::~DESIGN_GEN_FIT() { uninstall(); }

void DESIGN_GEN_FIT::uninstall()
{
    if (m_state == nullptr || !m_state->installed)
        return;
    // The environment goes with its builder (member of the state); the rest of the compile here.
    acf_close_project();
    wys_clear_input_port_maps();
    fsac_clear_migration();
    cdb_close_revision();
    cmp_end_compilation();
    if (m_state->device_made)
        DMGR_UTILITY::destroy_device();
    dygr_install_die(nullptr);
    m_state->installed = false;
    if (dgf_installed == this)
        dgf_installed = nullptr;
}

void DESIGN_GEN_FIT::uninstall_at_exit()
{
    // A fit held in a static outlives the tables made while it was installed (they were made
    // after it, so they go first at exit): remove it, with its environment, before they go.
    if (DESIGN_GEN_FIT* fit = dgf_installed) {
        fit->uninstall();
        fit->m_state.reset();
    }
}

std::unique_ptr<DESIGN_GEN_FIT> DESIGN_GEN_FIT::generate(const DESIGN_GEN_FIT_REQUEST& requested, std::string* error)
{
    DESIGN_GEN_FIT_REQUEST request = requested;
    auto refuse = [error](const std::string& reason) -> std::unique_ptr<DESIGN_GEN_FIT> {
        if (error != nullptr)
            *error = reason;
        return nullptr;
    };
    const int family = request.family;
    if (std::find(std::begin(DGF_FAMILIES), std::end(DGF_FAMILIES), family) == std::end(DGF_FAMILIES))
        return refuse("family " + std::to_string(family) + " is not one of the fitter plug-in's families");
    // A width given twice would make its groups' pins twice, under the same names.
    if (request.dq_widths.size() > 3)
        return refuse("more than three DQ group widths");
    for (auto width = request.dq_widths.begin(); width != request.dq_widths.end(); ++width) {
        if (*width != 9 && *width != 18 && *width != 36)
            return refuse("DQ group width " + std::to_string(*width) + " is none of 9, 18, 36");
        if (std::find(request.dq_widths.begin(), width, *width) != width)
            return refuse("DQ group width " + std::to_string(*width) + " is given twice");
    }
    // Family 61's devices have x9 and x18 groups only: a request's x36 groups are not made.
    const bool qx = family == DGF_FAMILY_QX;
    if (qx)
        request.dq_widths.erase(std::remove(request.dq_widths.begin(), request.dq_widths.end(), 36),
                                request.dq_widths.end());
    const int part = request.part != 0 ? request.part : design_gen_fitter_part(family);
    const DEV_DEVICE_ENUM device = part > 0 ? DEV_PART_MANAGER::get_device_of(part) : DEV_DEVICE_ENUM(0);
    if (part <= 0 || static_cast<int>(DEV_PART_MANAGER::get_family_of(device)) != family)
        return refuse("part " + std::to_string(part) + " is no catalogue part of family " + std::to_string(family));
    if (request.device != 0 && request.device != static_cast<int>(device))
        return refuse("part " + std::to_string(part) + " is not of device " + std::to_string(request.device));
    if (!dgf_in(request.io_logic_atoms, 0, 2000000))
        return refuse("io_logic_atoms out of range (0 .. 2,000,000)");
    if (!dgf_in(request.dq_groups_per_width, 0, 64) || !dgf_in(request.device_groups_per_width, 0, 64) ||
        !dgf_in(request.ddio_inputs, 0, 64) || !dgf_in(request.rams, 0, 1024) ||
        !(request.carry_chain_length == 0 || dgf_in(request.carry_chain_length, 2, 4096)) ||
        !dgf_in(request.packed_registers, 0, 1000000))
        return refuse("a feature count is out of range");
    if (!dgf_in(request.lacks, DESIGN_GEN_FIT_LACKS_NOTHING, DESIGN_GEN_FIT_LACKS_OUTPUT_BUFFER_SETTINGS))
        return refuse("lack " + std::to_string(static_cast<int>(request.lacks)) + " is no DESIGN_GEN_FIT_LACK");
    if (!dgf_in(request.wrong_location, DESIGN_GEN_FIT_LOCATION_RIGHT, DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER))
        return refuse("wrong location " + std::to_string(static_cast<int>(request.wrong_location)) +
                      " is no DESIGN_GEN_FIT_WRONG_LOCATION");
    if (request.wrong_location == DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER && request.family != 61)
        return refuse("only family 61's device has a PHY clock buffer site");
    if (!dgf_in(request.mistaken_pin, 0, 1))
        return refuse("mistaken pin " + std::to_string(request.mistaken_pin) + " is neither 0 (DQS) nor 1 (DQ)");
    if ((request.mistaken_io_standard != -1 || request.mistaken_current_strength != -1 || request.mistaken_location ||
         request.dq_group_onto_register_pin) &&
        (request.dq_widths.empty() || request.dq_groups_per_width == 0))
        return refuse("a mistake on a DQ group's pin needs a DQ group");
    if (request.dq_group_onto_register_pin && request.ddio_inputs == 0)
        return refuse("a DQ_GROUP assignment onto a register pin needs a DDIO input pin");
    if (!dgf_in(request.unused_pins_reserved_mode, 0, 5))
        return refuse("unused-pin reservation " + std::to_string(request.unused_pins_reserved_mode) +
                      " is not within 0 .. 5");

    std::unique_ptr<DESIGN_GEN_FIT> fit(new DESIGN_GEN_FIT());
    fit->m_state = std::make_unique<STATE>(request);
    STATE& s = *fit->m_state;
    s.request.part = part;
    s.request.device = static_cast<int>(device);

    // Sizes: the core LABs hold the chain, the packed pairs, the filler and the enable logic;
    // two rings of LABs round them are the DDIO registers' LABs.
    const int chain_labs = (request.carry_chain_length + DGF_LAB_POSITIONS / 2 - 1) / (DGF_LAB_POSITIONS / 2);
    // The I/O and logic atoms the features make; the filler fills up from there to the size
    // asked for: LUT/register pairs, and one LUT alone for an odd rest.  A memory pin is a pad
    // with its input and output buffers; on family 61 the PHY clock buffer (made when the design
    // has DQ groups of its own) adds a DDIO output register to each and a DDIO input register to
    // each DQ pin.
    // The DQS delay chains, the PHY clock buffer and its PLL are neither I/O nor logic atoms.
    const int feature_atoms = [&] {
        int groups = 0;
        int memory_pins = 0;
        for (const int width : request.dq_widths) {
            const int of_width =
                width == 9 && request.extra_x9_group ? request.device_groups_per_width + 1 : request.dq_groups_per_width;
            groups += of_width;
            memory_pins += of_width * (1 + width);
        }
        if (request.dq_group_onto_register_pin)
            --memory_pins;  // the register pin, counted with the DDIO inputs, takes a DQ pin's place
        const bool phy_clock = qx && request.device_groups_per_width > 0 && !request.dq_widths.empty() &&
                               request.dq_groups_per_width > 0;
        const int memory = 3 * memory_pins + (phy_clock ? memory_pins + (memory_pins - groups) : 0);
        return 2 + memory + request.ddio_inputs * 4 + (request.lab_with_three_clocks ? 9 : 0) +
               (request.migration_forbidden_pin ? 4 : 0) +
               (request.wrong_location != DESIGN_GEN_FIT_LOCATION_RIGHT ? 2 : 0) + (qx ? 2 : 0) +
               2 * request.carry_chain_length + 2 * request.packed_registers + 3 * request.rams;
    }();
    const int filler_atoms = std::max(0, request.io_logic_atoms - feature_atoms);
    const int filler_pairs = filler_atoms / 2;
    const bool filler_lut = filler_atoms % 2 != 0;
    const int pair_labs =
        (request.packed_registers + filler_pairs + (filler_lut ? 1 : 0) + DGF_LAB_POSITIONS / 2 - 1) / (DGF_LAB_POSITIONS / 2);
    const int ram_logic_labs = (2 * request.rams + DGF_LAB_POSITIONS / 2 - 1) / (DGF_LAB_POSITIONS / 2);
    // The LABs after the chain's: the pairs, the RAMs' enable logic, the LAB of three clocks and
    // the migrating pin's LAB.  A chain keeps the core's first column to itself, however few of
    // its LABs it fills, so the core is sized with that whole column: one LAB short, the last
    // enable logic would go to the ring, whose register sites take no plain register beside it.
    const int other_labs = pair_labs + ram_logic_labs + (request.lab_with_three_clocks ? 1 : 0) +
                           (request.migration_forbidden_pin ? 1 : 0);
    int core_side = std::max({1, chain_labs, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(chain_labs + other_labs))))});
    while (core_side * core_side < (chain_labs > 0 ? core_side : 0) + other_labs)
        ++core_side;

    int device_pads = 0;
    for (const int width : request.dq_widths)
        device_pads += request.device_groups_per_width * (1 + width);
    device_pads += 8;  // general pins: clocks, the forbidden pin
    int package_pins_needed = 8;
    int memory_pads = 0;
    for (const int width : request.dq_widths) {
        package_pins_needed += request.device_groups_per_width * (qx ? width + 1 : width);
        memory_pads += request.device_groups_per_width * (1 + width);
    }
    if (package_pins_needed > DEV_PART_MANAGER::get_pin_count_of(part))
        return refuse("the package of part " + std::to_string(part) + " has " +
                      std::to_string(DEV_PART_MANAGER::get_pin_count_of(part)) + " pins, the device groups need " +
                      std::to_string(package_pins_needed));
    const int pad_columns = (device_pads + DGF_PADS_PER_COLUMN - 1) / DGF_PADS_PER_COLUMN;
    s.nx = std::max(core_side + 7, pad_columns + 2);
    s.ny = std::max(core_side + 7, request.ddio_inputs + 4);

    // Family 61: the routing elements come first (their gids are below every block's): the PHY
    // clock buffer in the bottom left corner, then the DQS clock line of each memory pad, at
    // its I/O block.
    if (qx && memory_pads > 0) {
        s.phy_clkbuf_gid = s.add_site(0, 0, 0, DGF_PHY_CLKBUF);
        for (int at = 0; at < memory_pads; ++at) {
            const int line =
                s.add_site(1 + at / DGF_PADS_PER_COLUMN, 0, DGF_QX_LINE_Z + at % DGF_PADS_PER_COLUMN, DGF_DQS_CLK);
            s.memory_pad_io.push_back({-1, {line, -1}});
        }
    }

    // Bottom edge: the memory interfaces' pads, then the general pads.
    int next_pad = 0;
    auto bottom_pad = [&] {
        const int at = next_pad++;
        return s.add_site(1 + at / DGF_PADS_PER_COLUMN, 0, at % DGF_PADS_PER_COLUMN, DGF_PAD);
    };
    for (const int width : request.dq_widths)
        for (int g = 0; g < request.device_groups_per_width; ++g) {
            DESIGN_GEN_FIT_DEVICE_GROUP group;
            group.width = width;
            group.dqs_gid = bottom_pad();
            if (qx)
                s.package_pins.push_back({group.dqs_gid, {-1, -1}});
            for (int i = 0; i < width; ++i) {
                group.dq_gids.push_back(bottom_pad());
                s.package_pins.push_back({group.dq_gids.back(), {dgf_group_pin_item(width), group.dqs_gid}});
            }
            s.device_groups.push_back(group);
        }
    // Family 61: the I/O block of each memory pad.
    for (std::size_t i = 0; i < s.memory_pad_io.size(); ++i) {
        const STATE::SITE pad = s.sites[static_cast<std::size_t>(s.phy_clkbuf_gid + 1 + memory_pads) + i];
        s.memory_pad_io[i].first = s.phy_clkbuf_gid + 1 + memory_pads + static_cast<int>(i);
        s.memory_pad_io[i].second.second = s.add_site(pad.x, pad.y, DGF_QX_IO_Z + pad.z, DGF_IO);
    }
    std::vector<int> general_pads;
    for (int i = 0; i < 8; ++i) {
        general_pads.push_back(bottom_pad());
        s.package_pins.push_back({general_pads.back(), {-1, -1}});
    }
    // Left edge: a pad and its input buffer beside each LAB row.
    for (int y = 1; y <= s.ny - 2; ++y) {
        s.add_site(0, y, 0, DGF_PAD);
        s.add_site(0, y, 1, DGF_IBUF);
    }
    // LABs: registers of the two rings of LABs inside the grid's edge (x 0 and nx - 1, y 0 and
    // ny - 1) are DDIO register sites; the last LAB is at (max_x, max_y).
    const int max_x = s.nx - 2;
    const int max_y = s.ny - 2;
    auto in_ring = [&](int x, int y) {
        return x <= 2 || x >= max_x - 1 || y <= 2 || y >= max_y - 1;
    };
    for (int x = 1; x <= s.nx - 2; ++x)
        for (int y = 1; y <= s.ny - 2; ++y)
            for (int z = 0; z < DGF_LAB_POSITIONS; ++z)
                s.add_site(x, y, z,
                           z % 2 == 0                                                                    ? DGF_LE_COMB
                           : in_ring(x, y) && request.lacks != DESIGN_GEN_FIT_LACKS_DDIO_REGISTER_SITES ? DGF_DDIO_FF
                                                                                                         : DGF_LE_FF);

    // The family's hard blocks: the user flash block and the ADC block, in the top row.
    if (qx) {
        s.unvm_gid = s.add_site(1, s.ny - 1, 0, DGF_UNVM);
        s.adc_gid = s.add_site(2, s.ny - 1, 0, DGF_ADC);
    }

    // The design.
    CDB_ATOM_NODE* clock_buffer = nullptr;
    CDB_ATOM_NODE* clock_pin = s.input_pin("top|clk", &clock_buffer);
    s.assign(clock_pin, general_pads[0]);
    CDB_ATOM_OTERM* clock = clock_buffer->get_output_term_by_type(DGF_IBUF_OUT);

    // A pin the user assigned where it cannot go.
    if (request.wrong_location != DESIGN_GEN_FIT_LOCATION_RIGHT) {
        CDB_ATOM_NODE* buffer = nullptr;
        CDB_ATOM_NODE* pin = s.input_pin("top|misplaced", &buffer);
        if (request.wrong_location == DESIGN_GEN_FIT_LOCATION_TAKEN_PAD)
            s.assign(pin, general_pads[0]);
        else if (request.wrong_location == DESIGN_GEN_FIT_LOCATION_LAB_SITE)
            s.assign(pin, s.gid(1, 1, 0));
        else if (request.wrong_location == DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER)
            s.assign(pin, s.phy_clkbuf_gid);
        else
            s.off_grid_assignments.emplace_back(pin->get_id(), s.nx + 1);
    }

    // Core LAB positions, filled column by column from the top; the chain takes the first
    // column from the top down.
    const int core_x0 = 3;
    const int core_y_top = max_y - 3;
    int next_core_lab = 0;
    auto core_lab = [&](int index, int& x, int& y) {
        x = core_x0 + index / core_side;
        y = core_y_top - index % core_side;
    };

    if (request.carry_chain_length > 0) {
        CDB_ATOM_NODE* previous = nullptr;
        for (int i = 0; i < request.carry_chain_length; ++i) {
            CDB_ATOM_NODE* cell = s.comb("top|adder|sum" + std::to_string(i), 0x96E8);
            CDB_ATOM_NETLIST_BUILDER::add_oterm(cell, DGF_CARRY_OUT);
            if (previous != nullptr)
                STATE::connect(previous, DGF_CARRY_OUT, cell, DGF_CARRY_IN);
            CDB_ATOM_NODE* reg = s.ff("top|adder|q" + std::to_string(i), clock);
            STATE::connect(cell, DGF_COMB_OUT, reg, DGF_FF_DATA);
            int x = 0;
            int y = 0;
            core_lab(i / (DGF_LAB_POSITIONS / 2), x, y);
            const int z = 2 * (i % (DGF_LAB_POSITIONS / 2));
            // The chain's first cell is assigned; the fitter lays the rest out from it.
            if (i == 0)
                s.assign(cell, s.gid(x, y, z));
            s.assign(reg, s.gid(x, y, z + 1));
            s.carry_chain.push_back(cell->get_id());
            previous = cell;
        }
        // The chain's last register is the one the chain's logic ends in; nothing reads it.
        next_core_lab = core_side;  // the chain keeps its column
    }

    // LUT/register pairs: the register packers take each LUT into its register's element.
    int pair_position = 0;
    int pair_x = 0;
    int pair_y = 0;
    // A LUT, with its register or alone, at the next logic element of the core's LABs.
    auto place_logic_element = [&](CDB_ATOM_NODE* lut, CDB_ATOM_NODE* reg) {
        if (pair_position == 0)
            core_lab(next_core_lab++, pair_x, pair_y);
        s.assign(lut, s.gid(pair_x, pair_y, 2 * pair_position));
        if (reg != nullptr)
            s.assign(reg, s.gid(pair_x, pair_y, 2 * pair_position + 1));
        pair_position = (pair_position + 1) % (DGF_LAB_POSITIONS / 2);
    };
    CDB_ATOM_NODE* previous_reg = nullptr;
    const int pairs = request.packed_registers + filler_pairs;
    for (int i = 0; i < pairs; ++i) {
        const std::string base = (i < request.packed_registers ? "top|pack|" : "top|logic|") + std::to_string(i);
        CDB_ATOM_NODE* lut = s.comb(base + "~lut", 0x6996);
        CDB_ATOM_NODE* reg = s.ff(base + "~reg", clock);
        STATE::connect(lut, DGF_COMB_OUT, reg, DGF_FF_DATA);
        if (previous_reg != nullptr)
            STATE::connect(previous_reg, DGF_FF_OUT, lut, DGF_LUT_A);
        previous_reg = reg;
        place_logic_element(lut, reg);
    }
    if (filler_lut) {
        // The odd atom of the filler: a LUT after the last pair, whose output nothing reads.
        CDB_ATOM_NODE* lut = s.comb("top|logic|" + std::to_string(pairs) + "~lut", 0x6996);
        if (previous_reg != nullptr)
            STATE::connect(previous_reg, DGF_FF_OUT, lut, DGF_LUT_A);
        place_logic_element(lut, nullptr);
    }

    // Block RAMs: port A's write and read enables come from logic of their own.
    for (int i = 0; i < request.rams; ++i) {
        const std::string base = "top|mem" + std::to_string(i);
        CDB_ATOM_NODE* ram = s.add(DGF_RAM_TYPE, base + "|ram");
        CDB_ATOM_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
        CDB_ATOM_NODE* write_enable = s.comb(base + "|we");
        CDB_ATOM_NODE* read_enable = s.comb(base + "|re");
        STATE::connect(write_enable, DGF_COMB_OUT, ram, static_cast<DB_INPUT_PORT_TYPE>(DGF_RAM_WRITE_ENABLE_A));
        STATE::connect(read_enable, DGF_COMB_OUT, ram, static_cast<DB_INPUT_PORT_TYPE>(DGF_RAM_READ_ENABLE_A));
        CDB_ATOM_NETLIST_BUILDER::connect(clock, CDB_ATOM_NETLIST_BUILDER::add_iterm(
                                                     ram, static_cast<DB_INPUT_PORT_TYPE>(DGF_RAM_CLOCK0)));
        place_logic_element(write_enable, nullptr);
        place_logic_element(read_enable, nullptr);
        s.rams.push_back(ram->get_id());
    }

    // A LAB whose registers use three clocks.
    if (request.lab_with_three_clocks) {
        int x = max_x;
        int y = max_y;
        if (!request.three_clock_lab_beside_io)
            core_lab(next_core_lab++, x, y);
        for (int c = 0; c < 3; ++c) {
            CDB_ATOM_NODE* buffer = nullptr;
            CDB_ATOM_NODE* pin = s.input_pin("top|clk_domain" + std::to_string(c), &buffer);
            s.assign(pin, general_pads[static_cast<std::size_t>(2 + c)]);
            CDB_ATOM_NODE* reg = s.ff("top|domain" + std::to_string(c) + "|q",
                                      buffer->get_output_term_by_type(DGF_IBUF_OUT));
            s.assign(reg, s.gid(x, y, 2 * c + 1));
        }
    }

    // DDIO inputs: the pin's buffer feeds two registers that the DDIO assignment names.
    for (int i = 0; i < request.ddio_inputs; ++i) {
        const std::string base = "top|ddr_in" + std::to_string(i);
        CDB_ATOM_NODE* buffer = nullptr;
        CDB_ATOM_NODE* pin = s.input_pin(base, &buffer);
        for (const char* edge : {"|hi", "|lo"}) {
            CDB_ATOM_NODE* reg = s.ff(base + edge, clock);
            STATE::connect(buffer, DGF_IBUF_OUT, reg, DGF_FF_DATA);
            // Loaded from the pin, not from a LUT of its logic element.
            CDB_ATOM_NETLIST_BUILDER::tie(CDB_ATOM_NETLIST_BUILDER::add_iterm(reg, DGF_FF_SLOAD), true);
            s.ddio_flags.emplace_back(base + edge, "74");
            s.ddio_registers.emplace_back(reg->get_id(), pin->get_id());
        }
    }

    // Memory interfaces: floating DQS and DQ pins tied by their assignments.  Family 61's are
    // clocked by one PHY clock buffer.
    if (s.phy_clkbuf_gid >= 0 && !request.dq_widths.empty() && request.dq_groups_per_width > 0) {
        CDB_ATOM_NODE* pll = s.add(CDB_ATOM_HULM_PLL_ENUM, "top|ddr_phy|pll", false);
        s.phy_clkbuf = s.add(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, "top|ddr_phy|clkbuf", false);
        STATE::connect(pll, DGF_CLKBUF_OUT, s.phy_clkbuf, DGF_CLKBUF_CLK);
        CDB_ATOM_NETLIST_BUILDER::add_oterm(s.phy_clkbuf, DGF_CLKBUF_OUT);
    }
    for (const int width : request.dq_widths) {
        const int groups = width == 9 && request.extra_x9_group ? request.device_groups_per_width + 1 : request.dq_groups_per_width;
        for (int g = 0; g < groups; ++g) {
            const std::string base = "top|ddr_x" + std::to_string(width) + "_" + std::to_string(g);
            DESIGN_GEN_FIT_DQ_GROUP group;
            group.width = width;
            group.dqs_atom = s.memory_pin(base + "_dqs", false)->get_id();
            s.frequencies.emplace_back(base + "_dqs", "200 MHz");
            // The register pin takes the place of the first group's last DQ pin.
            const int dq_pins = s.dq_groups.empty() && request.dq_group_onto_register_pin ? width - 1 : width;
            for (int i = 0; i < dq_pins; ++i) {
                const std::string dq = base + "_dq" + std::to_string(i);
                group.dq_atoms.push_back(s.memory_pin(dq, true)->get_id());
                s.group_assignments.push_back({{base + "_dqs", dq}, width});
            }
            s.dq_groups.push_back(group);
        }
    }
    if (request.dq_assigned_twice && !s.group_assignments.empty())
        s.group_assignments.push_back(s.group_assignments.front());
    if (request.dq_group_onto_register_pin) {
        // The first DDIO input pin, whose buffer feeds logic-element registers of the core.
        DESIGN_GEN_FIT_DQ_GROUP& first = s.dq_groups.front();
        const int pin = s.ddio_registers.front().second;
        first.dq_atoms.push_back(pin);
        s.memory_pins.push_back(pin);  // in the group's I/O standard
        s.group_assignments.push_back({{s.netlist.get_netlist()->get_atom_node(first.dqs_atom)->get_string_hpath(),
                                        s.netlist.get_netlist()->get_atom_node(pin)->get_string_hpath()},
                                       first.width});
    }
    if (request.lacks == DESIGN_GEN_FIT_LACKS_MEMORY_PIN_SETTINGS && s.dq_groups.empty())
        return refuse("a compile without DQ groups has no DQS pin to lack its settings");

    // The hard blocks the family places: a user flash block and the first ADC block.
    if (qx) {
        CDB_ATOM_NODE* flash = s.add(DGF_UNVM_TYPE, "top|flash|ufm");
        CDB_ATOM_NODE* adc = s.add(DGF_ADC_TYPE, "top|adc|adc1");
        CDB_ATOM_NETLIST_BUILDER::set_uint_setting(adc, 444, 1);
        CDB_ATOM_NETLIST_BUILDER::set_uint_setting(adc, 443, 1);
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(adc, 634, false);
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(flash, 634, false);
        s.hard_blocks.emplace_back(flash->get_id(), s.unvm_gid);
        s.hard_blocks.emplace_back(adc->get_id(), s.adc_gid);
    }

    // A user pin on the pad that the migration path forbids.
    if (request.migration_forbidden_pin) {
        CDB_ATOM_NODE* buffer = nullptr;
        CDB_ATOM_NODE* pin = s.input_pin("top|migrating", &buffer);
        s.assign(pin, general_pads[1]);
        CDB_ATOM_NODE* lut = s.comb("top|migrating_lut");
        STATE::connect(buffer, DGF_IBUF_OUT, lut, DGF_LUT_A);
        CDB_ATOM_NODE* reg = s.ff("top|migrating_q", clock);
        STATE::connect(lut, DGF_COMB_OUT, reg, DGF_FF_DATA);
        int x = 0;
        int y = 0;
        core_lab(next_core_lab++, x, y);
        s.assign(lut, s.gid(x, y, 0));
        s.assign(reg, s.gid(x, y, 1));
        s.forbidden_pin_atom = pin->get_id();
    }

    // The I/O cells' sites on the left edge, above its pads and buffers, one for each I/O atom
    // of the design that sits in one (input buffers beyond the edge's own), so that the fit
    // places every I/O atom at a site of its element.
    std::map<DEV_ELEMENT_ENUM, int> cell_atoms;
    for (int id = 0; id <= s.netlist.get_netlist()->get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* atom = s.netlist.get_netlist()->get_atom_node(id);
        if (atom == nullptr)
            continue;
        if (atom->get_atom_type() == CDB_ATOM_HULM_IO_IBUF_ENUM)
            ++cell_atoms[DGF_IBUF];
        for (const DGF_IO_CELL& cell : DGF_IO_CELLS)
            if (cell.type == atom->get_atom_type())
                ++cell_atoms[cell.element];
    }
    int cell_site = 0;
    for (const auto& [element, count] : cell_atoms)
        for (int i = 0; i < count; ++i, ++cell_site)
            s.add_site(0, 1 + cell_site % (s.ny - 2), DGF_IO_CELL_Z + cell_site / (s.ny - 2), element);
    return fit;
}

bool DESIGN_GEN_FIT::install(std::string* error)
{
    STATE& s = *m_state;
    auto refuse = [error](const std::string& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (s.installed)
        return refuse("this generated fit is installed already");
    if (FITCC_ENV::has_env())
        return refuse("another fitter environment is current");
    const auto family = static_cast<DEV_FAMILY_ENUM>(s.request.family);

    // The compile: facade, revision, chip entry.
    CMP_FACADE_ANSWERS answers;
    answers.family = s.request.family;
    answers.part = s.request.part;
    answers.base_name = "top";
    answers.has_name_space = true;
    answers.name_space_root = "top";
    answers.name_space_source_id = 1;
    std::string compile_error;
    if (!cmp_start_compilation(answers, 0, &compile_error) || !cdb_open_revision("top"))
        return refuse("the compilation cannot start: " + compile_error);
    s.installed = true;
    dgf_installed = this;
    CDB_CHIP_ENTRY_DATA chip;
    chip.part = s.request.part;
    chip.atom_netlist = s.netlist.get_netlist();
    chip.user_family = s.request.family;
    chip.base_family = s.request.family == 47 || s.request.family == 53 || s.request.family == DGF_FAMILY_QX ? 47 : 14;
    chip.unused_pins_reserved_mode = s.request.unused_pins_reserved_mode;
    if (!cdb_set_chip_entry(chip, &compile_error))
        return refuse(compile_error);
    s.facade = QCU_FACADE_UTIL::get_instance()->get_facade();
    s.chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();

    // The current device: sites, pads, package pins, migration path.
    DEV_DEVICE_BUILDER device;
    device.create_basic_info(family, static_cast<DEV_DEVICE_ENUM>(s.request.device), s.request.part);
    device.create_die_info();
    if (s.request.lacks != DESIGN_GEN_FIT_LACKS_LAB_ELEMENT)
        device.set_element_desc_int(DGF_LAB, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
    device.create_pad_info();
    device.create_pkg_info(DEV_PART_MANAGER::get_package_of(s.request.part));
    device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(54), 2);
    device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(55), 5);
    if (s.unvm_gid >= 0) {
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(10), DGF_UNVM_BITS);
        device.add_element(DGF_UNVM);
        device.set_element_desc_int(DGF_UNVM, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(2), 1);
        device.add_element(DGF_ADC);
        device.set_element_desc_int(DGF_ADC, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(2), 1);
        // The memory interfaces' elements (I/O clock dividers and phase detectors: none).
        for (const int element : {1063, 639, 1783})
            device.set_element_desc_int(static_cast<DEV_ELEMENT_ENUM>(element),
                                        static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(2), 0);
        for (const DEV_ELEMENT_ENUM element : {DGF_PHY_CLKBUF, DGF_DQS_CLK, DGF_IO, DGF_PAD}) {
            device.set_element_desc_int(element, static_cast<DEV_ELEMENT_DESC_INT_DATA_ENUM>(0), 1);
            device.add_element(element);
        }
    }
    DYGR_DIE_BUILDER die;
    die.set_grid(s.nx, s.ny);
    FITCC_DEVICE& grid = s.env_builder.device();
    grid.set_grid(s.nx, s.ny);
    grid.set_element_of_type(CDB_ATOM_HULM_IO_PAD_ENUM, DGF_PAD);
    grid.set_element_of_type(CDB_ATOM_HULM_IO_IBUF_ENUM, DGF_IBUF);
    grid.set_element_of_type(DGF_UNVM_TYPE, DGF_UNVM);
    grid.set_element_of_type(DGF_ADC_TYPE, DGF_ADC);
    grid.set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, DGF_LE_COMB);
    grid.set_element_of_type(CDB_ATOM_HULM_FF_ENUM, DGF_LE_FF);
    grid.set_element_of_type(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, DGF_PHY_CLKBUF);
    for (const DGF_IO_CELL& cell : DGF_IO_CELLS)
        grid.set_element_of_type(cell.type, cell.element);
    // Pads are numbered in global-id order from 0.
    std::map<int, int> pad_id_of_gid;
    for (std::size_t gid = 0; gid < s.sites.size(); ++gid) {
        const STATE::SITE& site = s.sites[gid];
        // Routing elements (family 61's PHY clock buffer and DQS clock lines) come first; the
        // buffer is also where the fitter places the buffer atom.  The device data list a DQS
        // clock line at the I/O block it reaches.
        const bool routing = site.element == DGF_PHY_CLKBUF || site.element == DGF_DQS_CLK;
        const int listed_z = site.element == DGF_DQS_CLK ? site.z - DGF_QX_LINE_Z + DGF_QX_IO_Z : site.z;
        grid.add_location(site.x, site.y, site.z, site.element);
        if (routing)
            die.add_element(site.element, site.x, site.y, site.z, 0);
        else
            die.add_block(site.element, site.x, site.y, site.z);
        device.add_die_site(static_cast<unsigned>(gid), site.element,
                            site.element == DGF_PAD          ? "PIN"
                            : site.element == DGF_UNVM       ? "UNVM"
                            : site.element == DGF_ADC        ? "ADCBLOCK"
                            : site.element == DGF_PHY_CLKBUF ? "PHY_CLKBUF"
                            : site.element == DGF_DQS_CLK    ? "DQS_CLK"
                            : site.element == DGF_IO         ? "IO"
                            : site.element == DGF_IBUF || dgf_io_cell_of_element(site.element) != nullptr ? "IOCELL"
                                                             : "LE",
                            {{static_cast<DEV_LOCATION_ENUM>(13), site.x},
                             {static_cast<DEV_LOCATION_ENUM>(14), site.y},
                             {static_cast<DEV_LOCATION_ENUM>(15), listed_z},
                             {static_cast<DEV_LOCATION_ENUM>(17), listed_z}});
        if (site.element == DGF_UNVM)
            grid.allow(DGF_UNVM_TYPE, -1, site.x, site.y, site.z);
        else if (site.element == DGF_ADC)
            grid.allow(DGF_ADC_TYPE, -1, site.x, site.y, site.z);
        else if (site.element == DGF_PHY_CLKBUF)
            grid.allow(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, -1, site.x, site.y, site.z);
        if (site.element == DGF_LE_COMB)
            grid.allow(CDB_ATOM_HULM_LCELL_COMB_ENUM, -1, site.x, site.y, site.z);
        else if (site.element == DGF_LE_FF || site.element == DGF_DDIO_FF)
            grid.allow(CDB_ATOM_HULM_FF_ENUM, DGF_LAB_MODE, site.x, site.y, site.z);
        else if (site.element == DGF_PAD)
            grid.allow(CDB_ATOM_HULM_IO_PAD_ENUM, -1, site.x, site.y, site.z);
        else if (site.element == DGF_IBUF)
            grid.allow(CDB_ATOM_HULM_IO_IBUF_ENUM, -1, site.x, site.y, site.z);
        else if (const DGF_IO_CELL* cell = dgf_io_cell_of_element(site.element))
            grid.allow(cell->type, -1, site.x, site.y, site.z);
        // The I/O sites hold their atoms in the element's default implementation.
        if (site.element == DGF_PAD || site.element == DGF_IBUF || dgf_io_cell_of_element(site.element) != nullptr)
            device.set_die_int(static_cast<unsigned>(gid), DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, DEV_PHYS_IMPL_DEFAULT);
        if (site.element == DGF_PAD) {
            const int pad = static_cast<int>(pad_id_of_gid.size());
            pad_id_of_gid[static_cast<int>(gid)] = pad;
            device.add_pad(pad);
            device.set_pad_int(pad, static_cast<DEV_PAD_INT_DATA_ENUM>(0), static_cast<int>(gid));
            device.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(0), true);
        }
    }
    // Family 61: the buffer reaches every memory pad's I/O block through the pad's DQS clock
    // line; the pad block sits under its I/O block.
    if (s.phy_clkbuf_gid >= 0) {
        std::vector<unsigned> lines;
        for (const auto& [pad, io] : s.memory_pad_io) {
            lines.push_back(static_cast<unsigned>(io.first));
            die.set_block_parent(pad, io.second);
        }
        die.set_fanouts(static_cast<unsigned>(s.phy_clkbuf_gid), lines);
        die.set_element_placeable(static_cast<unsigned>(s.phy_clkbuf_gid));
        for (const DESIGN_GEN_FIT_DEVICE_GROUP& group : s.device_groups) {
            const int dqs_pad = pad_id_of_gid.at(group.dqs_gid);
            device.set_pad_bool(dqs_pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(DGF_PAD_IS_DQS), true);
            device.set_pad_int(dqs_pad, static_cast<DEV_PAD_INT_DATA_ENUM>(DGF_PAD_DQS_COMPLEMENT), -1);
            for (const int dq : group.dq_gids)
                device.set_pad_bool(pad_id_of_gid.at(dq), static_cast<DEV_PAD_BOOL_DATA_ENUM>(DGF_PAD_IS_DQ), true);
        }
    }
    std::vector<std::pair<int, int>> pin_of_pad;
    for (const auto& [pad, group] : s.package_pins) {
        const int pad_id = pad_id_of_gid.at(pad);
        const int pin = device.add_pin("PIN_" + std::to_string(pad), {pad_id});
        pin_of_pad.emplace_back(pad, pin);
        if (s.phy_clkbuf_gid >= 0)
            device.set_pad_int(pad_id, static_cast<DEV_PAD_INT_DATA_ENUM>(DGF_PAD_PIN_ID), pin);
        if (group.first >= 0) {
            device.set_pin_bool(pin, static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
            device.set_pin_int(pin, static_cast<DEV_PIN_INT_DATA_ENUM>(group.first), pad_id_of_gid.at(group.second));
        }
    }
    // The rest of the package's pins are bonded to no pad of the design's.
    const int package_pins = DEV_PART_MANAGER::get_pin_count_of(s.request.part) -
                             (s.request.lacks == DESIGN_GEN_FIT_LACKS_PACKAGE_PIN ? 1 : 0);
    for (int pin = static_cast<int>(s.package_pins.size()); pin < package_pins; ++pin)
        device.add_pin("NC_" + std::to_string(pin), {});
    if (s.forbidden_pin_atom >= 0) {
        // The pin's pad is the second general pad; its package pin does not migrate.
        int forbidden_pad = -1;
        for (const auto& [atom, at] : s.user_assignments)
            if (atom == s.forbidden_pin_atom)
                forbidden_pad = at;
        for (const auto& [pad, pin] : pin_of_pad)
            if (pad == forbidden_pad)
                s.forbidden_pin_index = pin;
        device.create_migration_info();
        device.add_migratable_part(s.request.part);
        device.add_migratable_part(s.request.part + 1);
        fsac_clear_migration();
        fsac_set_migration_path_length(2);
        fsac_set_migration_item(false, 0, s.forbidden_pin_index, 0, true);
        fsac_set_migration_item(false, 1, s.forbidden_pin_index, 0, false);
        fsac_set_migration_pin_name(s.forbidden_pin_index, "PIN_" + std::to_string(forbidden_pad));
    }
    std::string data_error;
    if (!device.install(&data_error))
        return refuse(data_error);
    if (!DMGR_UTILITY::create_device(s.request.part))
        return refuse("the device of part " + std::to_string(s.request.part) + " cannot be made");
    s.device_made = true;
    s.device = DMGR_UTILITY::get_current_device();
    std::string die_error;
    DYGR_DIE_INFO* die_info = dygr_install_die(die.build(&die_error));
    if (die_info == nullptr || !die_info->load_data(DYGR_DATA_PLACE | DYGR_DATA_ROUTE, ""))
        return refuse("the device's die cannot be built: " + die_error);

    // The timing model reaches the memory interfaces' frequency on every side and with a
    // clock shared across sides.
    DTM_TREE_BUILDER timing;
    for (const int path : {46, 47, 207})
        timing.value(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(DGF_STANDARD)),
                     {DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(
                          static_cast<DEV_CURRENT_STRENGTH_ENUM>(DGF_STRENGTH)),
                      8, path, 208},
                     400);
    dmgr_install_timing_info(DAT_TIMING_MODEL_SLOW, timing.take());
    dmgr_unload_timing_info(DAT_TIMING_MODEL_SLOW);
    if (!DMGR_UTILITY::load_timing_info_for_model(DAT_TIMING_MODEL_SLOW))
        return refuse("the device's timing model cannot be loaded");

    // The project's assignments.
    acf_open_project();
    std::string assignment_error;
    bool assigned = true;
    for (const auto& [name, frequency] : s.frequencies)
        assigned = assigned && acf_add_assignment(DGF_DQS_FREQUENCY_ASSIGNMENT, name, frequency, &assignment_error);
    for (const auto& [pair, width] : s.group_assignments)
        assigned = assigned && acf_add_assignment_from(DGF_DQ_GROUP_ASSIGNMENT, pair.first, pair.second,
                                                       std::to_string(width), &assignment_error);
    for (const auto& [name, value] : s.ddio_flags)
        assigned = assigned && acf_add_assignment(DGF_DDIO_INPUT_ASSIGNMENT, name, value, &assignment_error);
    if (!assigned)
        return refuse("the project's assignments cannot be made: " + assignment_error);

    // The pins' I/O settings.
    CGA_INTERFACE* settings = cga_current_interface();
    for (const int id : s.pins) {
        // The clock pin is the first pin made.
        if ((s.request.lacks == DESIGN_GEN_FIT_LACKS_MEMORY_PIN_SETTINGS && id == s.dq_groups.front().dqs_atom) ||
            (s.request.lacks == DESIGN_GEN_FIT_LACKS_CLOCK_PIN_SETTINGS && id == s.pins.front()))
            continue;
        CDB_ATOM_NODE* pin = s.netlist.get_netlist()->get_atom_node(id);
        const bool qx_memory = s.phy_clkbuf != nullptr &&
                               std::find(s.memory_pins.begin(), s.memory_pins.end(), id) != s.memory_pins.end();
        settings->set_enum_data(pin, CGA_ENUM_IO_STANDARD, qx_memory ? DGF_QX_STANDARD : DGF_STANDARD);
        settings->set_enum_data(pin, CGA_ENUM_CURRENT_STRENGTH, DGF_STRENGTH);
        settings->set_bool_data(pin, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false);
        settings->set_uint_data(pin, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 0);
    }
    // The output buffers' on-chip termination: none.
    if (s.request.lacks != DESIGN_GEN_FIT_LACKS_OUTPUT_BUFFER_SETTINGS)
        for (const int id : s.output_buffers)
            settings->set_enum_data(s.netlist.get_netlist()->get_atom_node(id), CGA_ENUM_OCT_TYPE, DGF_OCT_NONE);
    const int mistaken = s.dq_groups.empty()              ? -1
                         : s.request.mistaken_pin == 0 ? s.dq_groups.front().dqs_atom
                                                        : s.dq_groups.front().dq_atoms.front();
    if (mistaken >= 0) {
        CDB_ATOM_NODE* pin = s.netlist.get_netlist()->get_atom_node(mistaken);
        if (s.request.mistaken_io_standard != -1)
            settings->set_enum_data(pin, CGA_ENUM_IO_STANDARD, s.request.mistaken_io_standard);
        if (s.request.mistaken_current_strength != -1)
            settings->set_enum_data(pin, CGA_ENUM_CURRENT_STRENGTH, s.request.mistaken_current_strength);
    }

    // The port map of the PHY clock buffer's clock input (two clocks from a PLL).
    if (s.phy_clkbuf != nullptr &&
        !wys_set_input_port_map(CDB_ATOM_QUILLSTOKE_PHY_CLKBUF_ENUM, DGF_CLKBUF_CLK, static_cast<DEV_PHYS_IMPL_ENUM>(1),
                                WYS_PORT_MAP_VALUE{static_cast<int>(DGF_CLKBUF_CLK), 2}, &compile_error))
        return refuse(compile_error);

    // The fitter environment.
    s.cut_atom_io.reset(CUT_ATOM_IO::create_util(family));
    s.env_builder.set_family(family)
        .set_netlist(s.netlist.get_netlist())
        .set_facade(s.facade)
        .set_chip_db_entry(s.chip)
        .set_cut_atom_io(s.cut_atom_io.get());
    for (const auto& [atom, at] : s.user_assignments) {
        const STATE::SITE& site = s.sites[static_cast<std::size_t>(at)];
        s.env_builder.assign_location(atom, FMAIN_LOCKED_CONSTRAINT(site.x, site.y, site.z));
    }
    for (const auto& [atom, x] : s.off_grid_assignments)
        s.env_builder.assign_location(atom, FMAIN_LOCKED_CONSTRAINT(x, 0, 0));
    if (s.request.mistaken_location && mistaken >= 0)
        s.env_builder.assign_location(mistaken, FMAIN_LOCKED_CONSTRAINT(s.nx, 0, 0));
    std::string env_error;
    s.env = s.env_builder.install(&env_error);
    if (s.env == nullptr)
        return refuse(env_error);
    // After the tables this install made, so that it runs before they are destroyed.
    std::atexit(uninstall_at_exit);
    return true;
}

const DESIGN_GEN_FIT_REQUEST& DESIGN_GEN_FIT::request() const { return m_state->request; }
CMP_FACADE* DESIGN_GEN_FIT::facade() const { return m_state->facade; }
FITCC_ENV* DESIGN_GEN_FIT::env() const { return m_state->env; }
const CDB_CHIP_DB_ENTRY* DESIGN_GEN_FIT::chip() const { return m_state->chip; }
const DEV_DEVICE* DESIGN_GEN_FIT::device() const { return m_state->device; }
CDB_ATOM_NETLIST* DESIGN_GEN_FIT::netlist() const { return m_state->netlist.get_netlist(); }
int DESIGN_GEN_FIT::atom_count() const { return m_state->atoms; }
int DESIGN_GEN_FIT::io_logic_atom_count() const { return m_state->io_logic_atoms; }
const std::vector<DESIGN_GEN_FIT_DQ_GROUP>& DESIGN_GEN_FIT::dq_groups() const { return m_state->dq_groups; }
const std::vector<DESIGN_GEN_FIT_DEVICE_GROUP>& DESIGN_GEN_FIT::device_groups() const
{
    return m_state->device_groups;
}
const std::vector<std::pair<int, int>>& DESIGN_GEN_FIT::ddio_registers() const { return m_state->ddio_registers; }
const std::vector<int>& DESIGN_GEN_FIT::rams() const { return m_state->rams; }
const std::vector<int>& DESIGN_GEN_FIT::carry_chain() const { return m_state->carry_chain; }
int DESIGN_GEN_FIT::forbidden_pin() const { return m_state->forbidden_pin_atom; }
const std::vector<std::pair<int, int>>& DESIGN_GEN_FIT::hard_blocks() const { return m_state->hard_blocks; }

DESIGN_GEN_FIT_LOCATION DESIGN_GEN_FIT::location_of(int atom_id) const
{
    DESIGN_GEN_FIT_LOCATION location;
    const CDB_ATOM_NODE* atom = atom_id < 0 ? nullptr : netlist()->get_atom_node(atom_id);
    if (atom == nullptr)
        return location;
    const int index = atom->get_location_index();
    if (index < 0 || static_cast<std::size_t>(index) >= m_state->sites.size())
        return location;
    const STATE::SITE& site = m_state->sites[static_cast<std::size_t>(index)];
    location.gid = index;
    location.x = site.x;
    location.y = site.y;
    location.z = site.z;
    return location;
}

std::string DESIGN_GEN_FIT::name_of(int atom_id) const
{
    const CDB_ATOM_NODE* atom = atom_id < 0 ? nullptr : netlist()->get_atom_node(atom_id);
    return atom == nullptr ? std::string() : atom->get_string_hpath();
}
