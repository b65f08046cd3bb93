// The assembler's side of a generated design (design_gen_io.h): pins with their I/O features
// turned into atoms of the netlist, the device's pads and sites, the assembler database and the
// chip entry.
#include "design_gen_io.h"

#include "asmcc.h"
#include "cdb_atom_netlist.h"
#include "cdb_atom_netlist_builder.h"
#include "cdb_chip_db_entry.h"
#include "cdb_compile_setup.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dev_device_builder.h"
#include "dev_die_info.h"
#include "dstr_translator_enums_auto.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>
#include <utility>

namespace
{

constexpr int BLOCK_IO = 5;
constexpr int BLOCK_GPIO = 132;  // the I/O block of base family 51
constexpr int BLOCK_DQS = 52;
// Key of the index cache in the assembler database under which fill_database() files one GID map
// for each block.
constexpr int INDEX_KIND_GID_MAPS = 23;

// Atom types of the family group's I/O atoms and logic.
constexpr auto TYPE_LOGIC = static_cast<CDB_ATOM_TYPE>(2);        // hulm_lcell_comb
constexpr auto TYPE_EC = static_cast<CDB_ATOM_TYPE>(280);         // hulm_ec: no kinds of its own
constexpr auto TYPE_IBUF = static_cast<CDB_ATOM_TYPE>(281);       // hulm_io_ibuf
constexpr auto TYPE_OBUF = static_cast<CDB_ATOM_TYPE>(282);       // hulm_io_obuf
constexpr auto TYPE_PAD = static_cast<CDB_ATOM_TYPE>(284);        // hulm_io_pad
constexpr auto TYPE_DDIO_OUT = static_cast<CDB_ATOM_TYPE>(287);   // hulm_ddio_out
constexpr auto TYPE_FF = CDB_ATOM_HULM_FF_ENUM;                   // a DDIO input's registers

// The cast lets the port constants below be written as plain numbers while connect() still gets
// distinct types for input and output ports.
constexpr auto in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Ports of the I/O atoms and logic.
constexpr DB_OUTPUT_PORT_TYPE PAD_OUT = out(116);     // pad to input buffer
constexpr DB_INPUT_PORT_TYPE IBUF_IN = in(1);
constexpr DB_OUTPUT_PORT_TYPE BUFFER_OUT = out(114);  // input buffer to logic, output buffer to pad
constexpr DB_INPUT_PORT_TYPE PAD_FROM_OBUF = in(25);
constexpr DB_INPUT_PORT_TYPE OBUF_DATA = in(9);
constexpr DB_INPUT_PORT_TYPE OBUF_OE = in(22);
// Also the output port of a DDIO output register: build() uses it for both, so the output buffer's
// data connection is the same with or without the register.
constexpr DB_OUTPUT_PORT_TYPE LOGIC_OUT = out(9);
// Inputs 0 to 2 take data from input pins, input 3 carries the chain from the logic atom before.
// Element 0 is also the data input of a DDIO output register.
constexpr DB_INPUT_PORT_TYPE LOGIC_IN[4] = {in(12), in(13), in(14), in(15)};
constexpr DB_INPUT_PORT_TYPE FF_CLOCK = in(7);
constexpr DB_INPUT_PORT_TYPE FF_DATA = in(20);

// Configuration settings the setting classes read.
constexpr int ENUM_IO_STANDARD = 15;
constexpr int ENUM_RESERVED_TYPE = 17;
constexpr int ENUM_IMPEDANCE_MATCHING = 19;  // the OCT type of a buffer
constexpr int INT_PULL_UP = 245;
constexpr int INT_PULL_DOWN = 246;
constexpr int UINT_PAD_DELAY = 144;
constexpr int BOOL_OPEN_DRAIN = 24;
constexpr int BOOL_WEAK_PULL_UP = 25;
constexpr int BOOL_BUS_HOLD = 32;
constexpr int BOOL_DQS_DELAY_CHAIN = 128;

// Impedance matching: none, series with calibration, parallel with calibration.
constexpr int IMPEDANCE_NONE = 1;
constexpr int IMPEDANCE_SERIES_CALIBRATED = 14;
constexpr int IMPEDANCE_PARALLEL_CALIBRATED = 37;

// The device builder numbers pads 0 .. 2^20 - 1.
constexpr int MAX_PADS = 1 << 20;
// Eight digits, so the nine digits that logic_atom_name() accepts cover every logic atom a checked
// request can have.
constexpr std::int64_t MAX_LOGIC = 16000000;

// The sites of one pad: the pad, its input buffer, output buffer, DDIO output register, DQS
// delay chain and the two registers of its DDIO input.
constexpr unsigned SITES_PER_PAD = 8;
// Pad 0 sits at global id 8 and pad 3 at 32, so ids 0 to 7 belong to no pad. The atoms of a pin
// take offsets 0 to 6 from this id, and offset 7 stays free. With at most 2^20 pads the ids stay
// below 2^24, so the casts to int in build() keep the value.
unsigned pad_gid(int pad) { return SITES_PER_PAD * static_cast<unsigned>(pad) + SITES_PER_PAD; }

// The families the fitter plug-in takes (a fitted compile is one of these).
bool fitter_family(int family)
{
    return family == 14 || family == 15 || family == 17 || family == 47 || family == 53 || family == 61;
}

// The families a generated request may name: the fitter's, and family 51.
bool valid_family(int family) { return fitter_family(family) || family == 51; }

// Folds 53 and 61 into 47, and 15 and 17 into 14; 51 stands for itself. An unknown family would
// also come out as 14, so the family has to be checked before this is asked.
int base_family_of(int family) { return family == 47 || family == 53 || family == 61 ? 47 : family == 51 ? 51 : 14; }

// The block number keys both the pad map and the groups in fill_database(), so the two agree for a
// family.
int io_block_of(int family) { return family == 51 ? BLOCK_GPIO : BLOCK_IO; }

// Leaving out '|' and '~' keeps pin names apart from the paths that build() makes of them: it puts
// "top|" in front and appends endings such as "~input" or "|hi". The cast to unsigned char is
// needed because isalnum is undefined for negative char values.
bool valid_name(const std::string& name)
{
    return !name.empty() && name.size() <= 200 &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
}

// Whether `name` is that of one of the request's logic atoms ("logic_<n>", n below `logic_atoms`).
bool logic_atom_name(const std::string& name, std::int64_t logic_atoms)
{
    const std::string prefix = "logic_";
    // The second substr runs only when the prefix matched, so it cannot start beyond the end of a
    // shorter name.
    const std::string number = name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size()) : std::string();
    // Only the spelling that std::to_string gives can clash: "logic_7" may be an atom's name,
    // "logic_07" cannot. The limit of nine digits also keeps stoll from overflowing.
    if (number.empty() || number.size() > 9 || (number.size() > 1 && number[0] == '0') ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // With 10 logic atoms "logic_9" is taken and "logic_10" is free for a pin.
    return std::stoll(number) < logic_atoms;
}

// Returns a pointer into the static table, valid for the life of the process, or null for a
// standard outside the table. build() treats null as not differential.
const DESIGN_GEN_IO_STANDARD* find_standard(int standard)
{
    for (const DESIGN_GEN_IO_STANDARD& s : design_gen_io_standards())
        if (s.standard == standard)
            return &s;
    return nullptr;
}

// Returns false whatever it is given, so that a check can refuse and return in one statement. The
// caller may pass a null error; on success the text is left as it was.
bool refuse(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

// The features of a pin that become its atoms' settings (`what` names the pin).
bool check_features(const DESIGN_GEN_IO_PIN& pin, const std::string& what, std::string* error)
{
    // A standard the family lacks reaches the assembler as it would in the suite; a value
    // that is no standard at all is refused.
    if (!dstr_is_valid_dev_io_standard_enum(static_cast<DEV_IO_STANDARD_ENUM>(pin.io_standard)))
        return refuse(error, what + "I/O standard " + std::to_string(pin.io_standard) + " is no DEV_IO_STANDARD_ENUM");
    // Zero is refused for both strengths, even on an input pin, where no output buffer would carry
    // them.
    if (pin.pull_up_strength < 1 || pin.pull_up_strength > 255 || pin.pull_down_strength < 1 ||
        pin.pull_down_strength > 255)
        return refuse(error, what + "a drive strength is not within 1 .. 255");
    // 0 is none, 1 is series termination on the output buffer and 2 is parallel termination on the
    // input buffer; give_settings() does the mapping.
    if (pin.termination < 0 || pin.termination > 2)
        return refuse(error, what + "termination " + std::to_string(pin.termination) + " is not 0, 1 or 2");
    // The delay is unsigned, so the upper bound is the whole check.
    if (pin.pad_delay > 15)
        return refuse(error, what + "pad delay " + std::to_string(pin.pad_delay) + " is not within 0 .. 15");
    return true;
}

// Checks all that build() later takes for granted, since build() indexes its tables by pad without
// looking again. The pad count is checked before the tables are sized by it, and each pad number
// before it is used as an index.
bool check_request(const DESIGN_GEN_IO_REQUEST& request, std::string* error)
{
    if (!valid_family(request.family))
        return refuse(error, "family " + std::to_string(request.family) + " is not one of 14, 15, 17, 47, 51, 53, 61");
    if (request.family == 51 && !request.dqs_groups.empty())
        return refuse(error, "the DQS groups of family 51 are not made here");
    if (request.family == 51)
        for (const DESIGN_GEN_IO_PIN& pin : request.pins)
            if (pin.ddio_output || pin.ddio_input)
                return refuse(error, "pin " + pin.name + ": the DDIO registers of family 51 are not made here");
    if (request.pads < 1 || request.pads > MAX_PADS)
        return refuse(error, "pad count " + std::to_string(request.pads) + " is not within 1 .. " + std::to_string(MAX_PADS));
    // Family 51's die holds its GPIOs in I/O modules of four, each GPIO at a place of its own.
    if (request.family == 51 && request.pads % 4 != 0)
        return refuse(error, "pad count " + std::to_string(request.pads) +
                                 " of family 51 is not a multiple of 4 (its I/O modules hold four pads each)");
    if (request.unused_pins_reserved_mode < 0 || request.unused_pins_reserved_mode > 5)
        return refuse(error, "unused-pin reservation " + std::to_string(request.unused_pins_reserved_mode) +
                                 " is not within 0 .. 5");
    if (request.logic_atoms < 0 || request.logic_atoms > MAX_LOGIC)
        return refuse(error, "logic atom count " + std::to_string(request.logic_atoms) + " is not within 0 .. 16000000");
    // A pad holds at most one pin, so this refuses an impossible request before the pins are gone
    // through.
    if (request.pins.size() > static_cast<std::size_t>(request.pads))
        return refuse(error, "more pins than pads");
    std::vector<char> pad_taken(static_cast<std::size_t>(request.pads), 0);
    std::set<std::string> names;
    for (const DESIGN_GEN_IO_PIN& pin : request.pins)
    {
        const std::string what = "pin " + pin.name + ": ";
        if (!valid_name(pin.name))
            return refuse(error, "pin name \"" + pin.name + "\" is not letters, digits and '_'");
        if (!names.insert(pin.name).second)
            return refuse(error, what + "named twice");
        // Logic atoms and pad atoms share the prefix "top|", so a pin named "logic_3" would get
        // the same path as the fourth logic atom.
        if (logic_atom_name(pin.name, request.logic_atoms))
            return refuse(error, what + "the name of a logic atom of the request");
        if (pin.direction < DESIGN_GEN_PIN_INPUT || pin.direction > DESIGN_GEN_PIN_BIDIR)
            return refuse(error, what + "direction " + std::to_string(pin.direction) + " is not 0, 1 or 2");
        if (pin.pad < 0 || pin.pad >= request.pads)
            return refuse(error, what + "pad " + std::to_string(pin.pad) + " is not a pad of the device");
        // The old count is tested: the first pin on a pad finds 0 and passes, the second finds 1
        // and is refused. The range check above has to come first, as the pad is the index here.
        if (pad_taken[static_cast<std::size_t>(pin.pad)]++ != 0)
            return refuse(error, what + "pad " + std::to_string(pin.pad) + " holds another pin");
        if (!check_features(pin, what, error))
            return false;
        // A bidirectional pin passes this check and the next one, as it has both buffers and so
        // room for the registers of both directions.
        if (pin.direction == DESIGN_GEN_PIN_INPUT && (pin.ddio_output || pin.open_drain))
            return refuse(error, what + "an input pin has no DDIO output register and no open drain");
        if (pin.direction == DESIGN_GEN_PIN_OUTPUT && pin.ddio_input)
            return refuse(error, what + "an output pin has no DDIO input");
    }
    // One table serves all groups, so a pad may appear once in all of them together, as DQS or as
    // DQ pad. A pad listed twice within one group is refused too. A group's pad need not hold a
    // pin.
    std::vector<char> in_group(static_cast<std::size_t>(request.pads), 0);
    for (std::size_t g = 0; g < request.dqs_groups.size(); ++g)
    {
        const DESIGN_GEN_IO_DQS_GROUP& group = request.dqs_groups[g];
        // A copy with the DQS pad appended, so that one loop puts both kinds of pad through the
        // same two checks.
        std::vector<int> pads = group.dq_pads;
        pads.push_back(group.dqs_pad);
        for (int pad : pads)
        {
            if (pad < 0 || pad >= request.pads)
                return refuse(error, "DQS group " + std::to_string(g) + ": pad " + std::to_string(pad) +
                                         " is not a pad of the device");
            if (in_group[static_cast<std::size_t>(pad)]++ != 0)
                return refuse(error, "DQS group " + std::to_string(g) + ": pad " + std::to_string(pad) +
                                         " is in another group");
        }
    }
    return true;
}

// The features of a pin as settings on its atoms, as the compiler hands them over: the I/O
// standard, pad delay and weak pull-up on the pad, termination and bus hold on the buffers,
// the drive strengths and open drain on the output buffer, the DQS delay chain's setting.
void give_settings(const DESIGN_GEN_IO_PIN& pin, CDB_ATOM_NODE* pad, CDB_ATOM_NODE* ibuf, CDB_ATOM_NODE* obuf,
                   CDB_ATOM_NODE* dqs_chain)
{
    // Each setting is written even when its value is zero or false, so on a fitted netlist it
    // replaces what the atom carried before. build() and build_over() both end up here, which
    // gives generated and fitted pins the same set of settings.
    CDB_ATOM_NETLIST_BUILDER::set_enum_setting(pad, ENUM_IO_STANDARD, pin.io_standard);
    CDB_ATOM_NETLIST_BUILDER::set_enum_setting(pad, ENUM_RESERVED_TYPE, 0);
    CDB_ATOM_NETLIST_BUILDER::set_uint_setting(pad, UINT_PAD_DELAY, pin.pad_delay);
    CDB_ATOM_NETLIST_BUILDER::set_bool_setting(pad, BOOL_WEAK_PULL_UP, pin.weak_pull_up);
    // The buffers are null where the pin has no such direction; their share of the features is
    // then dropped without an error.
    if (ibuf != nullptr)
    {
        // Only termination 2 reaches the input buffer. A bidirectional pin with termination 1 gets
        // no matching here and the series value on its output buffer.
        CDB_ATOM_NETLIST_BUILDER::set_enum_setting(
            ibuf, ENUM_IMPEDANCE_MATCHING, pin.termination == 2 ? IMPEDANCE_PARALLEL_CALIBRATED : IMPEDANCE_NONE);
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(ibuf, BOOL_BUS_HOLD, pin.bus_hold);
    }
    if (obuf != nullptr)
    {
        // The mirror of the input buffer: termination 1 gives the calibrated series value, while 0
        // and 2 give none.
        CDB_ATOM_NETLIST_BUILDER::set_enum_setting(
            obuf, ENUM_IMPEDANCE_MATCHING, pin.termination == 1 ? IMPEDANCE_SERIES_CALIBRATED : IMPEDANCE_NONE);
        CDB_ATOM_NETLIST_BUILDER::set_int_setting(obuf, INT_PULL_UP, pin.pull_up_strength);
        CDB_ATOM_NETLIST_BUILDER::set_int_setting(obuf, INT_PULL_DOWN, pin.pull_down_strength);
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(obuf, BOOL_OPEN_DRAIN, pin.open_drain);
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(obuf, BOOL_BUS_HOLD, pin.bus_hold);
    }
    // Present only for a pin on the DQS pad of a group, so the flag of any other pin has no
    // effect.
    if (dqs_chain != nullptr)
        CDB_ATOM_NETLIST_BUILDER::set_bool_setting(dqs_chain, BOOL_DQS_DELAY_CHAIN, pin.dqs_delay_chain_setting);
}

}  // namespace

const std::vector<DESIGN_GEN_IO_STANDARD>& design_gen_io_standards()
{
    // The order matters: design_gen_io_give_features() takes the first two entries for pins with
    // an output, so these have to stay plain, single-ended standards. The position is also the
    // entry number in the assembler database, and the second column is the value stored there.
    static const std::vector<DESIGN_GEN_IO_STANDARD> standards = {
        {DEV_IO_STANDARD_LVTTL, 40, false},
        {DEV_IO_STANDARD_2_5, 41, false},
        {DEV_IO_STANDARD_SSTL_2_I, 42, false},
        // The plain standard that stands in for SSTL-18 on an output-only pin.
        {DEV_IO_STANDARD_1_8, 43, false},
        {DEV_IO_STANDARD_DIFF_SSTL_2_I, 44, true},
        // The memory interfaces' standard (the fitter places DQ and DQS pins of it).
        {DEV_IO_STANDARD_SSTL_18_I, 45, false},
    };
    return standards;
}

// The direction has to be set beforehand, because several features depend on it. The rest follows
// from i alone, so the same index and direction give the same pin. The choices respect
// check_request(), for example no open drain on an input.
void design_gen_io_give_features(DESIGN_GEN_IO_PIN* pin, int i)
{
    // The standard moves on every third turn. As turn 6 gives step 2, an input then takes SSTL-2
    // class I, the third entry, while turn 7 as an output takes step 2 modulo 2 and so LVTTL.
    const std::vector<DESIGN_GEN_IO_STANDARD>& standards = design_gen_io_standards();
    // Folds negative indexes onto 0, 1, 2 and so on: -1 gives 0 and -2 gives 1. Adding 1 before
    // negating keeps the smallest int from overflowing.
    const auto turn = static_cast<std::size_t>(i < 0 ? -(i + 1) : i);
    const bool input = pin->direction == DESIGN_GEN_PIN_INPUT;
    const bool output = pin->direction == DESIGN_GEN_PIN_OUTPUT;
    // Inputs take every standard in turn; pins with an output keep to the plain ones.
    pin->io_standard = input ? standards[(turn / 3) % standards.size()].standard : standards[(turn / 3) % 2].standard;
    // Stays within 1 to 255: turn 40 gives 280 % 255 + 1 = 26 here and 520 % 255 + 1 = 11 for the
    // pull-down. Since 7 and 13 share no factor with 255, both run through all 255 values before
    // they repeat.
    pin->pull_up_strength = static_cast<int>(1 + (turn * 7) % 255);
    pin->pull_down_strength = static_cast<int>(1 + (turn * 13) % 255);
    // Series termination goes to output-only pins and parallel termination to pins with an input,
    // so the buffer that carries the setting exists. Turn 1 as an output gets 1, turn 2 as a
    // bidirectional pin gets 2.
    pin->termination = output && turn % 4 == 1 ? 1 : !output && turn % 4 == 2 ? 2 : 0;
    pin->pad_delay = static_cast<unsigned>(turn % 16);
    pin->ddio_output = !input && turn % 5 == 0;
    pin->ddio_input = !output && turn % 5 == 2;
    // A turn that ends in 7 also leaves 2 when divided by 5, so the inversion falls on turns that
    // may have a DDIO input. Input turn 27 has an inverted clock, input turn 12 a plain one. On an
    // output pin the flag has no effect.
    pin->ddio_input_clock_inverted = turn % 10 == 7;
    // Remainder 3 here and 5 below, so bus hold and weak pull-up are not on together.
    pin->bus_hold = turn % 7 == 3;
    pin->weak_pull_up = turn % 7 == 5;
    pin->open_drain = output && turn % 11 == 4;
    // Changes every four turns. In a request made by size a group starts at each fourth pin, so
    // the chains of successive groups alternate: on for group 0, off for group 1.
    pin->dqs_delay_chain_setting = (turn / 4) % 2 == 0;
}

// Spends a fifth of the wanted atoms as pins, counts the atoms that these pins will become, and
// fills the rest with logic. The request is written only at the end, so a refusal leaves the
// caller's one untouched.
bool design_gen_io_request_for_size(int family, std::int64_t atoms, DESIGN_GEN_IO_REQUEST* request, std::string* error)
{
    if (request == nullptr)
        return refuse(error, "no request to fill");
    if (!valid_family(family))
        return refuse(error, "family " + std::to_string(family) + " is not one of 14, 15, 17, 47, 51, 53, 61");
    // The largest size gives 800000 pins on 900001 pads, still below the 2^20 pads of the device
    // builder.
    if (atoms < 100 || atoms > 4000000)
        return refuse(error, "size " + std::to_string(atoms) + " is not within 100 .. 4000000");
    DESIGN_GEN_IO_REQUEST s;
    s.family = family;
    const int pins = static_cast<int>(atoms / 5);
    // Room for the gaps left among the pins: 100 atoms make 20 pins on 20 + 2 + 1 = 23 pads, and
    // the last pin sits at pad 21.
    s.pads = pins + pins / 8 + 1;
    // The 23 pads of the smallest request become 24, as check_request() demands a multiple of
    // four.
    if (family == 51)
        s.pads = (s.pads + 3) / 4 * 4;  // whole I/O modules of four
    std::int64_t pin_atoms = 0;
    for (int i = 0; i < pins; ++i)
    {
        DESIGN_GEN_IO_PIN pin;
        pin.name = "pin_" + std::to_string(i);
        pin.direction = static_cast<DESIGN_GEN_PIN_DIRECTION>(i % 3);
        // Pin 7 sits at pad 7 and pin 8 at pad 9, so pad 8 is the first one left free.
        pin.pad = i + i / 8;  // every ninth pad stays unused
        design_gen_io_give_features(&pin, i);
        // The features are chosen without regard to the family, but check_request() refuses DDIO
        // registers for family 51. They have to go before the atoms are counted.
        pin.ddio_output = pin.ddio_output && family != 51;
        pin.ddio_input = pin.ddio_input && family != 51;
        // Has to agree with what build() makes: the pad, one or two buffers, one DDIO output
        // register and two DDIO input registers. If build() gives a pin another atom, this count
        // must follow or the total misses the wanted size.
        pin_atoms += 1 + (pin.direction == DESIGN_GEN_PIN_BIDIR ? 2 : 1) + (pin.ddio_output ? 1 : 0) +
                     (pin.ddio_input ? 2 : 0);
        s.pins.push_back(std::move(pin));
    }
    // Four successive pins make a group, the first being its DQS pin. 20 pins make 5 groups; up to
    // three pins at the end may stay without one.
    for (int g = 0; family != 51 && 4 * g + 3 < pins; ++g)
    {
        DESIGN_GEN_IO_DQS_GROUP group;
        group.dqs_pad = s.pins[static_cast<std::size_t>(4 * g)].pad;
        for (int k = 1; k < 4; ++k)
            group.dq_pads.push_back(s.pins[static_cast<std::size_t>(4 * g + k)].pad);
        s.dqs_groups.push_back(std::move(group));
        ++pin_atoms;  // the DQS delay chain
    }
    // For 100 atoms outside family 51 the 20 pins take 54 atoms and the 5 delay chains 5 more,
    // which leaves 41 for logic. The lower bound of zero keeps the count valid should the pins
    // alone exceed the size.
    s.logic_atoms = std::max<std::int64_t>(0, atoms - pin_atoms);
    *request = std::move(s);
    return true;
}

// Serves two kinds of world. A generated one owns its netlist and device; one over a fitted
// compile leaves those two null and points to the caller's, which must outlive it. The rest of the
// state is filled alike, so most methods need not tell the two apart.
struct DESIGN_GEN_IO_WORLD::STATE
{
    // For a world over a fitted compile this is put together from the netlist and device, so
    // readers find pins and groups by pad id in both cases.
    DESIGN_GEN_IO_REQUEST request;
    std::unique_ptr<CDB_ATOM_NETLIST_BUILDER> netlist;
    std::unique_ptr<DEV_DEVICE> device;
    ASMDB_DIRT dirt;
    ASMDB_DIE die;
    std::vector<ASMDB_ARCH_GROUP_BASE> groups;
    std::unique_ptr<CUT_ATOM_IO> cut_io;
    ASMCC_CHIP_MODEL chip_model;  // nothing beyond the die encloses a location here
    // Holds plain pointers to the members above, so it has to go before them; being declared after
    // them, it is also destroyed first.
    std::unique_ptr<ASM_COMPILE_CONTEXT> context;
    // Not owned. A generated world has it from install() on, a world over a fitted compile from
    // build_over() on.
    const CDB_CHIP_DB_ENTRY* chip = nullptr;
    bool installed = false;

