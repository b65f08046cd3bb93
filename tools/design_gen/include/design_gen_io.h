// The assembler's side of a generated design: the I/O pins of a fitted design with the
// features that the assembler I/O library turns into configuration settings (I/O standard,
// drive strength, on-chip termination, pad delay chain, DDIO output register, DQS groups, bus
// hold, weak pull-up, differential input, DDIO input registers), and the compile that the suite's assembler has when
// its I/O phase runs: the device's pads and sites, the atom netlist, the assembler database
// (the I/O GID maps, the DQS groups, the values of the I/O standards, the architecture groups
// of the device's I/O block) and the revision's chip entry with the device option for unused
// pins.
//
// The caller's path (see README.md, "Assembling I/O settings"):
//   1. DESIGN_GEN_IO_REQUEST: the pins and where the fit placed them (design_gen_io_request_for_size
//      makes one of a size, with every feature in turn);
//   2. DESIGN_GEN_IO_WORLD::build, then install(): the compile becomes the current one
//      (revision, chip entry, the assembler's statics);
//   3. the assembler I/O library's pin model over chip(), device()'s die and pad information;
//   4. add_atoms() into an ASM_PHASE_RUNNER, run_arch_groups() with the library's
//      asmio_search_for_arch_groups over groups(); the settings land in the caller's streams.
//
// Families: the devices of the fitter's family group (DEV_FAMILY_ENUM 14, 15, 17, 47, 53, 61)
// are assembled by the rules of their base family (14 for 14, 15 and 17; 47 for 47, 53 and 61).
// Their I/O pins sit in the I/O block of type 5 (io index = the pad's index), the DQS groups
// are block 52 (group index = the group's index in the request).  Family 51 (its own base family)
// keeps its pins in block 132, with the die's GPIO tables, and has no DQS groups or DDIO
// registers here.
//
// A fitted design (design_gen_fitter.h, or any compile a caller has) is assembled over its own
// compile with build_over: the fitted netlist of the open revision's chip entry, the device it
// was fitted on and the DQS groups of that device.  Nothing is copied: the pin features become
// settings on the fitted atoms themselves, as the suite's compiler hands them over, and the
// phase runs on those atoms at the sites the fit gave them.  The caller's path:
//   1. DESIGN_GEN_IO_FITTED_COMPILE: the chip entry (its device option for unused pins is the
//      one the phase uses), the device, the DQS groups by pad global id, and the features of
//      the pad atoms (by atom id; pads left out take the defaults of DESIGN_GEN_IO_PIN and
//      keep the I/O standard they carry);
//   2. DESIGN_GEN_IO_WORLD::build_over, then install(): the revision stays the caller's;
//   3. and 4. as above.
// What build_over reads from the netlist and the device: each pad atom's input buffer (on the
// pad's output 116), the DDIO input registers and DQS delay chains of the I/O cell that the
// buffer's data output (114) drives, the output buffer on the pad's input 25 and a DDIO output
// register on the buffer's data input 9; each of them must sit at a die site of its element
// with a physical implementation (pads at the global id of a device pad).  The io index of a
// pad is its pad id; the device's pads must have the ids 0 .. pads - 1 and global ids of their
// own.  Every other atom of the netlist goes to the phase unplaced, after the I/O atoms.
//
// What a caller passes is checked like outside input: a family outside the list, a pin named
// twice or like a logic atom ("logic_<n>"), a pad out of range or given to two pins, a DQS
// group naming a pad twice or one that does not exist, a strength or delay out of range, sizes
// beyond the limits below all give null with `error` naming the fault; nothing is half made.  The I/O standard of a pin must be a value of
// DEV_IO_STANDARD_ENUM (1 .. 122); whether the family has it is not checked here: one the family
// does not have reaches the assembler as it would in the suite.  The standard a pad atom of a
// fitted netlist carries (a pad left out of `pins`) is the netlist's and reaches the assembler
// as it is.
//
// Nothing is random: the same request gives the same world.  Time and memory grow linearly with
// the number of pins and logic atoms.  One world is installed at a time; destroying an
// installed world closes the revision and clears the assembler's statics.  One thread.
#pragma once

#include "asm_phase.h"
#include "asmdb.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDB_ATOM_NETLIST;
class CDB_ATOM_NODE;
class CDB_CHIP_DB_ENTRY;
class DEV_DEVICE;

#define DESIGN_GEN_IO_EXPORT __attribute__((visibility("default")))

