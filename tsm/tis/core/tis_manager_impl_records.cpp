// The store's delay, transition, uncertainty and power records, their units and the worst-edge
// rule.
#include <cmath>

#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "ombrel_internal_error.h"
#include "tis_manager_impl.h"
#include "tis_term_uncertainty.h"

namespace
{
// Packs the four edges in the order in which the wrapper is initialised. The factor of 1.0 is what
// the setters without a factor argument store.
TIS_DELAY_WRAPPER make_delays(float rise, float fall, float min_rise, float min_fall, float factor = 1.0f)
{
    return TIS_DELAY_WRAPPER{rise, fall, min_rise, min_fall, factor};
}

// Callers may pass null for an edge they do not need, as get_worst_delay_for_re does for the two
// minimum delays, so the getters write their results through this helper.
void put(float* target, float value)
{
    if (target != nullptr)
        *target = value;
}

void put(int* target, int value)
{
    if (target != nullptr)
        *target = value;
}

// Setting 27 of the atom, 0 when it has none.
unsigned short physical_port_of(const CDB_ATOM_NODE* atom)
{
    int value = 0;
    if (atom == nullptr || !cga_current_interface()->get_enum_data(atom, CGA_ENUM_PHYSICAL_PORT, &value))
        return 0;
    // Cut to 16 bits, the width of the physical port in the record keys.
    return static_cast<unsigned short>(value);
}

// The part of a key that a term or routing element determines; the delay adder is passed beside
// it. A record is found only if it was stored under the same four numbers, so setters and getters
// have to derive them alike.
struct RECORD_KEY
{
    // The atom's id for an input term, the node's global id for a routing element. The two kinds
    // of record live in separate maps, so equal numbers do not clash.
    unsigned gid;
    unsigned port;
    unsigned short physical_port;
    unsigned short literal_idx;
};

// The key of an input term's delay record: the atom, the term's usage (14177 without one),
// its literal, the atom's physical port.
RECORD_KEY iterm_key(const CDB_ATOM_ITERM* iterm)
{
    // A null term yields a null atom, so the one assertion below covers both before the term is
    // used.
    const CDB_ATOM_NODE* current_atom = iterm != nullptr ? iterm->get_my_node() : nullptr;
    TIS_ASSERT(current_atom != 0);
    return RECORD_KEY{static_cast<unsigned>(current_atom->get_id()), static_cast<unsigned>(iterm->get_any_usage_as()),
                      physical_port_of(current_atom), static_cast<unsigned short>(iterm->get_literal_index())};
}

// The key of a routing element's records.
RECORD_KEY re_key(const CDB_RE_OBJECT* re)
{
    TIS_ASSERT(re != 0 && re->get_re_node() != 0);
    const CDB_RE_NODE* node = re->get_re_node();
    // The literal index is taken only from nodes that declare literals; the others are filed under
    // literal 0.
    return RECORD_KEY{node->get_global_id(), static_cast<unsigned>(re->get_port_type()),
                      physical_port_of(node->get_atom_node()),
                      static_cast<unsigned short>(node->declares_literals() ? re->get_literal_index() : 0)};
}

bool use_routing_model()
{
    // Read once for the process, on the first use; a later change of the switch has no effect.
    static const bool on = cfg_is_on_once("tapi_use_bfx_routing_model", false);
    return on;
}

// The one element type for which get_re_delay_value asks the node for its routing model.
constexpr CDB_RE_TYPE MODELLED_RE_TYPE = static_cast<CDB_RE_TYPE>(398);
}  // namespace

// --- Units and the worst edge ----------------------------------------------------------------

int TIS_MANAGER_IMPL::convert_float_delay_to_cdb_tsm_delay(float delay)
{
    // The illegal marker and NaN are caught before the arithmetic, so that neither is scaled into
    // a number that looks like a delay.
    if (delay == DTM_ILLEGAL_FLOAT_DELAY || std::isnan(delay))
        return DTM_ILLEGAL_DELAY;
    // Halves round away from zero, so a negative delay reads back as its positive twin does.
    const double picoseconds = std::round(static_cast<double>(delay) * 1e12);
    // Tested before the cast, because converting a double outside the range of int is undefined.
    // An infinity ends here too. As for ordinary values, 12.4e-12 seconds becomes 12 and -2.6e-12
    // becomes -3.
    if (picoseconds < -2147483648.0 || picoseconds > 2147483647.0)
        return DTM_ILLEGAL_DELAY;
    return static_cast<int>(picoseconds);
}