    // Per pin: pad, input buffer, output buffer, DDIO output register, DQS delay chain.
    struct PIN_ATOMS
    {
        // Null marks an atom that the pin does not have; code that walks these members has to test
        // for it.
        CDB_ATOM_NODE* pad = nullptr;
        CDB_ATOM_NODE* ibuf = nullptr;
        CDB_ATOM_NODE* obuf = nullptr;
        CDB_ATOM_NODE* ddio = nullptr;
        CDB_ATOM_NODE* dqs_chain = nullptr;
        CDB_ATOM_NODE* ddio_in_hi = nullptr;
        CDB_ATOM_NODE* ddio_in_lo = nullptr;
    };
    // Runs parallel to request.pins: the same index names the same pin in both.
    std::vector<PIN_ATOMS> pins;
    // In a world over a fitted compile, all atoms of the netlist that belong to no pin, of
    // whatever type.
    std::vector<CDB_ATOM_NODE*> logic;
    // The pins' atoms and the logic together; add_atoms() reserves room by it.
    std::int64_t atom_count = 0;

    // Over a fitted compile: its netlist and device, the global id of each pad id.
    bool over = false;
    CDB_ATOM_NETLIST* fitted_netlist = nullptr;
    const DEV_DEVICE* fitted_device = nullptr;
    // Indexed by pad id, as the ids of a real device follow no formula like that of pad_gid().
    std::vector<unsigned> fitted_pad_gids;

