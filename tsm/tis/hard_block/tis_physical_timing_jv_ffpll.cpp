// The fractional PLL block annotator (netlist types 104, 105, 106): the PLL's reference-to-output
// delay from its feedback compensation and a correlation adjustment by location and mode, the
// delay chains of the output counters and the LVDS output, the external-clock output's
// widening, and the jitter of the PLL's reference inputs.
//
// Fractional PLL blocks run in the serial task lists on the calling thread: the writes into the
// timing manager and into the model's shared PLL node take no lock.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "astr_names.h"
#include "big_time.h"
#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_pll_util.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"

namespace
{
// Exclusive bound on a port index, checked in port_id before the index is narrowed to 16 bits.
constexpr int PHYSICAL_TIMING_JV_FFPLL_MAX_SHORT_VALUE = 32767;
constexpr unsigned ITERM_USED = 0x40u;  // bit 6 of an input term's flags

// Atom types of the three atom sets.
bool is_any_of(int type, int a, int b, int c)
{
    return type == a || type == b || type == c;
}
// The six sets share no number, so the order in which annotate_atom_delay_hacks tests them does
// not matter. A type outside all of them is a fatal error there, so a new atom type has to be
// entered in one of these lines.
bool is_fractional_pll_type(int t) { return is_any_of(t, 526, 633, 898); }
bool is_dll_output_type(int t) { return is_any_of(t, 576, 635, 933); }
bool is_extclk_output_type(int t) { return is_any_of(t, 578, 637, 935); }
bool is_lvds_output_type(int t) { return is_any_of(t, 579, 638, 936); }
bool is_output_counter_type(int t) { return is_any_of(t, 580, 639, 937); }
bool is_refclk_select_type(int t) { return is_any_of(t, 582, 641, 939); }

// Port numbers are compared with the usage of an atom's terms and are narrowed to 16 bits in
// port_id, which does not check them, so a new one must stay below 32768.
constexpr int REFERENCE_INPUT = 3261;
constexpr int PLL_OUTPUT_FIRST_KIND = 4350;
constexpr int PLL_OUTPUT_SECOND_KIND = 4516;
constexpr int EXTCLK_OUTPUT = 4439;
constexpr int LVDS_CLOCK_INPUT = 3311;
constexpr int LVDS_CLOCK_OUTPUT = 4359;
constexpr int LVDS_LOAD_ENABLE_OUTPUT = 4379;
// The buried port at which the feedback paths end. The PLL annotation reads the arc into it in
// each feedback mode.
constexpr int FEEDBACK_END = 3;  // DB_SIGN_B_DFF

DB_PORT_ID port_id(DB_PORT_DIRECTION direction, int port, int index = 0)
{
    // The bound itself is refused, so the largest index accepted is 32766. The test has to come
    // before the cast, which would wrap a larger index into that of another port.
    if (index >= PHYSICAL_TIMING_JV_FFPLL_MAX_SHORT_VALUE)
        TIS_INTERNAL_ERROR("index < MAX_SHORT_VALUE");
    DB_PORT_ID id;
    id.m_port_type = static_cast<std::uint8_t>(direction);
    id.m_port_enum = static_cast<std::int16_t>(port);
    id.m_index = static_cast<std::int16_t>(index);
    return id;
}

DB_PORT_ID input(int port, int index = 0) { return port_id(DB_PORT_DIRECTION_INPUT, port, index); }
DB_PORT_ID output(int port, int index = 0) { return port_id(DB_PORT_DIRECTION_OUTPUT, port, index); }
DB_PORT_ID buried(int port, int index = 0) { return port_id(DB_PORT_DIRECTION_BURIED, port, index); }

// Integer picoseconds as a delay in seconds; the illegal integer stays illegal.
float ps_to_delay(int ps)
{
    // The illegal integer is tested before scaling, since multiplied by 1e-12 it would look like
    // an ordinary delay. 250 becomes 2.5e-10 seconds.
    return ps == BIG_ILLEGAL_TSM_DELAY ? DTM_ILLEGAL_FLOAT_DELAY : static_cast<float>(ps) * 1e-12f;
}

// All eight entries get the same value, so the record is a fixed delay without a spread between
// minimum and maximum. An illegal `ps` makes all eight missing.
TAPI_TIMING_EDGE_DELAYS constant_record(int ps)
{
    TAPI_TIMING_EDGE_DELAYS d;
    std::fill(d.m_delays, d.m_delays + TAPI_DELAY_ENUM_MAX, ps_to_delay(ps));
    return d;
}

// Adds `seconds` to every legal delay.
void add_to_legal(TAPI_TIMING_EDGE_DELAYS& d, float seconds)
{
    // Missing entries are passed over, so they keep the exact mark that later equality tests look
    // for.
    for (float& v : d.m_delays)
        if (v != DTM_ILLEGAL_FLOAT_DELAY)
            v += seconds;
}

// Each of the two tests fails only when all four delays of its half are missing. A record with one
// legal maximum and one legal minimum therefore passes, even if the other edges have no value.
void check_legal(const TAPI_TIMING_EDGE_DELAYS& d, const char* max_message, const char* min_message)
{
    if (tis_get_max_delay(d) == DTM_ILLEGAL_FLOAT_DELAY)
        TIS_INTERNAL_ERROR(max_message);
    if (tis_get_min_delay(d) == DTM_ILLEGAL_FLOAT_DELAY)
        TIS_INTERNAL_ERROR(min_message);
}

void check_cell_delay(const TAPI_TIMING_EDGE_DELAYS& d)
{
    check_legal(d, "cell_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY",
                "cell_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY");
}

void print_tapi_timing_edge_delays(const TAPI_TIMING_EDGE_DELAYS& d, const char* label)
{
    int ps[TAPI_DELAY_ENUM_MAX];
    // Values are rounded to whole picoseconds for the trace, and a missing one is shown as
    // -2147483647.
    for (int k = 0; k < TAPI_DELAY_ENUM_MAX; ++k)
        ps[k] = d.m_delays[k] == DTM_ILLEGAL_FLOAT_DELAY ? -2147483647
                                                         : static_cast<int>(std::lround(d.m_delays[k] * 1e12));
    tis_debug_printf("JV_FFPLL: print_tapi_timing_edge_delays: |%s| min:|%d,%d,%d,%d|, max:|%d,%d,%d,%d|", label,
                     ps[0], ps[1], ps[2], ps[3], ps[4], ps[5], ps[6], ps[7]);
}

bool lookup(const TIS_CELL_ARC_TABLE& table, unsigned atom_id, const DB_PORT_ID& from, const DB_PORT_ID& to,
            TAPI_TIMING_EDGE_DELAYS* delays, int* unateness = nullptr)
{
    // get_delay writes the unateness through its pointer whenever it finds the arc, so callers
    // that do not want it need a place for it. When there is no arc, `delays` is left as it was.
    int ignored = 0;
    return table.get_delay(atom_id, from, to, delays, unateness != nullptr ? unateness : &ignored);
}

// A time datum that holds `unit`; its value.
std::int64_t time_datum(const CGA_INTERFACE* iface, const CDB_ATOM_NODE* atom, int datum, BIG_TIME::TIME_UNIT unit)
{
    BIG_TIME value;
    iface->get_time_data(atom, static_cast<CGA_TIME_DATA_ENUM>(datum), &value);
    // The number is returned without conversion, so a datum held in another unit has to stop here;
    // otherwise it would be used at the wrong scale.
    if (value.get_unit() != unit)
        TIS_INTERNAL_ERROR("wrong delay unit");
    return value.get_value();
}

std::int64_t chain_ps(const CGA_INTERFACE* iface, const CDB_ATOM_NODE* atom, int first, int second)
{
    return time_datum(iface, atom, first, BIG_TIME::TU_PS) + time_datum(iface, atom, second, BIG_TIME::TU_PS);
}

DTM_NODE* timing_root(const TIS_PHYSICAL_TIMING_API* api)
{
    DTM_NODE* root = DMGR_UTILITY::retrieve_dtm_root_node_for_model(api->get_timing_model());
    if (root == nullptr)
        TIS_INTERNAL_ERROR("dtm_node != 0");
    return root;
}

DTM_NODE* pll_node(const TIS_PHYSICAL_TIMING_API* api, int child)
{
    DTM_NODE* node = timing_root(api)->get_node(static_cast<DTM_NODE_ENUM>(child));
    // A missing child node is fatal here, so callers use the result without a test.
    // annotate_fractional_pll_atom_delay_hacks looks up node 291 by itself instead, because it
    // carries on without one.
    if (node == nullptr)
        TIS_INTERNAL_ERROR("dtm_node_fpll");
    return node;
}

// A real value of the model at (674, `path`) in single precision; a missing one reads 1.0.  The
// two missing marks are compared in the precision the value is held in.
float model_scale(const DTM_NODE* node, int path)
{
    // -2147483647 has no exact single-precision form and rounds to -2147483648. Narrowing both
    // sides makes the comparison hold. The fallback of 1.0 leaves a delay chain unscaled.
    const float value =
        static_cast<float>(node->get_node_float(static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(path)));
    if (value == static_cast<float>(-2147483647.0) || value == static_cast<float>(DTM_ILLEGAL_FLOAT))
        return 1.0f;
    return value;
}

// Families 51 and 9 read their chain scale at path 916, where the others use 689, 912 or 913
// depending on the caller.
bool is_wolmerkv_like(const CDB_ATOM_NODE* atom)
{
    const int family = static_cast<int>(atom->get_device_family());
    return family == 51 || family == 9;
}

// The delay-chain scale of the output counters and the LVDS output.
float delay_chain_scale(const TIS_PHYSICAL_TIMING_API* api, const CDB_ATOM_NODE* atom)
{
    return model_scale(timing_root(api), is_wolmerkv_like(atom) ? 916 : 689);
}

int scaled_chain(std::int64_t chain, float scale)
{
    // The product is cut towards zero, not rounded: a chain of 333 at scale 0.5 gives 166.
    return static_cast<int>(std::trunc(static_cast<float>(chain) * scale));
}

// The routing die information of the current device.
DYGR_DIE_INFO* current_routing_die()
{
    // Each step down from the device to the routing die is checked, so the pointer returned is not
    // null.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_DIE_INFO* die_info = device->get_die_info();
    if (die_info == nullptr)
        TIS_INTERNAL_ERROR("die_info != 0");
    DYGR_DIE_INFO* dygr_die_info = die_info->get_dygr_die_info();
    if (dygr_die_info == nullptr)
        TIS_INTERNAL_ERROR("dygr_die_info != 0");
    return dygr_die_info;
}

bool is_used(const CDB_ATOM_ITERM& iterm)
{
    return (iterm.get_flags() & ITERM_USED) != 0;
}

// Calls `visit(source, destination)` for every arc from a used input into a connected output
// of one of the usages.
template <class VISIT>
void for_each_input_output_arc(const CDB_ATOM_NODE* atom, std::initializer_list<int> output_usages, VISIT visit)
{
    // The destination is built once per output and then paired with each used input. A pair may
    // have no arc in the table, so the visitors look it up first and return when there is none.
    for (const auto& oterm : atom->get_oterms())
    {
        const int usage = static_cast<int>(oterm->get_any_usage_as());
        if (!cdb_is_connected(oterm.get(), 1) ||
            std::find(output_usages.begin(), output_usages.end(), usage) == output_usages.end())
            continue;
        const DB_PORT_ID to = output(usage, oterm->get_literal_index());
        for (const auto& iterm : atom->get_iterms())
            if (is_used(*iterm))
                visit(input(static_cast<int>(iterm->get_any_usage_as()), iterm->get_literal_index()), to);
    }
}
}  // namespace

