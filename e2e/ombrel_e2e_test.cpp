// The timing service end to end as a caller runs it: for one device of each family group, a
// generated placed and routed design is annotated for every timing model of the device (cell
// delays, interconnect delays with the RC simulation, hard-block arcs), the stores are saved,
// read back in a fresh process and annotated again after a move; the cell delays are compared
// with the generator's own timing-model trees.  Every family of the groups is annotated too, on a
// design with an atom of every type the generator places.  Only the exported headers, the shared
// libraries and the stand-ins' installed interfaces; the RC networks that the simulator ran are
// checked against ngspice.  Every file stays in e2e/out/ombrel_<case>/ of the
// build folder for a user to look at.
#include "cdb_atom_netlist.h"
#include "design_gen.h"
#include "design_gen_timing.h"
#include "dev_operating_conditions.h"
#include "e2e_process.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "gen.h"
#include "msg.h"
#include "msg_test.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "ombrel_e2e_digest.h"
#include "ombrel_e2e_run.h"
#include "ombrel_e2e_spice.h"
#include "par_test.h"
#include "pdb_test.h"
#include "bcm_timing.h"
#include "bcm_timing_data.h"
#include "tim_delay_tree.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_atom_calculator_export.h"
#include "tis_db_manager.h"
#include "tis_factory.h"
#include "test_file_replace_failure.h"
#include "test_outside_tool_skip.h"
#include "tis_manager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr std::int64_t DESIGN_ATOMS = 3000;
// The size of the designs of every family (raised per kind until every type is placed).
constexpr std::int64_t FAMILY_ATOMS = 1000;

// A fresh folder of its own for one case.
std::string case_folder(const std::string& name)
{
    return e2e::fresh_folder((fs::path(E2E_OUTPUT_DIR) / ("ombrel_" + name)).string());
}

using e2e::read_bytes;
using e2e::run;

// Writes a file whole; a failed write fails the test.
void write_text(const std::string& path, const std::string& text)
{
    EXPECT_TRUE(ombrel_e2e_write_file(path, text)) << "cannot write " << path;
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = read_bytes(entry.path().string());
    return files;
}

std::string model_name(dat_timing_models model)
{
    static const char* const names[] = {"slow", "fast", "fastest_slow", "typical"};
    return model >= 0 && model < 4 ? names[model] : "model" + std::to_string(model);
}

// Every store of the run dropped from memory and read again from its file.
void read_every_store(TIS_DB_MANAGER* db)
{
    db->delete_tis_manager(static_cast<dat_timing_models>(5));
    for (dat_timing_models model : ombrel_e2e_models())
    {
        db->read_tis_manager(model, DMGR_UTILITY::get_loaded_timing_model_enum(model));
        ASSERT_NE(db->get_tis_manager(model), nullptr) << model_name(model);
    }
}

// Errors and internal errors among the captured messages, one per line.
std::string refusals(const MSG_TEST_CAPTURE& capture)
{
    std::string text;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_INTERNAL_ERROR)
            text += (m.kind == MSG_TEST_ERROR ? "error: " : "internal error: ") + m.text + "\n";
    return text;
}

// One device of a family group: the generator's part of the first family of the group, and the
// atom types of that family which carry no cell delays of their own.
struct GROUP
{
    const char* group;
    std::vector<int> families;
    std::vector<CDB_ATOM_TYPE> untimed;
    // Types whose cell delays the calculator derives from the timing model's with the atom's
    // settings and placement (delay chains, a LUT RAM's speed and slow-down).
    std::vector<CDB_ATOM_TYPE> adjusted;
};

const GROUP k_groups[] = {
    {"A", {14, 15, 17, 47, 53, 61}, {}, {}},
    {"B",
     {7, 45, 54, 55},
     {},
     {CDB_ATOM_GGX_DDIO_OE_ENUM, CDB_ATOM_GGX_LUTRAM_ENUM, CDB_ATOM_GGX_LVDS_RX_ENUM, CDB_ATOM_GGX_LVDS_TX_ENUM}},
    // Pads (their buffers have the delays), the blocks that only hold settings (DLL and its offset
    // control, DQS and I/O configuration, delay chains and phase selects that the DQS logic
    // reads), the SPI block and the termination logic, of both atom families of the group.
    {"C",
     {8, 9, 12, 18, 51},
     {CDB_ATOM_JEBROV_IO_PAD_ENUM, CDB_ATOM_JEBROV_DLL_ENUM, CDB_ATOM_JEBROV_DQS_CONFIG_ENUM,
      CDB_ATOM_JEBROV_IO_CONFIG_ENUM, CDB_ATOM_JEBROV_DELAY_CHAIN_ENUM, CDB_ATOM_JEBROV_LEVELING_DELAY_CHAIN_ENUM,
      CDB_ATOM_JEBROV_CLK_PHASE_SELECT_ENUM, CDB_ATOM_JEBROV_SPIBLOCK_ENUM, CDB_ATOM_JEBROV_TERMINATION_LOGIC_ENUM,
      CDB_ATOM_WOLMERKV_IO_PAD_ENUM, CDB_ATOM_WOLMERKV_DLL_ENUM, CDB_ATOM_WOLMERKV_DLL_OFFSET_CTRL_ENUM,
      CDB_ATOM_WOLMERKV_DQS_CONFIG_ENUM, CDB_ATOM_WOLMERKV_IO_CONFIG_ENUM, CDB_ATOM_WOLMERKV_DELAY_CHAIN_ENUM,
      CDB_ATOM_WOLMERKV_LEVELING_DELAY_CHAIN_ENUM, CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT_ENUM,
      CDB_ATOM_WOLMERKV_SPIBLOCK_ENUM, CDB_ATOM_WOLMERKV_TERMINATION_LOGIC_ENUM},
     {CDB_ATOM_JEBROV_SERDES_DPA_ENUM}},
};

void PrintTo(const GROUP& row, std::ostream* out)
{
    *out << "group " << row.group;
}

// The generator's part of the group, or -1.
int group_part(const GROUP& group)
{
    for (int part : design_gen_parts())
    {
        DESIGN_GEN_REQUEST request;
        std::string error;
        if (!design_gen_request_for_size(part, 100, &request, &error))
            continue;
        const std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, &error);
        if (design != nullptr &&
            std::find(group.families.begin(), group.families.end(), static_cast<int>(design->get_family())) !=
                group.families.end())
            return part;
    }
    return -1;
}

// What keeps a generated design from being a placed and routed netlist the timing service can
// annotate: the atoms that have no routing element (the router gives every placed atom one),
// counted by type; empty when there are none.
std::string unrouted_atoms(const DESIGN_GEN_DESIGN& design)
{
    std::map<std::string, int> missing;
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        if (const CDB_ATOM_NODE* atom = netlist->get_atom_node(id); atom != nullptr && atom->get_routing_element() == nullptr)
            ++missing[cdb_get_atom_type_debug_string(atom->get_atom_type())];
    std::string text;
    for (const auto& [type, count] : missing)
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + type;
    return text.empty() ? text : "atoms without a routing element: " + text;
}

// Atoms whose kind has no cell delays: a pad is the pin itself (its buffer carries the arcs), and
// the calculators give the blocks below no timing model of their own.
bool has_no_cell_delays(const CDB_ATOM_NODE* atom)
{
    static const char* const endings[] = {"_IO_PAD",           "_SPIBLOCK",           "_TERMINATION_LOGIC",
                                          "_HSSI_CALIBRATION_BLOCK", "_HSSI_REFCLK_DIVIDER", "_HSSI_CLOCK_DIVIDER"};
    const std::string type = cdb_get_atom_type_debug_string(atom->get_atom_type());
    for (const char* ending : endings)
    {
        const std::size_t length = std::char_traits<char>::length(ending);
        if (type.size() >= length && type.compare(type.size() - length, length, ending) == 0)
            return true;
    }
    return false;
}

class OmbrelE2e : public ::testing::TestWithParam<GROUP>
{
protected:
    // The group's design installed, the project folder set to a case folder of its own.
    void SetUp() override
    {
        const int part = group_part(GetParam());
        ASSERT_GE(part, 0) << "the generator has no part of family group " << GetParam().group;
        m_part = part;
        OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, DESIGN_ATOMS);
        ASSERT_NE(made.design, nullptr) << made.error;
        m_design = std::move(made.design);
        // The generator routes every atom it places.
        ASSERT_EQ(unrouted_atoms(*m_design), "");
        m_models = ombrel_e2e_models();
        ASSERT_FALSE(m_models.empty());
    }

    // Every model annotated on the budget's threads (one with `serial`) into `folder`, and
    // saved; no error, no internal error.  A failed run is fatal to the case (callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE): there are no stores to read.
    void annotate(const std::string& folder, bool serial, bool save = true)
    {
        gen_set_project_dir_path(folder);
        MSG_TEST_CAPTURE capture;
        std::string error;
        ASSERT_TRUE(ombrel_e2e_annotate_all(*m_design, serial, save, &error)) << error;
        EXPECT_EQ(refusals(capture), "");
    }

    int m_part = -1;
    std::unique_ptr<DESIGN_GEN_DESIGN> m_design;
    std::vector<dat_timing_models> m_models;
};

