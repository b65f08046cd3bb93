// End-to-end I/O phases of the assembler as the suite runs them: a design of the fitter's
// family group, fitted by the fitter plug-in (e2e_fit_design.h) or generated with its pins
// already placed on the device's pads and DQS groups, the assembler's compile installed, the
// assembler I/O library's pin model built over it, one setting object per architecture group
// from the library's entry asmio_search_for_arch_groups, the pin model's pass and the setting
// objects' pass over every atom, and the settings written as a dump.  Every setting is checked
// against the features of the pins (I/O standard, drive strength, termination, pad delay chain,
// DDIO output and input, DQS groups, bus hold, weak pull-up, pin mode) and the device option for
// unused pins.  Nothing but the exported headers and the shared libraries; the dumps stay in
// e2e/out/quessa/<case>/ of the build folder.
#include "asm_phase.h"
#include "asmdb.h"
#include "asmio_pin_model.h"
#include "asmio_search.h"
#include "cdb_atom_netlist_builder.h"
#include "cfg.h"
#include "design_gen_io.h"
#include "dev_device.h"
#include "e2e_fit_design.h"
#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int BLOCK_IO = 5;
constexpr int BLOCK_DQS = 52;

// The settings of the phase: the last value written for each (group type, block type, index),
// as the configuration keeps it.
using KEY = std::tuple<int, int, long>;
using SETTINGS = std::map<KEY, int>;

// The case's folder (the fitter's files of a fitted case stay beside the dump).
std::string case_folder(const std::string& name)
{
    const fs::path folder = fs::path(E2E_OUTPUT_DIR) / "quessa" / name;
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder.string();
}

struct ASSEMBLY
{
    bool ran = false;
    std::string failure;  // the build, install or fatal internal error that stopped it
    SETTINGS settings;
    std::size_t records = 0;
    std::size_t refused = 0;
    std::vector<MSG_TEST_RECORD> messages;
    std::string dump;  // the dump file's text
    // The pad atom the pin model holds for each io index of the I/O block after the phase.
    std::map<long, const CDB_ATOM_NODE*> pads;
};

// The caller's path: the world (`build` makes it), the pin model, the phase over the factory's
// groups, the dump.
template <class BUILD>
ASSEMBLY assemble_world(BUILD build, const std::string& case_name)
{
    ASSEMBLY result;
    MSG_TEST_CAPTURE capture;
    std::string error;
    std::unique_ptr<DESIGN_GEN_IO_WORLD> world = build(&error);
    if (world == nullptr || !world->install(&error))
    {
        result.failure = "world: " + error;
        return result;
    }
    ASMDB_SETTING_STREAMS streams;
    try
    {
        const DEV_DEVICE* device = world->device();
        ASMIO_MODULAR_IO_PIN_MODEL pin_model(world->chip(), device->get_die_info(), device->get_pad_info());
        ASM_PHASE_RUNNER runner;
        if (!world->add_atoms(runner))
        {
            result.failure = "the pin model refused a pad";
            return result;
        }
        runner.run_arch_groups(asmio_search_for_arch_groups, world->groups(), streams);
        const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_IO);
        for (int pad = 0; pad < world->request().pads; ++pad)
            if (pin_model.exists_io_pad_pointer(block, pad))
                result.pads[pad] = pin_model.get_io_pad_pointer(block, pad);
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& fatal)
    {
        result.failure = "internal error: " + fatal.text() + " (" + fatal.file() + ")";
        return result;
    }
    result.ran = true;
    for (const ASMDB_SETTING_RECORD& record : streams.get_records())
    {
        ++result.records;
        if (record.refused)
            ++result.refused;
        else
            result.settings[{static_cast<int>(record.group_type), static_cast<int>(record.block_type), record.index}] =
                record.value;
    }
    result.messages = capture.messages();
    const std::string path = case_folder(case_name) + "/io_settings.txt";
    if (!streams.write_dump(path, &error))
        result.failure = error;
    std::ifstream in(path);
    result.dump.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

ASSEMBLY assemble(const DESIGN_GEN_IO_REQUEST& request, const std::string& case_name)
{
    return assemble_world([&request](std::string* error) { return DESIGN_GEN_IO_WORLD::build(request, error); },
                          case_name);
}

ASSEMBLY assemble(const DESIGN_GEN_IO_FITTED_COMPILE& compile, const std::string& case_name)
{
    return assemble_world(
        [&compile](std::string* error) { return DESIGN_GEN_IO_WORLD::build_over(compile, error); }, case_name);
}

std::vector<MSG_TEST_RECORD> of_kind(const ASSEMBLY& a, MSG_TEST_KIND kind)
{
    std::vector<MSG_TEST_RECORD> found;
    for (const MSG_TEST_RECORD& m : a.messages)
        if (m.kind == kind)
            found.push_back(m);
    return found;
}