JV_FFPLL_TIMING_ANNOTATOR::JV_FFPLL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                     TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                     bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Leaves the arcs and the table untouched and returns true for any input.
bool JV_FFPLL_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP&,
                                                     const B2T_PORT_MAP_DATA&, const std::vector<BCM_TIMING_ARC>&,
                                                     TIS_CELL_ARC_TABLE&)
{
    return true;
}

// Two enum data decide the mode, compared by their debug names. Datum 192 is read first: M_CNT
// means direct feedback, and anything else must be FB_1. Only then does datum 199 name the
// feedback port, where ZBD, GLB and LVDS select the zero-delay buffer, normal and LVDS modes. A
// change to those debug names would change the result here.
JV_FFPLL_TIMING_ANNOTATOR::FEEDBACK_MODE JV_FFPLL_TIMING_ANNOTATOR::get_fractional_pll_mode(
    const CDB_ATOM_NODE* atom, const CGA_INTERFACE* iface)
{
    const auto text_of = [&](int datum) {
        int value = -1;
        iface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(datum), &value);
        std::string text;
        astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(datum), value, text);
        return text;
    };
    const std::string counter = text_of(192);
    if (counter == "M_CNT")
    {
        tis_debug_printf("FRACTIONAL_PLL mode: |direct_feedback|");
        return DIRECT_FEEDBACK;
    }
    if (counter != "FB_1")
        TIS_INTERNAL_ERROR("value_string == \"FB_1\"");
    const std::string port = text_of(199);
    if (port == "ZBD")
    {
        tis_debug_printf("FRACTIONAL_PLL mode: |ZDB/EXTERNAL|");
        return ZERO_DELAY_BUFFER;
    }
    if (port == "GLB")
    {
        tis_debug_printf("FRACTIONAL_PLL mode: |NORMAL/SS|");
        return NORMAL;
    }
    if (port == "LVDS")
    {
        tis_debug_printf("FRACTIONAL_PLL mode: |LVDS|");
        return LVDS;
    }
    if (port == "FBCLK_FPLL")
        TIS_INTERNAL_ERROR("Unsupported feedback port:FBCLK_FPLL");
    // An unexpected port name goes to the trace first, as the fatal message does not contain it.
    tis_debug_printf("FRACTIONAL_PLL mode: |%s|", port.c_str());
    TIS_INTERNAL_ERROR("Unsupported mode");
}

