// The I/O setting classes of the assembler over a small stand-in chip: three pins of one I/O
// block with pads, input and output buffers and the connections between them, the pads' I/O
// standards and reserved types (the atom data the classes read), and the user's assignments
// of the pads and input buffers (the "input unused" option 821, any text), with a switch the
// I/O standard class reads.  Each class runs one phase over the atoms.
//
// The netlist and the device are the assembler's own data: a fatal internal error they cause
// is an accepted end.  The assignments and switches are the user's: when a class ends in one,
// the same netlist run without them must end the same way, so an assignment that turns a good
// run into a fatal internal error traps (a differential pad assigned "input unused", option
// 821, whose input buffer drives logic is the user's error: a message, no fatal end).
//
// Input: byte 0 picks the base family; then three bytes per pin (flags, standard, reserved
// type: see PIN_FLAGS); then texts separated by NUL bytes: option 821 of pad 0, 1, 2, of input
// buffer 0, 1, 2, and the switch "enable_oct_rd_for_blvds" (missing texts: no assignment).
#include "../comp/asmio/test/buffer/asmio_buf_test_fixture.h"

#include "acf_test.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "msg_test.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace asmio_buf_test;

namespace
{

constexpr int FAMILIES[] = {14, 45, 51, 8, 32};
constexpr int STANDARDS[] = {4, 11, 28, 62, 79};  // LVTTL, 2.5 V, SSTL-2 I, bus LVDS, differential SSTL-2 I
constexpr int PINS = 3;
constexpr int BLOCK = 5;

enum PIN_FLAGS : std::uint8_t
{
    HAS_PAD = 1,
    HAS_IBUF = 2,
    HAS_OBUF = 4,
    PAD_DRIVES_IBUF = 8,
    IBUF_DRIVES_LOGIC = 16,
    DIFFERENTIAL = 32,
    OBUF_DRIVES_PAD = 64,
};

struct INPUT
{
    int family = 14;
    std::uint8_t flags[PINS] = {};
    int standard[PINS] = {};
    int reserved[PINS] = {};
    std::vector<std::optional<std::string>> texts;  // 6 options, then the switch
};

INPUT parse(const std::uint8_t* data, std::size_t size)
{
    INPUT in;
    std::size_t at = 0;
    if (at < size)
        in.family = FAMILIES[data[at++] % std::size(FAMILIES)];
    for (int pin = 0; pin < PINS; ++pin)
    {
        in.flags[pin] = at < size ? data[at++] : 0;
        in.standard[pin] = STANDARDS[(at < size ? data[at++] : 0) % std::size(STANDARDS)];
        in.reserved[pin] = at < size ? data[at++] % 5 : 0;
    }
    in.texts.resize(7);
    std::size_t text = 0;
    while (at < size && text < in.texts.size())
    {
        std::string value;
        while (at < size && data[at] != 0)
            value.push_back(static_cast<char>(data[at++]));
        ++at;
        in.texts[text++] = value;
    }
    return in;
}

// What one class ended with: nothing fatal, or the text of the fatal internal error.
using END = std::optional<std::string>;

template <typename SETTING>
END run_one(const ASMDB_ARCH_GROUP_BASE& group,
            const std::vector<std::pair<CDB_ATOM_NODE*, ASM_ATOM_PLACEMENT>>& atoms)
{
    try
    {
        SETTING setting(&group);
        ASM_PHASE_RUNNER runner;
        runner.add_model(&setting);
        runner.reserve_atoms(atoms.size());
        for (const auto& [atom, placement] : atoms)
            runner.add_atom(atom, placement);
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
        return std::nullopt;
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& error)
    {
        return error.text();
    }
}

// Builds the chip and the netlist, gives the assignments when asked, and runs every class.
std::vector<END> run_all(const INPUT& input, bool with_assignments)
{
    // The standards' names, looked up once per process.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int standard : STANDARDS)
            all.emplace_back(dstr_get_debug_string(std_enum(standard)));
        return all;
    }();
    acf_test_reset();
    acf_test_set_project_open(true);
    BUF_COMPILE f;
    const ASMDB_ARCH_GROUP_BASE iost_group = group_of(254, BLOCK);
    f.pins(BLOCK, PINS);
    f.dirt_values(iost_group, {{names[0].c_str(), 40},
                               {names[1].c_str(), 41},
                               {names[2].c_str(), 42},
                               {names[3].c_str(), 43},
                               {names[4].c_str(), 44}});
    for (int pin = 0; pin < PINS; ++pin)
    {
        f.pad_bool(BLOCK, pin, DEV_PAD_BOOL_IS_OCTRUP_PAD, false);
        f.pad_bool(BLOCK, pin, DEV_PAD_BOOL_IS_OCTRDN_PAD, false);
        if (input.flags[pin] & DIFFERENTIAL)
            f.standard_bool(BLOCK, pin, input.standard[pin], DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL);
    }
    if (with_assignments && input.texts[6].has_value())
        cfg_set_value("enable_oct_rd_for_blvds", input.texts[6]->c_str());
    f.build(input.family, input.family);