    // The assembler database: the I/O block's GID map (io index = pad, at gid_of(pad)), the
    // DQS groups' map of their DQS pads, the I/O standards' values, and the groups the I/O
    // phase configures.
    template <class GID_OF>
    void fill_database(GID_OF gid_of)
    {
        // To be called once per world, after the request is in place: it reads family, pads and
        // groups from there, and a second call would append the maps and groups again.
        ASMDB_DIRT* gid_maps = ASMDB_BUILDER::index_cache(&dirt, INDEX_KIND_GID_MAPS);
        const int io_block = io_block_of(request.family);
        ASMDB_DIRT* io_map = ASMDB_BUILDER::add_child(gid_maps, io_block);
        // Unused pads are entered too, and in order of their number, because the place in the map
        // is the pad's I/O index. Skipping one would shift all pads after it.
        for (int pad = 0; pad < request.pads; ++pad)
            ASMDB_BUILDER::add_entry(io_map, gid_of(pad));
        // Pad 14, for example, is in I/O module 3 at place 2, in register block 1 at place 2 of
        // its twelve, and in DQS group 1.
        if (io_block == BLOCK_GPIO)
            for (long pad = 0; pad < request.pads; ++pad)
            {
                // The die's tables of a GPIO: its I/O module of four and its place there, its
                // register block and group of twelve, its DQS group.
                ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_io_4iomodule", pad, pad / 4);
                ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_group_index", pad, pad % 4);
                ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_ir_ioregdqs12_block_index", pad, pad / 12);
                ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_ir_ioregdqs12_group_index", pad, pad % 12);
                ASMDB_BUILDER::set_die_table_entry(&die, "gpio_to_dqs_index", pad, pad / 12);
            }
        if (!request.dqs_groups.empty() || io_block == BLOCK_GPIO)  // base family 51 has the map, empty or not
        {
            ASMDB_DIRT* dqs_map = ASMDB_BUILDER::add_child(gid_maps, BLOCK_DQS);
            for (const DESIGN_GEN_IO_DQS_GROUP& group : request.dqs_groups)
                ASMDB_BUILDER::add_entry(dqs_map, gid_of(group.dqs_pad));
        }
        constexpr int IO_STANDARD_GROUP = 254;
        // The path to a standard is 254, then 0, then its entry number; below that, child 25 holds
        // the name and child 24 the value.
        ASMDB_DIRT* standard_group = ASMDB_BUILDER::add_child(ASMDB_BUILDER::add_child(&dirt, IO_STANDARD_GROUP), 0);
        int entry = 0;
        for (const DESIGN_GEN_IO_STANDARD& standard : design_gen_io_standards())
        {
            ASMDB_DIRT* node = ASMDB_BUILDER::add_child(standard_group, entry++);
            // The name comes from the library's own text for the standard, so it is not spelled a
            // second time in the table.
            ASMDB_BUILDER::set_string_value(ASMDB_BUILDER::add_child(node, 25),
                                            dstr_get_debug_string(static_cast<DEV_IO_STANDARD_ENUM>(standard.standard)));
            ASMDB_BUILDER::set_int_value(ASMDB_BUILDER::add_child(node, 24), standard.value);
        }
        // I/O standard, pull-down and pull-up strength, termination, pad delay chain, DDIO output
        // select, the input register's clock inversion, bus hold, weak pull-up, output duty cycle,
        // pin mode; the DQS groups' delay chain and its setting.
        // Base family 51 (block 132): drive strength, bus hold, weak pull-up, pin mode.
        const std::vector<int> types = io_block == BLOCK_GPIO ? std::vector<int>{249, 305, 306, 506}
                                                              : std::vector<int>{254, 247, 248, 160, 201, 266, 283, 305, 306, 307, 506};
        for (int type : types)
            groups.emplace_back(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), 0,
                                static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(io_block));
        // The two delay-chain groups belong to the DQS block, whose map then has entries; a
        // request without groups leaves them out.
        if (!request.dqs_groups.empty())
            for (int type : {366, 346})
                groups.emplace_back(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), 0,
                                    static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_DQS));
    }
};