// Computes half of (a quadratic in `m`, times a factor, over q, plus an offset), with the
// coefficients chosen by family. For family 18, m 10 and fvco 10000: q is 100, the numerator 550 +
// 2700 + 3000 = 6250, times 1.4 is 8750, over 100 is 87.5, plus 23 is 110.5, and half of that is
// cut to 55.
int JV_FFPLL_TIMING_ANNOTATOR::reference_jitter(int family, int m, int fvco)
{
    // A frequency of zero must return before the division below.
    if (fvco == 0)
        return 20;
    // Integer division: 300000 gives 3, and any fvco above 1000000 gives 0, which the branches
    // below handle apart.
    const int q = 1000000 / fvco;
    double numerator;
    double factor;
    double offset;
    if (family == 18)
    {
        numerator = 5.5 * m * m + 270 * m + 3000;
        factor = 1.4;
        offset = 23;
    }
    else if (family == 8)
    {
        numerator = 5.5 * m * m + 440 * m - 11000;
        factor = 1.5;
        offset = 30;
    }
    else
    {
        numerator = 5.5 * m * m + 43 * m + 8600;
        factor = 1.5;
        offset = 18;
    }
    // With q at 0 the sign of the numerator decides: plus infinity ends at 250 and minus infinity
    // at 20. A negative numerator occurs in family 8 for a small `m`: at 10 it is 550 + 4400 -
    // 11000 = -6050.
    double quotient;
    if (q != 0)
        quotient = numerator * factor / q;
    else if (numerator * factor > 0)
        quotient = std::numeric_limits<double>::infinity();  // a PLL faster than 1 GHz: the clamps decide
    else if (numerator * factor < 0)
        quotient = -std::numeric_limits<double>::infinity();
    else
        quotient = 0.0;  // never 0 / 0: a NaN has no jitter to truncate
    const double g = (quotient + offset) * 0.5;
    // The 20 replaces only a negative g. A small g that is not negative passes through: an offset
    // of 18 with a quotient near 0 gives 9. The upper test also catches plus infinity before the
    // cast to int.
    if (g < 0)
        return 20;
    if (g > 250)
        return 250;
    return static_cast<int>(std::trunc(g));
}

