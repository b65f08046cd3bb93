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
#include <iterator>
#include <map>
#include <set>
#include <memory>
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
};

// The caller's path: the world, the pin model, the phase over the factory's groups, the dump.
ASSEMBLY assemble(const DESIGN_GEN_IO_REQUEST& request, const std::string& case_name)
{
    ASSEMBLY result;
    MSG_TEST_CAPTURE capture;
    std::string error;
    std::unique_ptr<DESIGN_GEN_IO_WORLD> world = DESIGN_GEN_IO_WORLD::build(request, &error);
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

std::vector<MSG_TEST_RECORD> of_kind(const ASSEMBLY& a, MSG_TEST_KIND kind)
{
    std::vector<MSG_TEST_RECORD> found;
    for (const MSG_TEST_RECORD& m : a.messages)
        if (m.kind == kind)
            found.push_back(m);
    return found;
}

// What the I/O block and the DQS groups must hold after the phase: every used pin the settings
// its features ask, every unused pad those of the device option for unused pins.
SETTINGS expected_settings(const DESIGN_GEN_IO_REQUEST& request)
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
            if (standard_value.count(pin.io_standard) != 0)
                set(254, io, standard_value[pin.io_standard]);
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
        const bool enabled = pin.direction == DESIGN_GEN_PIN_BIDIR && request.logic_atoms > 0;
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

// The I/O of a fitted design as the assembler's world takes it: one pin per pad atom, named as
// the fitted pin below the top, at the pad (global id) the fit chose; its direction read from
// the fitted pad's own connections (an input buffer on the pad's output 116, an output buffer
// on its input 25: both make a bidirectional pin); the features the fitted atoms carry: the
// I/O standard set on the pad, and the fit's DDIO input registers with their clock's polarity;
// the device's DQS groups as the fitter saw them.  Features the fitted atoms leave open (drive,
// termination, delay chain, bus hold, pull-up, open drain, the DQS delay-chain setting) are
// given in turn.  `unplaced` counts pad atoms the fit left without a place.
constexpr int SETTING_IO_STANDARD = 15;
constexpr DB_INPUT_PORT_TYPE FF_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_OUTPUT_PORT_TYPE PAD_TO_INPUT_BUFFER = static_cast<DB_OUTPUT_PORT_TYPE>(116);
constexpr DB_INPUT_PORT_TYPE PAD_FROM_OUTPUT_BUFFER = static_cast<DB_INPUT_PORT_TYPE>(25);

constexpr DB_INPUT_PORT_TYPE OUTPUT_BUFFER_DATA = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr DB_OUTPUT_PORT_TYPE BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);

// The atom that drives `atom`'s input `port`; null when none does.
const CDB_ATOM_NODE* driver_of(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    const CDB_ATOM_ITERM* in = atom->get_input_term_by_type(port);
    return in != nullptr && in->get_source() != nullptr ? in->get_source()->get_my_node() : nullptr;
}

// A fitted pad's direction; whether a DDIO output register drives its output buffer; the
// I/O block's DDIO input register that its input buffer feeds (null when none does).
DESIGN_GEN_PIN_DIRECTION direction_of(const CDB_ATOM_NODE* pad, bool* ddio_output, const CDB_ATOM_NODE** ddio_input)
{
    const CDB_ATOM_OTERM* to_ibuf = pad->get_output_term_by_type(PAD_TO_INPUT_BUFFER);
    const bool input = to_ibuf != nullptr && to_ibuf->is_connected() &&
                       to_ibuf->get_first_fanout()->get_my_node()->is_io_ibuf();
    *ddio_input = nullptr;
    if (input)
        if (const CDB_ATOM_OTERM* data = to_ibuf->get_first_fanout()->get_my_node()->get_output_term_by_type(BUFFER_OUT))
            for (const CDB_ATOM_ITERM* fanout : data->get_fanouts())
                if (fanout->get_my_node()->is_ddio_in())
                    *ddio_input = fanout->get_my_node();
    const CDB_ATOM_NODE* obuf = driver_of(pad, PAD_FROM_OUTPUT_BUFFER);
    const bool output = obuf != nullptr && obuf->is_io_obuf();
    const CDB_ATOM_NODE* data = output ? driver_of(obuf, OUTPUT_BUFFER_DATA) : nullptr;
    *ddio_output = data != nullptr && data->is_ddio_out();
    return input && output ? DESIGN_GEN_PIN_BIDIR : input ? DESIGN_GEN_PIN_INPUT : DESIGN_GEN_PIN_OUTPUT;
}