// What the I/O block and the DQS groups must hold after the phase: every used pin the settings
// its features ask, every unused pad those of the device option for unused pins.  A generated
// design's logic drives the output enable of every bidirectional pin; a fitted design's drives
// those named in `output_enabled`.
SETTINGS expected_settings(const DESIGN_GEN_IO_REQUEST& request, const std::set<std::string>* output_enabled = nullptr)
{
    SETTINGS expected;
    // Base family 51 keeps its pins in block 132 and packs the drive into one value; the
    // fitter's families keep them in block 5 with the standard, the strengths apart,
    // termination, pad delay and DDIO.
    const bool packed_drive = request.family == 51;
    const int block = packed_drive ? 132 : BLOCK_IO;
    auto set = [&expected, block](int group, long index, int value) { expected[{group, block, index}] = value; };
    std::map<int, int> standard_value;
    for (const DESIGN_GEN_IO_STANDARD& s : design_gen_io_standards())
        standard_value[s.standard] = s.value;
    // An output-only pin of an SSTL standard takes the plain standard of its voltage: "SSTL-2
    // Class I" and "Differential SSTL-2 Class I" 2.5 V, "SSTL-18 Class I" 1.8 V.
    const std::map<int, int> output_only_standard = {{28, 11}, {30, 12}, {79, 11}};

    std::vector<const DESIGN_GEN_IO_PIN*> pin_at(static_cast<std::size_t>(request.pads), nullptr);
    for (const DESIGN_GEN_IO_PIN& pin : request.pins)
    {
        pin_at[static_cast<std::size_t>(pin.pad)] = &pin;
        const long io = pin.pad;
        const bool input = pin.direction != DESIGN_GEN_PIN_OUTPUT;
        const bool output = pin.direction != DESIGN_GEN_PIN_INPUT;
        if (packed_drive)
        {
            // A calibrated series termination sets the drive itself.
            if (output && pin.termination != 1)
                set(249, io, pin.pull_down_strength | pin.pull_up_strength << 8);
        }
        else
        {
            const auto plain = output_only_standard.find(pin.io_standard);
            const int standard =
                pin.direction == DESIGN_GEN_PIN_OUTPUT && plain != output_only_standard.end() ? plain->second
                                                                                                : pin.io_standard;
            if (standard_value.count(standard) != 0)
                set(254, io, standard_value[standard]);
            if (output)
            {
                set(247, io, pin.pull_down_strength);
                set(248, io, pin.pull_up_strength);
            }
            set(160, io, input && pin.termination == 2 ? 4 : output && pin.termination == 1 ? 1 : 0);
            set(201, io, static_cast<int>(pin.pad_delay));
            if (pin.ddio_output)
                set(266, io, 1);
            // A DDIO input's registers: their clock's polarity, where the design has a clock.
            if (pin.ddio_input && request.logic_atoms > 0)
                set(283, io, pin.ddio_input_clock_inverted ? 1 : 0);
        }
        set(305, io, pin.bus_hold ? 1 : 0);
        set(306, io, pin.weak_pull_up ? 1 : 0);
        // A bidirectional pin's output enable is driven by logic where the design has any.
        const bool enabled = pin.direction == DESIGN_GEN_PIN_BIDIR &&
                             (output_enabled == nullptr ? request.logic_atoms > 0 : output_enabled->count(pin.name) != 0);
        set(506, io, pin.direction == DESIGN_GEN_PIN_INPUT ? 0 : enabled ? 2 : pin.open_drain ? 3 : 1);
    }
    const int mode = request.unused_pins_reserved_mode;
    const int unused_pin_mode = mode == 0 || mode == 3 || mode == 4 ? 0 : 1;
    for (int pad = 0; pad < request.pads; ++pad)
    {
        if (pin_at[static_cast<std::size_t>(pad)] != nullptr)
            continue;
        set(506, pad, unused_pin_mode);
        set(306, pad, mode == 4 ? 1 : 0);
        if (mode == 3)
            set(305, pad, 1);
        if (unused_pin_mode == 1 && packed_drive)
            set(249, pad, 65535);
        if (unused_pin_mode == 1 && !packed_drive)
        {
            set(247, pad, 511);
            set(248, pad, 255);
        }
    }
    for (std::size_t g = 0; g < request.dqs_groups.size(); ++g)
        if (const DESIGN_GEN_IO_PIN* dqs = pin_at[static_cast<std::size_t>(request.dqs_groups[g].dqs_pad)])
        {
            expected[{366, BLOCK_DQS, static_cast<long>(g)}] = 1;
            expected[{346, BLOCK_DQS, static_cast<long>(g)}] = dqs->dqs_delay_chain_setting ? 1 : 0;
        }
    return expected;
}

// The differences between two setting maps, a few of them, as text.
std::string differences(const SETTINGS& expected, const SETTINGS& actual)
{
    std::string text;
    int shown = 0;
    auto show = [&](const KEY& key, const std::string& what) {
        if (shown++ < 12)
            text += "  group " + std::to_string(std::get<0>(key)) + " block " + std::to_string(std::get<1>(key)) +
                    " index " + std::to_string(std::get<2>(key)) + ": " + what + "\n";
    };
    for (const auto& [key, value] : expected)
    {
        auto it = actual.find(key);
        if (it == actual.end())
            show(key, "missing, expected " + std::to_string(value));
        else if (it->second != value)
            show(key, "is " + std::to_string(it->second) + ", expected " + std::to_string(value));
    }
    for (const auto& [key, value] : actual)
        if (expected.count(key) == 0)
            show(key, "unexpected " + std::to_string(value));
    return shown == 0 ? "" : std::to_string(shown) + " differences:\n" + text;
}