// Sets the jitter of each PLL atom on its used reference inputs: the value of reference_jitter,
// plus one adder for the location and one for the mode. The results go to the timing API, and the
// arc table is not touched.
void JV_FFPLL_TIMING_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE&)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    const int family = basic_info->get_family_enum();
    // The adders are chosen by base device. Where the lookup gives none (invalid or 0), the device
    // counts as its own base.
    int base = static_cast<int>(DEV_PART_MANAGER::get_base_device_of(basic_info->get_device_enum()));
    if (base == static_cast<int>(DEV_DEVICE_INVALID) || base == 0)
        base = static_cast<int>(basic_info->get_device_enum());

    // The base device is tested before the family, so the devices based on 77, 251 or 271 get
    // their own adders even if their family has a branch below. A device that matches no branch is
    // a fatal error.
    int location_adder = 0;
    int mode_adder = 0;
    if (base == 77 || base == 251 || base == 271)
    {
        location_adder = 10;
        mode_adder = 74;
    }
    else if (family == 8 || family == 18)
    {
        location_adder = 5;
        mode_adder = 37;
    }
    else if (family == 9 || family == 51)
    {
        location_adder = 12;
        mode_adder = 27;
    }
    else
        TIS_INTERNAL_ERROR("Unsupported family");

    for (const CDB_ATOM_NODE* atom : atoms)
    {
        int m = 0;
        BIG_TIME frequency;
        bool integer_mode = false;
        CUT_FFPLL_INFO::get_fractional_pll_m_divider(atom, m);
        CUT_FFPLL_INFO::get_fractional_pll_output_frequency(atom, frequency);
        CUT_FFPLL_INFO::is_fractional_pll_in_integer_mode(atom, integer_mode);
        const int fvco = frequency.convert_to_tsm_delay();
        // This has to be caught before reference_jitter, which would treat the illegal mark as a
        // real frequency.
        if (fvco == BIG_ILLEGAL_TSM_DELAY)
            TIS_INTERNAL_ERROR("fvco != BIG_ILLEGAL_TSM_DELAY");
        int jitter = reference_jitter(family, m, fvco);
        // The adders are cumulative. In family 18, outside the three special base devices, a
        // jitter of 55 becomes 60 for a PLL that is not at the top or bottom, and 97 if it is also
        // not in integer mode.
        if (!CUT_FFPLL_LOC_INFO::is_top_bottom_pll(current_routing_die(), atom->get_location_index()))
            jitter += location_adder;
        if (!integer_mode)
            jitter += mode_adder;
        // The uncertainty is symmetric: a jitter of 97 is passed as 97, 97, -97, -97.
        for (const auto& iterm : atom->get_iterms())
            if (is_used(*iterm) && static_cast<int>(iterm->get_any_usage_as()) == REFERENCE_INPUT)
                m_physical_timing_api->set_uncertainty_by_iterm(iterm.get(), static_cast<tis_delay_adder_types>(6),
                                                                jitter, jitter, -jitter, -jitter);
    }
}

// Works in two steps per atom. The chain above annotates by atom type, and the tests below it then
// rework arcs in the same table. DLL outputs and reference clock selects are accepted but leave
// the table as it is.
void JV_FFPLL_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table)
{
    const CGA_INTERFACE* iface = cga_current_interface();
    if (iface == nullptr)
        TIS_INTERNAL_ERROR("iface");
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        const int type = static_cast<int>(atom->get_atom_type());
        if (is_fractional_pll_type(type))
        {
            tis_debug_printf("JV_FFPLL: fractional PLL atom");
            annotate_fractional_pll_atom_delay_hacks(atom, table, iface);
        }
        else if (is_lvds_output_type(type))
        {
            tis_debug_printf("JV_FFPLL: LVDS output atom");
            annotate_lvds_output_atom_delay_hacks(atom, table, iface);
        }
        else if (is_output_counter_type(type))
        {
            tis_debug_printf("JV_FFPLL: output counter atom");
            annotate_ccnt_output_atom_delay_hacks(atom, table, iface);
        }
        else if (is_dll_output_type(type))
            tis_debug_printf("JV_FFPLL: DLL output atom");
        else if (is_extclk_output_type(type))
            tis_debug_printf("JV_FFPLL: external clock output atom");
        else if (is_refclk_select_type(type))
            tis_debug_printf("JV_FFPLL: reference clock select atom");
        else
            TIS_INTERNAL_ERROR("Unknown atom type");

        // Type 936 is an LVDS output too but keeps the result of the first step. For 579 and 638
        // this call replaces the delays that step has just stored.
        if (type == 579 || type == 638)
            hack_jv_zv_lvds_output(atom, table, iface);
        if (is_extclk_output_type(type))
            hack_uncertainty_extclk(atom, table);
        // This must follow annotate_fractional_pll_atom_delay_hacks, which overwrites the output
        // arcs with its final delays. Run earlier, the correlation adjustment would be lost.
        if (is_fractional_pll_type(type))
            hack_correlation_fpll(atom, table, iface);
    }
}

// Lengthens each existing arc from a used input to a connected output of usage 2 or 4427 by the
// atom's scaled delay chain. The arc is read from the table and written back to it, so a second
// run on the same table would add the chain again.
void JV_FFPLL_TIMING_ANNOTATOR::annotate_ccnt_output_atom_delay_hacks(const CDB_ATOM_NODE* atom,
                                                                      TIS_CELL_ARC_TABLE& table,
                                                                      const CGA_INTERFACE* iface)
{
    const float scale = delay_chain_scale(m_physical_timing_api, atom);
    // The chain is the sum of time data 22 and 23, scaled as one number and then cut. Values 100
    // and 51 at scale 0.5 give 75.
    const int chain = scaled_chain(chain_ps(iface, atom, 22, 23), scale);
    tis_debug_printf("JV_FFPLL: output counter delay chain: %d", chain);
    const TAPI_TIMING_EDGE_DELAYS extra = constant_record(chain);
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    for_each_input_output_arc(atom, {2, 4427}, [&](const DB_PORT_ID& from, const DB_PORT_ID& to) {
        TAPI_TIMING_EDGE_DELAYS arc;
        if (!lookup(table, atom_id, from, to, &arc))
            return;
        const TAPI_TIMING_EDGE_DELAYS delays = tis_add_edge_delays_in_series(extra, arc);
        check_cell_delay(delays);
        // The unateness the table held is not carried over; the arc is stored with 0.
        table.set_delay(atom_id, from, to, delays, 0);
        print_tapi_timing_edge_delays(delays, "ccnt_cell_delay");
    });
}