    std::vector<std::pair<CDB_ATOM_NODE*, ASM_ATOM_PLACEMENT>> atoms;
    for (int pin = 0; pin < PINS; ++pin)
    {
        const std::uint8_t flags = input.flags[pin];
        CDB_ATOM_NODE* pad = (flags & HAS_PAD) ? f.pad(BLOCK, pin, input.standard[pin]) : nullptr;
        CDB_ATOM_NODE* ibuf = (flags & HAS_IBUF) ? f.ibuf(BLOCK, pin) : nullptr;
        CDB_ATOM_NODE* obuf = (flags & HAS_OBUF) ? f.obuf(BLOCK, pin) : nullptr;
        if (pad != nullptr)
        {
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 17, input.reserved[pin]);
            if (ibuf != nullptr && (flags & PAD_DRIVES_IBUF))
                CDB_TEST_NETLIST_BUILDER::connect(pad, out(116), ibuf, in(1));
            if (obuf != nullptr && (flags & OBUF_DRIVES_PAD))
                CDB_TEST_NETLIST_BUILDER::connect(obuf, out(114), pad, in(25));
            if (with_assignments && input.texts[static_cast<std::size_t>(pin)].has_value())
                acf_test_add_assignment(821, pad->get_instance_name().get_hierarchy_path(),
                                        *input.texts[static_cast<std::size_t>(pin)]);
            atoms.emplace_back(pad, BUF_COMPILE::at(BLOCK, pin));
        }
        if (ibuf != nullptr)
        {
            if (flags & IBUF_DRIVES_LOGIC)
                CDB_TEST_NETLIST_BUILDER::connect(ibuf, out(114), f.plain(), in(20));
            if (with_assignments && input.texts[static_cast<std::size_t>(PINS + pin)].has_value())
                acf_test_add_assignment(821, ibuf->get_instance_name().get_hierarchy_path(),
                                        *input.texts[static_cast<std::size_t>(PINS + pin)]);
            atoms.emplace_back(ibuf, BUF_COMPILE::at(BLOCK, pin));
        }
        if (obuf != nullptr)
            atoms.emplace_back(obuf, BUF_COMPILE::at(BLOCK, pin));
    }

    std::vector<END> ends;
    ends.push_back(run_one<ASMIO_MIO_SELECT_IOST_DIRT>(iost_group, atoms));
    ends.push_back(run_one<ASMIO_MIO_INPUT_BUFFER_IOCSR_STD>(iost_group, atoms));
    ends.push_back(run_one<ASMIO_MIO_SSTL_LVDS_BUFFER_USED>(group_of(253, BLOCK), atoms));
    ends.push_back(run_one<ASMIO_MIO_SET_DRIVE_STRENGTH>(group_of(249, BLOCK), atoms));
    ends.push_back(run_one<ASMIO_MIO_USE_BUS_HOLD>(group_of(305, BLOCK), atoms));
    ends.push_back(run_one<ASMIO_MIO_OUTPUT_DUTY_CYCLE>(group_of(307, BLOCK), atoms));
    acf_test_reset();
    return ends;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const INPUT input = parse(data, size);
    MSG_TEST_CAPTURE capture;
    const std::vector<END> with = run_all(input, true);
    bool any_fatal = false;
    for (const END& end : with)
        any_fatal = any_fatal || end.has_value();
    bool any_text = false;
    for (const std::optional<std::string>& text : input.texts)
        any_text = any_text || text.has_value();
    if (!any_fatal || !any_text)
        return 0;  // nothing to blame on the user's texts, or no texts to blame
    const std::vector<END> without = run_all(input, false);
    for (std::size_t i = 0; i < with.size(); ++i)
        if (with[i].has_value() && !without[i].has_value())
            __builtin_trap();  // the user's assignments reached a fatal internal error
    return 0;
}
