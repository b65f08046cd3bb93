// Designs for the family fitter plug-in, and the compile that fits them: the fitter's side of
// the generated design world.
//
// DESIGN_GEN_FIT::generate makes, from a DESIGN_GEN_FIT_REQUEST, a deterministic design of the
// plug-in's family group (DEV_FAMILY_ENUM 14, 15, 17, 47, 53 and 61) and a device large enough
// to hold it:
//   - memory interfaces: for each DQ group width the device has (x9, x18, x36; family 61: x9
//     and x18), DQS pins with their DQ pins tied to them by DQ_GROUP assignments and a DQS
//     frequency, left unassigned for the plug-in's DQ placement; the device offers
//     `device_groups_per_width` groups of each width (a DQS pad and its DQ pads).  Every
//     memory pin is bidirectional: its pad drives an input buffer and an output buffer drives
//     the pad; a DQS pin's input buffer also feeds its DQS delay chain ("<pin>~dqs_delay_chain").
//     On family 61 one PHY clock buffer clocks the DDIO output registers (both halves and
//     their multiplexer) that drive the output buffers and the DDIO input registers that the
//     DQ pins' input buffers feed;
//     the device has one PHY clock buffer whose DQS clock lines reach the I/O block of every
//     memory pad;
//   - DDIO input registers (an input pin, its buffer and the registers its DDIO assignment
//     names): logic-element registers, placed by the plug-in in a LAB beside their pin;
//   - block RAMs whose ports use write and read enables, which the fit turns into clock
//     enables;
//   - carry chains long enough to cross LABs, and LUT/register pairs that the register packers
//     take, placed in logic-array blocks (LABs of 16 logic elements, clocked by one clock).
//     Every LUT and register of the core has a user location assignment, and so has a carry
//     chain's first cell (its other cells have none: the fitter lays the chain out from its first
//     one, so a location for a chain is given to that cell); a new user location of one of them
//     moves its whole logic element or chain (fitcc_env.h);
//   - the hard blocks the family places: for family 61 a user flash block and an ADC block,
//     each on the device's one block of its kind;
//   - plain logic up to the size asked for (`io_logic_atoms`, I/O and logic atoms together;
//     the atoms of the features above count in).
// Two designs the fitter refuses can be asked for: more x9 groups than the device has, and a
// LAB whose registers use three clocks (among the core's LABs, or beside the I/O ring).  A
// third design has a pin on a pad that the device-migration path forbids: the fit lists the
// pin in an information message and succeeds, since the migration check never fails a compile
// by itself.  A fourth has a pin the user assigned where it cannot go (`wrong_location`).  And
// the compile can lack one of the things the plug-in needs (`lacks`).
//
// A successful fit places every atom the device has an element for.  The block RAMs and family
// 61's PHY PLL have none (the generated device has no RAM or PLL sites, and the plug-in places
// neither), so they stay unplaced: location_of answers gid -1 for them.
// A pad drives its input buffer through its output 116 into the buffer's input 10, the
// buffer's data leaves on its output 114, and an output buffer's output 114 drives the pad's
// input 25, as the assembler and the fitter's DQ placement read them.  A DQS delay chain takes
// the buffer's data on its input 10.  Every pin's pad carries the configuration settings the
// plug-in reads (fhulm_execute.h): its I/O standard, current strength and PCI clock delay
// chain; every output buffer its on-chip termination (CGA_ENUM_OCT_TYPE, none).
//
// install() makes the generated compile the current one, as the suite has it when the fitter
// runs: the compiler facade with the revision and its chip entry, the current device with its
// die, timing model and migration path, the project's assignments, and the fitter environment
// (fitcc_env_builder.h).  Then the caller runs the plug-in (fitcc_fitter_plugin.h) with
// facade().  One generated fit is installed at a time; destroying it removes everything it
// installed.  One still installed when the process exits is removed before the suite's tables
// that it uses are destroyed, so that a fit held in a static is safe to leave to static
// destruction.
//
// The device is the part's (DMGR_UTILITY::create_device from the device data install() gives
// it).  Global ids: family 61's routing elements first (the PHY clock buffer at X 0 Y 0, then
// the DQS clock lines), then the blocks: I/O pads along the bottom edge (Y 0) four to a
// column (family 61: each memory pad's I/O block at Z + 4 of its pad, its DQS clock line at
// Z + 8); then the LABs at
// X 1 .. nx - 2, Y 1 .. ny - 2, each 32 sub-locations (even Z the combinational halves, odd Z
// the registers; those of the two rings of LABs inside the grid's edge, X 1, 2, nx - 3, nx - 2
// or Y 1, 2, ny - 3, ny - 2, are DDIO register sites).  nx and ny are the die's placement grid,
// which the fitter's device answers too (FITCC_DEVICE::get_nx, get_ny).  Last, on the left edge above its pads and input buffers (Z 2 and up), one
// I/O cell site for each input buffer, output buffer, DDIO input and output register and DQS
// delay chain of the design, where the fit places them; every I/O site (pads included) holds
// its atom in the element's default physical implementation.  The device's pads have the ids
// 0 .. pads - 1 in global-id order; the chip entry carries the family (user and base) and the
// request's option for unused pins.  So the fitted compile (netlist(), device(), chip()) is
// what the assembler's I/O phase runs over (design_gen_io.h, DESIGN_GEN_IO_WORLD::build_over).
#pragma once