namespace
{
// The two arcs of the LVDS output: the clock and the load enable, each with its delay-chain
// data and the texts of its checks.
struct TIS_LVDS_OUTPUT_ARC
{
    // Index on LVDS_CLOCK_INPUT: both arcs start at this one port and differ in the index.
    int input_index;
    int output;
    // The sum of the two time data is the delay chain of the arc.
    int first_datum;
    int second_datum;
    const char* max_message;
    const char* min_message;
};

// Both LVDS methods walk these rows, so a changed row changes the regular annotation as well as
// the rebuilt delays for types 579 and 638.
constexpr TIS_LVDS_OUTPUT_ARC LVDS_OUTPUT_ARCS[] = {
    {0, LVDS_CLOCK_OUTPUT, 9, 16, "pll_lvdsclk_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY",
     "pll_lvdsclk_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY"},
    {1, LVDS_LOAD_ENABLE_OUTPUT, 13, 17, "pll_loaden_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY",
     "pll_loaden_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY"},
};
}  // namespace

void JV_FFPLL_TIMING_ANNOTATOR::annotate_lvds_output_atom_delay_hacks(const CDB_ATOM_NODE* atom,
                                                                      TIS_CELL_ARC_TABLE& table,
                                                                      const CGA_INTERFACE* iface)
{
    const float scale = delay_chain_scale(m_physical_timing_api, atom);
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    for (const TIS_LVDS_OUTPUT_ARC& rule : LVDS_OUTPUT_ARCS)
    {
        const DB_PORT_ID from = input(LVDS_CLOCK_INPUT, rule.input_index);
        const DB_PORT_ID to = output(rule.output);
        TAPI_TIMING_EDGE_DELAYS arc;
        // An arc the table does not hold is passed over and not created. Its chain data are then
        // not read either, so their unit is not checked.
        if (!lookup(table, atom_id, from, to, &arc))
            continue;
        const std::int64_t chain = chain_ps(iface, atom, rule.first_datum, rule.second_datum);
        tis_debug_printf("JV_FFPLL: LVDS output delay chain: %lld", static_cast<long long>(chain));
        const TAPI_TIMING_EDGE_DELAYS delays =
            tis_add_edge_delays_in_series(constant_record(scaled_chain(chain, scale)), arc);
        check_legal(delays, rule.max_message, rule.min_message);
        table.set_delay(atom_id, from, to, delays, 0);
    }
}

// Rebuilds the LVDS arcs from node 301 of the timing model. The delays in the table are not
// carried over: the lookup decides whether the arc is handled, and new values take the place of
// the old.
void JV_FFPLL_TIMING_ANNOTATOR::hack_jv_zv_lvds_output(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table,
                                                       const CGA_INTERFACE* iface)
{
    tis_debug_printf("FRACTIONAL_PLL: hack_jv_zv_lvds_output START");
    const DTM_NODE* node = pll_node(m_physical_timing_api, 301);
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    for (const TIS_LVDS_OUTPUT_ARC& rule : LVDS_OUTPUT_ARCS)
    {
        const DB_PORT_ID from = input(LVDS_CLOCK_INPUT, rule.input_index);
        const DB_PORT_ID to = output(rule.output);
        TAPI_TIMING_EDGE_DELAYS current;
        if (!lookup(table, atom_id, from, to, &current))
            continue;
        const std::int64_t chain = chain_ps(iface, atom, rule.first_datum, rule.second_datum);
        tis_debug_printf("JV_FFPLL: LVDS output delay chain: %lld", static_cast<long long>(chain));
        const DB_INPUT_PORT_TYPE model_from = static_cast<DB_INPUT_PORT_TYPE>(LVDS_CLOCK_INPUT);
        const DB_OUTPUT_PORT_TYPE model_to = static_cast<DB_OUTPUT_PORT_TYPE>(rule.output);
        // The plain query gives the maximum, and the same query with 170 gives the minimum. An
        // illegal answer becomes the missing mark.
        const float max_delay = ps_to_delay(node->get_p2p_node_delay(model_from, model_to));
        const float min_delay = ps_to_delay(node->get_p2p_node_delay(model_from, model_to, static_cast<DTM_ENUM>(170)));
        TAPI_TIMING_EDGE_DELAYS delays;
        // Entries 0 to 3 are the minimum delays and 4 to 7 the maximum ones, so the four edges of
        // each half share one value.
        std::fill(delays.m_delays, delays.m_delays + TAPI_DELAY_MAX_RR, min_delay);
        std::fill(delays.m_delays + TAPI_DELAY_MAX_RR, delays.m_delays + TAPI_DELAY_ENUM_MAX, max_delay);
        // The chain is added here without the model's scale. Node delays of 100 and 140 ps with a
        // chain of 60 ps give 160 and 200 ps.
        add_to_legal(delays, static_cast<float>(chain) * 1e-12f);
        check_legal(current, rule.max_message, rule.min_message);
        table.set_delay(atom_id, from, to, delays, 0);
    }
    tis_debug_printf("FRACTIONAL_PLL: hack_jv_zv_lvds_output DONE");
}

// Widens the arcs of the external-clock output by a fixed jitter on both sides, taking it from the
// minimum delays and adding it to the maximum ones.
void JV_FFPLL_TIMING_ANNOTATOR::hack_uncertainty_extclk(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table)
{
    tis_debug_printf("FRACTIONAL_PLL: hack_uncertainty_extclk START");
    const int type = static_cast<int>(atom->get_atom_type());
    // Types 578 and 637 get 50 ps. The third type of the set gets 0, so its delays keep their
    // values while its arcs are still checked and stored again.
    const float jitter = type == 578 || type == 637 ? 5.0e-11f : 0.0f;
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    for_each_input_output_arc(atom, {EXTCLK_OUTPUT}, [&](const DB_PORT_ID& from, const DB_PORT_ID& to) {
        TAPI_TIMING_EDGE_DELAYS delays;
        if (!lookup(table, atom_id, from, to, &delays))
            return;
        print_tapi_timing_edge_delays(delays, "extclk_cell_delay_before");
        // An arc of 300 ps minimum and 400 ps maximum becomes 250 and 450 ps.
        for (int k = 0; k < TAPI_DELAY_ENUM_MAX; ++k)
            if (delays.m_delays[k] != DTM_ILLEGAL_FLOAT_DELAY)
                delays.m_delays[k] += k < TAPI_DELAY_MAX_RR ? -jitter : jitter;
        check_cell_delay(delays);
        table.set_delay(atom_id, from, to, delays, 0);
        print_tapi_timing_edge_delays(delays, "extclk_cell_delay_after");
    });
    tis_debug_printf("FRACTIONAL_PLL: hack_uncertainty_extclk DONE");
}