float TIS_MANAGER_IMPL::convert_cdb_tsm_delay_to_float_delay(int delay)
{
    if (delay == DTM_ILLEGAL_DELAY)
        return DTM_ILLEGAL_FLOAT_DELAY;
    // Multiplied in double and narrowed once. A float holds 24 significant bits, so up to about
    // eight million picoseconds the rounding in the opposite conversion gives back the same
    // integer.
    return static_cast<float>(static_cast<double>(delay) * 1e-12);
}

// Tells whether a is the worse of two delays. The larger is worse, except that the fast model
// turns the rule round and use_min turns it round again. For 120 and 150 outside the fast model,
// 150 is worst, and with use_min 120 is.
bool TIS_MANAGER_IMPL::first_is_worst(float a, float b, bool use_min) const
{
    const bool larger_is_worse = (m_timing_model != DAT_TIMING_MODEL_FAST) != use_min;
    // Written as negations so that a tie goes to the first value, which callers pass as the rise
    // delay; a comparison with NaN also selects the first.
    return larger_is_worse ? !(b > a) : !(b < a);
}

int TIS_MANAGER_IMPL::model_based_max(int a, int b, bool use_min) const
{
    // The rule of first_is_worst, repeated for ints so that large values are compared exactly and
    // not after rounding to float.
    const bool larger_is_worse = (m_timing_model != DAT_TIMING_MODEL_FAST) != use_min;
    if (larger_is_worse)
        return b > a ? b : a;
    return b < a ? b : a;
}

float TIS_MANAGER_IMPL::model_based_max(float a, float b, bool use_min) const
{
    // Returns the worst of the pair by the rule of the active model, which in the fast model
    // without use_min is the smaller value, despite the method's name.
    return first_is_worst(a, b, use_min) ? a : b;
}

// --- Routing-element delays ------------------------------------------------------------------

bool TIS_MANAGER_IMPL::set_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                                 unsigned short literal_idx, tis_delay_adder_types adder, float rise,
                                                 float fall, float min_rise, float min_fall)
{
    return m_re_delays.insert_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                           static_cast<unsigned>(adder), make_delays(rise, fall, min_rise, min_fall));
}

bool TIS_MANAGER_IMPL::set_re_delay_value_and_modification_factor_by_gid(
    unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port, unsigned short literal_idx,
    tis_delay_adder_types adder, float rise, float fall, float min_rise, float min_fall, float factor)
{
    return m_re_delays.insert_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                           static_cast<unsigned>(adder),
                                           make_delays(rise, fall, min_rise, min_fall, factor));
}

void TIS_MANAGER_IMPL::get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                                 unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                                 float* fall, float* min_rise, float* min_fall) const
{
    // Only there to receive the factor, which this form does not return.
    float factor;
    get_re_delay_value_and_modification_factor_by_gid(gid, port, physical_port, literal_idx, adder, rise, fall,
                                                      min_rise, min_fall, &factor);
}

void TIS_MANAGER_IMPL::get_re_delay_value_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                                 unsigned short literal_idx, tis_delay_adder_types adder, int* rise,
                                                 int* fall, int* min_rise, int* min_fall) const
{
    // Reads the float record and converts each edge on its own, so one illegal edge becomes
    // DTM_ILLEGAL_DELAY while the others keep their values.
    float values[4];
    get_re_delay_value_by_gid(gid, port, physical_port, literal_idx, adder, &values[0], &values[1], &values[2],
                              &values[3]);
    put(rise, convert_float_delay_to_cdb_tsm_delay(values[0]));
    put(fall, convert_float_delay_to_cdb_tsm_delay(values[1]));
    put(min_rise, convert_float_delay_to_cdb_tsm_delay(values[2]));
    put(min_fall, convert_float_delay_to_cdb_tsm_delay(values[3]));
}

