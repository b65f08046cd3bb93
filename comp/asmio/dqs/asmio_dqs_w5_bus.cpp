// The W5 local DQS bus select: the walk from a delay chain's strobe output over the DQS logic to
// a local bus and its multiplexers, the groups those multiplexers serve, and the completion of
// missing bus-multiplexer connections on engineering-sample parts (the DQS bus hack).
#include "asmio_dqs_w5.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using DQS_W5_BUS_USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

constexpr auto dqs_w5_bus_out_port(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

constexpr int DQS_W5_BUS_BLOCK_DQS = 52;
constexpr int DQS_W5_BUS_BLOCK_DQS_PIN = 62;
constexpr int BLOCK_DQS_SUB_INDEX = 281;

constexpr int DQS_W5_BUS_DB_DATA_OUT = 3;
constexpr int DQS_W5_BUS_DB_DQS_BUS_OUT = 260;
// The value 384 also occurs below as an element kind (DQS_LOCAL_BUS_9). The two belong to
// different enumerations: this one goes through dqs_w5_bus_out_port, the other is compared with
// the result of element_of.
constexpr int DQS_W5_BUS_DB_CLK_OUT = 384;

// Routing types.
constexpr int DQS_W5_BUS_CDB_RE_DQS_LOCAL_BUS_ENUM = 305;
constexpr int DQS_W5_BUS_CDB_RE_DQS_LOCAL_BUS_MUX_ENUM = 313;
constexpr int DQS_W5_BUS_CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM = 320;
constexpr int DQS_W5_BUS_CDB_RE_DELAY_CHAIN_OUTPUT_ENUM = 668;
constexpr int DQS_W5_BUS_CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM = 760;
constexpr int DQS_W5_BUS_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM = 777;

// Elements.
constexpr int DQS_LOCAL_BUS_9 = 384;
constexpr int DQS_LOCAL_BUS_18 = 386;
constexpr int DQS_LOCAL_BUS_36 = 388;
constexpr int DQS_LOCAL_BUS_MUX = 389;
constexpr int DQS_W5_BUS_IO_PAD = 610;
constexpr int DQS_W5_BUS_DQS_LOGIC = 845;

// These two group types split the bus by polarity: A2 takes the mode of plain DQS buses, B2 that
// of NDQS buses. Connections completed by the bus hack are written for A2 groups only.
constexpr int ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT = 418;
constexpr int ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B2_SELECT = 419;

// Both ends of the range are included, so devices 572 and 582 themselves qualify in
// is_dqs_bus_hack_device.
constexpr int ENGINEERING_SAMPLE_FIRST_DEVICE = 572;
constexpr int ENGINEERING_SAMPLE_LAST_DEVICE = 582;

const DEV_DIE_INFO* dqs_w5_bus_die_info()
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != NULL);
    return die;
}

// The device routing graph, its routing data loaded; null when the device has none.
const DYGR_ROUTE_INFO* device_route_info()
{
    // The routing data is loaded on first demand. Once is_data_loaded answers true, later calls
    // skip the load and only fetch the pointer. A failed load looks the same to callers as a
    // device without a graph, and both of them assert on the null result.
    DYGR_DIE_INFO* graph = dqs_w5_bus_die_info()->get_dygr_die_info();
    if (graph == nullptr)
        return nullptr;
    if (!graph->is_data_loaded(DYGR_DATA_ROUTE) && !graph->load_data(DYGR_DATA_ROUTE, ""))
        return nullptr;
    return graph->get_route_info();
}

// The element kind of a routing element in the routing graph; 0 for one the graph lacks.
int element_of(const DYGR_ROUTE_INFO* route_info, unsigned gid)
{
    // The 0 for an absent element matches none of the kinds compared in this file, so callers can
    // treat a missing element as "some other kind" without a null check of their own.
    const DYGR_ROUTE_ELEMENT* element = route_info->get_route_element(gid);
    return element != nullptr ? static_cast<int>(element->get_element_type()) : 0;
}