// Subtracts a correction read from node 291 from the reference-to-output arcs. The entry is picked
// by the feedback mode and by where the PLL lies on the die.
void JV_FFPLL_TIMING_ANNOTATOR::hack_correlation_fpll(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table,
                                                      const CGA_INTERFACE* iface)
{
    tis_debug_printf("FRACTIONAL_PLL: hack_correlation_fpll START");
    const DTM_NODE* node = pll_node(m_physical_timing_api, 291);
    const FEEDBACK_MODE mode = get_fractional_pll_mode(atom, iface);

    DYGR_DIE_INFO* die = current_routing_die();
    const int location = atom->get_location_index();
    bool k1 = false, k2 = false, k3 = false, k4 = false, k5 = false;
    bool left = false, right = false;
    CUT_FFPLL_LOC_INFO::check_corner_core_pll(die, location, &k1, &k2, &k3, &k4, &k5);
    CUT_FFPLL_LOC_INFO::is_left_right_pll(die, location, &left, &right);
    // The first four flags are folded into sides: k1 and k3 count as left, k2 and k4 as right. The
    // fifth marks a core PLL.
    const bool left_corner = k1 || k3;
    const bool right_corner = k2 || k4;
    // A PLL on a side that is also in a corner counts as a corner PLL only, so the left and right
    // groups exclude the corners.
    const bool left_hssi = left && !left_corner;
    const bool right_hssi = right && !right_corner;
    const bool core = k5;
    tis_debug_printf("FRACTIONAL_PLL: PLl location: is_left_hssi_pll:%d is_right_hssi_pll:%d is_left_corner_pll:%d "
                     "is_right_corner_pll:%d is_core_pll:%d",
                     left_hssi, right_hssi, left_corner, right_corner, core);

    // The first match wins, with corners before sides and sides before core. A PLL that fits none
    // keeps -1 and gets no adjustment.
    int position = -1;
    if (left_corner)
        position = 0;
    else if (right_corner)
        position = 1;
    else if (left_hssi)
        position = 2;
    else if (right_hssi)
        position = 3;
    else if (core)
        position = 4;
    int adjustment = 0;
    if (position >= 0)
    {
        // The model holds five positions for each of four modes, at 5 * group + position, which
        // runs from 0 to 19. Normal mode (group 1) on the right side (position 3) reads entry 8.
        // LVDS falls into group 3.
        const int group = mode == DIRECT_FEEDBACK ? 0 : mode == NORMAL ? 1 : mode == ZERO_DELAY_BUFFER ? 2 : 3;
        adjustment = node->get_node_delay(static_cast<DTM_ENUM>(1060), static_cast<DTM_NODE_ENUM>(5 * group + position));
        // An entry the model does not have means no correction; used as a number, the mark would
        // distort each delay.
        if (adjustment == DTM_ILLEGAL_DELAY)
            adjustment = 0;
    }
    tis_debug_printf("FRACTIONAL_PLL: PLl adjustment: %d", adjustment);

    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    const DB_PORT_ID reference = input(REFERENCE_INPUT);
    for (const auto& oterm : atom->get_oterms())
    {
        const int usage = static_cast<int>(oterm->get_any_usage_as());
        if (!cdb_is_connected(oterm.get(), 1) || (usage != PLL_OUTPUT_FIRST_KIND && usage != PLL_OUTPUT_SECOND_KIND))
            continue;
        const DB_PORT_ID to = output(usage, oterm->get_literal_index());
        TAPI_TIMING_EDGE_DELAYS delays;
        if (!lookup(table, atom_id, reference, to, &delays))
            continue;
        // The sign is turned: a positive adjustment of 30 takes 30 ps off each legal delay, and a
        // negative one lengthens the arc.
        add_to_legal(delays, ps_to_delay(-adjustment));
        check_cell_delay(delays);
        table.set_delay(atom_id, reference, to, delays, 0);
    }
    tis_debug_printf("FRACTIONAL_PLL: hack_correlation_fpll DONE");
}