DESIGN_GEN_IO_REQUEST request_of(int family, std::int64_t atoms, int unused_mode)
{
    DESIGN_GEN_IO_REQUEST request;
    std::string error;
    EXPECT_TRUE(design_gen_io_request_for_size(family, atoms, &request, &error)) << error;
    request.unused_pins_reserved_mode = unused_mode;
    return request;
}

// A fitted design's I/O as the test sees it, from the fit alone: the compile handed to the
// assembler (the fit's chip entry, device and device DQS groups, features for every pad atom)
// and what the phase must make of it, as a request over the device's pads (io index = pad id):
// one pin per pad atom at the pad of the location the fit chose, its direction read from the
// fitted pad's own connections (an input buffer on the pad's output 116, an output buffer on
// its input 25: both make a bidirectional pin), the DDIO registers of its I/O cell; features
// in turn, the I/O standard the fit gave memory pins kept and differential standards left out
// (the fitted device's pads have no differential buffers).
constexpr int SETTING_IO_STANDARD = 15;
constexpr DB_INPUT_PORT_TYPE FF_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_OUTPUT_PORT_TYPE PAD_TO_INPUT_BUFFER = static_cast<DB_OUTPUT_PORT_TYPE>(116);
constexpr DB_INPUT_PORT_TYPE PAD_FROM_OUTPUT_BUFFER = static_cast<DB_INPUT_PORT_TYPE>(25);
constexpr DB_INPUT_PORT_TYPE OUTPUT_BUFFER_DATA = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_INPUT_PORT_TYPE OUTPUT_BUFFER_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr DB_OUTPUT_PORT_TYPE BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);

// The atom that drives `atom`'s input `port`; null when none does.
const CDB_ATOM_NODE* driver_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(port);
    return in != nullptr && in->get_source() != nullptr ? in->get_source()->get_my_node() : nullptr;
}

struct FITTED_IO
{
    DESIGN_GEN_IO_FITTED_COMPILE compile;
    DESIGN_GEN_IO_REQUEST expected;
    std::vector<int> pad_atoms;              // per pin of `expected`, its pad atom's id
    std::set<std::string> output_enabled;    // pins whose output enable logic drives
    int unplaced = 0;                        // pad atoms the fit left without a place
};

FITTED_IO fitted_io(const DESIGN_GEN_FIT& fit)
{
    FITTED_IO io;
    io.compile.chip = fit.chip();
    io.compile.device = fit.device();
    const DEV_PAD_INFO* pads = fit.device()->get_pad_info();
    DESIGN_GEN_IO_REQUEST& request = io.expected;
    request.family = fit.request().family;
    request.unused_pins_reserved_mode = fit.request().unused_pins_reserved_mode;
    request.pads = pads->get_number_of_pads();
    std::set<int> memory_pins;
    for (const DESIGN_GEN_FIT_DQ_GROUP& group : fit.dq_groups())
    {
        memory_pins.insert(group.dqs_atom);
        memory_pins.insert(group.dq_atoms.begin(), group.dq_atoms.end());
    }
    const CDB_ATOM_NETLIST* netlist = fit.netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(false); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr || !atom->is_io_pad())
            continue;
        const int gid = fit.location_of(id).gid;
        if (gid < 0)
        {
            ++io.unplaced;
            continue;
        }
        DESIGN_GEN_IO_PIN pin;
        const std::string name = fit.name_of(id);
        pin.name = name.substr(name.find('|') + 1);
        const CDB_ATOM_OTERM* to_ibuf = atom->get_output_term_by_type(PAD_TO_INPUT_BUFFER);
        const CDB_ATOM_NODE* ibuf =
            to_ibuf != nullptr && to_ibuf->is_connected() ? to_ibuf->get_first_fanout()->get_my_node() : nullptr;
        const CDB_ATOM_NODE* obuf = driver_of(atom, PAD_FROM_OUTPUT_BUFFER);
        pin.direction = ibuf != nullptr && obuf != nullptr ? DESIGN_GEN_PIN_BIDIR
                        : ibuf != nullptr                 ? DESIGN_GEN_PIN_INPUT
                                                          : DESIGN_GEN_PIN_OUTPUT;
        design_gen_io_give_features(&pin, static_cast<int>(request.pins.size()));
        std::uint32_t own_standard = 0;
        atom->get_settings().find(CDB_ATOM_SETTING_ENUM, SETTING_IO_STANDARD, &own_standard);
        for (const DESIGN_GEN_IO_STANDARD& s : design_gen_io_standards())
            if (s.standard == pin.io_standard && s.differential)
                pin.io_standard = DEV_IO_STANDARD_LVTTL;
        if (memory_pins.count(id) != 0)
            pin.io_standard = static_cast<int>(own_standard);
        io.compile.pins.push_back({id, pin});

        pin.pad = pads->get_pad_id_by_global_id(gid);
        const CDB_ATOM_NODE* data = obuf != nullptr ? driver_of(obuf, OUTPUT_BUFFER_DATA) : nullptr;
        pin.ddio_output = data != nullptr && data->is_ddio_out();
        // A DDIO input register of the I/O cell, with its clock's polarity.  The registers of
        // fit.ddio_registers() are logic-element registers in a LAB beside their pin, not
        // registers of the I/O cell: the I/O phase configures no input register for them.
        const CDB_ATOM_NODE* ddio_input = nullptr;
        if (ibuf != nullptr)
            if (const CDB_ATOM_OTERM* out = ibuf->get_output_term_by_type(BUFFER_OUT))
                for (const CDB_ATOM_ITERM* fanout : out->get_fanouts())
                    if (fanout->get_my_node()->is_ddio_in())
                        ddio_input = fanout->get_my_node();
        const CDB_ATOM_ITERM* clock = ddio_input != nullptr ? ddio_input->get_input_term_by_type(FF_CLOCK) : nullptr;
        pin.ddio_input = ddio_input != nullptr;
        pin.ddio_input_clock_inverted = clock != nullptr && clock->is_inverted();
        if (obuf != nullptr && driver_of(obuf, OUTPUT_BUFFER_ENABLE) != nullptr)
            io.output_enabled.insert(pin.name);
        request.pins.push_back(pin);
        io.pad_atoms.push_back(id);
    }
    for (const DESIGN_GEN_FIT_DEVICE_GROUP& group : fit.device_groups())
    {
        io.compile.dqs_groups.push_back({group.dqs_gid, group.dq_gids});
        DESIGN_GEN_IO_DQS_GROUP by_pad{pads->get_pad_id_by_global_id(group.dqs_gid), {}};
        for (const int gid : group.dq_gids)
            by_pad.dq_pads.push_back(pads->get_pad_id_by_global_id(gid));
        request.dqs_groups.push_back(by_pad);
    }
    request.logic_atoms = 1;  // the design's clocks reach its DDIO registers
    return io;
}