namespace
{

// At most one world is installed in the process. install_context() sets this and the destructor of
// that world clears it; the pointer does not own the world.
const DESIGN_GEN_IO_WORLD* s_installed_world = nullptr;

}  // namespace

// Constructor and destructor are defined here because STATE is complete only in this source, which
// the unique_ptr needs to delete it.
DESIGN_GEN_IO_WORLD::DESIGN_GEN_IO_WORLD() : m_state(std::make_unique<STATE>()) {}

// A world that was not installed has touched nothing outside itself, so its members just go.
DESIGN_GEN_IO_WORLD::~DESIGN_GEN_IO_WORLD()
{
    if (m_state->installed)
    {
        // The context goes first, while the chip entry, device and database it points to still
        // exist.
        m_state->context.reset();
        // The revision of a fitted compile was opened by its caller and stays open; a generated
        // world closes the one it opened itself.
        if (!m_state->over)
            cdb_close_revision();
        s_installed_world = nullptr;
    }
}

// Device and netlist grow side by side, so each I/O atom has its site in the die. Returns null
// with the reason in error for a request that fails the checks. Nothing global changes until
// install().
std::unique_ptr<DESIGN_GEN_IO_WORLD> DESIGN_GEN_IO_WORLD::build(const DESIGN_GEN_IO_REQUEST& request, std::string* error)
{
    if (!check_request(request, error))
        return nullptr;
    std::unique_ptr<DESIGN_GEN_IO_WORLD> world(new DESIGN_GEN_IO_WORLD());
    STATE& st = *world->m_state;
    st.request = request;
    const auto family = static_cast<DEV_FAMILY_ENUM>(request.family);

    // The device: every pad bonded at its site; the sites of the atoms, each in its default
    // implementation; the differential standards of the pads that carry one.
    DEV_DEVICE_BUILDER device;
    device.create_basic_info(family, static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
    device.create_pad_info();
    device.create_pkg_info(static_cast<DEV_PKG_ENUM>(1));
    device.create_die_info();
    if (request.family == 51)
    {
        // The element kinds whose descriptions the family's pin model reads (no leveling delay
        // chains here).
        device.add_element(static_cast<DEV_ELEMENT_ENUM>(752));   // leveling delay chain
        device.add_element(static_cast<DEV_ELEMENT_ENUM>(2517));  // its boundary-scan top
    }
    for (int pad = 0; pad < request.pads; ++pad)
    {
        device.add_pad(pad);
        // The global id ties the pad to its atom: the pad atom is placed at this same number
        // below.
        device.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, static_cast<int>(pad_gid(pad)));
        device.set_pad_bool(pad, DEV_PAD_BOOL_IS_BONDED, true);
        device.set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(5), "PIN_" + std::to_string(pad));
    }

    // The netlist: the logic first (the pins connect to it), then each pin's atoms.
    st.netlist = std::make_unique<CDB_ATOM_NETLIST_BUILDER>(family);
    CDB_ATOM_NETLIST_BUILDER& nl = *st.netlist;
    // An atom of a pin at its own site of the device, in the site's default implementation.
    auto placed_atom = [&nl, &device](CDB_ATOM_TYPE type, const std::string& name, unsigned gid,
                                      DEV_ELEMENT_ENUM element) {
        // One call writes the place into both the netlist and the die, so the two cannot disagree
        // on the site or its element. Logic atoms do not pass through here and get no location.
        CDB_ATOM_NODE* atom = nl.add_atom(type, name);
        CDB_ATOM_NETLIST_BUILDER::set_location(atom, static_cast<int>(gid), element);
        device.add_die_site(gid, element, "site_" + std::to_string(gid), {});
        device.set_die_int(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, DEV_PHYS_IMPL_DEFAULT);
        return atom;
    };
    st.logic.reserve(static_cast<std::size_t>(request.logic_atoms));
    for (std::int64_t i = 0; i < request.logic_atoms; ++i)
    {
        CDB_ATOM_NODE* atom = nl.add_atom(TYPE_LOGIC, "top|logic_" + std::to_string(i));
        // Each logic atom drives input 3 of the next, which makes one long chain; the first atom
        // has nothing on that input.
        if (!st.logic.empty())
            CDB_ATOM_NETLIST_BUILDER::connect(st.logic.back(), LOGIC_OUT, atom, LOGIC_IN[3]);
        st.logic.push_back(atom);
    }
    // Input pins drive inputs 0 .. 2 of the logic atoms in turn; output pins are driven by them.
    std::size_t next_logic_input = 0;
    std::size_t next_logic_driver = 0;
    auto logic_input = [&]() -> std::pair<CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE> {
        // Three inputs per logic atom are on offer. Once they are used up, or without logic, the
        // null atom tells the caller to leave the input buffer without a logic sink.
        if (st.logic.empty() || next_logic_input >= 3 * st.logic.size())
            return {nullptr, in(0)};
        const std::size_t k = next_logic_input++;
        // Goes through all atoms on one input before it turns to the next input. With 4 logic
        // atoms, the sixth request (k = 5) gets input 1 of atom 1.
        return {st.logic[k % st.logic.size()], LOGIC_IN[k / st.logic.size()]};
    };
    auto logic_driver = [&]() -> CDB_ATOM_NODE* {
        if (st.logic.empty())
            return nullptr;
        // Starts over after the last atom, because one output may drive many pins; unlike the
        // inputs, drivers do not run out.
        return st.logic[next_logic_driver++ % st.logic.size()];
    };

    // Marks the DQS pads alone, with -1 elsewhere, so a group gets one delay chain at most, and
    // none when no pin sits on its DQS pad.
    std::vector<int> dqs_group_of_pad(static_cast<std::size_t>(request.pads), -1);
    for (std::size_t g = 0; g < request.dqs_groups.size(); ++g)
        dqs_group_of_pad[static_cast<std::size_t>(request.dqs_groups[g].dqs_pad)] = static_cast<int>(g);

    // Sized before the loop, which holds references to the elements while it fills them.
    st.pins.resize(request.pins.size());
    for (std::size_t p = 0; p < request.pins.size(); ++p)
    {
        const DESIGN_GEN_IO_PIN& pin = request.pins[p];
        STATE::PIN_ATOMS& atoms = st.pins[p];
        const unsigned gid = pad_gid(pin.pad);
        const std::string name = "top|" + pin.name;
        const bool has_input = pin.direction != DESIGN_GEN_PIN_OUTPUT;
        const bool has_output = pin.direction != DESIGN_GEN_PIN_INPUT;

        atoms.pad = placed_atom(TYPE_PAD, name, gid, DEV_ELEMENT_IO_PAD);
        const DESIGN_GEN_IO_STANDARD* standard = find_standard(pin.io_standard);
        // The differential property is recorded for this pad and standard; pads of plain standards
        // get no entry.
        if (standard != nullptr && standard->differential)
        {
            device.set_pad_io_standard_bool(pin.pad, static_cast<DEV_IO_STANDARD_ENUM>(pin.io_standard),
                                            DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL, true);
        }

        if (has_input)
        {
            atoms.ibuf = placed_atom(TYPE_IBUF, name + "~input", gid + 1, DEV_ELEMENT_IO_INPUT_BUFFER);
            CDB_ATOM_NETLIST_BUILDER::connect(atoms.pad, PAD_OUT, atoms.ibuf, IBUF_IN);
            // Asked for each pin with an input, so bidirectional pins use up logic inputs as well.
            const auto [sink, port] = logic_input();
            if (sink != nullptr)
                CDB_ATOM_NETLIST_BUILDER::connect(atoms.ibuf, BUFFER_OUT, sink, port);
            if (pin.ddio_input)
            {
                // The two registers of the DDIO input, each taking the buffer's data on its
                // clock edge.
                for (const auto& [reg, edge, site] :
                     {std::tuple{&atoms.ddio_in_hi, "|hi", 5u}, std::tuple{&atoms.ddio_in_lo, "|lo", 6u}})
                {
                    *reg = placed_atom(TYPE_FF, name + edge, gid + site, DEV_ELEMENT_MP_DDIO_IN);
                    // Set on the atom in addition to the site's default implementation that
                    // placed_atom() entered in the die.
                    CDB_ATOM_NETLIST_BUILDER::set_physical_implementation(*reg, DEV_PHYS_IMPL_IO_IN_FF);
                    CDB_ATOM_NETLIST_BUILDER::connect(atoms.ibuf, BUFFER_OUT, *reg, FF_DATA);
                    // The first logic atom serves as clock of all DDIO input registers. Without
                    // logic the clock input stays unconnected and no inversion is set.
                    if (!st.logic.empty())
                    {
                        CDB_ATOM_NETLIST_BUILDER::connect(st.logic.front(), LOGIC_OUT, *reg, FF_CLOCK);
                        CDB_ATOM_NETLIST_BUILDER::set_inverted((*reg)->get_input_term_by_type(FF_CLOCK),
                                                               pin.ddio_input_clock_inverted);
                    }
                }
            }
        }
        if (has_output)
        {
            atoms.obuf = placed_atom(TYPE_OBUF, name + "~output", gid + 2, DEV_ELEMENT_IO_OUTPUT_BUFFER);
            CDB_ATOM_NETLIST_BUILDER::connect(atoms.obuf, BUFFER_OUT, atoms.pad, PAD_FROM_OBUF);
            // Taken before the DDIO register is considered, so a pin uses one driver for its data
            // either way.
            CDB_ATOM_NODE* data = logic_driver();
            if (pin.ddio_output)
            {
                atoms.ddio = placed_atom(TYPE_DDIO_OUT, name + "~ddio_out", gid + 3, DEV_ELEMENT_MP_DDIO_OUT);
                if (data != nullptr)
                    CDB_ATOM_NETLIST_BUILDER::connect(data, LOGIC_OUT, atoms.ddio, LOGIC_IN[0]);
                // From here on the register stands in for the logic atom, which puts it between
                // logic and buffer. It drives the buffer even when there is no logic to feed it.
                data = atoms.ddio;
            }
            if (data != nullptr)
                CDB_ATOM_NETLIST_BUILDER::connect(data, LOGIC_OUT, atoms.obuf, OBUF_DATA);
            // The enable takes the next driver in turn, which is another atom than the data's
            // unless there is just one logic atom.
            if (pin.direction == DESIGN_GEN_PIN_BIDIR)
                if (CDB_ATOM_NODE* enable = logic_driver())
                    CDB_ATOM_NETLIST_BUILDER::connect(enable, LOGIC_OUT, atoms.obuf, OBUF_OE);
        }
        const int group = dqs_group_of_pad[static_cast<std::size_t>(pin.pad)];
        if (group != -1)
        {
            atoms.dqs_chain = placed_atom(TYPE_EC, name + "~dqs_delay_chain", gid + 4, DEV_ELEMENT_DQS_DELAY_CHAIN);
            // The atom's type brings no kinds of its own, so this is what marks it as a delay
            // chain.
            CDB_ATOM_NETLIST_BUILDER::add_kind(atoms.dqs_chain, CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        }
        give_settings(pin, atoms.pad, atoms.ibuf, atoms.obuf, atoms.dqs_chain);
        // Each comparison adds 1 for an atom that was made. A new member of PIN_ATOMS has to be
        // counted here as well as handed over in add_atoms().
        st.atom_count += 1 + (atoms.ibuf != nullptr) + (atoms.obuf != nullptr) + (atoms.ddio != nullptr) +
                         (atoms.dqs_chain != nullptr) + (atoms.ddio_in_hi != nullptr) + (atoms.ddio_in_lo != nullptr);
    }
    st.atom_count += request.logic_atoms;
    // The device is built only now, after the last pin has added its sites to the builder.
    st.device.reset(device.build());

    st.fill_database([](int pad) { return pad_gid(pad); });
    return world;
}