#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class CMP_FACADE;
class DEV_DEVICE;
class FITCC_ENV;

#define DESIGN_GEN_FITTER_EXPORT __attribute__((visibility("default")))

// What a generated compile may lack of what the plug-in needs (fhulm_execute.h), as a compile
// built by hand may: the fit refuses it with a message naming what is missing.
enum DESIGN_GEN_FIT_LACK
{
    DESIGN_GEN_FIT_LACKS_NOTHING,
    DESIGN_GEN_FIT_LACKS_LAB_ELEMENT,          // the die has no element description of the LAB
    DESIGN_GEN_FIT_LACKS_DDIO_REGISTER_SITES,  // the LABs beside the I/O ring have plain register
                                               // sites (element 517) in place of DDIO register sites
    DESIGN_GEN_FIT_LACKS_MEMORY_PIN_SETTINGS,  // the first DQS pin's pad has no configuration settings
    DESIGN_GEN_FIT_LACKS_CLOCK_PIN_SETTINGS,   // the clock pin's pad has none (family 61's fit
                                               // does not read them there, and succeeds)
    DESIGN_GEN_FIT_LACKS_PACKAGE_PIN,          // the device data has one package pin fewer than
                                               // the part: install() refuses it, naming both counts
    DESIGN_GEN_FIT_LACKS_OUTPUT_BUFFER_SETTINGS,  // the output buffers have no configuration
                                                  // settings (read when a pin of a DQ group is
                                                  // located where no pad is, `mistaken_location`)
};

// A user location assignment the fitter refuses, on a pin of its own ("top|misplaced"): the
// fit fails with an error naming the pin and the location.
enum DESIGN_GEN_FIT_WRONG_LOCATION
{
    DESIGN_GEN_FIT_LOCATION_RIGHT,       // no such pin
    DESIGN_GEN_FIT_LOCATION_TAKEN_PAD,   // the clock pin's pad, which the clock pin is assigned
    DESIGN_GEN_FIT_LOCATION_LAB_SITE,    // the first logic-cell site of the first LAB
    DESIGN_GEN_FIT_LOCATION_NOWHERE,     // a location right of the grid, which the device lacks
    DESIGN_GEN_FIT_LOCATION_PHY_CLOCK_BUFFER,  // the PHY clock buffer's site (family 61 only)
};

struct DESIGN_GEN_FIT_REQUEST
{
    int family = 14;  // DEV_FAMILY_ENUM: 14, 15, 17, 47, 53 or 61
    int device = 0;   // DEV_DEVICE_ENUM of the part (0: the part's, whatever it is)
    int part = 0;     // a catalogue part of the family (0: design_gen_fitter_part(family))
    // I/O and logic atoms of the whole design, at most 2,000,000: the features below count in,
    // and the rest is filled up to exactly this size with LUT/register pairs (and one LUT alone
    // for an odd rest); a size below what the features take gives the features alone.  I/O and
    // logic atoms are the pins' pads, buffers and DDIO registers, the logic cells and registers,
    // the block RAMs and family 61's hard blocks; the DQS delay chains and family 61's PHY clock
    // buffer and PLL are not (io_logic_atom_count()).
    int io_logic_atoms = 0;
    // Memory interfaces: design groups of each width the device has, device groups of each
    // width (0 .. 64 each); the widths are those of `dq_widths` (each 9, 18 or 36, none twice).
    std::vector<int> dq_widths = {9, 18, 36};
    int dq_groups_per_width = 1;
    int device_groups_per_width = 2;
    // The first DQ pin's DQ_GROUP assignment made twice, as a project may hold it: the pin is
    // still in its one group, and the design fits.
    bool dq_assigned_twice = false;
    int ddio_inputs = 2;          // input pins with DDIO registers (0 .. 64)
    int rams = 2;                 // block RAMs with enables to convert (0 .. 1024)
    int carry_chain_length = 40;  // logic cells of the carry chain (0, or 2 .. 4096)
    int packed_registers = 24;    // LUT/register pairs (0 .. 1,000,000)
    // Designs the fitter refuses.
    bool extra_x9_group = false;          // one x9 design group more than the device has (then
                                          // dq_groups_per_width does not count for x9)
    bool lab_with_three_clocks = false;   // one LAB's registers on three clocks
    // With lab_with_three_clocks: that LAB is the last one of the ring of LABs beside the I/O
    // ring (X nx - 2, Y ny - 2), whose register sites are DDIO register sites.
    bool three_clock_lab_beside_io = false;
    // A user pin on a pad the migration path forbids: the fit says so and succeeds.
    bool migration_forbidden_pin = false;
    // A user's mistake on a pin of the first DQ group, as a project may hold one: the fit refuses
    // it with a message naming the pin.  `mistaken_pin` picks the pin: 0 the group's DQS pin, 1
    // its first DQ pin.  Its CGA_ENUM_IO_STANDARD and CGA_ENUM_CURRENT_STRENGTH are set to the
    // values given (-1: the generator's), whether the enumerations have them or not; with
    // `mistaken_location` the pin is assigned to X nx Y 0 Z 0, a place outside the device grid.
    int mistaken_pin = 0;
    int mistaken_io_standard = -1;
    int mistaken_current_strength = -1;
    bool mistaken_location = false;
    // The first DDIO input pin (its input buffer feeds logic-element registers of the core, not
    // DDIO input registers of its I/O cell) tied by a DQ_GROUP assignment to the first DQS pin,
    // in place of the group's last DQ pin: it is the group's last DQ atom.  Needs a DDIO input.
    bool dq_group_onto_register_pin = false;
    DESIGN_GEN_FIT_LACK lacks = DESIGN_GEN_FIT_LACKS_NOTHING;
    DESIGN_GEN_FIT_WRONG_LOCATION wrong_location = DESIGN_GEN_FIT_LOCATION_RIGHT;
    // The device option for unused pins that the compile's chip entry carries
    // (CDB_CHIP_DB_ENTRY::RESERVED_MODE, 0 .. 5).
    int unused_pins_reserved_mode = 0;
};