void TIS_MANAGER_IMPL::get_re_delay_value_and_modification_factor_by_gid(
    unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port, unsigned short literal_idx,
    tis_delay_adder_types adder, float* rise, float* fall, float* min_rise, float* min_fall, float* factor) const
{
    TIS_DELAY_WRAPPER delays;
    // The result of the lookup is not passed on: when there is no record the outputs get whatever
    // the wrapper then holds, and callers have to judge by the values.
    m_re_delays.get_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                 static_cast<unsigned>(adder), delays);
    put(rise, delays.m_rise_delay);
    put(fall, delays.m_fall_delay);
    put(min_rise, delays.m_min_rise_delay);
    put(min_fall, delays.m_min_fall_delay);
    put(factor, delays.m_delay_modification_factor);
}

bool TIS_MANAGER_IMPL::set_re_delay_value_by_re_id(unsigned re_id, float rise, float fall, float min_rise,
                                                   float min_fall)
{
    // Filed under the element's own id instead of the gid key. get_re_delay_value turns to these
    // records when the gid record has no base delay and the routing model names an element.
    return m_re_delays.insert_delay_by_re_id(re_id, make_delays(rise, fall, min_rise, min_fall));
}

void TIS_MANAGER_IMPL::get_re_delay_value_by_re_id(unsigned re_id, float* rise, float* fall, float* min_rise,
                                                   float* min_fall) const
{
    TIS_DELAY_WRAPPER delays;
    m_re_delays.get_delay_by_re_id(re_id, delays);
    put(rise, delays.m_rise_delay);
    put(fall, delays.m_fall_delay);
    put(min_rise, delays.m_min_rise_delay);
    put(min_fall, delays.m_min_fall_delay);
}

void TIS_MANAGER_IMPL::resize_delay_tree_hashes(unsigned short physical_port, tis_delay_adder_types adder, unsigned n)
{
    // The expected size is given for one physical port and one adder, so each combination has to
    // be announced by itself.
    m_re_delays.set_expected_num_entries(physical_port, static_cast<unsigned>(adder), n);
}

void TIS_MANAGER_IMPL::resize_power_info_hashes(unsigned short physical_port, unsigned n)
{
    m_power_info.set_expected_num_entries(physical_port, n);
}

// Reads the gid record first and, with the routing model switched on, fills in a missing base
// delay from the model. The work is done on local values, so null output pointers do not disturb
// the test for a missing record.
void TIS_MANAGER_IMPL::get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, float* rise,
                                          float* fall, float* min_rise, float* min_fall) const
{
    const RECORD_KEY key = re_key(re);
    float values[4];
    get_re_delay_value_by_gid(key.gid, static_cast<DB_INPUT_PORT_TYPE>(key.port), key.physical_port,
                              key.literal_idx, adder, &values[0], &values[1], &values[2], &values[3]);
    // All four edges must be illegal before the model is asked; a record with even one usable edge
    // is returned as it stands. Adders other than the base delay stay illegal, which
    // get_total_delay_for_re takes as a sign to skip them.
    if (use_routing_model() && adder == TIS_BASE_DELAY && values[0] == DTM_ILLEGAL_FLOAT_DELAY &&
        values[1] == DTM_ILLEGAL_FLOAT_DELAY && values[2] == DTM_ILLEGAL_FLOAT_DELAY &&
        values[3] == DTM_ILLEGAL_FLOAT_DELAY)
    {
        const CDB_RE_NODE* node = re->get_re_node();
        // Elements of other types get an empty result, so they take the zero branch below without
        // a query.
        const CDB_RE_MODEL_RESULT model =
            node->get_re_type() == MODELLED_RE_TYPE ? node->query_routing_model() : CDB_RE_MODEL_RESULT{0, nullptr};
        if (model.tag == 1 && model.element != nullptr)
        {
            // The model names another element that stands for this one, and the delay stored under
            // that element's id is used. It is not tested again, so it may itself be illegal.
            get_re_delay_value_by_re_id(model.element->get_re_id(), &values[0], &values[1], &values[2], &values[3]);
        }
        else
        {
            // Without a modelled element the base delay counts as zero and not as missing.
            values[0] = values[1] = values[2] = values[3] = 0.0f;
        }
    }
    put(rise, values[0]);
    put(fall, values[1]);
    put(min_rise, values[2]);
    put(min_fall, values[3]);
}