namespace
{

// The atom that drives `atom`'s input `port`; null when none does.
CDB_ATOM_NODE* driver_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    // An atom without such an input and an input without a source both give null, so callers need
    // one test.
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port);
    const CDB_ATOM_OTERM* source = term == nullptr ? nullptr : term->get_source();
    return source == nullptr ? nullptr : source->get_my_node();
}

// The atoms that `atom`'s output `port` drives.
std::vector<CDB_ATOM_NODE*> fanouts_of(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port)
{
    // Gives an empty list when the atom has no such output port.
    std::vector<CDB_ATOM_NODE*> atoms;
    if (const CDB_ATOM_OTERM* term = atom->get_output_term_by_type(port))
        for (const CDB_ATOM_ITERM* fanout : term->get_fanouts())
            atoms.push_back(fanout->get_my_node());
    return atoms;
}

// An I/O atom of a fitted design sits at a site of its element with a physical implementation,
// where the pin model reads its mode.
bool check_site(const CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM element, const DEV_DIE_INFO* die, std::string* error)
{
    // A negative location means unplaced and is tested first, before the cast to unsigned would
    // turn it into a large id. The value of the physical implementation does not matter here, only
    // that the die has one for the site.
    const int gid = atom->get_location_index();
    int phys_impl = 0;
    if (gid < 0 || atom->get_location_element() != element ||
        die->get_element_enum(static_cast<unsigned>(gid)) != element ||
        !die->get_int_data(static_cast<unsigned>(gid), DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl))
        return refuse(error, "atom " + std::to_string(atom->get_id()) + " (" + atom->get_string_hpath() +
                                 ") is not placed at a site of element " + std::to_string(static_cast<int>(element)) +
                                 " of the device's die");
    return true;
}

}  // namespace