enum DESIGN_GEN_PIN_DIRECTION : int
{
    DESIGN_GEN_PIN_INPUT = 0,   // pad and input buffer, which drives logic
    DESIGN_GEN_PIN_OUTPUT = 1,  // pad and output buffer, driven by logic
    DESIGN_GEN_PIN_BIDIR = 2    // both buffers; logic drives the output enable
};

// The I/O standards the base families' I/O blocks have, each with the value the assembler
// database stores for it (the I/O-standard setting).
struct DESIGN_GEN_IO_STANDARD
{
    int standard;  // DEV_IO_STANDARD_ENUM
    int value;
    bool differential;
};
DESIGN_GEN_IO_EXPORT const std::vector<DESIGN_GEN_IO_STANDARD>& design_gen_io_standards();

struct DESIGN_GEN_IO_PIN
{
    std::string name;  // the pin's name below the design's top ("dq_3"): letters, digits, '_'
    DESIGN_GEN_PIN_DIRECTION direction = DESIGN_GEN_PIN_INPUT;
    int pad = -1;           // the device pad the fit placed it at (0 .. pads - 1)
    int io_standard = 4;    // DEV_IO_STANDARD_ENUM (4: LVTTL)
    // Output drive (output and bidirectional pins): the buffer's pull-up and pull-down
    // strengths, 1 .. 255.
    int pull_up_strength = 8;
    int pull_down_strength = 8;
    // On-chip termination, the buffers' impedance matching: 0 none, 1 series with calibration
    // (output buffer), 2 parallel with calibration (input buffer).
    int termination = 0;
    unsigned pad_delay = 0;  // the pad's delay-chain setting, 0 .. 15
    bool ddio_output = false;  // a DDIO output register drives the output buffer (not for inputs)
    // A DDIO input (not for outputs): the input buffer feeds two registers, "top|<name>|hi" and
    // "top|<name>|lo", at the pad's DDIO input sites in the input-register mode, clocked by the
    // design's clock (the first logic atom; unclocked without logic), the clock input inverted
    // or not.
    bool ddio_input = false;
    bool ddio_input_clock_inverted = false;
    bool bus_hold = false;
    bool weak_pull_up = false;
    bool open_drain = false;   // output pins only
    // At a DQS pad: the setting of the group's DQS delay chain that the pin brings.
    bool dqs_delay_chain_setting = false;
};

// A DQS group of the device: its DQS pad and its DQ pads.  A pin placed at the DQS pad gets
// the group's DQS delay chain.
struct DESIGN_GEN_IO_DQS_GROUP
{
    int dqs_pad = -1;
    std::vector<int> dq_pads;
};

struct DESIGN_GEN_IO_REQUEST
{
    int family = 14;  // DEV_FAMILY_ENUM: 14, 15, 17, 47, 51, 53 or 61
    int pads = 0;     // bonded I/O pads of the device, 1 .. 1,048,576 (family 51: a multiple of 4)
    std::vector<DESIGN_GEN_IO_DQS_GROUP> dqs_groups;
    // The device option for unused pins (CDB_CHIP_DB_ENTRY::RESERVED_MODE, 0 .. 5).
    int unused_pins_reserved_mode = 0;
    std::vector<DESIGN_GEN_IO_PIN> pins;
    // Logic atoms besides the pins' (0 .. 16,000,000): each input pin drives one, each output
    // pin is driven by one; the others form a chain.
    std::int64_t logic_atoms = 0;
};

// Gives pin number `i` of a design, whose direction is set, its features in turn: every I/O
// standard (inputs; pins with an output the plain ones), drive strengths, termination, pad
// delay, DDIO output, DDIO input with either clock polarity, bus hold, weak pull-up, open drain
// and DQS delay-chain setting each vary with `i`.
DESIGN_GEN_IO_EXPORT void design_gen_io_give_features(DESIGN_GEN_IO_PIN* pin, int i);

// A request of `atoms` I/O and logic atoms (100 .. 4,000,000) for a device of `family`: a fifth of
// them in pins (about two atoms each), the rest logic; every feature above in turn, DQS groups
// of four pins over the first pins, and a device with an eighth more pads than pins (the rest
// unused; family 51: rounded up to whole I/O modules of four pads).  False, with `error`, for a family or size outside the ranges.
DESIGN_GEN_IO_EXPORT bool design_gen_io_request_for_size(int family, std::int64_t atoms, DESIGN_GEN_IO_REQUEST* request,
                                                      std::string* error);