// Fits a generated design by the plug-in; false, with the reason in the test's output, when the
// fit could not run or failed.
::testing::AssertionResult fit_design(E2E_FIT_DESIGN& fitted, const std::string& name)
{
    MSG_TEST_CAPTURE fitter_messages;
    if (!fitted.fit(std::string(E2E_OUTPUT_DIR) + "/quessa/" + name))
        return ::testing::AssertionFailure() << fitted.error();
    if (!fitted.run().result)
        return ::testing::AssertionFailure() << "the fit failed: " << fitted.run().error;
    return ::testing::AssertionSuccess();
}

class QuessaE2e : public ::testing::Test
{
protected:
    void SetUp() override { cfg_reload(); }
    void TearDown() override { cfg_reload(); }
};

}  // namespace

// One device of every family of the fitter's group and of base family 51 (whose drive
// strength class packs both strengths, and whose I/O modules hold four pads each), each with
// another option for unused pins: every used pin and every unused pad holds exactly the
// settings its features and the option ask, nothing is refused, no message is posted, and the
// dump names every setting.
TEST_F(QuessaE2e, EveryFamilyAssemblesTheFeaturesOfItsPins)
{
    const struct
    {
        int family;
        int unused_mode;
        int atoms = 600;
    } rows[] = {{14, 0}, {15, 3}, {17, 4}, {47, 1}, {53, 2}, {14, 5}, {51, 1}, {51, 2, 1000}, {51, 3, 2500}};
    for (const auto& row : rows)
    {
        const std::string name = "family_" + std::to_string(row.family) + "_unused_" +
                                  std::to_string(row.unused_mode) + "_" + std::to_string(row.atoms);
        SCOPED_TRACE(name);
        const DESIGN_GEN_IO_REQUEST request = request_of(row.family, row.atoms, row.unused_mode);
        const ASSEMBLY a = assemble(request, name);
        ASSERT_TRUE(a.ran) << a.failure;
        EXPECT_EQ(a.failure, "");
        EXPECT_EQ(a.refused, 0u);
        EXPECT_EQ(differences(expected_settings(request), a.settings), "");
        for (const MSG_TEST_RECORD& m : a.messages)
            EXPECT_TRUE(m.kind == MSG_TEST_DEBUG || m.kind == MSG_TEST_INFO) << m.text;
        // The dump: a header with the count, then one line per setting in the order written.
        ASSERT_FALSE(a.dump.empty());
        EXPECT_EQ(a.dump.substr(0, a.dump.find('\n')), "# settings " + std::to_string(a.records));
        EXPECT_EQ(static_cast<std::size_t>(std::count(a.dump.begin(), a.dump.end(), '\n')), a.records + 1);
    }
}

// A family-51 device whose pads do not fill its I/O modules of four is no device of the family:
// the world is refused, naming the count.
TEST_F(QuessaE2e, Family51PadsFillWholeIoModules)
{
    DESIGN_GEN_IO_REQUEST request = request_of(51, 1000, 0);
    EXPECT_EQ(request.pads % 4, 0) << request.pads;
    request.pads = 226;
    std::string error;
    EXPECT_EQ(DESIGN_GEN_IO_WORLD::build(request, &error), nullptr);
    EXPECT_NE(error.find("pad count 226 of family 51 is not a multiple of 4"), std::string::npos) << error;
}