// Reads and checks the whole fitted design first and changes atoms only at the end, so a refusal
// leaves the netlist as the fit made it. Netlist, device and chip entry are borrowed, and the
// world must not outlive them.
std::unique_ptr<DESIGN_GEN_IO_WORLD> DESIGN_GEN_IO_WORLD::build_over(const DESIGN_GEN_IO_FITTED_COMPILE& compile,
                                                                    std::string* error)
{
    // Lets a check return the null world and its reason in one statement.
    auto fail = [error](const std::string& why) -> std::unique_ptr<DESIGN_GEN_IO_WORLD> {
        refuse(error, why);
        return nullptr;
    };
    if (compile.chip == nullptr || compile.device == nullptr)
        return fail(compile.chip == nullptr ? "no chip entry" : "no device");
    CDB_ATOM_NETLIST* netlist = compile.chip->get_atom_netlist();
    if (netlist == nullptr)
        return fail("the chip entry has no atom netlist");
    const DEV_BASIC_INFO* basic = compile.device->get_basic_info();
    const DEV_PAD_INFO* pad_info = compile.device->get_pad_info();
    const DEV_DIE_INFO* die = compile.device->get_die_info();
    if (basic == nullptr || pad_info == nullptr || die == nullptr)
        return fail("the device has no basic, pad or die information");
    const int family = static_cast<int>(basic->get_family_enum());
    if (!fitter_family(family))
        return fail("family " + std::to_string(family) + " is not one of 14, 15, 17, 47, 53, 61");
    // A chip entry with family 0 is taken as naming none; any other value has to match the device.
    const int chip_family = static_cast<int>(compile.chip->get_user_family_enum());
    if (chip_family != 0 && chip_family != family)
        return fail("the chip entry's family " + std::to_string(chip_family) + " is not the device's " +
                    std::to_string(family));

    // The device's pads: ids 0 .. pads - 1, each at a global id of its own.
    const int pads = pad_info->get_number_of_pads();
    if (pads < 1 || pads > MAX_PADS)
        return fail("the device's pad count " + std::to_string(pads) + " is not within 1 .. " + std::to_string(MAX_PADS));
    std::vector<unsigned> pad_gids(static_cast<std::size_t>(pads));
    for (int pad = 0; pad < pads; ++pad)
    {
        // The id is looked up in both directions. Should two pads share a global id, the way back
        // could yield one of them only, and the other would be refused here.
        const DEV_PAD* dev_pad = pad_info->get_pad(pad);
        if (dev_pad == nullptr || !dev_pad->is_valid_int_enum(DEV_PAD_INT_GLOBAL_ID) ||
            dev_pad->get_int_data(DEV_PAD_INT_GLOBAL_ID) < 0 ||
            pad_info->get_pad_id_by_global_id(dev_pad->get_int_data(DEV_PAD_INT_GLOBAL_ID)) != pad)
            return fail("pad " + std::to_string(pad) + " of the device has no global id of its own");
        pad_gids[static_cast<std::size_t>(pad)] = static_cast<unsigned>(dev_pad->get_int_data(DEV_PAD_INT_GLOBAL_ID));
    }
    // An unplaced atom has a negative location, which becomes the illegal pad id without asking
    // the device.
    auto pad_at = [pad_info](int gid) { return gid < 0 ? DEV_ILLEGAL_PAD_ID : pad_info->get_pad_id_by_global_id(gid); };

    // The caller's features, by pad atom.
    const int max_id = netlist->get_max_atom_id(false);
    // Indexed by atom id, hence the extra element. The pointers lead into the caller's list, which
    // stays alive during this call.
    std::vector<const DESIGN_GEN_IO_PIN*> features(static_cast<std::size_t>(max_id) + 1, nullptr);
    for (const DESIGN_GEN_IO_FITTED_PIN& listed : compile.pins)
    {
        const std::string what = "pad atom " + std::to_string(listed.pad_atom) + ": ";
        const CDB_ATOM_NODE* atom =
            listed.pad_atom < 0 || listed.pad_atom > max_id ? nullptr : netlist->get_atom_node(listed.pad_atom);
        if (atom == nullptr || !atom->is_io_pad())
            return fail(what + "no pad atom of the netlist");
        if (features[static_cast<std::size_t>(listed.pad_atom)] != nullptr)
            return fail(what + "listed twice");
        // check_features() has written the reason already, so null is returned directly.
        if (!check_features(listed.features, what, error))
            return nullptr;
        features[static_cast<std::size_t>(listed.pad_atom)] = &listed.features;
    }

    std::unique_ptr<DESIGN_GEN_IO_WORLD> world(new DESIGN_GEN_IO_WORLD());
    STATE& st = *world->m_state;
    st.over = true;
    st.fitted_netlist = netlist;
    st.fitted_device = compile.device;
    st.chip = compile.chip;
    st.request.family = family;
    st.request.pads = pads;
    st.request.unused_pins_reserved_mode = static_cast<int>(compile.chip->get_unused_pins_reserved_mode());

    // Every pad atom with the atoms of its I/O cell, as the fit placed them.
    const DESIGN_GEN_IO_PIN defaults;
    std::vector<char> pad_taken(static_cast<std::size_t>(pads), 0);
    // Flags the atoms claimed by a pin. At the end the unflagged ones become the logic, and the
    // sum of the flags is the number of pin atoms.
    std::vector<char> of_pin(static_cast<std::size_t>(max_id) + 1, 0);
    // Pins are found in order of their pad atom's id, and that order, not the order of the
    // caller's list, is the pin index that pad_atom() and the buffer lookups expect.
    for (int id = 0; id <= max_id; ++id)
    {
        CDB_ATOM_NODE* pad_atom = netlist->get_atom_node(id);
        if (pad_atom == nullptr || !pad_atom->is_io_pad())
            continue;
        const std::string what = "pad atom " + std::to_string(id) + " (" + pad_atom->get_string_hpath() + "): ";
        const int pad = pad_at(pad_atom->get_location_index());
        if (pad == DEV_ILLEGAL_PAD_ID)
            return fail(what + "not placed at a pad of the device");
        if (pad_taken[static_cast<std::size_t>(pad)]++ != 0)
            return fail(what + "pad " + std::to_string(pad) + " holds another pad atom");
        STATE::PIN_ATOMS atoms;
        atoms.pad = pad_atom;
        for (CDB_ATOM_NODE* sink : fanouts_of(pad_atom, PAD_OUT))
            if (sink->is_io_ibuf())
                atoms.ibuf = sink;
        if (CDB_ATOM_NODE* obuf = driver_of(pad_atom, PAD_FROM_OBUF); obuf != nullptr && obuf->is_io_obuf())
            atoms.obuf = obuf;
        // With no buffer on either side the pin would have no direction.
        if (atoms.ibuf == nullptr && atoms.obuf == nullptr)
            return fail(what + "no input buffer on its output 116 and no output buffer on its input 25");
        if (atoms.obuf != nullptr)
            if (CDB_ATOM_NODE* data = driver_of(atoms.obuf, OBUF_DATA); data != nullptr && data->is_ddio_out())
                atoms.ddio = data;
        if (atoms.ibuf != nullptr)
            for (CDB_ATOM_NODE* sink : fanouts_of(atoms.ibuf, BUFFER_OUT))
            {
                // The first DDIO input register found takes the hi place and the second the lo
                // place. A third meets a filled lo place and is refused, as is a second delay
                // chain. Other sinks are core logic and are passed over.
                CDB_ATOM_NODE** slot = sink->is_ddio_in()             ? (atoms.ddio_in_hi == nullptr ? &atoms.ddio_in_hi
                                                                                                    : &atoms.ddio_in_lo)
                                       : sink->is_dqs_delay_chain() ? &atoms.dqs_chain
                                                                    : nullptr;
                if (slot == nullptr)
                    continue;
                if (*slot != nullptr)
                    return fail(what + "its input buffer feeds more I/O registers or DQS delay chains than a cell has");
                *slot = sink;
            }
        const std::pair<CDB_ATOM_NODE*, DEV_ELEMENT_ENUM> sites[] = {
            {atoms.pad, DEV_ELEMENT_IO_PAD},          {atoms.ibuf, DEV_ELEMENT_IO_INPUT_BUFFER},
            {atoms.ddio_in_hi, DEV_ELEMENT_MP_DDIO_IN}, {atoms.ddio_in_lo, DEV_ELEMENT_MP_DDIO_IN},
            {atoms.obuf, DEV_ELEMENT_IO_OUTPUT_BUFFER}, {atoms.ddio, DEV_ELEMENT_MP_DDIO_OUT},
            {atoms.dqs_chain, DEV_ELEMENT_DQS_DELAY_CHAIN}};
        for (const auto& [atom, element] : sites)
            if (atom != nullptr)
            {
                // An atom can serve one pin only. Refusing the second claim also keeps the flag at
                // 0 or 1, on which the atom count relies.
                if (of_pin[static_cast<std::size_t>(atom->get_id())]++ != 0)
                    return fail(what + "atom " + std::to_string(atom->get_id()) + " belongs to another pin too");
                if (!check_site(atom, element, die, error))
                    return nullptr;
            }

        // Features listed by the caller win. A pin not listed gets the defaults, except that the
        // I/O standard its pad already carries is kept.
        DESIGN_GEN_IO_PIN pin = defaults;
        std::uint32_t own_standard = 0;
        if (features[static_cast<std::size_t>(id)] != nullptr)
            pin = *features[static_cast<std::size_t>(id)];
        else if (pad_atom->get_settings().find(CDB_ATOM_SETTING_ENUM, ENUM_IO_STANDARD, &own_standard))
            pin.io_standard = static_cast<int>(own_standard);  // the design's standard stays
        const std::string& path = pad_atom->get_string_hpath();
        // Drops the first part of the path: "top|bus|d0" becomes "bus|d0". Without a '|' the
        // search gives npos, and adding 1 wraps to 0, so the whole path is kept.
        pin.name = path.substr(path.find('|') + 1);
        // What the netlist shows replaces the caller's values from here on: direction, pad and
        // DDIO flags follow from the atoms found.
        pin.direction = atoms.ibuf != nullptr && atoms.obuf != nullptr ? DESIGN_GEN_PIN_BIDIR
                        : atoms.ibuf != nullptr                       ? DESIGN_GEN_PIN_INPUT
                                                                      : DESIGN_GEN_PIN_OUTPUT;
        // Can be tested only now, because the direction was not known when the features were
        // checked.
        if (pin.direction == DESIGN_GEN_PIN_INPUT && pin.open_drain)
            return fail(what + "an input pin has no open drain");
        pin.pad = pad;
        pin.ddio_output = atoms.ddio != nullptr;
        pin.ddio_input = atoms.ddio_in_hi != nullptr;
        const CDB_ATOM_ITERM* clock =
            atoms.ddio_in_hi == nullptr ? nullptr : atoms.ddio_in_hi->get_input_term_by_type(FF_CLOCK);
        pin.ddio_input_clock_inverted = clock != nullptr && clock->is_inverted();
        st.request.pins.push_back(std::move(pin));
        st.pins.push_back(atoms);
    }

    // The device's DQS groups, by pad id.
    std::vector<char> in_group(static_cast<std::size_t>(pads), 0);
    for (std::size_t g = 0; g < compile.dqs_groups.size(); ++g)
    {
        const DESIGN_GEN_IO_DQS_GROUP& group = compile.dqs_groups[g];
        DESIGN_GEN_IO_DQS_GROUP by_pad;
        std::vector<int> gids = group.dq_pads;
        // The DQS pad goes to the front, so the loop meets it first and stores it while dqs_pad is
        // still -1; the pads after it become DQ pads.
        gids.insert(gids.begin(), group.dqs_pad);
        for (const int gid : gids)
        {
            // Groups of a fitted compile name pads by global id, while the request and
            // fill_database() use pad ids.
            const int pad = pad_at(gid);
            if (pad == DEV_ILLEGAL_PAD_ID)
                return fail("DQS group " + std::to_string(g) + ": location " + std::to_string(gid) +
                            " is no pad of the device");
            if (in_group[static_cast<std::size_t>(pad)]++ != 0)
                return fail("DQS group " + std::to_string(g) + ": pad " + std::to_string(pad) + " is in another group");
            if (by_pad.dqs_pad == -1)
                by_pad.dqs_pad = pad;
            else
                by_pad.dq_pads.push_back(pad);
        }
        st.request.dqs_groups.push_back(std::move(by_pad));
    }

    // Everything is checked: the features become the fitted atoms' settings.
    for (std::size_t p = 0; p < st.pins.size(); ++p)
    {
        // The first change to the caller's netlist. It reaches pins that were not listed as well:
        // they get the default drive strengths, termination and the like.
        const STATE::PIN_ATOMS& atoms = st.pins[p];
        give_settings(st.request.pins[p], atoms.pad, atoms.ibuf, atoms.obuf, atoms.dqs_chain);
    }
    // Ids without an atom are skipped; they were not flagged either, so they do not count.
    for (int id = 0; id <= max_id; ++id)
        if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id); atom != nullptr && of_pin[static_cast<std::size_t>(id)] == 0)
            st.logic.push_back(atom);
    st.request.logic_atoms = static_cast<std::int64_t>(st.logic.size());
    st.atom_count = static_cast<std::int64_t>(st.logic.size());
    for (const char used : of_pin)
        st.atom_count += used;
    // Has to be in place before the next statement, whose callback reads the ids from the state.
    st.fitted_pad_gids = std::move(pad_gids);
    st.fill_database([&st](int pad) { return st.fitted_pad_gids[static_cast<std::size_t>(pad)]; });
    return world;
}