std::string case_name(const GROUP& row, const char* what)
{
    return std::string(what) + "_" + row.group;
}

// The delay arcs of an atom's timing node ("ARC ..." and "REGISTER ..." lines of its dump, by
// what they key), with their values.
std::map<std::string, double> cell_arcs(TIS_MANAGER* store, int atom_id)
{
    std::map<std::string, double> arcs;
    const DTM_NODE* node = store->get_dtm_node(static_cast<unsigned>(atom_id));
    if (node == nullptr)
        return arcs;
    std::ostringstream dump;
    node->dump(dump, 1, 1.0, 1.0);
    std::istringstream lines(dump.str());
    std::string line, parent;
    while (std::getline(lines, line))
    {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        if (line.compare(text, 5, "NODE ") == 0)
            parent = line;
        const std::size_t equals = line.find(" = ");
        if (equals != std::string::npos &&
            (line.compare(text, 4, "ARC ") == 0 || line.compare(text, 9, "REGISTER ") == 0))
            arcs[parent + "|" + line.substr(0, equals)] = std::strtod(line.c_str() + equals + 3, nullptr);
    }
    return arcs;
}

// A timing node's own values and arcs (not those of its children), by the dump's text of each
// line's key, with their values.
std::map<std::string, double> own_data(const DTM_NODE* node)
{
    std::map<std::string, double> data;
    std::ostringstream dump;
    node->dump(dump, 1, 1.0, 1.0);
    std::istringstream lines(dump.str());
    std::string line;
    std::getline(lines, line);  // the node itself
    while (std::getline(lines, line))
    {
        const std::size_t text = line.find_first_not_of(' ');
        if (text == std::string::npos)
            continue;
        if (line.compare(text, 5, "NODE ") == 0)
            break;
        const std::size_t equals = line.find(" = ");
        if (equals != std::string::npos)
            data[line.substr(text, equals - text)] = std::strtod(line.c_str() + equals + 3, nullptr);
    }
    return data;
}

// The own values and arcs of every node of a timing-model tree that has arcs, by node id.
void index_templates(const DTM_NODE* node, std::multimap<int, std::map<std::string, double>>* templates)
{
    std::map<std::string, double> data = own_data(node);
    if (std::any_of(data.begin(), data.end(), [](const auto& entry) { return entry.first.compare(0, 4, "ARC ") == 0; }))
        templates->emplace(static_cast<int>(node->get_id()), std::move(data));
    for (int i = 0; i < node->get_child_count(); ++i)
        index_templates(node->get_child(i), templates);
}

// The atoms whose timing node has arcs that no node of the generator's own tree of the model
// (with the node's id) gives with the same values, counted by type; empty when there are none.
// Atoms of the `adjusted` types are left out: their calculators add the delays of the atom's
// settings to the timing model's.  `compared` counts the atoms compared.
std::string cell_delays_unlike_the_timing_model(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store,
                                                dat_timing_models model, const std::vector<CDB_ATOM_TYPE>& adjusted,
                                                std::size_t* compared)
{
    std::multimap<int, std::map<std::string, double>> templates;
    {
        const std::unique_ptr<DTM_NODE> tree(design_gen_timing_tree(design.get_family(), model));
        index_templates(tree.get(), &templates);
    }
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    std::map<std::string, int> unlike;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        const DTM_NODE* node = atom != nullptr ? store->get_dtm_node(static_cast<unsigned>(id)) : nullptr;
        if (node == nullptr || std::find(adjusted.begin(), adjusted.end(), atom->get_atom_type()) != adjusted.end())
            continue;
        const std::map<std::string, double> data = own_data(node);
        if (std::none_of(data.begin(), data.end(), [](const auto& entry) { return entry.first.compare(0, 4, "ARC ") == 0; }))
            continue;
        ++*compared;
        const auto [first, last] = templates.equal_range(static_cast<int>(node->get_id()));
        // Every value of the template, the store's the same.
        const bool found = std::any_of(first, last, [&data](const auto& candidate) {
            return std::all_of(candidate.second.begin(), candidate.second.end(), [&data](const auto& entry) {
                const auto it = data.find(entry.first);
                return it != data.end() && it->second == entry.second;
            });
        });
        if (!found)
            ++unlike[cdb_get_atom_type_debug_string(atom->get_atom_type())];
    }
    std::string types;
    for (const auto& [type, count] : unlike)
        types += (types.empty() ? "cell delays unlike the timing model's: " : ", ") + std::to_string(count) + " " + type;
    return types;
}

// The atoms that lack the cell delays of their kind (no timing node, or one without data),
// counted by type; empty when there are none.
std::string atoms_without_cell_delays(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store,
                                      const std::vector<CDB_ATOM_TYPE>& untimed = {})
{
    CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
    std::map<std::string, int> without;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        if (atom == nullptr || has_no_cell_delays(atom) ||
            std::find(untimed.begin(), untimed.end(), atom->get_atom_type()) != untimed.end())
            continue;
        const DTM_NODE* node = store->get_dtm_node(static_cast<unsigned>(id));
        std::ostringstream dump;
        if (node != nullptr)
            node->dump(dump, 0, 1.0, 1.0);
        const std::string text = dump.str();
        if (node == nullptr || std::count(text.begin(), text.end(), '\n') < 2)
            ++without[cdb_get_atom_type_debug_string(atom->get_atom_type())];
    }
    std::string types;
    for (const auto& [type, count] : without)
        types += (types.empty() ? "atoms without cell delays: " : ", ") + std::to_string(count) + " " + type;
    return types;
}

// The worst interconnect delay of every routed connection of the design.
std::vector<int> connection_delays(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store)
{
    std::vector<int> delays;
    for (std::int64_t i = 0; i < design.get_net_count(); ++i)
        for (const CDB_ATOM_ITERM* sink : design.get_net(i).sinks)
            delays.push_back(store->get_worst_iterm_delay(sink));
    return delays;
}

// The wires of the routed nets (the elements between a net's output pin and its sinks that have
// a wire's resistance and capacitance) whose interconnect delay in the store is not above zero,
// counted by routing-element type; empty when there are none.
std::string wires_without_delay(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store)
{
    const CDB_RE_NETLIST* routing = design.get_re_netlist();
    auto type_of = [routing](unsigned gid) {
        const CDB_RE_NODE* node = routing->get_re_node(gid);
        return node != nullptr ? static_cast<int>(node->get_re_type()) : -1;
    };
    std::map<std::pair<int, int>, int> without;
    for (std::int64_t i = 0; i < design.get_net_count(); ++i)
    {
        const DESIGN_GEN_NET net = design.get_net(i);
        for (const DESIGN_GEN_RC_ELEMENT& element : net.elements)
        {
            if (element.parent < 0 || element.sink != nullptr || element.r_ohm <= 0 || element.c_ff <= 0)
                continue;
            const CDB_RE_NODE* node = routing->get_re_node(element.gid);
            const CDB_RE_OBJECT* input = node != nullptr ? node->get_single_iterm() : nullptr;
            int rise = DTM_ILLEGAL_DELAY, fall = DTM_ILLEGAL_DELAY, min_rise = 0, min_fall = 0;
            if (input != nullptr)
                store->get_re_delay_value(input, TIS_BASE_DELAY, &rise, &fall, &min_rise, &min_fall);
            if (rise == DTM_ILLEGAL_DELAY || fall == DTM_ILLEGAL_DELAY || rise <= 0 || fall <= 0)
                ++without[{type_of(element.gid), type_of(net.elements[static_cast<std::size_t>(element.parent)].gid)}];
        }
    }
    std::string types;
    for (const auto& [types_of, count] : without)
        types += (types.empty() ? "wires without delay: " : ", ") + std::to_string(count) + " of routing-element type " +
                 std::to_string(types_of.first) + " after type " + std::to_string(types_of.second);
    return types;
}

// The interconnect RC parameters (resistance, the two layers' capacitance) that the store does
// not answer with a positive value, by kind, or with the internal error it ends in; empty when
// it answers them all.
std::string interconnect_parameters_unanswered(TIS_MANAGER* store)
{
    static const char* const kinds[] = {"resistance", "M5 capacitance", "M6 capacitance"};
    std::string text;
    for (int kind = TIS_INTERCONNECT_RESISTANCE; kind <= TIS_INTERCONNECT_M6_CAPACITANCE; ++kind)
    {
        std::string failure;
        try
        {
            const float value = store->get_interconnect_parameter(static_cast<tis_interconnect_parameters>(kind));
            if (!(value > 0.0f))
                failure = std::to_string(value);
        }
        catch (const MSG_FATAL_INTERNAL_ERROR& e)
        {
            failure = "internal error \"" + e.text() + "\"";
        }
        if (!failure.empty())
            text += (text.empty() ? "interconnect parameters unanswered: " : ", ") + std::string(kinds[kind]) + " " +
                    failure;
    }
    return text;
}