void TIS_MANAGER_IMPL::get_re_delay_value(const CDB_RE_OBJECT* re, tis_delay_adder_types adder, int* rise, int* fall,
                                          int* min_rise, int* min_fall) const
{
    const RECORD_KEY key = re_key(re);
    // Converts the gid record directly and does not consult the routing model, which only the
    // float form does.
    get_re_delay_value_by_gid(key.gid, static_cast<DB_INPUT_PORT_TYPE>(key.port), key.physical_port,
                              key.literal_idx, adder, rise, fall, min_rise, min_fall);
}

// Sums the element's delays over the adder types and says which edge is worst. The input term
// contributes nothing to the sums; its own base delay only decides the return value.
bool TIS_MANAGER_IMPL::get_total_delay_for_re(const CDB_RE_OBJECT* re, float* rise, float* fall, float* min_rise,
                                              float* min_fall, const CDB_ATOM_ITERM* iterm, bool use_min) const
{
    // Without an input term there is nothing to compare, and the rise edge is reported as worst.
    bool rise_is_worst = true;
    if (iterm != nullptr)
    {
        const RECORD_KEY key = iterm_key(iterm);
        float values[4];
        bool found = false;
        // The record may be absent; its edges then read as zeros, and the tie again makes rise the
        // worst edge.
        rise_is_worst = get_iterm_delay_by_gid(key.gid, static_cast<DB_INPUT_PORT_TYPE>(key.port), key.physical_port,
                                               key.literal_idx, TIS_BASE_DELAY, &values[0], &values[1], &values[2],
                                               &values[3], &found, use_min);
    }
    // Starting from zero means that an element without a usable record totals 0, not the illegal
    // marker.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int adder = 0; adder < TIS_MAX_DELAY; ++adder)
    {
        float values[4];
        get_re_delay_value(re, static_cast<tis_delay_adder_types>(adder), &values[0], &values[1], &values[2],
                           &values[3]);
        // An adder counts with all four edges or not at all; adding an illegal marker would spoil
        // the sum. With a base delay of 100 ps, a second adder of 20 ps and the rest illegal, the
        // total is 120 ps.
        if (values[0] == DTM_ILLEGAL_FLOAT_DELAY || values[1] == DTM_ILLEGAL_FLOAT_DELAY ||
            values[2] == DTM_ILLEGAL_FLOAT_DELAY || values[3] == DTM_ILLEGAL_FLOAT_DELAY)
            continue;
        for (int i = 0; i < 4; ++i)
            sums[i] += values[i];
    }
    put(rise, sums[0]);
    put(fall, sums[1]);
    put(min_rise, sums[2]);
    put(min_fall, sums[3]);
    return rise_is_worst;
}

bool TIS_MANAGER_IMPL::get_total_delay_for_re(const CDB_RE_OBJECT* re, int* rise, int* fall, int* min_rise,
                                              int* min_fall, const CDB_ATOM_ITERM* iterm, bool use_min) const
{
    // The sum is formed in floats and rounded once at the end, so the rounding errors of the
    // single adders do not pile up: 0.4 ps and 0.4 ps give 1, where rounding each first would give
    // 0.
    float sums[4];
    const bool rise_is_worst = get_total_delay_for_re(re, &sums[0], &sums[1], &sums[2], &sums[3], iterm, use_min);
    put(rise, convert_float_delay_to_cdb_tsm_delay(sums[0]));
    put(fall, convert_float_delay_to_cdb_tsm_delay(sums[1]));
    put(min_rise, convert_float_delay_to_cdb_tsm_delay(sums[2]));
    put(min_fall, convert_float_delay_to_cdb_tsm_delay(sums[3]));
    return rise_is_worst;
}

int TIS_MANAGER_IMPL::get_worst_delay_for_re(const CDB_RE_OBJECT* re, const CDB_ATOM_ITERM* iterm) const
{
    int rise = 0;
    int fall = 0;
    // The edge is chosen by the input term's own delay and not by comparing the two totals; the
    // total for that edge is then returned.
    const bool rise_is_worst = get_total_delay_for_re(re, &rise, &fall, nullptr, nullptr, iterm, false);
    return rise_is_worst ? rise : fall;
}

// --- Input-term delays -----------------------------------------------------------------------

bool TIS_MANAGER_IMPL::set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, float rise,
                                              float fall, float min_rise, float min_fall)
{
    return m_iterm_delays.insert_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                              static_cast<unsigned>(adder),
                                              make_delays(rise, fall, min_rise, min_fall));
}