// An output-only pin of an SSTL standard (a memory interface's address and command pins) gets
// the plain standard of its voltage, as an input pin of the same standard gets its own, on
// every base family that substitutes it.
TEST_F(QuessaE2e, OutputOnlySstlPinsTakeThePlainStandardOfTheirVoltage)
{
    for (const int family : {14, 47, 61})
    {
        SCOPED_TRACE(family);
        DESIGN_GEN_IO_REQUEST request = request_of(family, 300, 0);
        // Pins 0 and 3 are inputs, 1 and 4 outputs.
        for (const int pin : {0, 1})
            request.pins[static_cast<std::size_t>(pin)].io_standard = 30;  // "SSTL-18 Class I"
        for (const int pin : {3, 4})
            request.pins[static_cast<std::size_t>(pin)].io_standard = 28;  // "SSTL-2 Class I"
        for (const int pin : {6, 7})
            request.pins[static_cast<std::size_t>(pin)].io_standard = 79;  // "Differential SSTL-2 Class I"
        for (const int pin : {1, 4, 7})
            ASSERT_EQ(request.pins[static_cast<std::size_t>(pin)].direction, DESIGN_GEN_PIN_OUTPUT);
        const ASSEMBLY a = assemble(request, "output_only_sstl_" + std::to_string(family));
        ASSERT_TRUE(a.ran) << a.failure;
        for (const MSG_TEST_RECORD& m : a.messages)
            EXPECT_TRUE(m.kind == MSG_TEST_DEBUG || m.kind == MSG_TEST_INFO) << m.text;
        EXPECT_EQ(differences(expected_settings(request), a.settings), "");
        for (const int pin : {1, 4, 7})
            EXPECT_EQ(a.settings.count({254, BLOCK_IO, request.pins[static_cast<std::size_t>(pin)].pad}), 1u) << pin;
    }
}

// The I/O atoms of a design of every family the fitter plug-in takes, fitted by the plug-in and
// assembled over the fit's own compile (its netlist, device, chip entry and revision): every
// fitted pad atom, by its atom id, is the pad the pin model holds at its pad and gets the
// settings its features ask; every unused pad those of the chip entry's option; the DQS
// groups' settings sit at the groups the fitter put the DQS pins in.
TEST_F(QuessaE2e, FittedDesignsOfEveryFamily)
{
    const struct
    {
        int family;
        int unused_mode;
    } rows[] = {{14, 0}, {15, 4}, {17, 1}, {47, 3}, {53, 2}, {61, 0}};
    for (const auto& row : rows)
    {
        const std::string name = "fitted_" + std::to_string(row.family);
        SCOPED_TRACE(name);
        DESIGN_GEN_FIT_REQUEST fit_request;
        fit_request.family = row.family;
        fit_request.unused_pins_reserved_mode = row.unused_mode;
        E2E_FIT_DESIGN fitted(fit_request);
        ASSERT_TRUE(fit_design(fitted, name));
        const DESIGN_GEN_FIT& fit = fitted.design();
        const FITTED_IO io = fitted_io(fit);
        EXPECT_EQ(io.unplaced, 0);
        ASSERT_FALSE(io.expected.pins.empty());
        const ASSEMBLY a = assemble(io.compile, name);
        ASSERT_TRUE(a.ran) << a.failure;
        EXPECT_EQ(a.refused, 0u);
        EXPECT_EQ(differences(expected_settings(io.expected, &io.output_enabled), a.settings), "");
        EXPECT_TRUE(of_kind(a, MSG_TEST_ERROR).empty());
        EXPECT_TRUE(of_kind(a, MSG_TEST_INTERNAL_ERROR).empty());

        // The phase ran on the fitted atoms themselves: the pad at each fitted pad's io index is
        // the fit's atom of that id, and the features are settings on it.
        for (std::size_t p = 0; p < io.pad_atoms.size(); ++p)
        {
            const long pad = io.expected.pins[p].pad;
            const CDB_ATOM_NODE* atom = fit.netlist()->get_atom_node(io.pad_atoms[p]);
            ASSERT_EQ(a.pads.count(pad), 1u) << fit.name_of(io.pad_atoms[p]);
            EXPECT_EQ(a.pads.at(pad), atom) << fit.name_of(io.pad_atoms[p]);
            std::uint32_t pad_delay = 99;
            EXPECT_TRUE(atom->get_settings().find(CDB_ATOM_SETTING_UINT, 144, &pad_delay));
            EXPECT_EQ(pad_delay, io.expected.pins[p].pad_delay) << fit.name_of(io.pad_atoms[p]);
        }

        // The fit's DDIO input registers stay logic-element registers in their LAB: their pins
        // are plain inputs to the I/O phase, which sets no input-register clock for them.
        std::map<int, const DESIGN_GEN_IO_PIN*> pin_of_atom;
        for (std::size_t p = 0; p < io.pad_atoms.size(); ++p)
            pin_of_atom[io.pad_atoms[p]] = &io.expected.pins[p];
        ASSERT_FALSE(fit.ddio_registers().empty());
        for (const auto& [reg, pin_atom] : fit.ddio_registers())
        {
            const DESIGN_GEN_IO_PIN* pin = pin_of_atom.at(pin_atom);
            EXPECT_EQ(pin->direction, DESIGN_GEN_PIN_INPUT) << pin->name;
            EXPECT_EQ(a.settings.count({283, BLOCK_IO, pin->pad}), 0u) << pin->name;
        }
        // Each design group's pins reach the assembler bidirectional, as their fitted buffers
        // make them (family 61's with the DDIO output register that drives the buffer, and the
        // DQ pins' DDIO input register); the DQS pin's delay chain is configured at the device
        // group it was put in.
        for (const DESIGN_GEN_FIT_DQ_GROUP& group : fit.dq_groups())
        {
            std::vector<int> group_pins = group.dq_atoms;
            group_pins.push_back(group.dqs_atom);
            for (const int pin_atom : group_pins)
            {
                const DESIGN_GEN_IO_PIN* pin = pin_of_atom.at(pin_atom);
                EXPECT_EQ(pin->direction, DESIGN_GEN_PIN_BIDIR) << pin->name;
                EXPECT_EQ(pin->ddio_output, row.family == 61) << pin->name;
                EXPECT_EQ(pin->ddio_input, row.family == 61 && pin_atom != group.dqs_atom) << pin->name;
            }
            const int gid = fit.location_of(group.dqs_atom).gid;
            long index = -1;
            for (std::size_t g = 0; g < fit.device_groups().size(); ++g)
                if (fit.device_groups()[g].dqs_gid == gid)
                    index = static_cast<long>(g);
            ASSERT_NE(index, -1) << fit.name_of(group.dqs_atom) << " at gid " << gid;
            EXPECT_EQ(a.settings.count({366, BLOCK_DQS, index}), 1u) << "group " << index;
        }
    }
}