// The maximum delays of every arc of every hard block of the flow, block by block; a missing arc
// or value is a failure.
std::vector<float> hard_block_delays(const DESIGN_GEN_DESIGN& design, TIS_MANAGER* store)
{
    std::vector<float> delays;
    for (const DESIGN_GEN_TIMED_BLOCK& block : design.get_hard_blocks())
    {
        for (const auto& [from, to] : block.arcs)
        {
            TAPI_TIMING_EDGE_DELAYS arc;
            EXPECT_TRUE(store->get_cell_delay(&arc, block.atom, from, to))
                << "no arc of the hard block " << block.atom->get_id() << " (netlist type " << block.netlist_type
                << ")";
            for (int i = TAPI_DELAY_MAX_RR; i <= TAPI_DELAY_MAX_FF; ++i)
            {
                EXPECT_GT(arc.m_delays[i], 0.0f) << "hard block " << block.atom->get_id() << " delay " << i;
                delays.push_back(arc.m_delays[i]);
            }
        }
    }
    return delays;
}

TEST_P(OmbrelE2e, EveryAtomAndConnectionHasItsDelaysInEveryModel)
{
    const std::string folder = case_folder(case_name(GetParam(), "delays"));
    ASSERT_NO_FATAL_FAILURE(annotate(folder, false));
    std::map<dat_timing_models, std::vector<int>> connections;
    std::map<dat_timing_models, std::vector<float>> hard_blocks;
    for (dat_timing_models model : m_models)
    {
        SCOPED_TRACE(model_name(model));
        TIS_MANAGER* store = ombrel_e2e_store(model);
        ASSERT_NE(store, nullptr);
        write_text(folder + "/paths_" + model_name(model) + ".txt", ombrel_e2e_paths(*m_design, store, 20));
        // Every atom has the timing node of its kind with delays in it.
        EXPECT_EQ(atoms_without_cell_delays(*m_design, store, GetParam().untimed), "");
        // ... and a sample of them the values the generator wrote into the timing model.
        std::size_t compared = 0;
        EXPECT_EQ(cell_delays_unlike_the_timing_model(*m_design, store, model, GetParam().adjusted, &compared), "");
        EXPECT_GT(compared, 0u);
        // Every routed connection has its interconnect delay.
        connections[model] = connection_delays(*m_design, store);
        const std::vector<int>& delays = connections[model];
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(std::count(delays.begin(), delays.end(), DTM_ILLEGAL_DELAY), 0);
        EXPECT_EQ(std::count_if(delays.begin(), delays.end(), [](int d) { return d <= 0; }), 0);
        // ... and every wire on the way to it its own delay.
        EXPECT_EQ(wires_without_delay(*m_design, store), "");
        // Every hard block of the flow has its arcs.
        hard_blocks[model] = hard_block_delays(*m_design, store);
        // The model's interconnect RC parameters, with no INI file.
        EXPECT_EQ(interconnect_parameters_unanswered(store), "");
    }
    if (GetParam().group == std::string("C"))
    {
        EXPECT_FALSE(m_design->get_hard_blocks().empty()) << "a design of group C without hard blocks of the flow";
    }
    // The slow model's delays are at least the fast model's (in size: a negative hold time is
    // larger in the slow model too).
    if (connections.count(DAT_TIMING_MODEL_SLOW) != 0 && connections.count(DAT_TIMING_MODEL_FAST) != 0)
    {
        CDB_ATOM_NETLIST* netlist = m_design->get_atom_netlist();
        std::size_t arcs = 0, faster = 0;
        for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        {
            const std::map<std::string, double> slow = cell_arcs(ombrel_e2e_store(DAT_TIMING_MODEL_SLOW), id);
            const std::map<std::string, double> fast = cell_arcs(ombrel_e2e_store(DAT_TIMING_MODEL_FAST), id);
            for (const auto& [key, value] : slow)
            {
                const auto it = fast.find(key);
                if (it == fast.end())
                    continue;
                ++arcs;
                faster += std::fabs(value) < std::fabs(it->second);
            }
        }
        EXPECT_GT(arcs, 0u);
        EXPECT_EQ(faster, 0u) << "cell delays faster in the slow model than in the fast one";
        const std::vector<int>& slow = connections[DAT_TIMING_MODEL_SLOW];
        const std::vector<int>& fast = connections[DAT_TIMING_MODEL_FAST];
        ASSERT_EQ(slow.size(), fast.size());
        std::size_t below = 0;
        for (std::size_t i = 0; i < slow.size(); ++i)
            below += slow[i] < fast[i];
        EXPECT_EQ(below, 0u) << "connections faster in the slow model than in the fast one";
        const std::vector<float>& slow_arcs = hard_blocks[DAT_TIMING_MODEL_SLOW];
        const std::vector<float>& fast_arcs = hard_blocks[DAT_TIMING_MODEL_FAST];
        ASSERT_EQ(slow_arcs.size(), fast_arcs.size());
        EXPECT_TRUE(std::equal(slow_arcs.begin(), slow_arcs.end(), fast_arcs.begin(), std::greater_equal<float>()))
            << "hard-block arcs faster in the slow model than in the fast one";
    }
}

TEST_P(OmbrelE2e, RcNetworksOfRoutedNetsAgreeWithNgspice)
{
    const std::string ngspice = e2e_find_ngspice();
    const std::string folder = case_folder(case_name(GetParam(), "ngspice"));
    const dat_timing_models model = m_models.front();
    const std::string cache = folder + "/rc_" + model_name(model) + ".cache";
    nlspc_test_set_interp_cache_file(model, cache);
    gen_set_project_dir_path(folder);
    {
        MSG_TEST_CAPTURE capture;
        std::string error;
        ASSERT_TRUE(ombrel_e2e_annotate(*m_design, model, false, &error)) << error;
        EXPECT_EQ(refusals(capture), "");
    }
    nlspc_test_set_interp_cache_file(model, "");
    std::vector<E2E_RC_CIRCUIT> circuits;
    ASSERT_TRUE(e2e_read_interp_cache(read_bytes(cache), &circuits)) << cache;
    ASSERT_FALSE(circuits.empty());
    if (!outside_tool_installed(OUTSIDE_TOOL::NGSPICE, "the RC networks in " + cache + " are not simulated again"))
        return;
    // The stages behind the interconnect delays of every model (each with its corner), rebuilt
    // from the installed interface alone.
    for (dat_timing_models each : m_models)
    {
        SCOPED_TRACE(model_name(each));
        E2E_RC_AGREEMENT agreement;
        std::string error;
        const std::string decks = folder + "/" + model_name(each);
        fs::create_directories(decks);
        ASSERT_TRUE(e2e_check_rc_stages_with_ngspice(*m_design, each, ngspice, decks, 12, &agreement, &error)) << error;
        std::printf("%s: %d routing elements, %d decks on ngspice, worst difference %.3g %%\n",
                    model_name(each).c_str(), agreement.elements, agreement.decks, 100.0 * agreement.worst);
        EXPECT_GT(agreement.elements, 0);
        EXPECT_EQ(agreement.failures, "") << "worst difference " << agreement.worst;
    }
}

TEST_P(OmbrelE2e, OneAndAllThreadsGiveByteIdenticalStores)
{
    const std::string serial = case_folder(case_name(GetParam(), "threads_1"));
    const std::string parallel = case_folder(case_name(GetParam(), "threads_all"));
    ASSERT_NO_FATAL_FAILURE(annotate(serial, true));
    ASSERT_NO_FATAL_FAILURE(annotate(parallel, false));
    const std::map<std::string, std::string> one = folder_contents(serial);
    const std::map<std::string, std::string> all = folder_contents(parallel);
    ASSERT_FALSE(one.empty());
    ASSERT_EQ(one.size(), all.size());
    for (const auto& [name, bytes] : one)
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(all.count(name), 1u);
        EXPECT_TRUE(bytes == all.at(name)) << "the stores differ";
    }
}

TEST_P(OmbrelE2e, SavedStoresAnswerTheSameInAFreshProcess)
{
    const std::string folder = case_folder(case_name(GetParam(), "fresh_process"));
    ASSERT_NO_FATAL_FAILURE(annotate(folder, false));
    // The digests of every model's answers, and of the first model's answers with one answer
    // changed: the last connection's worst delay one larger.
    std::string digests, one_changed;
    for (dat_timing_models model : m_models)
    {
        std::string dump = ombrel_e2e_dump(*m_design, ombrel_e2e_store(model));
        ASSERT_GT(dump.size(), 0u);
        digests += ombrel_e2e_answer_digest(model_name(model), dump);
        if (model != m_models.front())
            continue;
        const std::size_t worst = dump.rfind(" worst ");
        ASSERT_NE(worst, std::string::npos);
        const std::size_t value = worst + 7;
        const std::size_t end = dump.find('\n', value);
        const long delay = std::strtol(dump.c_str() + value, nullptr, 10);
        dump.replace(value, end - value, std::to_string(delay + 1));
        one_changed = ombrel_e2e_answer_digest(model_name(model), dump);
    }
    EXPECT_TRUE(ombrel_e2e_write_file(folder + "/answers.md5", digests));
    const std::string reread = folder + "/reread";
    fs::create_directories(reread);
    ASSERT_EQ(run({E2E_QUERY_PROGRAM, std::to_string(m_part), std::to_string(DESIGN_ATOMS), folder, reread}), 0);
    const std::string answered = read_bytes(reread + "/answers.md5");
    EXPECT_EQ(answered, digests) << "compare " << folder << "/answers.md5 with " << reread << "/answers.md5";
    // The comparison sees one changed answer.
    EXPECT_EQ(answered.find(one_changed), std::string::npos) << one_changed;
}