// Makes the world the one the assembler sees. A generated world opens a revision and makes its
// chip entry there, while a fitted compile must already be open. A refusal leaves no world
// installed.
bool DESIGN_GEN_IO_WORLD::install(std::string* error)
{
    STATE& st = *m_state;
    if (s_installed_world != nullptr)
        return refuse(error, s_installed_world == this ? "the world is installed already" : "another world is installed");
    if (st.over)
    {
        const HDB_NAME_MGR* names = hdb_get_current_name_mgr();
        const CDB_CMP_ENTRY* entry = names == nullptr ? nullptr : names->get_cmp_entry();
        if (entry == nullptr || entry->get_db_entries() == nullptr ||
            entry->get_db_entries()->get_chip_db_entry() != st.chip)
            return refuse(error, "the fitted compile's chip entry is not the open revision's");
        install_context(static_cast<DEV_FAMILY_ENUM>(base_family()));
        return true;
    }
    CDB_CHIP_ENTRY_DATA chip;
    chip.part = DEV_PART_GENERIC;
    chip.atom_netlist = st.netlist->get_netlist();
    chip.unused_pins_reserved_mode = st.request.unused_pins_reserved_mode;
    chip.user_family = st.request.family;
    chip.base_family = base_family();
    chip.chip_name = "top";
    if (!cdb_open_revision("top"))
        return refuse(error, "the revision cannot be opened");
    std::string why;
    if (!cdb_set_chip_entry(chip, &why))
    {
        // Takes back the revision opened above, so that a failed call can be followed by another
        // attempt.
        cdb_close_revision();
        return refuse(error, why);
    }
    // Read back from the open revision, as the context needs the entry made there and not the
    // local data it was made from.
    st.chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();

    install_context(static_cast<DEV_FAMILY_ENUM>(base_family()));
    return true;
}