// The DQS settings follow where the fit put the DQS pins: a design fitted by the plug-in, its
// first two DQS pins each with a delay-chain setting of its own; when the two pins trade the
// pads the fit gave them, the two groups' settings trade places too, and everything else
// follows the pins.
TEST_F(QuessaE2e, DqsSettingsFollowThePlacement)
{
    DESIGN_GEN_FIT_REQUEST fit_request;
    fit_request.family = 47;
    E2E_FIT_DESIGN fitted(fit_request);
    ASSERT_TRUE(fit_design(fitted, "dqs_placed"));
    const DESIGN_GEN_FIT& fit = fitted.design();
    ASSERT_GE(fit.dq_groups().size(), 2u);
    CDB_ATOM_NODE* dqs_on = fit.netlist()->get_atom_node(fit.dq_groups()[0].dqs_atom);
    CDB_ATOM_NODE* dqs_off = fit.netlist()->get_atom_node(fit.dq_groups()[1].dqs_atom);
    const int gid_on = dqs_on->get_location_index();
    const int gid_off = dqs_off->get_location_index();
    ASSERT_NE(gid_on, gid_off);

    // The fit as it stands, the two DQS pins' settings given by atom.
    const auto io_now = [&] {
        FITTED_IO io = fitted_io(fit);
        EXPECT_EQ(io.unplaced, 0);
        for (std::size_t p = 0; p < io.compile.pins.size(); ++p)
        {
            DESIGN_GEN_IO_FITTED_PIN& pin = io.compile.pins[p];
            if (pin.pad_atom == dqs_on->get_id() || pin.pad_atom == dqs_off->get_id())
                pin.features.dqs_delay_chain_setting = io.expected.pins[p].dqs_delay_chain_setting =
                    pin.pad_atom == dqs_on->get_id();
        }
        return io;
    };
    const auto group_at = [&fit](int gid) {
        for (std::size_t g = 0; g < fit.device_groups().size(); ++g)
            if (fit.device_groups()[g].dqs_gid == gid)
                return static_cast<long>(g);
        return -1L;
    };

    const FITTED_IO placed = io_now();
    const ASSEMBLY before = assemble(placed.compile, "dqs_placed");
    CDB_ATOM_NETLIST_BUILDER::set_location(dqs_on, gid_off, dqs_on->get_location_element());
    CDB_ATOM_NETLIST_BUILDER::set_location(dqs_off, gid_on, dqs_off->get_location_element());
    const FITTED_IO moved = io_now();
    const ASSEMBLY after = assemble(moved.compile, "dqs_moved");
    ASSERT_TRUE(before.ran) << before.failure;
    ASSERT_TRUE(after.ran) << after.failure;
    EXPECT_EQ(differences(expected_settings(placed.expected, &placed.output_enabled), before.settings), "");
    EXPECT_EQ(differences(expected_settings(moved.expected, &moved.output_enabled), after.settings), "");
    const KEY group_on{346, BLOCK_DQS, group_at(gid_on)};
    const KEY group_off{346, BLOCK_DQS, group_at(gid_off)};
    ASSERT_TRUE(before.settings.count(group_on) && before.settings.count(group_off) && after.settings.count(group_on) &&
                after.settings.count(group_off));
    EXPECT_EQ(before.settings.at(group_on), 1);
    EXPECT_EQ(before.settings.at(group_off), 0);
    EXPECT_EQ(after.settings.at(group_on), 0);
    EXPECT_EQ(after.settings.at(group_off), 1);
}