// The plug-in's families, in order, and the catalogue part of a family that
// the generator takes by default (the one with the most package pins; 0 for no such family).
DESIGN_GEN_FITTER_EXPORT std::vector<int> design_gen_fitter_families();
DESIGN_GEN_FITTER_EXPORT int design_gen_fitter_part(int family);

// A design's DQ group: the DQS pin and its DQ pins (atom ids).
struct DESIGN_GEN_FIT_DQ_GROUP
{
    int width = 0;
    int dqs_atom = -1;
    std::vector<int> dq_atoms;
};

// A device's DQ group: the DQS pad and its DQ pads (global ids, = location indexes).
struct DESIGN_GEN_FIT_DEVICE_GROUP
{
    int width = 0;
    int dqs_gid = -1;
    std::vector<int> dq_gids;
};

// Where an atom sits after the fit.
struct DESIGN_GEN_FIT_LOCATION
{
    int gid = -1;  // the device global id; -1: not placed
    int x = -1;
    int y = -1;
    int z = -1;
};

class DESIGN_GEN_FITTER_EXPORT DESIGN_GEN_FIT
{
public:
    // Null, with the reason in `error`, for a request outside the ranges above, a part that is not
    // of the family, or a package with fewer pins than the device groups need.
    static std::unique_ptr<DESIGN_GEN_FIT> generate(const DESIGN_GEN_FIT_REQUEST& request, std::string* error);
    ~DESIGN_GEN_FIT();
    DESIGN_GEN_FIT(const DESIGN_GEN_FIT&) = delete;
    DESIGN_GEN_FIT& operator=(const DESIGN_GEN_FIT&) = delete;

    // Makes the compile current (see above); false, with the reason, when another generated
    // fit or fitter environment is installed, or this one was, or when a builder refuses a part
    // of the compile (the device data of a request that lacks a package pin).
    bool install(std::string* error);

    const DESIGN_GEN_FIT_REQUEST& request() const;
    CMP_FACADE* facade() const;         // null before install
    FITCC_ENV* env() const;             // null before install
    // The revision's chip entry and the device the design is fitted on (the current device);
    // null before install.  With netlist() they are the compile the assembler's phase runs
    // over (design_gen_io.h, DESIGN_GEN_IO_WORLD::build_over).
    const CDB_CHIP_DB_ENTRY* chip() const;
    const DEV_DEVICE* device() const;
    CDB_ATOM_NETLIST* netlist() const;  // the design's atoms (owned by the fit)
    int atom_count() const;             // atoms the generator made
    int io_logic_atom_count() const;    // I/O and logic atoms among them

    const std::vector<DESIGN_GEN_FIT_DQ_GROUP>& dq_groups() const;
    const std::vector<DESIGN_GEN_FIT_DEVICE_GROUP>& device_groups() const;
    // The atom ids of the DDIO registers and of their pins, in pairs (register, pin).
    const std::vector<std::pair<int, int>>& ddio_registers() const;
    // The block RAMs' atom ids.
    const std::vector<int>& rams() const;
    // The carry chain's cells in chain order.
    const std::vector<int>& carry_chain() const;
    // The pin that the migration path forbids, -1 without one.
    int forbidden_pin() const;
    // The hard blocks of the design with the global id of the device's block each must take
    // (family 61: the user flash block and the first ADC block).
    const std::vector<std::pair<int, int>>& hard_blocks() const;

    // The atom's location now (after a fit: where the fit placed it).
    DESIGN_GEN_FIT_LOCATION location_of(int atom_id) const;
    // The atom's hierarchical name ("" for no such atom).
    std::string name_of(int atom_id) const;

private:
    DESIGN_GEN_FIT();
    // Removes what install() installed (once).
    void uninstall();
    // At exit: removes the fit installed then, whole, before the tables it uses go.
    static void uninstall_at_exit();
    struct STATE;
    std::unique_ptr<STATE> m_state;
};