bool TIS_MANAGER_IMPL::set_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int rise,
                                              int fall, int min_rise, int min_fall)
{
    // Records are kept in seconds as floats, so the picosecond form converts and hands over to the
    // float overload, which is picked by the argument types. An illegal int becomes the illegal
    // float marker.
    return set_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder,
                                  convert_cdb_tsm_delay_to_float_delay(rise), convert_cdb_tsm_delay_to_float_delay(fall),
                                  convert_cdb_tsm_delay_to_float_delay(min_rise),
                                  convert_cdb_tsm_delay_to_float_delay(min_fall));
}

namespace
{
// Reads a record for the input-term style lookups: four zeros when absent.
void read_or_zero(const TIS_DELAY_MAP& map, unsigned gid, unsigned port, unsigned short physical_port,
                  unsigned short literal_idx, unsigned adder, float values[4], bool* found)
{
    // A missing input-term record reads as zero delay, unlike a routing-element record, whose
    // getters pass on what the wrapper holds. Callers that must tell a stored zero from a missing
    // record have to look at found.
    TIS_DELAY_WRAPPER delays;
    const bool present = map.get_delay_by_gid(gid, port, physical_port, literal_idx, adder, delays);
    if (found != nullptr)
        *found = present;
    values[0] = present ? delays.m_rise_delay : 0.0f;
    values[1] = present ? delays.m_fall_delay : 0.0f;
    values[2] = present ? delays.m_min_rise_delay : 0.0f;
    values[3] = present ? delays.m_min_fall_delay : 0.0f;
}
}  // namespace

bool TIS_MANAGER_IMPL::get_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                              float* fall, float* min_rise, float* min_fall, bool* found,
                                              bool use_min) const
{
    // Local copies are needed because the comparison below uses the values even when the caller
    // passed null for them.
    float values[4];
    read_or_zero(m_iterm_delays, gid, static_cast<unsigned>(port), physical_port, literal_idx,
                 static_cast<unsigned>(adder), values, found);
    put(rise, values[0]);
    put(fall, values[1]);
    put(min_rise, values[2]);
    put(min_fall, values[3]);
    // Returns true when rise is the worst edge. With use_min the two minimum delays are compared
    // by the reversed rule, otherwise the two maximum delays; equal edges, as in a missing record,
    // give true.
    return use_min ? first_is_worst(values[2], values[3], true) : first_is_worst(values[0], values[1], false);
}

bool TIS_MANAGER_IMPL::get_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int* rise,
                                              int* fall, int* min_rise, int* min_fall, bool* found,
                                              bool use_min) const
{
    float values[4];
    // The worst edge is settled on the float values, before rounding, so 10.2 ps against 10.4 ps
    // is still decided although both become 10.
    const bool rise_is_worst = get_iterm_delay_by_gid(gid, port, physical_port, literal_idx, adder, &values[0],
                                                      &values[1], &values[2], &values[3], found, use_min);
    put(rise, convert_float_delay_to_cdb_tsm_delay(values[0]));
    put(fall, convert_float_delay_to_cdb_tsm_delay(values[1]));
    put(min_rise, convert_float_delay_to_cdb_tsm_delay(values[2]));
    put(min_fall, convert_float_delay_to_cdb_tsm_delay(values[3]));
    return rise_is_worst;
}

int TIS_MANAGER_IMPL::get_worst_iterm_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                   unsigned short physical_port, unsigned short literal_idx,
                                                   tis_delay_adder_types adder) const
{
    float values[4];
    read_or_zero(m_iterm_delays, gid, static_cast<unsigned>(port), physical_port, literal_idx,
                 static_cast<unsigned>(adder), values, nullptr);
    // Looks at the maximum rise and fall only. In the fast model this picks the smaller of the
    // two, and a missing record gives 0.
    const float worst = first_is_worst(values[0], values[1], false) ? values[0] : values[1];
    return convert_float_delay_to_cdb_tsm_delay(worst);
}

int TIS_MANAGER_IMPL::get_worst_iterm_delay(const CDB_ATOM_ITERM* iterm) const
{
    const RECORD_KEY key = iterm_key(iterm);
    // Only the base delay is considered; delays stored for the term under other adders are left
    // out.
    return get_worst_iterm_delay_by_gid(key.gid, static_cast<DB_INPUT_PORT_TYPE>(key.port), key.physical_port,
                                        key.literal_idx, TIS_BASE_DELAY);
}