TEST_P(OmbrelE2e, MovingOneAtomChangesOnlyTheDelaysOfItsConnections)
{
    const std::string folder = case_folder(case_name(GetParam(), "move"));
    ASSERT_NO_FATAL_FAILURE(annotate(folder, false, false));
    std::map<dat_timing_models, std::vector<int>> before;
    for (dat_timing_models model : m_models)
        before[model] = connection_delays(*m_design, ombrel_e2e_store(model));
    // A logic cell with connections: the first atom of the netlist that the generator moves.
    std::vector<std::int64_t> changed;
    std::vector<CDB_ATOM_NODE*> moved;
    std::string error;
    ASSERT_TRUE(ombrel_e2e_move_logic_cells(*m_design, 1, &moved, &changed, &error)) << error;
    // Not installed again: an install replaces the timing data that the stores and the kept
    // delay trees were computed from; the moved atom's routing elements are the new netlist's.
    const std::set<std::int64_t> touched(changed.begin(), changed.end());
    for (dat_timing_models model : m_models)
    {
        SCOPED_TRACE(model_name(model));
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(ombrel_e2e_reannotate(*m_design, model, moved, false, &error)) << error;
        EXPECT_EQ(refusals(capture), "");
        const std::vector<int> after = connection_delays(*m_design, ombrel_e2e_store(model));
        ASSERT_EQ(after.size(), before[model].size());
        std::size_t index = 0, changed_elsewhere = 0, changed_here = 0;
        for (std::int64_t i = 0; i < m_design->get_net_count(); ++i)
            for (std::size_t s = 0; s < m_design->get_net(i).sinks.size(); ++s, ++index)
            {
                const bool differs = after[index] != before[model][index];
                if (touched.count(i) == 0)
                    changed_elsewhere += differs;
                else
                    changed_here += differs;
            }
        EXPECT_EQ(changed_elsewhere, 0u) << "delays changed on nets the move did not touch";
        EXPECT_GT(changed_here, 0u) << "the moved atom's connections kept their delays";
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, OmbrelE2e, ::testing::ValuesIn(k_groups),
                         [](const ::testing::TestParamInfo<GROUP>& info) { return std::string(info.param.group); });

// Records, without adding anything, the atom types the family has of each kind: the types the
// generator takes in turn for the atoms of that kind.
class TYPES_OF_EVERY_KIND final : public DESIGN_GEN_EXTENSION
{
public:
    bool extend(DESIGN_GEN_DRAFT& draft, std::string*) override
    {
        for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
            m_types[static_cast<std::size_t>(k)] = draft.get_atom_types(static_cast<DESIGN_GEN_KIND>(k));
        return true;
    }
    const std::vector<CDB_ATOM_TYPE>& of(int kind) const { return m_types[static_cast<std::size_t>(kind)]; }

private:
    std::array<std::vector<CDB_ATOM_TYPE>, DESIGN_GEN_KIND_COUNT> m_types;
};

// A design of the part with its share of `atoms` per kind, every kind it has with at least as
// many atoms as the family has types of that kind, so that every type the generator places is
// there.  Installed; null with `error` when it cannot be made.
std::unique_ptr<DESIGN_GEN_DESIGN> design_of_every_type(int part, std::int64_t atoms, std::string* error)
{
    const auto types = std::make_shared<TYPES_OF_EVERY_KIND>();
    DESIGN_GEN_REQUEST probe;
    if (!design_gen_request_for_size(part, 100, &probe, error))
        return nullptr;
    probe.extensions.push_back(types);
    if (design_gen_build(probe, error) == nullptr)
        return nullptr;
    DESIGN_GEN_REQUEST request;
    if (!design_gen_request_for_size(part, atoms, &request, error))
        return nullptr;
    for (int k = DESIGN_GEN_RAM; k < DESIGN_GEN_KIND_COUNT; ++k)
        if (request.counts[static_cast<std::size_t>(k)] > 0)
            request.counts[static_cast<std::size_t>(k)] =
                std::max(request.counts[static_cast<std::size_t>(k)], static_cast<int>(types->of(k).size()));
    std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, error);
    if (design == nullptr)
        return nullptr;
    std::set<CDB_ATOM_TYPE> placed;
    CDB_ATOM_NETLIST* netlist = design->get_atom_netlist();
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
        if (const CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
            placed.insert(atom->get_atom_type());
    for (int k = 0; k < DESIGN_GEN_KIND_COUNT; ++k)
        for (CDB_ATOM_TYPE type : types->of(k))
            if (request.counts[static_cast<std::size_t>(k)] > 0 && placed.count(type) == 0)
                *error += std::string(error->empty() ? "" : ", ") + cdb_get_atom_type_debug_string(type) + " (" +
                          design_gen_kind_name(static_cast<DESIGN_GEN_KIND>(k)) + ")";
    if (!error->empty())
    {
        *error = "types the design does not place: " + *error;
        return nullptr;
    }
    if (!design->install(error))
        return nullptr;
    return design;
}

// Every family of the groups: a design of the family's part with an atom of every type the
// generator places, annotated for every timing model, every atom with the cell delays of its kind
// and every routed connection with its interconnect delay.
class OmbrelE2eFamily : public ::testing::TestWithParam<int>
{
};

TEST_P(OmbrelE2eFamily, EveryAtomTypeAndConnectionHasItsDelays)
{
    const auto group = std::find_if(std::begin(k_groups), std::end(k_groups), [](const GROUP& g) {
        return std::find(g.families.begin(), g.families.end(), GetParam()) != g.families.end();
    });
    ASSERT_NE(group, std::end(k_groups)) << "family " << GetParam() << " is in no group";
    const int part = group_part(GROUP{"", {GetParam()}, {}, {}});
    ASSERT_GE(part, 0) << "the generator has no part of family " << GetParam();
    std::string error;
    const std::unique_ptr<DESIGN_GEN_DESIGN> design = design_of_every_type(part, FAMILY_ATOMS, &error);
    ASSERT_NE(design, nullptr) << error;
    ASSERT_EQ(unrouted_atoms(*design), "");
    gen_set_project_dir_path(case_folder("family_" + std::to_string(GetParam())));
    {
        MSG_TEST_CAPTURE capture;
        ASSERT_TRUE(ombrel_e2e_annotate_all(*design, false, false, &error)) << error;
        EXPECT_EQ(refusals(capture), "");
    }
    for (dat_timing_models model : ombrel_e2e_models())
    {
        SCOPED_TRACE(model_name(model));
        TIS_MANAGER* store = ombrel_e2e_store(model);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(atoms_without_cell_delays(*design, store, group->untimed), "");
        const std::vector<int> delays = connection_delays(*design, store);
        ASSERT_FALSE(delays.empty());
        EXPECT_EQ(std::count_if(delays.begin(), delays.end(), [](int d) { return d == DTM_ILLEGAL_DELAY || d <= 0; }),
                  0);
        EXPECT_EQ(wires_without_delay(*design, store), "");
        EXPECT_EQ(interconnect_parameters_unanswered(store), "");
    }
}

std::vector<int> every_family()
{
    std::vector<int> families;
    for (const GROUP& group : k_groups)
        families.insert(families.end(), group.families.begin(), group.families.end());
    return families;
}

INSTANTIATE_TEST_SUITE_P(Families, OmbrelE2eFamily, ::testing::ValuesIn(every_family()),
                         [](const ::testing::TestParamInfo<int>& info) { return "family_" + std::to_string(info.param); });
}  // namespace