DESIGN_GEN_IO_REQUEST request_from_fit(const DESIGN_GEN_FIT& fit, int unused_mode, int* unplaced)
{
    DESIGN_GEN_IO_REQUEST request;
    request.family = fit.request().family;
    request.unused_pins_reserved_mode = unused_mode;
    const CDB_ATOM_NETLIST* netlist = fit.netlist();
    int last_gid = -1;
    *unplaced = 0;
    for (int id = 0; id <= netlist->get_max_atom_id(false); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr || !atom->is_io_pad())
            continue;
        const int gid = fit.location_of(id).gid;
        if (gid < 0)
        {
            ++*unplaced;
            continue;
        }
        DESIGN_GEN_IO_PIN pin;
        const std::string name = fit.name_of(id);
        pin.name = name.substr(name.find('|') + 1);
        bool ddio_output = false;
        const CDB_ATOM_NODE* ddio_input = nullptr;
        pin.direction = direction_of(atom, &ddio_output, &ddio_input);
        pin.pad = gid;
        design_gen_io_give_features(&pin, static_cast<int>(request.pins.size()));
        std::uint32_t standard = 0;
        if (atom->get_settings().find(CDB_ATOM_SETTING_ENUM, SETTING_IO_STANDARD, &standard))
            pin.io_standard = static_cast<int>(standard);
        pin.ddio_output = ddio_output;
        // A DDIO input register of the I/O block, with its clock's polarity.  The registers of
        // fit.ddio_registers() are logic-element registers in a LAB beside their pin, not
        // registers of the I/O block: the I/O phase configures no input register for them.
        const CDB_ATOM_ITERM* clock = ddio_input != nullptr ? ddio_input->get_input_term_by_type(FF_CLOCK) : nullptr;
        pin.ddio_input = ddio_input != nullptr;
        pin.ddio_input_clock_inverted = clock != nullptr && clock->is_inverted();
        request.pins.push_back(pin);
        last_gid = std::max(last_gid, gid);
    }
    for (const DESIGN_GEN_FIT_DEVICE_GROUP& group : fit.device_groups())
    {
        request.dqs_groups.push_back({group.dqs_gid, group.dq_gids});
        last_gid = std::max(last_gid, group.dqs_gid);
        for (int gid : group.dq_gids)
            last_gid = std::max(last_gid, gid);
    }
    request.pads = last_gid + 1;
    request.logic_atoms = static_cast<std::int64_t>(request.pins.size());  // the core the pins talk to
    return request;
}

class QuessaE2e : public ::testing::Test
{
protected:
    void SetUp() override { cfg_reload(); }
    void TearDown() override { cfg_reload(); }
};

}  // namespace