// The common end of both ways to install. Chip, netlist and device have to be settled before, as
// the context is given plain pointers to them.
void DESIGN_GEN_IO_WORLD::install_context(DEV_FAMILY_ENUM base)
{
    STATE& st = *m_state;
    st.cut_io.reset(CUT_ATOM_IO::create_util(base));
    // The pointers handed over lead into the state, which lives on the heap behind m_state, so
    // their targets keep their addresses.
    st.context = std::make_unique<ASM_COMPILE_CONTEXT>();
    st.context->set_families(base, static_cast<DEV_FAMILY_ENUM>(st.request.family));
    st.context->set_chip(st.chip);
    st.context->set_device(device());
    st.context->set_cga_interface(cga_current_interface());
    st.context->set_dirt(&st.dirt);
    st.context->set_die(&st.die);
    st.context->set_cut_io_util(st.cut_io.get());
    st.context->set_chip_model(&st.chip_model);
    // Set last, together with the global pointer: from here on the destructor has a context to
    // take down.
    st.installed = true;
    s_installed_world = this;
}

const DESIGN_GEN_IO_REQUEST& DESIGN_GEN_IO_WORLD::request() const { return m_state->request; }
int DESIGN_GEN_IO_WORLD::base_family() const { return base_family_of(m_state->request.family); }
const CDB_CHIP_DB_ENTRY* DESIGN_GEN_IO_WORLD::chip() const { return m_state->chip; }
// Usable before install() too; install_context() itself gets the device from here.
const DEV_DEVICE* DESIGN_GEN_IO_WORLD::device() const
{
    return m_state->over ? m_state->fitted_device : m_state->device.get();
}
CDB_ATOM_NETLIST* DESIGN_GEN_IO_WORLD::netlist() const
{
    return m_state->over ? m_state->fitted_netlist : m_state->netlist->get_netlist();
}
std::int64_t DESIGN_GEN_IO_WORLD::atom_count() const { return m_state->atom_count; }
const std::vector<ASMDB_ARCH_GROUP_BASE>& DESIGN_GEN_IO_WORLD::groups() const { return m_state->groups; }

// Hands the pins' atoms to the runner first, then the logic. It stops at the first I/O atom that
// the runner refuses; atoms added up to then stay with the runner.
bool DESIGN_GEN_IO_WORLD::add_atoms(ASM_PHASE_RUNNER& runner) const
{
    const STATE& st = *m_state;
    runner.reserve_atoms(runner.atom_count() + static_cast<std::size_t>(st.atom_count));
    for (std::size_t p = 0; p < st.pins.size(); ++p)
    {
        const STATE::PIN_ATOMS& atoms = st.pins[p];
        // All atoms of a pin are added under the location of its pad, not under their own sites.
        const unsigned gid = pad_location(st.request.pins[p].pad);
        for (CDB_ATOM_NODE* atom :
             {atoms.pad, atoms.ibuf, atoms.ddio_in_hi, atoms.ddio_in_lo, atoms.obuf, atoms.ddio, atoms.dqs_chain})
            if (atom != nullptr && !runner.add_atom_of_io(atom, gid))
                return false;
    }
    for (CDB_ATOM_NODE* atom : st.logic)
        runner.add_atom(atom);
    return true;
}

// Takes the index of a pin in request().pins, not a pad number; an index out of range gives null.
CDB_ATOM_NODE* DESIGN_GEN_IO_WORLD::pad_atom(int pin) const
{
    return pin >= 0 && static_cast<std::size_t>(pin) < m_state->pins.size() ? m_state->pins[static_cast<std::size_t>(pin)].pad
                                                                            : nullptr;
}

// Null also for a pin without an input, so null alone does not tell a wrong index from an output
// pin.
CDB_ATOM_NODE* DESIGN_GEN_IO_WORLD::input_buffer(int pin) const
{
    return pin >= 0 && static_cast<std::size_t>(pin) < m_state->pins.size() ? m_state->pins[static_cast<std::size_t>(pin)].ibuf
                                                                            : nullptr;
}

// Null also for an input pin, in the same way.
CDB_ATOM_NODE* DESIGN_GEN_IO_WORLD::output_buffer(int pin) const
{
    return pin >= 0 && static_cast<std::size_t>(pin) < m_state->pins.size() ? m_state->pins[static_cast<std::size_t>(pin)].obuf
                                                                            : nullptr;
}

// In a generated world the id is computed without a range check, so the pad has to be one of the
// request's. Over a fitted compile a pad out of range gives the largest unsigned value.
unsigned DESIGN_GEN_IO_WORLD::pad_location(int pad) const
{
    if (!m_state->over)
        return pad_gid(pad);
    return pad >= 0 && static_cast<std::size_t>(pad) < m_state->fitted_pad_gids.size()
               ? m_state->fitted_pad_gids[static_cast<std::size_t>(pad)]
               : 0xFFFFFFFFu;
}