namespace
{
// Bad input, each row on a fresh design of group B's device: one clear error message (a refused
// object used again: one more for each use), no internal error, no store file written (a saved
// store stays as it was).  Saved stores that are no longer current are not read by a fresh
// process, which is told why: the stores a process invalidated right before it was killed, and
// those kept over a change of the design, which answer as the changed design's own full run
// once the process computed them again.  A save that loses the list's lock changes nothing, also
// when its process ends, and its process vouches for no store of the design before its change.
// A store vouches for the design it was computed or read for, whenever it was created and
// whatever design is open when it is saved: that design's process reads it, another's is told.
TEST(OmbrelE2eBadInput, OneMessageNoInternalErrorNothingHalfWritten)
{
    enum KIND
    {
        FOREIGN_ATOM,       // an atom of a type the family does not have
        NET_OFF_DEVICE,     // a net routed through an element that is not on the die
        TRUNCATED_STORE,    // a saved store cut in half, then read
        UNREADABLE_FOLDER,  // the project folder is a file: the stores cannot be saved there
        SAVE_SYNC_FAILS,    // saved stores saved again while every whole-file write fails to sync
        SAVE_RENAME_FAILS,  // ... or fails to put the written file in place
        SAVE_OUT_OF_MEMORY, // ... or meets an allocation failure once its temporary is made
        REFUSED_HOLDER,     // the RC simulation that a net off the die refused, used for one net
        WRONG_FAMILY,       // the run's factory is of another family than the design
        OUTSIDE_FAMILY,     // the run's factory is of a family value outside the enumeration
        STALE_STORE,        // the stores saved for a 3,000-atom design of the part, read with the row's open
        SWAPPED_FILES,      // the saved slow and fast stores' files swapped, then read
        KILLED_AFTER_INVALIDATING,  // a process read the stores, invalidated them, was killed; another reads
        KEPT_OVER_A_MOVE,   // the stores read, two cells moved, the slow store alone computed again, all
                            // saved; a process of the moved design reads them
        FASTEST_SLOW_ALONE, // the fastest-slow model computed with no slow store in memory
        SAVE_LOCK_LOST,     // a process of the moved design computes the slow store and saves it while
                            // its list's lock is lost, and ends; a process of the saved design reads
        CREATED_BEFORE_INSTALL,     // a process creates every store, then installs the design, computes
                                    // and saves them; read with another design open
        INCREMENTAL_THEN_DECLARED,  // saved, two cells moved, every store computed again incrementally,
                                    // declared valid and saved; a process of the saved design reads,
                                    // then one of the moved design
        READ_VALID_SAVED_AFTER_MOVE,  // the stores read, two cells moved, all saved; a process of the
                                      // moved design reads, then one of the saved design
        FASTEST_SLOW_BEFORE_SLOW,   // every store created, the fastest-slow model computed first
        FASTEST_SLOW_UNPREPARED,    // the fastest-slow store alone created, and a calculator asked of it
                                    // before the store is prepared
        LENT_TREE_DELETED,          // the slow store computed, another design installed (which deletes the
                                    // timing-model tree the store was lent), then a calculator, a
                                    // routing-delay engine and a run of an engine made before asked of
                                    // the store, and the store saved
        HOLDERS_MADE_BEFORE,        // the slow store computed, a calculator and a routing-delay engine
                                    // made of it, another design installed and the store lent the new
                                    // tree, then the calculator walks and the engine runs
        READ_INTO_CREATED_STORE,    // the stores saved valid; the slow store created and prepared with
                                    // its corner and temperature, read, then saved
        REFUSED_CORNER,             // a calculator asked for corner 0 of a store set to corner 0, and
                                    // for corner 9999 of a store prepared with its corner and of one
                                    // set to 9999; group C's hard blocks annotated on a store set to 0
        ARCS_WITHOUT_PORT,          // a caller adds arcs between ports with no logical equivalent to
                                    // each hard-block type of group C's design at its slow corner;
                                    // the hard blocks of the slow store are annotated
    };
    // The hard-block types of group C's design that the arcs without port reach.
    constexpr std::size_t ARCS_WITHOUT_PORT_TYPES = 10;
    struct ROW
    {
        KIND kind;
        const char* name;
        const char* message;  // a text of the error
        std::size_t errors = 1;
    } rows[] = {
        {FOREIGN_ATOM, "foreign_atom", "has no timing model in device family"},
        {NET_OFF_DEVICE, "net_off_device", "not on the device"},
        // Refused when made, then each of the fitter's two calls for a net and the two gap-delay
        // queries refused.
        {REFUSED_HOLDER, "refused_holder", "annotate_vpr_delay_tree is not done", 5},
        {WRONG_FAMILY, "wrong_family", "cannot time a design of device family"},
        // Unsupported: the factory makes nothing, which is no error (its debug lines say why).
        {OUTSIDE_FAMILY, "outside_family", "", 0},
        {TRUNCATED_STORE, "truncated_store", "tiscmp.slow"},
        // The store database's own list is the first file it cannot write there.
        {UNREADABLE_FOLDER, "unreadable_folder", "/project/top.tis_db_list cannot be used"},
        {SAVE_SYNC_FAILS, "save_sync_fails", "cannot flush"},
        {SAVE_RENAME_FAILS, "save_rename_fails", "cannot rename"},
        {SAVE_OUT_OF_MEMORY, "save_out_of_memory", "there is not enough memory to write it"},
        {STALE_STORE, "stale_store", "is not read: it was computed for another design, routing, device or switch settings than the open one"},
        {SWAPPED_FILES, "swapped_files", "is not read: it holds the store of timing model fast at corner "},
        // Read by another process, which is told.
        {KILLED_AFTER_INVALIDATING, "killed_after_invalidating", "", 0},
        {KEPT_OVER_A_MOVE, "kept_over_a_move", "", 0},
        {SAVE_LOCK_LOST, "save_lock_lost", "", 0},
        {CREATED_BEFORE_INSTALL, "created_before_install", "", 0},
        {INCREMENTAL_THEN_DECLARED, "incremental_then_declared", "", 0},
        {READ_VALID_SAVED_AFTER_MOVE, "read_valid_saved_after_move", "", 0},
        // Its PLL delay chain settings are those of the slow store, which has none yet.
        {FASTEST_SLOW_BEFORE_SLOW, "fastest_slow_before_slow",
         "The delays of timing model fastest_slow are not computed: while the timing store of timing model "
         "fastest_slow is in memory they take its PLL delay chain settings from the timing store of timing model "
         "slow, which has no timing root node yet"},
        {FASTEST_SLOW_UNPREPARED, "fastest_slow_unprepared",
         "The delays of timing model fastest_slow are not computed: while the timing store of timing model "
         "fastest_slow is in memory they take its PLL delay chain settings from the timing store of timing model "
         "slow, which is not in memory"},
        // Its PLL delay chain settings are the slow model's, which it cannot have.
        {FASTEST_SLOW_ALONE, "fastest_slow_alone",
         "The delays of timing model fastest_slow are not computed: while the timing store of timing model "
         "fastest_slow is in memory they take its PLL delay chain settings from the timing store of timing model "
         "slow, which is not in memory"},
        // Each refused before a node of the freed tree is read (the sanitized build and valgrind see
        // such a read): the calculator, the engine asked for, the run of the engine made before, and
        // the save.
        {LENT_TREE_DELETED, "lent_tree_deleted",
         "its timing-model tree, lent by set_dat_run, was deleted by the device manager since (another design "
         "installed or the model unloaded); prepare and compute the store again",
         4},
        // The store's own tree is loaded: the walk and the run are refused for the trees the
        // calculator and the engine's family information managers kept, before any node is read.
        {HOLDERS_MADE_BEFORE, "holders_made_before",
         "its timing-model tree, lent by set_dat_run, was deleted by the device manager since (another design "
         "installed or the model unloaded); prepare and compute the store again",
         2},
        // The read says that it kept the caller's store, and the save of that store, which holds no
        // computation, does not replace the valid one.
        {READ_INTO_CREATED_STORE, "read_into_created_store",
         "that the caller created is in memory and is kept: nothing was read", 2},
        // One refusal per calculator asked for and of the hard-block annotation, and the set-up's
        // refusal of corner 9999.
        {REFUSED_CORNER, "refused_corner", "is not a corner of the timing models: create_atom_calc is refused", 5},
        // Every atom whose node the tree lacks is an unknown atom: one error for each atom type.
        // One error a hard-block type; the annotation goes on without the arcs.
        {ARCS_WITHOUT_PORT, "arcs_without_port", "have ports with no logical equivalent in the block: they are not used",
         ARCS_WITHOUT_PORT_TYPES},
    };
    const int part = group_part(k_groups[1]);
    ASSERT_GE(part, 0);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string folder = case_folder(std::string("bad_") + row.name);
        OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, 500);
        ASSERT_NE(made.design, nullptr) << made.error;
        DESIGN_GEN_DESIGN& design = *made.design;
        ASSERT_EQ(unrouted_atoms(design), "");
        std::string error;
        if (row.kind == FOREIGN_ATOM)
        {
            ASSERT_NE(design.add_foreign_atom(&error), nullptr) << error;
        }
        // The atom whose net leaves the die, as the error names it.
        std::string driver;
        if (row.kind == NET_OFF_DEVICE || row.kind == REFUSED_HOLDER)
        {
            ASSERT_TRUE(design.route_net_off_device(design.get_net_count() / 2, &error)) << error;
            const CDB_ATOM_NODE* atom = design.get_net(design.get_net_count() / 2).driver->get_my_node();
            driver = atom->get_string_hpath().empty() ? "#" + std::to_string(atom->get_id()) : atom->get_string_hpath();
        }
        if (row.kind == FOREIGN_ATOM || row.kind == NET_OFF_DEVICE || row.kind == REFUSED_HOLDER)
        {
            ASSERT_TRUE(design.install(&error)) << error;
        }
        std::string project = folder;
        if (row.kind == UNREADABLE_FOLDER)
        {
            project = folder + "/project";
            write_text(project, "a file where the project folder should be");
        }
        std::map<std::string, std::string> kept;
        const bool reads = row.kind == TRUNCATED_STORE || row.kind == STALE_STORE || row.kind == SWAPPED_FILES;
        // Two processes read: the first the row's reader, which is refused, and then one that reads
        // every store.
        const bool two_read = row.kind == INCREMENTAL_THEN_DECLARED || row.kind == READ_VALID_SAVED_AFTER_MOVE;
        const bool another_reads = row.kind == KILLED_AFTER_INVALIDATING || row.kind == KEPT_OVER_A_MOVE ||
                                   row.kind == SAVE_LOCK_LOST || row.kind == CREATED_BEFORE_INSTALL || two_read;
        const bool over_saved = reads || another_reads || row.kind == SAVE_SYNC_FAILS ||
                                row.kind == SAVE_RENAME_FAILS || row.kind == SAVE_OUT_OF_MEMORY ||
                                row.kind == READ_INTO_CREATED_STORE;
        // The reading process's arguments, and its folder for what it writes.
        const std::string reader = folder + "/reader";
        std::vector<std::string> query = {E2E_QUERY_PROGRAM, std::to_string(part), "500", folder, reader};
        if (over_saved)
        {
            gen_set_project_dir_path(folder);
            if (row.kind == CREATED_BEFORE_INSTALL)
            {
                const std::string saver = folder + "/saver";
                fs::create_directories(saver);
                ASSERT_EQ(run({E2E_QUERY_PROGRAM, std::to_string(part), "500", folder, saver, "create_first"}), 0)
                    << read_bytes(saver + "/told.txt");
            }
            else if (row.kind == STALE_STORE)
            {
                OMBREL_E2E_DESIGN larger = ombrel_e2e_make_design(part, DESIGN_ATOMS);
                ASSERT_NE(larger.design, nullptr) << larger.error;
                ASSERT_TRUE(ombrel_e2e_annotate_all(*larger.design, false, true, &error)) << error;
                ASSERT_TRUE(design.install(&error)) << error;
            }
            else
            {
                ASSERT_TRUE(ombrel_e2e_annotate_all(design, false, true, &error)) << error;
            }
            const std::map<std::string, std::string> saved = folder_contents(folder);
            for (const auto& [name, bytes] : saved)
            {
                const std::size_t slow = name.find("tiscmp.slow_");
                if (row.kind == TRUNCATED_STORE && slow != std::string::npos)
                    write_text(folder + "/" + name, bytes.substr(0, bytes.size() / 2));
                // Each slow file (store and record) takes the bytes of its fast namesake, and back.
                for (const auto& [other, other_bytes] : saved)
                    if (row.kind == SWAPPED_FILES && slow != std::string::npos &&
                        other.find("tiscmp.fast_") == slow &&
                        (name.find(".design") == std::string::npos) == (other.find(".design") == std::string::npos))
                    {
                        write_text(folder + "/" + name, other_bytes);
                        write_text(folder + "/" + other, bytes);
                    }
            }
            if (row.kind == KILLED_AFTER_INVALIDATING)
            {
                const std::string invalidator = folder + "/invalidator";
                fs::create_directories(invalidator);
                EXPECT_EQ(run({E2E_QUERY_PROGRAM, std::to_string(part), "500", folder, invalidator, "invalidate"}), -1)
                    << "not killed: " << read_bytes(invalidator + "/told.txt");
            }
            if (row.kind == KEPT_OVER_A_MOVE)
            {
                // Read as saved, then the design changes and only the slow store is computed
                // again: every store in memory is saved.
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                read_every_store(db);
                if (HasFatalFailure())
                    return;
                std::vector<CDB_ATOM_NODE*> moved;
                ASSERT_TRUE(ombrel_e2e_move_logic_cells(design, 2, &moved, nullptr, &error)) << error;
                ASSERT_TRUE(design.install(&error)) << error;
                ASSERT_TRUE(ombrel_e2e_annotate(design, DAT_TIMING_MODEL_SLOW, false, &error)) << error;
                db->write_tis_manager(static_cast<dat_timing_models>(5));
                query.push_back("move");
            }
            if (two_read)
            {
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                if (row.kind == READ_VALID_SAVED_AFTER_MOVE)
                {
                    // Read as valid for the saved design; kept, never computed again.
                    read_every_store(db);
                    if (HasFatalFailure())
                        return;
                }
                std::vector<CDB_ATOM_NODE*> moved;
                ASSERT_TRUE(ombrel_e2e_move_logic_cells(design, 2, &moved, nullptr, &error)) << error;
                ASSERT_TRUE(design.install(&error)) << error;
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                    for (dat_timing_models model : ombrel_e2e_models())
                    {
                        // Brought up to date for the moved design where they are, then declared.
                        ASSERT_TRUE(ombrel_e2e_reannotate(design, model, moved, false, &error)) << error;
                        db->set_valid_in_memory(model, DMGR_UTILITY::get_loaded_timing_model_enum(model));
                    }
                MSG_TEST_CAPTURE saving;
                db->write_tis_manager(static_cast<dat_timing_models>(5));
                // Each saved valid for the design it was computed or read for: nothing to tell.
                EXPECT_EQ(refusals(saving), "");
                for (const MSG_TEST_RECORD& m : saving.messages())
                    EXPECT_NE(m.id, 337024u) << m.text;
                // The refused reader is of the design the stores were not computed for.
                if (row.kind == READ_VALID_SAVED_AFTER_MOVE)
                    query.push_back("move");
            }
            // Its reader's design is another one of the part.
            if (row.kind == CREATED_BEFORE_INSTALL)
                query[2] = "501";
            kept = folder_contents(folder);
            if (row.kind == SWAPPED_FILES)
            {
                ASSERT_NE(kept, saved);
            }
        }
        gen_set_project_dir_path(project);
        MSG_TEST_CAPTURE capture;
        bool done = false;
        if (reads)
        {
            TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
            db->delete_tis_manager(DAT_TIMING_MODEL_SLOW);
            try
            {
                done = db->read_tis_manager(DAT_TIMING_MODEL_SLOW,
                                            DMGR_UTILITY::get_loaded_timing_model_enum(DAT_TIMING_MODEL_SLOW)) &&
                       db->get_tis_manager(DAT_TIMING_MODEL_SLOW) != nullptr;
            }
            catch (const MSG_FATAL_INTERNAL_ERROR& e)
            {
                ADD_FAILURE() << "internal error " << e.text();
            }
        }
        else if (row.kind == SAVE_LOCK_LOST)
        {
            const std::string saver = folder + "/saver";
            fs::create_directories(saver);
            done = run({E2E_QUERY_PROGRAM, std::to_string(part), "500", folder, saver, "save_lock_lost"}) == 0;
            const std::string told = read_bytes(saver + "/told.txt");
            const std::string refused = "error 337009: Timing store " + folder + "/top.tiscmp.slow_";
            const std::size_t at = told.find(refused);
            EXPECT_NE(at, std::string::npos) << told;
            if (at != std::string::npos)
            {
                EXPECT_NE(told.find("top.tis_db_list.lock was removed or replaced while it was written: not written", at),
                          std::string::npos)
                    << told;
            }
            // Every store it has is computed for its design: none on disk is one that it reads.
            std::string none_valid;
            for (dat_timing_models model : ombrel_e2e_models())
                none_valid += model_name(model) + " 0\n";
            EXPECT_EQ(read_bytes(saver + "/valid_on_disk.txt"), none_valid);
            fs::create_directories(reader);
            EXPECT_EQ(run(query), 0) << read_bytes(reader + "/told.txt");
        }
        else if (another_reads)
        {
            fs::create_directories(reader);
            done = run(query) == 0;
            const std::string told = read_bytes(reader + "/told.txt");
            if (two_read)
            {
                // The design the stores were computed or read for reads every one of them.
                const std::string reads_all = folder + "/reads_all";
                fs::create_directories(reads_all);
                std::vector<std::string> its_query = {E2E_QUERY_PROGRAM, std::to_string(part), "500", folder,
                                                      reads_all};
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                    its_query.push_back("move");
                EXPECT_EQ(run(its_query), 0) << read_bytes(reads_all + "/told.txt");
                EXPECT_EQ(read_bytes(reads_all + "/told.txt").find("error"), std::string::npos)
                    << read_bytes(reads_all + "/told.txt");
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                {
                    // As the moved design's own full run answers.
                    std::string full;
                    ASSERT_TRUE(ombrel_e2e_annotate_all(design, false, false, &error)) << error;
                    for (dat_timing_models model : ombrel_e2e_models())
                        full += ombrel_e2e_answer_digest(model_name(model),
                                                         ombrel_e2e_dump(design, ombrel_e2e_store(model)));
                    EXPECT_EQ(read_bytes(reads_all + "/answers.md5"), full);
                }
            }
            // Why each store is not read.
            const std::string why = row.kind == KILLED_AFTER_INVALIDATING
                                        ? "is not read: it was saved before the store was marked valid, or "
                                          "invalidated since"
                                        : "is not read: it was computed for another design, routing, device or switch settings than the open one";
            std::size_t said = 0;
            for (std::size_t at = told.find(why); at != std::string::npos; at = told.find(why, at + 1))
                ++said;
            // The first store not read stops the reader of the saved design (of the invalidated stores,
            // or of stores computed for the moved design); the reader of the moved design computes
            // each store it does not read.
            const std::size_t models = ombrel_e2e_models().size();
            EXPECT_EQ(said, row.kind == KILLED_AFTER_INVALIDATING || row.kind == INCREMENTAL_THEN_DECLARED ||
                                    row.kind == CREATED_BEFORE_INSTALL
                                ? 1u
                            : row.kind == READ_VALID_SAVED_AFTER_MOVE                                      ? models
                                                                                                           : models - 1)
                << told;
            if (row.kind == KEPT_OVER_A_MOVE)
            {
                // The moved design's own full run answers as the reader did.
                std::string full;
                ASSERT_TRUE(ombrel_e2e_annotate_all(design, false, false, &error)) << error;
                for (dat_timing_models model : ombrel_e2e_models())
                    full += ombrel_e2e_answer_digest(model_name(model), ombrel_e2e_dump(design, ombrel_e2e_store(model)));
                EXPECT_EQ(read_bytes(reader + "/answers.md5"), full);
            }
        }
        else if (row.kind == REFUSED_HOLDER)
        {
            const dat_timing_models model = ombrel_e2e_models().front();
            TIS_ADVANCED_SPICE_RC rc(design.get_family(), 1, design.get_atom_netlist()->get_chip_db_entry(), nullptr,
                                     model, true, nullptr);
            done = rc.get_info_manager() != nullptr;
            rc.set_fdi_body_info();
            s_tim_delay_tree_node pin{};
            rc.annotate_vpr_delay_tree(&pin);
            EXPECT_EQ(rc.get_index_for_gap_delay(CDB_RE_TYPE(1), 0, CDB_RE_TYPE(2), 0), -1);
            EXPECT_EQ(rc.get_dtm_enum_for_index(3), DTM_NONE);
        }
        else
        {
            std::unique_ptr<TEST_FILE_REPLACE_FAILURE> failing;
            if (row.kind == SAVE_SYNC_FAILS || row.kind == SAVE_RENAME_FAILS)
                failing = std::make_unique<TEST_FILE_REPLACE_FAILURE>(row.kind == SAVE_SYNC_FAILS ? "sync" : "rename");
            pdb_test_fail_write_allocation(row.kind == SAVE_OUT_OF_MEMORY);
            if (row.kind == FASTEST_SLOW_BEFORE_SLOW)
            {
                const dat_timing_models fastest_slow = static_cast<dat_timing_models>(2);
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
                for (dat_timing_models model : ombrel_e2e_models())
                    db->create_tis_manager(0, model);
                done = ombrel_e2e_annotate(design, fastest_slow, false, &error, -1, true);
                EXPECT_EQ(error, "no atom calculator for the design");
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
            }
            else if (row.kind == FASTEST_SLOW_UNPREPARED)
            {
                const dat_timing_models fastest_slow = static_cast<dat_timing_models>(2);
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
                db->create_tis_manager(0, fastest_slow);
                ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(fastest_slow));
                const TIS_FACTORY factory(design.get_family());
                try
                {
                    std::unique_ptr<TIS_ATOM_CALCULATOR> calc(factory.create_atom_calc(
                        fastest_slow, DMGR_UTILITY::get_loaded_timing_model_enum(fastest_slow),
                        design.get_atom_netlist()->get_chip_db_entry(), true));
                    done = calc != nullptr;
                }
                catch (const MSG_FATAL_INTERNAL_ERROR&)
                {
                    done = false;
                }
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
            }
            else if (row.kind == LENT_TREE_DELETED || row.kind == HOLDERS_MADE_BEFORE)
            {
                const dat_timing_models slow = DAT_TIMING_MODEL_SLOW;
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
                ASSERT_TRUE(ombrel_e2e_annotate(design, slow, false, &error)) << error;
                TIS_MANAGER* store = ombrel_e2e_store(slow);
                ASSERT_NE(store, nullptr);
                const DEV_TIMING_MODEL_ENUM corner = store->get_timing_corner();
                const TIS_FACTORY factory(design.get_family());
                CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
                CDB_CHIP_DB_ENTRY* chip = netlist->get_chip_db_entry();
                std::unique_ptr<TIS_ATOM_CALCULATOR> calc_before(factory.create_atom_calc(slow, corner, chip, true));
                std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> before(factory.create_tis_advanced_spice_rc_interface(
                    false, chip, nullptr, slow, store, false, nullptr, false, false, nullptr));
                ASSERT_NE(calc_before, nullptr);
                ASSERT_NE(before, nullptr);
                OMBREL_E2E_DESIGN other = ombrel_e2e_make_design(part, 500);
                ASSERT_NE(other.design, nullptr) << other.error;
                ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(slow));
                CDB_CHIP_DB_ENTRY* open = other.design->get_atom_netlist()->get_chip_db_entry();
                try
                {
                    if (row.kind == HOLDERS_MADE_BEFORE)
                    {
                        store->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(slow));
                        for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
                            if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
                                atom->accept(calc_before.get());
                        const bool ran = before->start_compute_delay_on_cdb_netlist(netlist, true, true);
                        done = calc_before->get_unknown_atom_count() == 0 || ran;
                    }
                    else
                    {
                        std::unique_ptr<TIS_ATOM_CALCULATOR> calc(factory.create_atom_calc(slow, corner, open, true));
                        std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> engine(
                            factory.create_tis_advanced_spice_rc_interface(false, open, nullptr, slow, store, false,
                                                                           nullptr, false, false, nullptr));
                        const bool ran = before->start_compute_delay_on_cdb_netlist(netlist, true, true);
                        db->write_tis_manager(slow);
                        done = calc != nullptr || engine != nullptr || ran ||
                               db->is_tis_manager_valid_on_disk(slow, corner);
                    }
                }
                catch (const MSG_FATAL_INTERNAL_ERROR& e)
                {
                    ADD_FAILURE() << "internal error " << e.text();
                }
                calc_before.reset();
                before.reset();
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
            }
            else if (row.kind == READ_INTO_CREATED_STORE || row.kind == REFUSED_CORNER)
            {
                // The slow store prepared as a caller prepares it, at the row's corner.
                const dat_timing_models slow = DAT_TIMING_MODEL_SLOW;
                TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("e2e");
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
                ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(slow));
                const DEV_TIMING_MODEL_ENUM corner = DMGR_UTILITY::get_loaded_timing_model_enum(slow);
                const TIS_FACTORY factory(design.get_family());
                CDB_CHIP_DB_ENTRY* chip = design.get_atom_netlist()->get_chip_db_entry();
                const auto prepare_of = [&](const TIS_FACTORY& of, DEV_TIMING_MODEL_ENUM store_corner) {
                    db->create_tis_manager(0, slow);
                    TIS_MANAGER* store = db->get_tis_manager(slow);
                    store->set_timing_corner(store_corner);
                    DEV_VOLTAGE_ENUM voltage{};
                    int temperature = 0;
                    if (DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(corner, &voltage, &temperature))
                        store->set_temperature(temperature);
                    store->set_device(of.create_tis_device(16));
                    store->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(slow));
                    return store;
                };
                const auto prepare = [&](DEV_TIMING_MODEL_ENUM store_corner) { prepare_of(factory, store_corner); };
                try
                {
                    if (row.kind == READ_INTO_CREATED_STORE)
                    {
                        prepare(corner);
                        EXPECT_TRUE(db->read_tis_manager(slow, corner));
                        db->write_tis_manager(slow);
                        // The valid store saved before is what is on disk still.
                        done = !db->is_tis_manager_valid_on_disk(slow, corner);
                    }
                    else
                    {
                        const DEV_TIMING_MODEL_ENUM none = static_cast<DEV_TIMING_MODEL_ENUM>(0);
                        const DEV_TIMING_MODEL_ENUM outside = static_cast<DEV_TIMING_MODEL_ENUM>(9999);
                        for (const auto& [store_corner, asked] :
                             {std::pair{none, none}, std::pair{corner, outside}, std::pair{outside, outside}})
                        {
                            prepare(store_corner);
                            std::unique_ptr<TIS_ATOM_CALCULATOR> calc(factory.create_atom_calc(slow, asked, chip, true));
                            done = done || calc != nullptr;
                            // A calculator handed out anyway is walked, as its caller would.
                            CDB_ATOM_NETLIST* netlist = design.get_atom_netlist();
                            for (int id = 0; calc != nullptr && id <= netlist->get_max_atom_id(); ++id)
                                if (CDB_ATOM_NODE* atom = netlist->get_atom_node(id))
                                    atom->accept(calc.get());
                            db->delete_tis_manager(slow);
                        }
                        // The hard blocks of a family that times them so, on a store set to corner 0.
                        OMBREL_E2E_DESIGN timed = ombrel_e2e_make_design(group_part(k_groups[2]), 500);
                        ASSERT_NE(timed.design, nullptr) << timed.error;
                        ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(slow));
                        TIS_MANAGER* store = prepare_of(TIS_FACTORY(timed.design->get_family()), none);
                        done = done || store->annotate_bcm_netlist(timed.design->get_atom_netlist()->get_chip_db_entry(), true);
                    }
                }
                catch (const MSG_FATAL_INTERNAL_ERROR& e)
                {
                    ADD_FAILURE() << "internal error " << e.text();
                }
                db->delete_tis_manager(static_cast<dat_timing_models>(5));
            }
            else if (row.kind == ARCS_WITHOUT_PORT)
            {
                OMBREL_E2E_DESIGN timed = ombrel_e2e_make_design(group_part(k_groups[2]), 500);
                ASSERT_NE(timed.design, nullptr) << timed.error;
                const dat_timing_models slow = DAT_TIMING_MODEL_SLOW;
                ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(slow));
                DEV_VOLTAGE_ENUM voltage{};
                int temperature = 0;
                ASSERT_TRUE(DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(
                    DMGR_UTILITY::get_loaded_timing_model_enum(slow), &voltage, &temperature));
                const BCM_CORNER corner{timed.design->get_device(), DMGR_UTILITY::get_speed_enum_for_model(slow),
                                        voltage, temperature, DMGR_UTILITY::get_grade_revision_enum_for_model(slow)};
                std::set<int> types;
                for (const DESIGN_GEN_TIMED_BLOCK& block : timed.design->get_hard_blocks())
                    types.insert(block.netlist_type);
                ASSERT_EQ(types.size(), ARCS_WITHOUT_PORT_TYPES);
                for (int type : types)
                {
                    BCM_TIMING_ARC arc{};
                    arc.m_source = 0x7ff0;
                    arc.m_destination = 0x7ff1;
                    for (float& delay : arc.m_delays.m_delays)
                        delay = 7.77e-10f;
                    bcm_add_arc(timed.design->get_family(), static_cast<TINFO_NETLIST_ENUM>(type), corner, arc);
                }
                try
                {
                    // The answer is no row's: the annotation is asked of the row's messages.
                    EXPECT_TRUE(ombrel_e2e_annotate(*timed.design, slow, false, &error)) << error;
                }
                catch (const MSG_FATAL_INTERNAL_ERROR& e)
                {
                    ADD_FAILURE() << "internal error " << e.text();
                }
            }
            else if (row.kind == FASTEST_SLOW_ALONE)
            {
                const dat_timing_models fastest_slow = static_cast<dat_timing_models>(2);
                const std::vector<dat_timing_models> models = ombrel_e2e_models();
                ASSERT_NE(std::find(models.begin(), models.end(), fastest_slow), models.end());
                ASSERT_EQ(DMGR_UTILITY::get_speed_enum_for_model(fastest_slow),
                          DMGR_UTILITY::get_speed_enum_for_model(DAT_TIMING_MODEL_SLOW));
                TIS_DB_MANAGER::get_instance("e2e")->delete_tis_manager(static_cast<dat_timing_models>(5));
                done = ombrel_e2e_annotate(design, fastest_slow, false, &error);
                EXPECT_EQ(error, "no atom calculator for the design");
                EXPECT_EQ(TIS_DB_MANAGER::get_instance("e2e")->get_tis_manager(fastest_slow), nullptr);
            }
            else
            // A factory of group A's first family, or of family value 0, for the design of group B.
            done = ombrel_e2e_annotate_all(design, false, true, &error,
                                           row.kind == WRONG_FAMILY     ? k_groups[0].families.front()
                                           : row.kind == OUTSIDE_FAMILY ? 0
                                                                        : -1);
            pdb_test_fail_write_allocation(false);
        }
        EXPECT_FALSE(done);
        std::size_t errors = 0, internal = 0;
        std::string texts;
        for (const MSG_TEST_RECORD& m : capture.messages())
        {
            errors += m.kind == MSG_TEST_ERROR;
            internal += m.kind == MSG_TEST_INTERNAL_ERROR;
            if (m.kind == MSG_TEST_ERROR)
                texts += m.text + "\n";
        }
        EXPECT_EQ(errors, row.errors) << texts;
        EXPECT_EQ(internal, 0u);
        EXPECT_NE(texts.find(row.message), std::string::npos) << texts;
        if (!driver.empty())
        {
            EXPECT_NE(texts.find("of the net driven by " + driver + " is not on the device"), std::string::npos)
                << texts;
        }
        if (over_saved)
            EXPECT_TRUE(folder_contents(folder) == kept) << "the saved stores changed";
        else
            for (const auto& [name, bytes] : folder_contents(folder))
                EXPECT_EQ(name.find("tiscmp"), std::string::npos) << name << " written";
    }
}
}  // namespace