// One device of every family of the fitter's group and one of base family 51 (whose drive
// strength class packs both strengths), each with another option for unused pins:
// every used pin and every unused pad holds exactly the settings its features and the option
// ask, nothing is refused, no message is posted, and the dump names every setting.
TEST_F(QuessaE2e, EveryFamilyAssemblesTheFeaturesOfItsPins)
{
    const struct
    {
        int family;
        int unused_mode;
    } rows[] = {{14, 0}, {15, 3}, {17, 4}, {47, 1}, {53, 2}, {14, 5}, {51, 1}};
    for (const auto& row : rows)
    {
        const std::string name = "family_" + std::to_string(row.family) + "_unused_" + std::to_string(row.unused_mode);
        SCOPED_TRACE(name);
        const DESIGN_GEN_IO_REQUEST request = request_of(row.family, 600, row.unused_mode);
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

// The I/O atoms of a design of every family the fitter plug-in takes, fitted by the plug-in:
// every fitted pad is carried into the assembler's run with the direction and DDIO output its
// buffers give it, the settings follow the fitter's placement, and the DQS groups' settings
// sit at the groups the fitter put the DQS pins in.
TEST_F(QuessaE2e, FittedDesignsOfEveryFamily)
{
    for (int family : {14, 15, 17, 47, 53, 61})
    {
        const std::string name = "fitted_" + std::to_string(family);
        SCOPED_TRACE(name);
        DESIGN_GEN_FIT_REQUEST fit_request;
        fit_request.family = family;
        E2E_FIT_DESIGN fitted(fit_request);
        {
            MSG_TEST_CAPTURE fitter_messages;
            ASSERT_TRUE(fitted.fit(std::string(E2E_OUTPUT_DIR) + "/quessa/" + name)) << fitted.error();
        }
        ASSERT_TRUE(fitted.run().result) << fitted.run().error;
        int unplaced = 0;
        const DESIGN_GEN_IO_REQUEST request = request_from_fit(fitted.design(), family == 47 ? 3 : 0, &unplaced);
        EXPECT_EQ(unplaced, 0);
        ASSERT_FALSE(request.pins.empty());
        const ASSEMBLY a = assemble(request, name);
        ASSERT_TRUE(a.ran) << a.failure;
        EXPECT_EQ(a.refused, 0u);
        EXPECT_EQ(differences(expected_settings(request), a.settings), "");
        EXPECT_TRUE(of_kind(a, MSG_TEST_ERROR).empty());
        EXPECT_TRUE(of_kind(a, MSG_TEST_INTERNAL_ERROR).empty());
        // Every I/O atom of the fit is carried: each pad as a pin at its pad, each DDIO input
        // register of the fit as its pin's register of the same name, with the clock's setting.
        std::map<std::string, const DESIGN_GEN_IO_PIN*> pin_named;
        for (const DESIGN_GEN_IO_PIN& pin : request.pins)
            pin_named["top|" + pin.name] = &pin;
        for (const int id : fitted.io_atoms())
        {
            const std::string name = fitted.design().name_of(id);
            const bool pad = fitted.design().netlist()->get_atom_node(id)->is_io_pad();
            EXPECT_TRUE(!pad || pin_named.count(name) == 1) << name;
        }
        // The fit's DDIO input registers stay logic-element registers in their LAB: their pins
        // are plain inputs to the I/O phase, which sets no input-register clock for them.
        ASSERT_FALSE(fitted.design().ddio_registers().empty());
        for (const auto& [reg, pin_atom] : fitted.design().ddio_registers())
        {
            const DESIGN_GEN_IO_PIN* pin = pin_named.at(fitted.design().name_of(pin_atom));
            EXPECT_EQ(pin->direction, DESIGN_GEN_PIN_INPUT) << pin->name;
            EXPECT_NE(fitted.design().location_of(reg).gid, pin->pad) << fitted.design().name_of(reg);
            EXPECT_EQ(a.settings.count({283, BLOCK_IO, pin->pad}), 0u) << pin->name;
        }
        // Each design group's DQS pin: its delay chain's setting at the device group it was put in;
        // the group's pins reach the assembler bidirectional, as their fitted buffers make them.
        for (const DESIGN_GEN_FIT_DQ_GROUP& group : fitted.design().dq_groups())
        {
            std::vector<int> group_pins = group.dq_atoms;
            group_pins.push_back(group.dqs_atom);
            for (const int pin_atom : group_pins)
            {
                const std::string pin_name = fitted.design().name_of(pin_atom);
                ASSERT_EQ(pin_named.count(pin_name), 1u) << pin_name;
                EXPECT_EQ(pin_named.at(pin_name)->direction, DESIGN_GEN_PIN_BIDIR) << pin_name;
                // Family 61's memory pins: the DDIO output register that drives the buffer, and
                // the DQ pins' DDIO input register.
                EXPECT_EQ(pin_named.at(pin_name)->ddio_output, family == 61) << pin_name;
                EXPECT_EQ(pin_named.at(pin_name)->ddio_input, family == 61 && pin_atom != group.dqs_atom) << pin_name;
            }
            const int gid = fitted.design().location_of(group.dqs_atom).gid;
            long index = -1;
            for (std::size_t g = 0; g < request.dqs_groups.size(); ++g)
                if (request.dqs_groups[g].dqs_pad == gid)
                    index = static_cast<long>(g);
            ASSERT_NE(index, -1) << fitted.design().name_of(group.dqs_atom) << " at gid " << gid;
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
    {
        MSG_TEST_CAPTURE fitter_messages;
        ASSERT_TRUE(fitted.fit(std::string(E2E_OUTPUT_DIR) + "/quessa/dqs_placed")) << fitted.error();
    }
    ASSERT_TRUE(fitted.run().result) << fitted.run().error;
    const DESIGN_GEN_FIT& fit = fitted.design();
    ASSERT_GE(fit.dq_groups().size(), 2u);
    CDB_ATOM_NODE* dqs_on = fit.netlist()->get_atom_node(fit.dq_groups()[0].dqs_atom);
    CDB_ATOM_NODE* dqs_off = fit.netlist()->get_atom_node(fit.dq_groups()[1].dqs_atom);
    const int pad_on = dqs_on->get_location_index();
    const int pad_off = dqs_off->get_location_index();
    ASSERT_NE(pad_on, pad_off);

    // The assembler's view of the fit as it stands, the two DQS pins' settings set by name.
    const auto request_now = [&] {
        int unplaced = 0;
        DESIGN_GEN_IO_REQUEST request = request_from_fit(fit, 0, &unplaced);
        EXPECT_EQ(unplaced, 0);
        for (DESIGN_GEN_IO_PIN& pin : request.pins)
        {
            if ("top|" + pin.name == fit.name_of(dqs_on->get_id()))
                pin.dqs_delay_chain_setting = true;
            if ("top|" + pin.name == fit.name_of(dqs_off->get_id()))
                pin.dqs_delay_chain_setting = false;
        }
        return request;
    };
    const auto group_at = [](const DESIGN_GEN_IO_REQUEST& request, int pad) {
        for (std::size_t g = 0; g < request.dqs_groups.size(); ++g)
            if (request.dqs_groups[g].dqs_pad == pad)
                return static_cast<long>(g);
        return -1L;
    };

    const DESIGN_GEN_IO_REQUEST placed = request_now();
    const ASSEMBLY before = assemble(placed, "dqs_placed");
    CDB_ATOM_NETLIST_BUILDER::set_location(dqs_on, pad_off, dqs_on->get_location_element());
    CDB_ATOM_NETLIST_BUILDER::set_location(dqs_off, pad_on, dqs_off->get_location_element());
    const DESIGN_GEN_IO_REQUEST moved = request_now();
    const ASSEMBLY after = assemble(moved, "dqs_moved");
    ASSERT_TRUE(before.ran) << before.failure;
    ASSERT_TRUE(after.ran) << after.failure;
    EXPECT_EQ(differences(expected_settings(placed), before.settings), "");
    EXPECT_EQ(differences(expected_settings(moved), after.settings), "");
    const KEY group_on{346, BLOCK_DQS, group_at(placed, pad_on)};
    const KEY group_off{346, BLOCK_DQS, group_at(placed, pad_off)};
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
    };
    const ROW rows[] = {
        {"io_standard_the_family_lacks", 14, 0, 45, {}, "EASMIO_UNSUPPORTED_IO_STANDARD", "top|pin_0"},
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
        const ASSEMBLY a = assemble(request, row.name);
        ASSERT_TRUE(a.ran) << a.failure;
        EXPECT_TRUE(of_kind(a, MSG_TEST_INTERNAL_ERROR).empty());
        const std::vector<MSG_TEST_RECORD> errors = of_kind(a, MSG_TEST_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].name, row.error_name);
        EXPECT_NE(errors[0].text.find(row.error_names), std::string::npos) << errors[0].text;

        SETTINGS expected = expected_settings(request);
        if (row.family == 14 && !row.switches.empty())  // the pin the list names: its duty cycle is forced
            expected[{307, BLOCK_IO, request.pins[static_cast<std::size_t>(row.pin)].pad}] = 4;
        EXPECT_EQ(differences(expected, a.settings), "");
    }
}