bool TIS_MANAGER_IMPL::set_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                   unsigned short physical_port, unsigned short literal_idx,
                                                   tis_delay_adder_types adder, float rise, float fall,
                                                   float min_rise, float min_fall)
{
    // Goes to the static map, so despite being called on one store the value becomes visible to
    // all of them and replaces or joins what others have put there.
    return s_fpll_fb_ic_delays.insert_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                                   static_cast<unsigned>(adder),
                                                   make_delays(rise, fall, min_rise, min_fall));
}

bool TIS_MANAGER_IMPL::get_fpll_fb_ic_delay_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                   unsigned short physical_port, unsigned short literal_idx,
                                                   tis_delay_adder_types adder, float* rise, float* fall,
                                                   float* min_rise, float* min_fall, bool* found, bool use_min) const
{
    float values[4];
    // Follows the conventions of get_iterm_delay_by_gid: zeros and found = false when there is no
    // record. The comparison uses this store's timing model, although the record is shared.
    read_or_zero(s_fpll_fb_ic_delays, gid, static_cast<unsigned>(port), physical_port, literal_idx,
                 static_cast<unsigned>(adder), values, found);
    put(rise, values[0]);
    put(fall, values[1]);
    put(min_rise, values[2]);
    put(min_fall, values[3]);
    return use_min ? first_is_worst(values[2], values[3], true) : first_is_worst(values[0], values[1], false);
}

// --- Input transition times ------------------------------------------------------------------

bool TIS_MANAGER_IMPL::set_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                        unsigned short physical_port, unsigned short literal_idx,
                                                        float rise, float fall, float min_rise, float min_fall)
{
    // Transition times use the same four-edge wrapper as delays but have no adder in their key, so
    // there is one record for each port and literal.
    return m_input_transition_times.insert_transition_time_by_gid(gid, static_cast<unsigned>(port), physical_port,
                                                                  literal_idx,
                                                                  make_delays(rise, fall, min_rise, min_fall));
}

bool TIS_MANAGER_IMPL::set_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                        unsigned short physical_port, unsigned short literal_idx,
                                                        int rise, int fall, int min_rise, int min_fall)
{
    // The converted arguments are floats, which selects the other overload; with ints this call
    // would recurse without end.
    return set_input_transition_time_by_gid(
        gid, port, physical_port, literal_idx, convert_cdb_tsm_delay_to_float_delay(rise),
        convert_cdb_tsm_delay_to_float_delay(fall), convert_cdb_tsm_delay_to_float_delay(min_rise),
        convert_cdb_tsm_delay_to_float_delay(min_fall));
}

bool TIS_MANAGER_IMPL::get_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                        unsigned short physical_port, unsigned short literal_idx,
                                                        float* rise, float* fall, float* min_rise,
                                                        float* min_fall) const
{
    TIS_DELAY_WRAPPER delays;
    // The outputs are written even when nothing is found, with whatever the wrapper then holds, so
    // the return value has to be tested before they are used.
    const bool found = m_input_transition_times.get_transition_time_by_gid(gid, static_cast<unsigned>(port),
                                                                           physical_port, literal_idx, delays);
    put(rise, delays.m_rise_delay);
    put(fall, delays.m_fall_delay);
    put(min_rise, delays.m_min_rise_delay);
    put(min_fall, delays.m_min_fall_delay);
    return found;
}

bool TIS_MANAGER_IMPL::get_input_transition_time_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port,
                                                        unsigned short physical_port, unsigned short literal_idx,
                                                        int* rise, int* fall, int* min_rise, int* min_fall) const
{
    float values[4];
    const bool found = get_input_transition_time_by_gid(gid, port, physical_port, literal_idx, &values[0],
                                                        &values[1], &values[2], &values[3]);
    // The conversion is done whether or not a record was found, so the outputs are written in both
    // cases and the result alone tells them apart.
    put(rise, convert_float_delay_to_cdb_tsm_delay(values[0]));
    put(fall, convert_float_delay_to_cdb_tsm_delay(values[1]));
    put(min_rise, convert_float_delay_to_cdb_tsm_delay(values[2]));
    put(min_fall, convert_float_delay_to_cdb_tsm_delay(values[3]));
    return found;
}