namespace
{
// Adds an output buffer that logic drives and that drives no pad: the group's calculator stops
// on it with an internal error.
class OBUF_WITHOUT_PAD final : public DESIGN_GEN_EXTENSION
{
public:
    bool extend(DESIGN_GEN_DRAFT& draft, std::string* error) override
    {
        const std::vector<CDB_ATOM_TYPE> types = draft.get_atom_types(DESIGN_GEN_IO_OUTPUT);
        CDB_ATOM_NODE* logic = draft.add_atom(draft.get_atom_type(DESIGN_GEN_LOGIC), DESIGN_GEN_LOGIC, "drives", error);
        CDB_ATOM_NODE* obuf = nullptr;
        for (CDB_ATOM_TYPE type : types)
            if (obuf == nullptr && logic != nullptr)
                if (CDB_ATOM_NODE* atom = draft.add_atom(type, DESIGN_GEN_IO_OUTPUT, "lonely", error);
                    atom != nullptr && atom->is_io_obuf())
                    obuf = atom;
        return obuf != nullptr &&
               draft.connect(logic, DESIGN_GEN_OUTPUT_PORT, obuf, DB_INPUT_PORT_TYPE(9), 0, error);
    }
};

// A run of group A's device that stops on an internal error (a netlist the fitter could not
// have made) fails with the error, and the process goes on sound: the same device's sound design
// is annotated after it.
TEST(OmbrelE2eInternalError, AFailedRunLeavesTheProcessSound)
{
    const int part = group_part(k_groups[0]);
    ASSERT_GE(part, 0);
    const std::string folder = case_folder("internal_error");
    gen_set_project_dir_path(folder);
    {
        DESIGN_GEN_REQUEST request;
        std::string error;
        ASSERT_TRUE(design_gen_request_for_size(part, 500, &request, &error)) << error;
        request.reserve[DESIGN_GEN_LOGIC] = 1;
        request.reserve[DESIGN_GEN_IO_OUTPUT] = 2;
        request.extensions.push_back(std::make_shared<OBUF_WITHOUT_PAD>());
        std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, &error);
        ASSERT_NE(design, nullptr) << error;
        ASSERT_TRUE(design->install(&error)) << error;
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(ombrel_e2e_annotate_all(*design, false, true, &error));
        EXPECT_NE(error.find("internal error \"Invalid connectivity of the IO_OBUF\""), std::string::npos) << error;
    }
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, 500);
    ASSERT_NE(made.design, nullptr) << made.error;
    MSG_TEST_CAPTURE capture;
    std::string error;
    EXPECT_TRUE(ombrel_e2e_annotate_all(*made.design, false, true, &error)) << error;
    EXPECT_EQ(refusals(capture), "");
}
}  // namespace