// Bad input from the design or the user: one clear error each, naming what is wrong, no
// internal error, and every other setting as it would be.
TEST_F(QuessaE2e, BadInputIsSaidOnceWithoutInternalError)
{
    struct ROW
    {
        const char* name;
        int family;
        int pin;                 // the pin the fault concerns
        int io_standard;         // 0: the pin keeps its own
        std::vector<std::pair<const char*, const char*>> switches;
        const char* error_name;
        const char* error_names;  // a text the message holds
        // A value the pin's pad atom carries as its I/O standard, set on the built world's
        // netlist as a compiler hands it over (the world builder refuses it in a request).
        std::optional<int> carried_io_standard = std::nullopt;
        int forced_drive = -1;  // the packed drive the forced list gives the pin, -1 for none
    };
    const ROW rows[] = {
        {"io_standard_the_family_lacks", 14, 0, 45, {}, "EASMIO_UNSUPPORTED_IO_STANDARD", "top|pin_0"},
        // An output-only pin's standard is looked for as the plain one of its voltage: both are named.
        {"output_only_io_standard_the_family_lacks", 47, 1, 45, {}, "EASMIO_UNSUPPORTED_IO_STANDARD",
         "pin top|pin_1: its I/O standard 1.5-V HSTL Class I is looked for as 1.5 V"},
        // SSTL-15 has no plain stand-in: the output-only pin's own standard is the one named.
        {"output_only_io_standard_kept_the_family_lacks", 14, 1, 32, {}, "EASMIO_UNSUPPORTED_IO_STANDARD",
         "pin top|pin_1: the device family does not have its I/O standard SSTL-15 Class I"},
        {"io_standard_zero", 14, 2, 0, {}, "EASMIO_UNSUPPORTED_IO_STANDARD", "top|pin_2", 0},
        {"io_standard_negative", 47, 2, 0, {}, "EASMIO_UNSUPPORTED_IO_STANDARD", "top|pin_2", -1},
        {"io_standard_beyond_the_enumeration", 14, 1, 0, {}, "EASMIO_UNSUPPORTED_IO_STANDARD", "9999", 9999},
        {"forced_drive_strength_out_of_range",
         51,
         1,
         0,
         {{"asm_force_drive_strength", "on"},
          {"asm_force_drive_strength_pins", "top|pin_1"},
          {"asm_force_drive_strength_pu_value", "300"},
          {"asm_force_drive_strength_pd_value", "4"}},
         "EASMIO_ILLEGAL_FORCED_STRENGTH_VALUE",
         "\"300\""},
        {"pin_list_naming_no_pin",
         14,
         1,
         0,
         {{"asm_force_out_DC_delay", "on"}, {"asm_force_out_DC_delay_rise_50_pins", "top|pin_1,top|no_such_pin"}},
         "EASMIO_UNKNOWN_PIN_IN_FORCED_SETTING",
         "top|no_such_pin"},
        {"drive_strength_list_naming_no_pin",
         51,
         1,
         0,
         {{"asm_force_drive_strength", "on"},
          {"asm_force_drive_strength_pins", "top|pin_1,top|no_such_pin"},
          {"asm_force_drive_strength_pu_value", "12"},
          {"asm_force_drive_strength_pd_value", "4"}},
         "EASMIO_UNKNOWN_PIN_IN_FORCED_SETTING",
         "top|no_such_pin",
         std::nullopt,
         4 | 12 << 8},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        cfg_reload();
        for (const auto& [key, value] : row.switches)
            cfg_set_value(key, value);
        DESIGN_GEN_IO_REQUEST request = request_of(row.family, 300, 0);
        if (row.io_standard != 0)
            request.pins[static_cast<std::size_t>(row.pin)].io_standard = row.io_standard;
        if (row.carried_io_standard)
        {
            DESIGN_GEN_IO_REQUEST asked = request;
            asked.pins[static_cast<std::size_t>(row.pin)].io_standard = *row.carried_io_standard;
            std::string error;
            EXPECT_EQ(DESIGN_GEN_IO_WORLD::build(asked, &error), nullptr);
            EXPECT_NE(error.find("is no DEV_IO_STANDARD_ENUM"), std::string::npos) << error;
        }
        const ASSEMBLY a = assemble_world(
            [&](std::string* error) {
                std::unique_ptr<DESIGN_GEN_IO_WORLD> world = DESIGN_GEN_IO_WORLD::build(request, error);
                if (world != nullptr && row.carried_io_standard)
                    CDB_ATOM_NETLIST_BUILDER::set_enum_setting(world->pad_atom(row.pin), SETTING_IO_STANDARD,
                                                               *row.carried_io_standard);
                return world;
            },
            row.name);
        ASSERT_TRUE(a.ran) << a.failure;
        EXPECT_TRUE(of_kind(a, MSG_TEST_INTERNAL_ERROR).empty());
        const std::vector<MSG_TEST_RECORD> errors = of_kind(a, MSG_TEST_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].name, row.error_name);
        EXPECT_NE(errors[0].text.find(row.error_names), std::string::npos) << errors[0].text;

        if (row.carried_io_standard)
            request.pins[static_cast<std::size_t>(row.pin)].io_standard = *row.carried_io_standard;
        SETTINGS expected = expected_settings(request);
        if (row.family == 14 && !row.switches.empty())  // the pin the list names: its duty cycle is forced
            expected[{307, BLOCK_IO, request.pins[static_cast<std::size_t>(row.pin)].pad}] = 4;
        if (row.forced_drive >= 0)
            expected[{249, 132, request.pins[static_cast<std::size_t>(row.pin)].pad}] = row.forced_drive;
        EXPECT_EQ(differences(expected, a.settings), "");
    }
}