// Nothing is kept from these lookups. They confirm that the device data describes both the DQS
// logic and the I/O pad, the two element kinds between which locate_dqs_pin translates, before any
// index is computed from them.
void check_element_descriptions()
{
    const DEV_ELEMENT_DESC* io_pad_desc = dqs_w5_bus_die_info()->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(DQS_W5_BUS_IO_PAD));
    ASMIO_ASSERT(io_pad_desc != NULL);
    const DEV_ELEMENT_DESC* dqs_desc = dqs_w5_bus_die_info()->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(DQS_W5_BUS_DQS_LOGIC));
    ASMIO_ASSERT(dqs_desc != NULL);
}

// The single fan-out of a routing output, checked.
const CDB_RE_NODE* dqs_w5_bus_single_fanout(const CDB_RE_OBJECT* re_oterm)
{
    // A dead end and a branch are both internal errors. The walk in process_atom relies on this:
    // with exactly one successor at a step there is no choice to make, and a branching route would
    // otherwise be followed along one arbitrary arm.
    ASMIO_ASSERT(re_oterm != NULL);
    if (re_oterm->get_fanouts().size() != 1)
        ASMIO_INTERNAL_ERROR("re_oterm->has_fanout_exactly(1)");
    return re_oterm->get_fanouts().front().next;
}

bool dqs_w5_bus_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<DQS_W5_BUS_USAGE>(usage)); }

}  // namespace

ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::~ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT() = default;