// A pad atom of a fitted design and the features the design gives its pin.  Of `features`
// only the features are read (I/O standard, drive strengths, termination, pad delay, bus hold,
// weak pull-up, open drain, DQS delay-chain setting); the pin's name, direction, pad and DDIO
// registers are the netlist's and the fit's.
struct DESIGN_GEN_IO_FITTED_PIN
{
    int pad_atom = -1;  // the pad atom's id in the fitted netlist
    DESIGN_GEN_IO_PIN features;
};

// The compile of a fitted design as the suite has it when its assembler runs.
struct DESIGN_GEN_IO_FITTED_COMPILE
{
    // The chip entry of the open revision; its atom netlist is the fitted design.  Its user
    // family, when set, must be the device's family.
    const CDB_CHIP_DB_ENTRY* chip = nullptr;
    const DEV_DEVICE* device = nullptr;  // the device the design was fitted on
    std::vector<DESIGN_GEN_IO_FITTED_PIN> pins;
    // The device's DQS groups: here dqs_pad and dq_pads are global ids of the device's pads.
    std::vector<DESIGN_GEN_IO_DQS_GROUP> dqs_groups;
};

class DESIGN_GEN_IO_EXPORT DESIGN_GEN_IO_WORLD
{
public:
    // Null, with the reason, for a request outside the ranges above.
    static std::unique_ptr<DESIGN_GEN_IO_WORLD> build(const DESIGN_GEN_IO_REQUEST& request, std::string* error);
    // The world over a fitted compile (see above).  Null, with the reason, nothing changed,
    // when the chip entry, device or netlist is missing, the family is not one of 14, 15, 17,
    // 47, 53, 61, a listed atom is no pad atom or is listed twice, a feature is out of range or
    // does not fit the pin's direction, an I/O atom is not at a site of its element, two pads
    // share a pad, or a DQS group names a location that is no pad or a pad twice.
    static std::unique_ptr<DESIGN_GEN_IO_WORLD> build_over(const DESIGN_GEN_IO_FITTED_COMPILE& compile,
                                                           std::string* error);
    ~DESIGN_GEN_IO_WORLD();
    DESIGN_GEN_IO_WORLD(const DESIGN_GEN_IO_WORLD&) = delete;
    DESIGN_GEN_IO_WORLD& operator=(const DESIGN_GEN_IO_WORLD&) = delete;

    // Makes the compile current: opens the revision "top", gives it the chip entry and sets the
    // assembler's statics (families, chip, device data, configuration interface, device
    // information tree, die, the pad/buffer pairing, the chip model).  False, with the reason, when another
    // world is installed.  A world built over a fitted compile opens no revision: false when
    // the chip entry it was built over is not the open revision's.
    bool install(std::string* error);

    // The request the world was built from; over a fitted compile, the request that describes
    // it: one pin per pad atom in atom order (its name below the top, the direction its
    // buffers give it, its pad id, its features and DDIO registers), the DQS groups by pad id,
    // the chip entry's option for unused pins, the other atoms as logic.
    const DESIGN_GEN_IO_REQUEST& request() const;
    int base_family() const;
    const CDB_CHIP_DB_ENTRY* chip() const;  // null before install (over a fitted compile: its chip entry)
    const DEV_DEVICE* device() const;
    CDB_ATOM_NETLIST* netlist() const;
    std::int64_t atom_count() const;  // pins' atoms and logic atoms

    // The atoms in the order the suite's assembler hands them over: each pin's pad first, then
    // its input buffer and DDIO input registers, output buffer, DDIO output register and DQS
    // delay chain, placed at the pin's pad; then the logic.
    // False when the registered pin model refuses a pad location (a pin model not built over
    // this world).
    bool add_atoms(ASM_PHASE_RUNNER& runner) const;
    // The device's architecture groups that the I/O phase configures.
    const std::vector<ASMDB_ARCH_GROUP_BASE>& groups() const;

    // A pin's atoms (null where the pin has none) and the location (global id) of a pad (over
    // a fitted compile: of the device's pad with that id).
    CDB_ATOM_NODE* pad_atom(int pin) const;
    CDB_ATOM_NODE* input_buffer(int pin) const;
    CDB_ATOM_NODE* output_buffer(int pin) const;
    unsigned pad_location(int pad) const;

private:
    DESIGN_GEN_IO_WORLD();
    void install_context(DEV_FAMILY_ENUM base_family);
    struct STATE;
    std::unique_ptr<STATE> m_state;
};