// A fitted compile is checked like outside input: each fault gives no world and one message
// naming it, and no fitted atom gets a setting from a refused build.
TEST_F(QuessaE2e, FittedCompileWithBadInputIsRefused)
{
    E2E_FIT_DESIGN fitted(DESIGN_GEN_FIT_REQUEST{});
    ASSERT_TRUE(fit_design(fitted, "fitted_refused"));
    const DESIGN_GEN_FIT& fit = fitted.design();
    const FITTED_IO good = fitted_io(fit);
    ASSERT_GE(good.compile.pins.size(), 2u);
    ASSERT_FALSE(good.compile.dqs_groups.empty());
    // An output buffer of the fit, and a location that holds no I/O (the carry chain's first cell).
    CDB_ATOM_NODE* obuf = nullptr;
    for (const int id : fitted.io_atoms())
        if (fit.netlist()->get_atom_node(id)->is_io_obuf())
            obuf = fit.netlist()->get_atom_node(id);
    ASSERT_NE(obuf, nullptr);
    const int logic_gid = fit.location_of(fit.carry_chain().front()).gid;
    ASSERT_GE(logic_gid, 0);
    const int input_pin = static_cast<int>(std::find_if(good.expected.pins.begin(), good.expected.pins.end(),
                                                        [](const DESIGN_GEN_IO_PIN& pin) {
                                                            return pin.direction == DESIGN_GEN_PIN_INPUT;
                                                        }) -
                                           good.expected.pins.begin());
    ASSERT_LT(static_cast<std::size_t>(input_pin), good.expected.pins.size());

    const struct
    {
        const char* name;
        std::function<void(DESIGN_GEN_IO_FITTED_COMPILE&)> spoil;
        const char* error;  // a text the reason holds
    } rows[] = {
        {"no_chip_entry", [](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.chip = nullptr; }, "no chip entry"},
        {"atom_that_is_no_pad",
         [obuf](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.pins.push_back({obuf->get_id(), {}}); },
         "no pad atom of the netlist"},
        {"pad_listed_twice", [](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.pins.push_back(c.pins.front()); }, "listed twice"},
        {"io_standard_no_enum",
         [](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.pins.back().features.io_standard = 9999; },
         "I/O standard 9999 is no DEV_IO_STANDARD_ENUM"},
        {"strength_out_of_range",
         [](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.pins.back().features.pull_up_strength = 300; },
         "a drive strength is not within 1 .. 255"},
        {"open_drain_input",
         [input_pin](DESIGN_GEN_IO_FITTED_COMPILE& c) {
             c.pins[static_cast<std::size_t>(input_pin)].features.open_drain = true;
         },
         "an input pin has no open drain"},
        {"dqs_group_off_the_pads",
         [logic_gid](DESIGN_GEN_IO_FITTED_COMPILE& c) { c.dqs_groups.front().dq_pads.push_back(logic_gid); },
         "is no pad of the device"},
        {"output_buffer_off_its_site",
         [obuf, logic_gid](DESIGN_GEN_IO_FITTED_COMPILE&) {
             CDB_ATOM_NETLIST_BUILDER::set_location(obuf, logic_gid, obuf->get_location_element());
         },
         "is not placed at a site of element 608"},
    };
    const int obuf_gid = obuf->get_location_index();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        DESIGN_GEN_IO_FITTED_COMPILE compile = good.compile;
        row.spoil(compile);
        std::string error;
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(DESIGN_GEN_IO_WORLD::build_over(compile, &error), nullptr);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        EXPECT_TRUE(capture.messages().empty());
        CDB_ATOM_NETLIST_BUILDER::set_location(obuf, obuf_gid, obuf->get_location_element());
    }
    for (const int id : good.pad_atoms)
    {
        std::uint32_t pad_delay = 0;
        EXPECT_FALSE(fit.netlist()->get_atom_node(id)->get_settings().find(CDB_ATOM_SETTING_UINT, 144, &pad_delay))
            << fit.name_of(id);
    }

    // Pads the caller leaves out keep the I/O standard the design gave them.
    DESIGN_GEN_IO_FITTED_COMPILE unlisted = good.compile;
    unlisted.pins.clear();
    std::string error;
    const std::unique_ptr<DESIGN_GEN_IO_WORLD> world = DESIGN_GEN_IO_WORLD::build_over(unlisted, &error);
    ASSERT_NE(world, nullptr) << error;
    ASSERT_EQ(world->request().pins.size(), good.pad_atoms.size());
    for (std::size_t p = 0; p < good.pad_atoms.size(); ++p)
    {
        std::uint32_t standard = 0;
        EXPECT_TRUE(world->pad_atom(static_cast<int>(p))->get_settings().find(CDB_ATOM_SETTING_ENUM, 15, &standard));
        EXPECT_EQ(world->request().pins[p].io_standard, static_cast<int>(standard));
        EXPECT_NE(standard, static_cast<std::uint32_t>(DESIGN_GEN_IO_PIN{}.io_standard));
    }
}