// --- Clock uncertainties ---------------------------------------------------------------------

bool TIS_MANAGER_IMPL::set_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int rise,
                                              int fall, int min_rise, int min_fall)
{
    // The setters take whole picoseconds but the map keeps seconds, as the delay maps do; an
    // illegal edge stays illegal through the conversion.
    return m_clock_uncertainties.insert_delay_by_gid(
        gid, static_cast<unsigned>(port), physical_port, literal_idx, static_cast<unsigned>(adder),
        make_delays(convert_cdb_tsm_delay_to_float_delay(rise), convert_cdb_tsm_delay_to_float_delay(fall),
                    convert_cdb_tsm_delay_to_float_delay(min_rise), convert_cdb_tsm_delay_to_float_delay(min_fall)));
}

bool TIS_MANAGER_IMPL::set_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int rise,
                                              int fall, int min_rise, int min_fall)
{
    // Input and output ports share one map. An output port is first turned into its key by
    // transform_port_key, and the getters for output ports do the same; a record stored without
    // that step would not be found by them.
    return set_uncertainty_by_gid(gid, static_cast<DB_INPUT_PORT_TYPE>(transform_port_key(port)), physical_port,
                                  literal_idx, adder, rise, fall, min_rise, min_fall);
}

// Builds the key from the input term in the way iterm_key does, but answers a missing term or atom
// with its own internal error, and does not pass on the result of the insertion.
void tis_set_term_uncertainty(TIS_MANAGER_IMPL* manager, CDB_ATOM_ITERM* iterm, tis_delay_adder_types adder,
                              int rise, int fall, int min_rise, int min_fall)
{
    if (iterm == nullptr)
        TIS_INTERNAL_ERROR("Iterm cannot be NULL for get_uncertainty_by_iterm()");
    const CDB_ATOM_NODE* atom = iterm->get_my_node();
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("Atom cannot be NULL for get_uncertainty_by_iterm()");
    // get_any_usage_as supplies the port, as in iterm_key, so the uncertainty and the delay of a
    // term are filed under the same four numbers in their own maps.
    manager->set_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), iterm->get_any_usage_as(),
                                    physical_port_of(atom), static_cast<unsigned short>(iterm->get_literal_index()),
                                    adder, rise, fall, min_rise, min_fall);
}

void tis_set_term_uncertainty(TIS_MANAGER_IMPL* manager, CDB_ATOM_OTERM* oterm, tis_delay_adder_types adder,
                              int rise, int fall, int min_rise, int min_fall)
{
    if (oterm == nullptr)
        TIS_INTERNAL_ERROR("Oterm cannot be NULL for get_uncertainty_by_oterm()");
    const CDB_ATOM_NODE* atom = oterm->get_my_node();
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("Atom cannot be NULL for get_uncertainty_by_oterm()");
    // The type of the port selects the overload for output ports, which applies
    // transform_port_key; the port must therefore be passed untransformed.
    manager->set_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), oterm->get_port_type(),
                                    physical_port_of(atom), static_cast<unsigned short>(oterm->get_literal_index()),
                                    adder, rise, fall, min_rise, min_fall);
}

bool TIS_MANAGER_IMPL::get_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                              float* fall, float* min_rise, float* min_fall) const
{
    TIS_DELAY_WRAPPER delays;
    // When there is no record the outputs are left untouched, so callers may preset them with the
    // value they want in that case; the int form relies on this.
    if (!m_clock_uncertainties.get_delay_by_gid(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                                static_cast<unsigned>(adder), delays))
        return false;
    put(rise, delays.m_rise_delay);
    put(fall, delays.m_fall_delay);
    put(min_rise, delays.m_min_rise_delay);
    put(min_fall, delays.m_min_fall_delay);
    return true;
}

bool TIS_MANAGER_IMPL::get_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, float* rise,
                                              float* fall, float* min_rise, float* min_fall) const
{
    // Must transform the port exactly as the matching setter does, or records of output terms
    // would not be found.
    return get_uncertainty_by_gid(gid, static_cast<DB_INPUT_PORT_TYPE>(transform_port_key(port)), physical_port,
                                  literal_idx, adder, rise, fall, min_rise, min_fall);
}