// Works in three stages: choose the output that carries the group's strobe, follow its single
// route to the bus-mode element, then visit the multiplexers behind that element. The route fixes
// the mode and polarity, while each multiplexer fixes the DQS group that is written. A strobe can
// therefore set bits in groups other than the atom's own, so the index passed to mux_select in the
// last stage is the located one and not s_dqs_index.
void ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    const int arch_index = group_index();
    const int arch_type = group_type();
    ASMIO_IO_USAGE_MASK mask;
    // The mask describes the usages present in the whole DQS group, whereas the usage fetched next
    // is that of this atom alone. Both are needed below, because whether this chain drives the
    // strobe depends on which other chains the group has.
    get_dqs_io_mask(s_dqs_index, mask);
    DQS_W5_BUS_USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    const int u = static_cast<int>(usage);

    int output_port = -1;
    // Usage 58 takes precedence over 57, and either one displaces the DQS delay chain. With
    // neither in the mask, the DQS delay chain's bus output is followed; with only 57, the delay
    // chain of usage 57; with both, only the one of usage 58, and the chain of usage 57 returns.
    // Without this order several atoms of one group could write the same setting.
    if (atom->is_dqs_delay_chain() && !dqs_w5_bus_has(mask, 57) && !dqs_w5_bus_has(mask, 58))
    {
        output_port = DQS_W5_BUS_DB_DQS_BUS_OUT;
    }
    else if (atom->is_delay_chain())
    {
        if ((u == 57 && !dqs_w5_bus_has(mask, 58)) || u == 58)
            output_port = DQS_W5_BUS_DB_DATA_OUT;
        else
            return;
    }
    else if (atom->is_io_clock_divider() && arch_type == 486)
    {
        // This branch finishes the setting on its own and never enters the walk. Only the first
        // routing element found is examined: if it is named REC_SS_CLK the atom's own group gets
        // 1. An empty result or another name writes nothing, which leaves the setting as it was.
        std::vector<CDB_RE_NODE*> found;
        std::vector<CDB_RE_NODE*> ends;
        asmio_get_pin_model()->find_res_from_output(atom, dqs_w5_bus_out_port(DQS_W5_BUS_DB_CLK_OUT), 0, found, ends);
        DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(0);
        std::string name;
        std::string line_name;
        int block_index = -1;
        if (!found.empty() && asmcc_get_blc_re_string_name(found.front(), element, name, line_name, block_index) &&
            line_name == "REC_SS_CLK")
            mux_select(s_dqs_index, 1, streams);
        return;
    }
    else
    {
        return;
    }

    check_element_descriptions();
    // A missing port is an internal error, while a port that exists but is not connected is legal
    // and just means that there is no strobe to route.
    if (!atom->implements(dqs_w5_bus_out_port(output_port)))
        ASMIO_INTERNAL_ERROR("atom->implements(output_port)");
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(dqs_w5_bus_out_port(output_port));
    if (!asm_is_connected(oterm))
        return;

    // Delay-chain output, delay-chain path, DQS logic, local bus, then the bus-mode element.
    const CDB_RE_NODE* node = dqs_w5_bus_single_fanout(oterm->get_equivalent_re_oterm());
    int re_type = static_cast<int>(node->get_re_type());
    // The type is checked after each hop because the next hop only makes sense from the expected
    // element. The accepted chain is 760 or 668, then 777, then the DQS logic type, then 305. A
    // delay chain of either kind joins the same path from the second element on.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (re_type == DQS_W5_BUS_CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM) || (re_type == DQS_W5_BUS_CDB_RE_DELAY_CHAIN_OUTPUT_ENUM), "(re_type == CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM) || (re_type == CDB_RE_DELAY_CHAIN_OUTPUT_ENUM)");
    node = dqs_w5_bus_single_fanout(node->get_single_oterm());
    re_type = static_cast<int>(node->get_re_type());
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, re_type == DQS_W5_BUS_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM, "re_type == CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM");
    node = dqs_w5_bus_single_fanout(node->get_single_oterm());
    re_type = static_cast<int>(node->get_re_type());
    ASMIO_ASSERT(re_type == CDB_RE_DQS_LOGIC_RE_ENUM);
    node = dqs_w5_bus_single_fanout(node->get_single_oterm());
    re_type = static_cast<int>(node->get_re_type());
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, re_type == DQS_W5_BUS_CDB_RE_DQS_LOCAL_BUS_ENUM, "re_type == CDB_RE_DQS_LOCAL_BUS_ENUM");
    const CDB_RE_NODE* bus_node = dqs_w5_bus_single_fanout(node->get_single_oterm());
    int mode = 0;
    bool is_ndqs = false;
    // The element behind the local bus encodes two facts at once. The mode does not follow the
    // numeric order: 306, 308, 310 and 312 give 0, 2, 1 and 3, and 316 to 319 repeat that sequence
    // for the NDQS polarity. For example, type 317 yields mode 2 with is_ndqs set. Later code
    // depends on these exact mode values, since A2 and B2 groups write them unchanged.
    switch (static_cast<int>(bus_node->get_re_type()))
    {
    case 306: mode = 0; break;
    case 308: mode = 2; break;
    case 310: mode = 1; break;
    case 312: mode = 3; break;
    case 316: mode = 0, is_ndqs = true; break;
    case 317: mode = 2, is_ndqs = true; break;
    case 318: mode = 1, is_ndqs = true; break;
    case 319: mode = 3, is_ndqs = true; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown DQSBUS fanout");
    }

    // This covers multiplexers that the routing graph has but the netlist lacks, while the loop
    // below covers those in the netlist. The two sets do not overlap, so no multiplexer is handled
    // twice.
    apply_dqs_bus_hack(bus_node, streams, mode);

    const CDB_RE_OBJECT* re_oterm = bus_node->get_single_oterm();
    ASMIO_ASSERT(re_oterm != NULL);
    for (const CDB_RE_FANOUT& fanout : re_oterm->get_fanouts())
    {
        const CDB_RE_NODE* mux = fanout.next;
        re_type = static_cast<int>(mux->get_re_type());
        // The multiplexers must have the polarity of the bus-mode element that feeds them. A mixed
        // route would make the A2/B2 choice below write the mode into the wrong group type.
        if (!(is_ndqs ? (re_type == DQS_W5_BUS_CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == DQS_W5_BUS_CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)))
            ASMIO_INTERNAL_ERROR("is_ndqs ? (re_type == CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == "
                                 "CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)");
        const unsigned gid = mux->get_global_id();
        if (gid == static_cast<unsigned>(DEV_ILLEGAL_GLOBAL_ID))
            ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
        // The multiplexer's place on the die tells which DQS group it serves. One bus can reach
        // several groups, so new_dqs_index may change with each turn of the loop and may differ
        // from the atom's group.
        const auto [new_dqs_index, dqs_sub_index] = locate_dqs_pin(gid);

        switch (arch_type)
        {
        // Type 486 takes its setting from the clock divider branch above. It is listed here so
        // that a strobe walk for such a group ends quietly instead of reaching the internal error
        // of the default case.
        case 486:
            break;
        case 512:
            // The mask tested here belongs to the atom's group, not to the group that the
            // multiplexer serves, although the value is written for the latter.
            if (dqs_w5_bus_has(mask, 14))
                mux_select(new_dqs_index, 1, streams);
            break;
        case 513:
            // In mode 0 each group reached gets 1. In mode 2 only the atom's own group gets 1 and
            // the others get an explicit 0: if group 4 drives a bus that reaches 4 and 5, then 4
            // receives 1 and 5 receives 0. Modes 1 and 3 write nothing.
            if (mode == 0 && dqs_w5_bus_has(mask, 14))
                mux_select(new_dqs_index, 1, streams);
            else if (mode == 2 && dqs_w5_bus_has(mask, 14))
                mux_select(new_dqs_index, new_dqs_index == s_dqs_index ? 1 : 0, streams);
            break;
        case 936:
        {
            const CDB_RE_OBJECT* mux_output = mux->get_single_oterm();
            ASMIO_ASSERT(mux_output != NULL);
            // This group type looks one hop further, to what the multiplexer feeds. Types 314 and
            // 321 are accepted and skipped; only an arrival at DQS logic can write a setting, and
            // an unknown type is an internal error.
            for (const CDB_RE_FANOUT& mux_fanout : mux_output->get_fanouts())
            {
                switch (static_cast<int>(mux_fanout.next->get_re_type()))
                {
                case 314:
                case 321:
                    break;
                case CDB_RE_DQS_LOGIC_RE_ENUM:
                {
                    DEV_ELEMENT_ENUM dqsbus_block = static_cast<DEV_ELEMENT_ENUM>(0);
                    std::string name;
                    std::string dqsbus_name;
                    int block_index = -1;
                    asmcc_get_blc_re_string_name(mux_fanout.next, dqsbus_block, name, dqsbus_name, block_index);
                    if (static_cast<int>(dqsbus_block) != DQS_W5_BUS_DQS_LOGIC)
                        ASMIO_INTERNAL_ERROR("dqsbus_block == DEV_ELEMENT_DQS_LOGIC");
                    ASMIO_ASSERT((dqsbus_name == "DQS_BUS") || (dqsbus_name == "NDQS_BUS"));
                    // A group serves a single sub-index, so the same walk is repeated for the
                    // other architecture groups and each picks out its own part. The value is the
                    // polarity: 0 for the plain bus, 1 for the NDQS bus.
                    if (dqs_sub_index == arch_index)
                        mux_select(new_dqs_index, is_ndqs ? 1 : 0, streams);
                    break;
                }
                default:
                    ASMIO_INTERNAL_ERROR("unknown fanout of DQSMUX");
                }
            }
            break;
        }
        case ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT:
        case ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B2_SELECT:
            // Polarity and sub-index must both match. An NDQS route in mode 3 that reaches
            // sub-index 1 is thus written as 3 by the B2 group of index 1 and ignored by every A2
            // group here.
            if (((arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B2_SELECT && is_ndqs) ||
                 (arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT && !is_ndqs)) &&
                dqs_sub_index == arch_index)
                mux_select(new_dqs_index, mode, streams);
            break;
        // The group type is checked only once a multiplexer is visited, so a group type unknown to
        // this switch goes unnoticed as long as no atom's strobe gets this far.
        default:
            ASMIO_INTERNAL_ERROR("(arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT) || (arch_type == "
                                 "ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B2_SELECT)");
        }
    }
}