namespace
{
// A caller that keeps a design of the device whose family times hard blocks in a global until its
// process ends, after annotating, moving a logic cell and annotating again, with an RC simulation
// made for single nets as the fitter makes one: the process ends with status 0 and its buffered
// report whole (nothing the libraries or the stand-ins keep is used after it is gone), run alone
// and under valgrind, which sees every such use.
void ombrel_e2e_exit_run(bool under_valgrind)
{
    const int part = group_part(k_groups[2]);
    ASSERT_GE(part, 0);
    {
        DESIGN_GEN_REQUEST request;
        std::string error;
        ASSERT_TRUE(design_gen_request_for_size(part, 100, &request, &error)) << error;
        const std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, &error);
        ASSERT_NE(design, nullptr) << error;
        ASSERT_FALSE(design->get_hard_blocks().empty()) << "the part's design has no hard block";
    }
    const std::string folder = case_folder(under_valgrind ? "exit_under_valgrind" : "exit_alone");
    std::vector<std::string> argv;
    if (under_valgrind)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // A sanitized program does not run under valgrind (the sanitized run leaves this case
        // out); the case alone ran it checked.
        GTEST_SKIP() << "the build is sanitized: the sanitizer checked the program alone";
#endif
        if (!outside_tool_installed(OUTSIDE_TOOL::VALGRIND, "the uses at the process's end are not looked at"))
            return;
        argv = {outside_tool_path(OUTSIDE_TOOL::VALGRIND), "--error-exitcode=99",
                "--log-file=" + folder + "/valgrind.txt"};
    }
    const std::string report = folder + "/report.txt";
    for (const std::string& a :
         {std::string(E2E_EXIT_PROGRAM), std::to_string(part), std::string("500"), folder, report})
        argv.push_back(a);
    EXPECT_EQ(run(argv), 0) << (under_valgrind ? "see " + folder + "/valgrind.txt" : std::string());
    EXPECT_EQ(read_bytes(report), "annotated\nmoved\nannotated again\ndone\n");
}

TEST(OmbrelE2eExit, ADesignKeptUntilTheProcessEndsGoesCleanly)
{
    ombrel_e2e_exit_run(false);
}

TEST(OmbrelE2eExit, ADesignKeptUntilTheProcessEndsGoesCleanlyUnderValgrind)
{
    ombrel_e2e_exit_run(true);
}
}  // namespace