bool TIS_MANAGER_IMPL::get_uncertainty_by_gid(unsigned gid, DB_INPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int* rise,
                                              int* fall, int* min_rise, int* min_fall) const
{
    // Preset because the float form writes nothing on a miss; without this the conversions below
    // would read uninitialised values. A missing record therefore gives DTM_ILLEGAL_DELAY on all
    // four edges.
    float values[4] = {DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY, DTM_ILLEGAL_FLOAT_DELAY,
                       DTM_ILLEGAL_FLOAT_DELAY};
    const bool found = get_uncertainty_by_gid(gid, port, physical_port, literal_idx, adder, &values[0], &values[1],
                                              &values[2], &values[3]);
    put(rise, convert_float_delay_to_cdb_tsm_delay(values[0]));
    put(fall, convert_float_delay_to_cdb_tsm_delay(values[1]));
    put(min_rise, convert_float_delay_to_cdb_tsm_delay(values[2]));
    put(min_fall, convert_float_delay_to_cdb_tsm_delay(values[3]));
    return found;
}

bool TIS_MANAGER_IMPL::get_uncertainty_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                              unsigned short literal_idx, tis_delay_adder_types adder, int* rise,
                                              int* fall, int* min_rise, int* min_fall) const
{
    // Only the port changes here; the preset values and the conversion come from the overload for
    // input ports.
    return get_uncertainty_by_gid(gid, static_cast<DB_INPUT_PORT_TYPE>(transform_port_key(port)), physical_port,
                                  literal_idx, adder, rise, fall, min_rise, min_fall);
}

// --- Power records ---------------------------------------------------------------------------

bool TIS_MANAGER_IMPL::set_power_info_by_gid(unsigned gid, unsigned port, unsigned short physical_port,
                                             unsigned short literal_idx, double rise_slope, double fall_slope,
                                             double output_cap)
{
    // Power records are doubles and are stored without any conversion of units. The port is a
    // plain number, so input and output ports both go in as the caller numbers them.
    return m_power_info.insert_power_info(gid, port, physical_port, literal_idx,
                                          TIS_POWER_INFO_WRAPPER{rise_slope, fall_slope, output_cap});
}

void TIS_MANAGER_IMPL::get_power_info_by_gid(unsigned gid, unsigned port, unsigned short physical_port,
                                             unsigned short literal_idx, double* rise_slope, double* fall_slope,
                                             double* output_cap) const
{
    TIS_POWER_INFO_WRAPPER info;
    // The result is not passed on, so a caller of this method cannot tell a missing record from
    // one that holds the wrapper's initial values; get_output_cap_by_gid does report it.
    m_power_info.get_power_info(gid, port, physical_port, literal_idx, info);
    if (rise_slope != nullptr)
        *rise_slope = info.m_rise_slope;
    if (fall_slope != nullptr)
        *fall_slope = info.m_fall_slope;
    if (output_cap != nullptr)
        *output_cap = info.m_output_cap;
}

bool TIS_MANAGER_IMPL::set_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                             unsigned short literal_idx, float cap)
{
    // The capacitance shares the power records, entered here with both slopes at 0. The port
    // number is used as it is, without transform_port_key, so set_power_info_by_gid with the same
    // numbers addresses the same record.
    return m_power_info.insert_power_info(gid, static_cast<unsigned>(port), physical_port, literal_idx,
                                          TIS_POWER_INFO_WRAPPER{0.0, 0.0, static_cast<double>(cap)});
}

bool TIS_MANAGER_IMPL::get_output_cap_by_gid(unsigned gid, DB_OUTPUT_PORT_TYPE port, unsigned short physical_port,
                                             unsigned short literal_idx, float* cap) const
{
    TIS_POWER_INFO_WRAPPER info;
    const bool found = m_power_info.get_power_info(gid, static_cast<unsigned>(port), physical_port, literal_idx, info);
    // A missing record yields the illegal marker and not 0, which could be a stored capacitance.
    // The value is narrowed from double to float, the type in which set_output_cap_by_gid took it.
    if (cap != nullptr)
        *cap = found ? static_cast<float>(info.m_output_cap) : DTM_ILLEGAL_FLOAT_DELAY;
    return found;
}