// Goes from the routing element to its enclosing DQS logic, from there to the DQS pin and its pad,
// and back from the pad to a DQS index. The final index comes from the pin model's lookup of the
// pad, not from the element index of the first step. It does not depend on s_dqs_index, which lets
// callers reach groups other than the current atom's.
std::pair<long, long> ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::locate_dqs_pin(unsigned gid) const
{
    ASMIO_ASSERT(s_chip_model != NULL);
    const DEV_DIE_INFO* die = dqs_w5_bus_die_info();
    const int dqs_gid = s_chip_model->get_enclosing_element_gid(gid, static_cast<DEV_ELEMENT_ENUM>(DQS_W5_BUS_DQS_LOGIC));
    // A missing enclosing element is carried on as index -1 instead of being reported here. A
    // negative pin index then gives pad id -1, which raises the internal error below.
    const long dqs_element_index = dqs_gid < 0 ? -1 : die->get_internal_index(static_cast<unsigned>(dqs_gid));
    const long pin_index = asmio_convert_index(dqs_element_index, DQS_W5_BUS_BLOCK_DQS, DQS_W5_BUS_BLOCK_DQS_PIN);
    const int pad_gid =
        pin_index < 0 ? -1 : die->get_global_id_of_element(static_cast<DEV_ELEMENT_ENUM>(DQS_W5_BUS_IO_PAD), static_cast<int>(pin_index));
    if (pad_gid == -1)
        ASMIO_INTERNAL_ERROR("error locating DQS pin in MIO_DQS_LOCAL_DQS_BUS_SELECT archgroup");
    const DEV_PAD_INFO* pad_info = s_ddb_proxy->get_pad_info();
    const DEV_PAD* pad = pad_info != nullptr ? pad_info->get_pad_by_global_id(pad_gid) : nullptr;
    ASMIO_ASSERT(pad != NULL);
    // The validity of the flag is tested before its value is read. A pad that is not marked as a
    // DQS pad means that the index conversion ended on the wrong pin.
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD));
    const std::uint32_t advanced = asmio_get_pin_model()->look_up_advanced_io_index(
        static_cast<std::uint32_t>(pad_gid), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_W5_BUS_BLOCK_DQS));
    // The lookup signals failure with the largest 32-bit value. Where long has 64 bits, a plain
    // cast would turn it into 4294967295, and the assertion on -1 would let it through.
    const long new_dqs_index = advanced == static_cast<std::uint32_t>(-1) ? -1 : static_cast<long>(advanced);
    ASMIO_ASSERT(new_dqs_index != -1);
    const long dqs_sub_index = asmio_convert_index(new_dqs_index, DQS_W5_BUS_BLOCK_DQS, BLOCK_DQS_SUB_INDEX);
    if (dqs_sub_index == -1)
        ASMIO_INTERNAL_ERROR("static_cast<SDWORD>(dqs_sub_index) != -1");
    return {new_dqs_index, dqs_sub_index};
}

