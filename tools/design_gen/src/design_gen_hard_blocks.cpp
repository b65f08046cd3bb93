// The hard blocks of a design (their blocks, netlist types, translators and arcs) and the chip
// entry install hands the libraries.
#include "design_gen_hard_blocks.h"

#include "b2t_translator.h"
#include "bcm_timing_data.h"
#include "cdb_atom_netlist_builder.h"
#include "cdb_compile_setup.h"
#include "design_gen_design.h"
#include "design_gen_family.h"
#include "dev_operating_conditions.h"
#include "dev_part_manager.h"
#include "dmgr_timing_data.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

namespace design_gen
{
namespace hard_block
{
namespace
{
// The family group whose families the hard-block timing flow times.
constexpr int FLOW_GROUP = 2;

// The operating conditions of the chip: the nominal core supply (mV) and the junction
// temperatures (degrees Celsius) that the timing models' corners lie in.
constexpr int CORE_VOLTAGE_MV = 1100;
constexpr int MIN_JUNCTION_C = 0;
constexpr int MAX_JUNCTION_C = 85;

// The physical ports of every hard block's timing netlist: two data inputs and the output.
constexpr std::uint64_t PHYSICAL_IN[2] = {0x101, 0x102};
constexpr std::uint64_t PHYSICAL_OUT = 0x201;
constexpr int DIRECTION_INPUT = 0;
constexpr int DIRECTION_OUTPUT = 1;

// The delays of a model's corner relative to the slow model's.
float model_factor(dat_timing_models model)
{
    switch (model)
    {
    case DAT_TIMING_MODEL_SLOW: return 1.0f;
    case DAT_TIMING_MODEL_FASTEST_SLOW: return 0.85f;
    case DAT_TIMING_MODEL_FAST: return 0.7f;
    default: return 0.8f;
    }
}

DB_PORT_ID port_id(int direction, int port, int literal = 0)
{
    DB_PORT_ID id;
    id.m_port_type = static_cast<std::uint8_t>(direction);
    id.m_port_enum = static_cast<std::int16_t>(port);
    id.m_index = static_cast<std::int16_t>(literal);
    return id;
}

// The arcs of every hard block: data input 0 and 1 to the output.
std::vector<std::pair<DB_PORT_ID, DB_PORT_ID>> block_arcs()
{
    const DB_PORT_ID out = port_id(DIRECTION_OUTPUT, DESIGN_GEN_OUTPUT_PORT);
    return {{port_id(DIRECTION_INPUT, DESIGN_GEN_DATA_PORTS[0]), out},
            {port_id(DIRECTION_INPUT, DESIGN_GEN_DATA_PORTS[1]), out}};
}

// The arc of input `input` of a block of `netlist_type` in a model: a few hundred picoseconds,
// the minimum values 80 % of the maximum ones, each edge pair a little apart.
BCM_TIMING_ARC physical_arc(int netlist_type, int input, dat_timing_models model)
{
    BCM_TIMING_ARC arc;
    arc.m_source = PHYSICAL_IN[input];
    arc.m_destination = PHYSICAL_OUT;
    arc.m_unateness = 0;
    const float max_ps =
        static_cast<float>(150 + 25 * (netlist_type - HARD_BLOCK_FIRST_NETLIST_TYPE) + 40 * input) * model_factor(model);
    for (int edge = 0; edge < 4; ++edge)
    {
        const float value = (max_ps + 3.0f * static_cast<float>(edge)) * 1e-12f;
        arc.m_delays.m_delays[TAPI_DELAY_MAX_RR + edge] = value;
        arc.m_delays.m_delays[TAPI_DELAY_MIN_RR + edge] = 0.8f * value;
    }
    return arc;
}

// What the process was given already: the hard-block data belong to the process, and a
// translator set again would delete the one that annotators of earlier stores hold.
struct GIVEN
{
    std::mutex mutex;
    std::set<int> translators;
    std::set<std::tuple<int, int, int, int, int, int, int>> corners;  // family, type, corner key
};

GIVEN& given()
{
    static GIVEN g;
    return g;
}

void give_translator(int netlist_type)
{
    if (!given().translators.insert(netlist_type).second)
        return;
    B2T_TRANSLATOR_DATA translator;
    translator.atom_ports_by_position = true;
    for (int input = 0; input < 2; ++input)
        translator.port_map.push_back(
            {PHYSICAL_IN[input], U2B_PORT(0, port_id(DIRECTION_INPUT, DESIGN_GEN_DATA_PORTS[input])), 0});
    translator.port_map.push_back({PHYSICAL_OUT, U2B_PORT(0, port_id(DIRECTION_OUTPUT, DESIGN_GEN_OUTPUT_PORT)), 0});
    translator.port_names = {{PHYSICAL_IN[0], "datain0"}, {PHYSICAL_IN[1], "datain1"}, {PHYSICAL_OUT, "dataout"}};
    b2t_set_translator(static_cast<TINFO_NETLIST_ENUM>(netlist_type), translator);
}

// The arcs of a type at a model's corner, as the hard-block timing flow looks the corner up: the
// base device of the current device, the model's speed grade and grade revision, the supply and
// temperature of the model's corner.
void give_arcs(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, int netlist_type, dat_timing_models model)
{
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(device);
    BCM_CORNER corner{base != 0 ? base : device, DMGR_UTILITY::get_speed_enum_for_model(model),
                      static_cast<DEV_VOLTAGE_ENUM>(0), 0, DMGR_UTILITY::get_grade_revision_enum_for_model(model)};
    DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(DMGR_UTILITY::get_loaded_timing_model_enum(model),
                                                             &corner.voltage, &corner.temperature);
    const auto key = std::make_tuple(static_cast<int>(family), netlist_type, static_cast<int>(corner.device),
                                     static_cast<int>(corner.speed), static_cast<int>(corner.voltage),
                                     corner.temperature, static_cast<int>(corner.grade_revision));
    if (!given().corners.insert(key).second)
        return;
    const auto type = static_cast<TINFO_NETLIST_ENUM>(netlist_type);
    for (int input = 0; input < 2; ++input)
        bcm_add_arc(family, type, corner, physical_arc(netlist_type, input, model));
}

bool fail(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}
}  // namespace
}  // namespace hard_block

HARD_BLOCKS::~HARD_BLOCKS()
{
    if (types_set)
        for (const DESIGN_GEN_TIMED_BLOCK& block : blocks)
            b2t_set_atom_types(block.atom, {});
    // The revision's chip entry would name netlists that are gone.
    HDB_NAME_MGR* names = hdb_get_current_name_mgr();
    CDB_CMP_ENTRY* compile = names != nullptr ? names->get_cmp_entry() : nullptr;
    CDB_DB_ENTRIES* entries = compile != nullptr ? compile->get_db_entries() : nullptr;
    const CDB_CHIP_DB_ENTRY* chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    if (chip != nullptr && atom_netlist != nullptr && chip->get_atom_netlist() == atom_netlist)
        cdb_close_revision();
}

bool DESIGN::make_hard_blocks(std::string* error)
{
    auto made = std::make_shared<HARD_BLOCKS>();
    made->atom_netlist = get_atom_netlist();
    if (design_gen_group_of(m_family) == hard_block::FLOW_GROUP)
    {
        const std::vector<CDB_ATOM_TYPE>& types = types_of(DESIGN_GEN_HARD_BLOCK);
        if (types.size() > static_cast<std::size_t>(HARD_BLOCK_MAX_NETLIST_TYPES))
            return hard_block::fail(error, "the family has more hard-block types than the generator's netlist types");
        made->netlist = std::make_unique<U2B_BCM_NETLIST>();
        for (const ATOM& atom : m_atoms)
        {
            if (atom.kind != DESIGN_GEN_HARD_BLOCK || atom.x < 0)
                continue;
            // An extension's atom of a type outside the kind's has no block.
            const auto type = std::find(types.begin(), types.end(), atom.node->get_atom_type());
            if (type == types.end())
                continue;
            DESIGN_GEN_TIMED_BLOCK block;
            block.atom = atom.node;
            block.netlist_type = HARD_BLOCK_FIRST_NETLIST_TYPE + static_cast<int>(type - types.begin());
            block.arcs = hard_block::block_arcs();
            U2B_ATOM_CONTENT members;
            members.push_back(atom.node);
            made->netlist->add_block(
                std::make_unique<U2B_BCM_CONTENT>(block.netlist_type, "hard_block_" + std::to_string(atom.node->get_id())),
                members, {static_cast<unsigned>(atom.node->get_id())});
            made->blocks.push_back(std::move(block));
        }
    }
    m_hard_blocks = std::move(made);
    return true;
}

const std::vector<DESIGN_GEN_TIMED_BLOCK>& DESIGN::get_hard_blocks() const
{
    static const std::vector<DESIGN_GEN_TIMED_BLOCK> none;
    return m_hard_blocks != nullptr ? m_hard_blocks->blocks : none;
}

bool DESIGN::set_chip_entry(std::string* error)
{
    if (m_hard_blocks == nullptr)
        return hard_block::fail(error, "the design was not made");
    // The chip entry of the compilation: the part at its operating conditions and the netlists.
    CDB_CHIP_ENTRY_DATA chip;
    chip.part = m_request.part;
    chip.nominal_core_voltage = hard_block::CORE_VOLTAGE_MV;
    chip.min_junction_temperature = hard_block::MIN_JUNCTION_C;
    chip.max_junction_temperature = hard_block::MAX_JUNCTION_C;
    chip.atom_netlist = get_atom_netlist();
    chip.re_netlist = m_re_netlist.get();
    chip.bcm_netlist = m_hard_blocks->netlist.get();
    chip.user_family = m_family;
    chip.base_family = m_family;
    chip.chip_name = "top";
    std::string why;
    if (!cdb_set_chip_entry(chip, &why))
        return hard_block::fail(error, "the chip entry cannot be made: " + why);
    m_builder->set_chip_db_entry(hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry());
    return true;
}

bool DESIGN::install_chip(std::string* error)
{
    if (m_hard_blocks == nullptr)
        return hard_block::fail(error, "the design was not made");
    HARD_BLOCKS& hard = *m_hard_blocks;
    if (!cdb_open_revision("top"))
        return hard_block::fail(error, "the revision cannot be opened");
    if (!set_chip_entry(error))
    {
        cdb_close_revision();
        return false;
    }
    // Each model's corner is the one of the chip's operating conditions.
    for (int model = DAT_TIMING_MODEL_SLOW; model < DAT_TIMING_MODEL_MAX; ++model)
    {
        const auto m = static_cast<dat_timing_models>(model);
        dmgr_add_timing_corner(m_request.part, m, hard_block::CORE_VOLTAGE_MV, hard_block::MIN_JUNCTION_C, hard_block::MAX_JUNCTION_C,
                               DMGR_UTILITY::get_loaded_timing_model_enum(m));
    }

    const std::lock_guard<std::mutex> lock(hard_block::given().mutex);
    // The hard-block timing data of the world installed before, and the arcs a caller added while
    // it was installed, go: this design's data alone answer and are recorded for it.
    bcm_clear_installed_data();
    hard_block::given().corners.clear();
    if (hard.netlist == nullptr)
        return true;
    bcm_add_family(m_family);
    for (const DESIGN_GEN_TIMED_BLOCK& block : hard.blocks)
    {
        hard_block::give_translator(block.netlist_type);
        for (int model = DAT_TIMING_MODEL_SLOW; model < DAT_TIMING_MODEL_MAX; ++model)
            hard_block::give_arcs(m_family, m_device, block.netlist_type, static_cast<dat_timing_models>(model));
        b2t_set_atom_types(block.atom, {static_cast<TINFO_NETLIST_ENUM>(block.netlist_type)});
    }
    hard.types_set = true;
    return true;
}
}  // namespace design_gen