// Computes one delay record and stores it from the reference input to each connected output of the
// two PLL output kinds. It is the intrinsic delay (buried 45 to buried 2) less the internal
// feedback delay of the mode, with an optional phase shift added. The table must already hold the
// intrinsic arc; its absence is fatal.
void JV_FFPLL_TIMING_ANNOTATOR::annotate_fractional_pll_atom_delay_hacks(const CDB_ATOM_NODE* atom,
                                                                         TIS_CELL_ARC_TABLE& table,
                                                                         const CGA_INTERFACE* iface)
{
    TIS_MANAGER_IMPL* manager = m_physical_timing_api->get_manager_impl();
    if (manager == nullptr)
        TIS_INTERNAL_ERROR("tis_manager != 0");
    DTM_NODE* root = timing_root(m_physical_timing_api);
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    const int type = static_cast<int>(atom->get_atom_type());

    // Families 51 and 9 take f and e from the same model value, at path 916; the others have one
    // for each. All four scales default to 1.0 when the model has none.
    const float f = model_scale(root, is_wolmerkv_like(atom) ? 916 : 912);
    const float e = model_scale(root, is_wolmerkv_like(atom) ? 916 : 913);
    const float g = model_scale(root, 915);
    const float h = model_scale(root, 914);

    // The model's PLL node takes this PLL's values (in place: the node is shared by every PLL),
    // then a copy of it becomes the atom's node.
    if (DTM_NODE* pll = root->get_node(static_cast<DTM_NODE_ENUM>(291)))
    {
        // The kind of clock source selects which of two model delays, 281 or 282, is entered as
        // the node's delay from 145 to 24.
        const int path = CUT_FFPLL_LOC_INFO::is_clocked_by_clock_network(atom) ? 281 : 282;
        const int value = pll->get_node_delay(static_cast<DTM_ENUM>(280), static_cast<DTM_NODE_ENUM>(path));
        const DB_INPUT_PORT_TYPE from = static_cast<DB_INPUT_PORT_TYPE>(145);
        const DB_OUTPUT_PORT_TYPE to = static_cast<DB_OUTPUT_PORT_TYPE>(24);
        // The set call reports failure when there is no such entry to change, and the entry is
        // added then. A later PLL finds it and overwrites it.
        if (!pll->set_p2p_node_delay(value, from, to))
            pll->add_p2p_node_delay(value, from, to);
        const std::pair<int, float> scales[] = {{912, f}, {913, e}, {915, g}, {914, h}};
        for (const auto& [at, scale] : scales)
            if (!pll->set_node_float(scale, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(at)))
                pll->add_node_float(scale, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(at));
        // The copy must come after the last write above: the next PLL puts its own values into the
        // shared node, and only the copy keeps those of this atom.
        manager->add_dtm_node(pll->clone(MEM_MANAGER::get_default_segment(), true, true), atom_id, nullptr);
    }

    const FEEDBACK_MODE mode = get_fractional_pll_mode(atom, iface);
    TAPI_TIMING_EDGE_DELAYS intrinsic;
    int unateness = 0;
    // The unateness read here is reused for the zero arc that may be stored just below.
    if (!lookup(table, atom_id, buried(45), buried(2), &intrinsic, &unateness))
        TIS_INTERNAL_ERROR("delay_status");
    const DB_PORT_ID reference = input(REFERENCE_INPUT);
    const DB_PORT_ID feedback_output = output(PLL_OUTPUT_FIRST_KIND);
    TAPI_TIMING_EDGE_DELAYS feedback;
    // Type 898 starts from a zero arc whatever the table holds. The other types get one only when
    // the arc is absent.
    if (type == 898 || !lookup(table, atom_id, reference, feedback_output, &feedback))
        table.set_delay(atom_id, reference, feedback_output, constant_record(0), unateness);
    // Reads the arc back, because `feedback` has not been filled when the zero record was stored
    // just before.
    if (!lookup(table, atom_id, reference, feedback_output, &feedback))
        TIS_INTERNAL_ERROR("delay_status");

    const std::int64_t t12 = time_datum(iface, atom, 12, BIG_TIME::TU_PS);
    const std::int64_t t15 = time_datum(iface, atom, 15, BIG_TIME::TU_PS);
    const std::int64_t t10 = time_datum(iface, atom, 10, BIG_TIME::TU_PS);
    const std::int64_t t11 = time_datum(iface, atom, 11, BIG_TIME::TU_PS);
    const std::int64_t t20 = time_datum(iface, atom, 20, BIG_TIME::TU_PS);
    const std::int64_t t14 = time_datum(iface, atom, 14, BIG_TIME::TU_PS);
    // Each pair is summed first and then scaled, so the fraction is cut once: 100 and 51 at 0.5
    // give 75, whereas scaling them apart would give 50 + 25.5.
    const int m_cnt = static_cast<int>(std::trunc(static_cast<float>(t12 + t15) * f));
    const int n_cnt = static_cast<int>(std::trunc(static_cast<float>(t10 + t11) * e));
    const int ref_buf = static_cast<int>(std::trunc(static_cast<float>(t20) * h));
    const int cmp_buf = static_cast<int>(std::trunc(static_cast<float>(t14) * g));

    // The internal feedback delay of the mode.
    TAPI_TIMING_EDGE_DELAYS start;
    TAPI_TIMING_EDGE_DELAYS internal_feedback;
    int engineering_delay_chain = ref_buf + n_cnt - cmp_buf - m_cnt;
    if (mode == DIRECT_FEEDBACK)
    {
        lookup(table, atom_id, reference, buried(FEEDBACK_END), &start);
        // For type 898 the minimum half is copied over the maximum half, so `start` has no spread
        // between the two.
        if (type == 898)
            std::copy(start.m_delays, start.m_delays + TAPI_DELAY_MAX_RR, start.m_delays + TAPI_DELAY_MAX_RR);
        print_tapi_timing_edge_delays(start, "vcoph_internal -> fbclkid");
        internal_feedback = tis_subtract_edge_delays(start, feedback);
        engineering_delay_chain = ref_buf + n_cnt - m_cnt;
    }
    else
    {
        // The feedback loop of the other modes has two legs: from the reference to `start_output`,
        // and from `feedback_input` to the buried feedback end. The message is the error raised
        // when the second leg is missing.
        struct PATH
        {
            int start_output;
            int feedback_input;
            const char* message;
        };
        // Normal and zero-delay-buffer modes leave by the same output and return through different
        // inputs. LVDS mode has its own pair.
        const PATH path =
            mode == NORMAL ? PATH{PLL_OUTPUT_SECOND_KIND, 3310,
                                  "atom_delays.get_delay(atom->get_id(),DB_PORT_ID(DB_PORT_DIRECTION_INPUT,::DB_IPORT_"
                                  "CORECLKFB,0) ,DB_PORT_ID(DB_PORT_DIRECTION_BURIED, DB_SIGN_B_DFF,0), dly_tmp, "
                                  "unateness)"}
            : mode == ZERO_DELAY_BUFFER
                ? PATH{PLL_OUTPUT_SECOND_KIND, 5936,
                       "atom_delays.get_delay(atom->get_id(),DB_PORT_ID(DB_PORT_DIRECTION_INPUT,::DB_IPORT_ZDB,0) "
                       ",DB_PORT_ID(DB_PORT_DIRECTION_BURIED, DB_SIGN_B_DFF,0), dly_tmp, unateness)"}
                : PATH{4405, 3283,
                       "atom_delays.get_delay(atom->get_id(),DB_PORT_ID(DB_PORT_DIRECTION_INPUT,::DB_IPORT_LVDSFBIN,"
                       "0) ,DB_PORT_ID(DB_PORT_DIRECTION_BURIED, DB_SIGN_B_DFF,0), dly_tmp, unateness)"};
        lookup(table, atom_id, reference, output(path.start_output), &start);
        // `feedback` is taken out of the first leg before the second is added. With 500 ps to the
        // output, 200 ps in `feedback` and 150 ps for the second leg, the internal feedback is 450
        // ps.
        start = tis_subtract_edge_delays(start, feedback);
        TAPI_TIMING_EDGE_DELAYS rest;
        if (!lookup(table, atom_id, input(path.feedback_input), buried(FEEDBACK_END), &rest))
            TIS_INTERNAL_ERROR(path.message);
        internal_feedback = tis_add_edge_delays_in_series(start, rest);
    }

    if (!atom->is_fractional_pll())
        TIS_INTERNAL_ERROR("atom->is_fractional_pll()");
    // Turns a frequency datum into a period in picoseconds: 500000000 gives 2000. Values below 1
    // are fatal, which also keeps zero out of the division.
    const auto period = [&](int datum) {
        const std::int64_t value = time_datum(iface, atom, datum, BIG_TIME::TU_MHZ);
        if (value < 1)
            TIS_INTERNAL_ERROR("illegal time value");
        return 1e12f / static_cast<float>(value);
    };
    const float p8 = period(8);
    const float p5 = period(5);

    // The phase-frequency detector's falling-edge correction.
    const auto int_datum = [&](int datum, int initial) {
        // `initial` is the value returned if the call leaves the variable unwritten.
        int value = initial;
        iface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(datum), &value);
        return value;
    };
    const auto bool_datum = [&](int datum) {
        bool value = false;
        iface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(datum), &value);
        return value ? 1 : 0;
    };
    const int i350 = int_datum(350, 0);
    const int i351 = int_datum(351, 0);
    const int b514 = bool_datum(514);
    const int b523 = bool_datum(523);
    const int i348 = int_datum(348, 0);
    const int i349 = int_datum(349, 0);
    const int b519 = bool_datum(519);
    const int b515 = bool_datum(515);
    const int i347 = int_datum(347, 0);
    // This one starts at 1, not 0, because the formula below counts it from 1: with i347 at 0, the
    // term i347 + 8 * i346 - 8 is then 0.
    const int i346 = int_datum(346, 1);
    // The shift is in picoseconds and is built from half periods of p8 and p5, each switched off
    // by its own flag, and from eighths of p5. With p8 at 2000, i350 5, b523 1 and i351 3, the
    // first part is 1 * 1000 = 1000 ps.
    float shift = 0.0f;
    if (b514 == 0)
        shift = static_cast<float>(i350 - b523 - i351) * (p8 * 0.5f);
    if (b519 == 0)
        shift = shift - static_cast<float>(i348 - b515 - i349) * (p5 * 0.5f);
    // This part has no flag. With i347 at 3 and i346 at 2 it is 3 + 16 - 8 = 11 eighths of p5.
    shift = shift - static_cast<float>(i347 + 8 * i346 - 8) * (p5 * 0.125f);

    // Both halves take the minimum feedback delays, so the feedback's own maximum plays no part in
    // the final delays.
    TAPI_TIMING_EDGE_DELAYS compensation;
    std::copy(internal_feedback.m_delays, internal_feedback.m_delays + TAPI_DELAY_MAX_RR, compensation.m_delays);
    std::copy(internal_feedback.m_delays, internal_feedback.m_delays + TAPI_DELAY_MAX_RR,
              compensation.m_delays + TAPI_DELAY_MAX_RR);
    TAPI_TIMING_EDGE_DELAYS final_delays = tis_subtract_edge_delays(intrinsic, compensation);
    // The shift reaches the delays only while this setting is on, converted from picoseconds to
    // seconds. The trace below prints it in either case.
    if (cfg_is_on("tis_pll_falling_edge_pfd_workaround", true))
        add_to_legal(final_delays, shift * 1e-12f);
    // Checked before the loop at the end, so a record without a legal minimum or maximum does not
    // reach the output arcs.
    check_legal(final_delays, "dly_cell.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY",
                "dly_cell.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY");

    print_tapi_timing_edge_delays(intrinsic, "intrinsic cell dly");
    print_tapi_timing_edge_delays(internal_feedback, "internal fb dly");
    tis_debug_printf("JV_FFPLL: JV_FFPLL_TIMING_ANNOTATOR::annotate_fractional_pll_atom_delay_hacks:m_cnt-> |%d|,"
                     "n_cnt -> |%d|,ref_buf -> |%d|,cmp_buf -> |%d|,engineering_delay_chain(final) -> |%d|"
                     "pfd_workaround_phase_shift -> |%f|",
                     m_cnt, n_cnt, ref_buf, cmp_buf, engineering_delay_chain, static_cast<double>(shift));
    print_tapi_timing_edge_delays(final_delays, "final cell dly");

    // The outputs get identical delays. If output 0 of the first kind is connected, this replaces
    // the arc read as `feedback` above; if it is not, that arc stays in the table as it was.
    for (const auto& oterm : atom->get_oterms())
    {
        const int usage = static_cast<int>(oterm->get_any_usage_as());
        if (cdb_is_connected(oterm.get(), 1) && (usage == PLL_OUTPUT_FIRST_KIND || usage == PLL_OUTPUT_SECOND_KIND))
            table.set_delay(atom_id, reference, output(usage, oterm->get_literal_index()), final_delays, 0);
    }
}