// All conditions must hold: a device in the range, a part that is not the generic one, and the
// engineering-sample trait. The generic part is ruled out first, so the part manager is never
// asked about it.
bool ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::is_dqs_bus_hack_device() const
{
    const DEV_DEVICE* m_dev_device = DMGR_UTILITY::get_current_device();
    ASMIO_ASSERT(m_dev_device != NULL);
    const DEV_BASIC_INFO* m_dev_basic_info = m_dev_device->get_basic_info();
    ASMIO_ASSERT(m_dev_basic_info != NULL);
    const int device = static_cast<int>(m_dev_basic_info->get_device_enum());
    const int part = m_dev_basic_info->get_part_enum();
    return device >= ENGINEERING_SAMPLE_FIRST_DEVICE && device <= ENGINEERING_SAMPLE_LAST_DEVICE &&
           part != DEV_PART_GENERIC && DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE);
}

// Compares the bus multiplexers that the netlist connects to the bus with those that the routing
// graph offers, and has add_dqs_bus_hack_setting handle the difference. It acts only on a partial
// connection: a bus with no multiplexer or with the full number is left alone. The netlist itself
// is not changed; only settings are added.
void ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::apply_dqs_bus_hack(const CDB_RE_NODE* src_re_node,
                                                               ASMDB_SETTING_STREAMS& streams, int mode) const
{
    if (!is_dqs_bus_hack_device() || !cfg_is_on("asm_do_dqs_bus_hack", true))
        return;
    const DYGR_ROUTE_INFO* route_info = device_route_info();
    ASMIO_ASSERT(route_info != NULL);
    const unsigned bus_gid = src_re_node->get_global_id();
    std::size_t expcected_mux_fanout = 0;
    // The kind of bus fixes how many multiplexers must be connected: 2, 4 or 8. Other kinds,
    // including an element that the graph lacks, need no completion.
    switch (element_of(route_info, bus_gid))
    {
    case DQS_LOCAL_BUS_9: expcected_mux_fanout = 2; break;
    case DQS_LOCAL_BUS_18: expcected_mux_fanout = 4; break;
    case DQS_LOCAL_BUS_36: expcected_mux_fanout = 8; break;
    default:
        return;
    }
    std::string name;
    get_route_element_debug_name(bus_gid, name);
    asmio_debug_print("asm_do_dqs_bus_hack: found usage of node %s\n", name.c_str());

    ASMIO_ASSERT(!src_re_node->is_src_or_dest());
    const CDB_RE_OBJECT* src_re_oterm = src_re_node->get_single_oterm();
    ASMIO_ASSERT(src_re_oterm != 0);
    std::vector<unsigned> found_fanout_gid_vec;
    for (const CDB_RE_FANOUT& fanout : src_re_oterm->get_fanouts())
    {
        const CDB_RE_NODE* dest_re_node = fanout.next;
        ASMIO_ASSERT(dest_re_node != 0);
        const auto& inputs = dest_re_node->get_inputs();
        // Checks that the link is recorded from both sides: the destination must have an input
        // whose source is this very output. Fan-outs of other kinds are checked too, before they
        // are skipped.
        const bool dest_re_iterm = std::any_of(inputs.begin(), inputs.end(), [&](const CDB_RE_OBJECT* input) {
            return input != nullptr && input->get_source() == src_re_oterm;
        });
        ASMIO_ASSERT(dest_re_iterm != 0);
        if (element_of(route_info, dest_re_node->get_global_id()) != DQS_LOCAL_BUS_MUX)
            continue;
        found_fanout_gid_vec.push_back(dest_re_node->get_global_id());
        get_route_element_debug_name(dest_re_node->get_global_id(), name);
        asmio_debug_print("\tasm_do_dqs_bus_hack: node already had fanout %s\n", name.c_str());
    }
    if (found_fanout_gid_vec.empty())
    {
        asmio_debug_print("\tasm_do_dqs_bus_hack: node had no BUS_MUX fanout, continuing\n");
        return;
    }
    if (found_fanout_gid_vec.size() == expcected_mux_fanout)
    {
        asmio_debug_print("\tasm_do_dqs_bus_hack: node correctly had %d BUS_MUX fanout, continuing\n",
                          static_cast<int>(expcected_mux_fanout));
        return;
    }
    // More connections than the kind of bus allows would contradict the device data. From here on
    // at least one multiplexer is connected and at least one is missing.
    ASMIO_ASSERT(found_fanout_gid_vec.size() < expcected_mux_fanout);

    // No null check is needed, because the switch above has already matched the kind of this
    // element and element_of gives 0 for one that is absent.
    const DYGR_ROUTE_ELEMENT* route_element = route_info->get_route_element(bus_gid);
    std::size_t num_already_used_fanout_found = 0;
    std::size_t num_new_fanout_set = 0;
    for (int i = 0; i < route_element->get_num_fanouts(); ++i)
    {
        const unsigned fanout_gid = route_element->get_fanout_gid(i);
        if (element_of(route_info, fanout_gid) != DQS_LOCAL_BUS_MUX)
            continue;
        if (std::find(found_fanout_gid_vec.begin(), found_fanout_gid_vec.end(), fanout_gid) == found_fanout_gid_vec.end())
        {
            get_route_element_debug_name(fanout_gid, name);
            asmio_debug_print("\tasm_do_dqs_bus_hack: adding connection to node %s\n", name.c_str());
            add_dqs_bus_hack_setting(fanout_gid, streams, mode);
            // Counts the multiplexer as handled even when add_dqs_bus_hack_setting wrote nothing
            // because this group has another type or index. The totals below must hold for every
            // group, not just for the one that writes.
            ++num_new_fanout_set;
        }
        else
        {
            ++num_already_used_fanout_found;
        }
    }
    // The first check requires the graph to know each multiplexer the netlist uses; one listed
    // twice would also fail it. The second requires the total to fit the kind of bus. For
    // DQS_LOCAL_BUS_18 with one multiplexer in the netlist, the graph must supply three more: 1 +
    // 3 = 4. Both run after the settings have been written.
    ASMIO_ASSERT(num_already_used_fanout_found == found_fanout_gid_vec.size());
    ASMIO_ASSERT(num_already_used_fanout_found + num_new_fanout_set == expcected_mux_fanout);
}

void ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::add_dqs_bus_hack_setting(unsigned gid, ASMDB_SETTING_STREAMS& streams,
                                                                     int mode) const
{
    // The pin is located before the group is tested, so an inconsistency in the device data is
    // reported whichever architecture group meets it first.
    check_element_descriptions();
    const auto [new_dqs_index, dqs_sub_index] = locate_dqs_pin(gid);
    if (group_type() != ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A2_SELECT)
    {
        asmio_debug_print("\t\tasm_do_dqs_bus_hack: nothing added:  wrong arch_type\n");
        return;
    }
    // The remaining sub-indices are left to the A2 groups that carry them, as in the loop of
    // process_atom.
    if (dqs_sub_index != group_index())
    {
        asmio_debug_print("\t\tasm_do_dqs_bus_hack: nothing added:  wrong arch_index\n");
        return;
    }
    mux_select(new_dqs_index, mode, streams);
    asmio_debug_print("\t\tasm_do_dqs_bus_hack: added the bit settings\n");
}

// Callers build the name before they print it, so the requirements here apply whenever the hack
// runs: the element must be in the graph, and its kind must have a location prefix.
void ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT::get_route_element_debug_name(unsigned gid, std::string& text) const
{
    const DYGR_ROUTE_INFO* route_info = device_route_info();
    ASMIO_ASSERT(route_info != NULL);
    const DEV_BASIC_INFO* basic_info = s_ddb_proxy != nullptr ? s_ddb_proxy->get_basic_info() : nullptr;
    ASMIO_ASSERT(basic_info);
    const DYGR_ROUTE_ELEMENT* route_element = route_info->get_route_element(gid);
    ASMIO_ASSERT(route_element != NULL);
    const DEV_ELEMENT_DESC* element_desc = dqs_w5_bus_die_info()->get_element_desc_by_enum(route_element->get_element_type());
    if (element_desc == nullptr || !element_desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_LOC_PREFIX))
        ASMIO_INTERNAL_ERROR("element_desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_LOC_PREFIX)");
    const std::string& prefix = element_desc->get_string_data(DEV_ELEMENT_DESC_STRING_LOC_PREFIX);
    // The first call only measures. With prefix "P" and the values 3, 4, 0 and 12 the text is
    // "P:X3Y4S0I12", so length is 11. The second call is given 12 bytes, because snprintf also
    // writes a terminator, which lands on the string's own closing null. A failed measurement
    // leaves the text empty.
    const int length = std::snprintf(nullptr, 0, "%s:X%dY%dS%dI%d", prefix.c_str(), route_element->get_x(),
                                     route_element->get_y(), route_element->get_sub_location(),
                                     route_element->get_element_index());
    text.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::snprintf(text.data(), text.size() + 1, "%s:X%dY%dS%dI%d", prefix.c_str(), route_element->get_x(),
                      route_element->get_y(), route_element->get_sub_location(), route_element->get_element_index());
}
