// Clock profiles of the output-phase-alignment atoms.  A DQS group has room for one clock
// set-up on its DQS-derived clock and one on its DQ-derived clock; every alignment atom of the
// group is filed under one of the two, merged with a profile it can share the clock with.
#include "asmio_atom_facts.h"
#include "asmio_pin_model.h"

#include "cga_interface.h"
#include "quessa_internal_error.h"

#include <set>

using namespace asmio_atom_facts;

namespace
{

using PIN_MODEL_OPA_CLOCK_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;
using CLOCK_USAGE = PIN_MODEL_OPA_CLOCK_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE;

// The invert-phase mode that takes its inversion from a DQS configuration atom.
constexpr int INVERT_PHASE_DYNAMIC = 4;

// The static pointer is checked on each fetch, so a profile built before the interface is set
// stops at this assertion instead of at a null dereference.
const CGA_INTERFACE* pin_model_opa_clock_cga()
{
    const CGA_INTERFACE* cga_interface = PIN_MODEL_OPA_CLOCK_PIN_MODEL::s_cga_interface;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, cga_interface != nullptr, "s_cga_interface != NULL");
    return cga_interface;
}

// What the DQS configuration sources of an alignment atom's phase inputs say about its clock.
struct DQS_CONFIG_SOURCES
{
    // While this is false no driven input has been seen, and the field below carries no meaning.
    bool found_dqs_config = false;
    bool dqs_config_indicates_dqs_clk = false;
};

// Checks one phase input of the atom: when it is driven (not tied), the driver must be a DQS
// configuration output of usage `dqs_type` or `dq_type`, consistent with the earlier ones.
void read_dqs_config_source(const CDB_ATOM_ITERM* iterm, DB_OUTPUT_PORT_TYPE dqs_type, DB_OUTPUT_PORT_TYPE dq_type,
                            const char* either_text, const char* same_text, DQS_CONFIG_SOURCES& sources)
{
    // Missing, unconnected and tied inputs leave the sources untouched, so an atom with nothing
    // but such inputs ends with found_dqs_config still false.
    if (iterm == nullptr || !cdb_is_connected(iterm) || iterm->is_vcc_or_gnd())
        return;
    const CDB_ATOM_OTERM* source_oterm = iterm->get_source(TRAVERSAL);
    // A missing driver becomes a null source, so it fails the same assertion as a driver of the
    // wrong kind.
    const CDB_ATOM_NODE* source = source_oterm != nullptr ? source_oterm->get_my_node() : nullptr;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, source != nullptr && source->is_dqs_config(), "source->is_dqs_config()");
    const DB_OUTPUT_PORT_TYPE source_type = source_oterm->get_any_usage_as();
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, source_type == dqs_type || source_type == dq_type, either_text);
    // The first driven input settles the side and later ones must agree. If input 0 comes from
    // DB_DQS_OUTPUT_PHASE_SETTING and input 2 from DB_DQ_OUTPUT_PHASE_SETTING, the second call
    // fails with same_text. As the caller passes one struct for the setting and the invert inputs,
    // the two kinds must agree with each other as well.
    if (!sources.found_dqs_config)
    {
        sources.found_dqs_config = true;
        sources.dqs_config_indicates_dqs_clk = source_type == dqs_type;
    }
    else
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                          sources.dqs_config_indicates_dqs_clk ? source_type == dqs_type : source_type == dq_type,
                          same_text);
}

}  // namespace

// Follows the data output forward to the pad. Null is an ordinary result: it comes back when the
// path ends before an output buffer, or when the buffer's first fanout is missing or is not a pad.
// create_opa_clock_profile then treats the atom as not driving a DQS pad.
CDB_ATOM_NODE* ASMIO_MODULAR_IO_PIN_MODEL::get_pad_atom_for_output_phase_alignment(CDB_ATOM_NODE* opa) const
{
    ASMIO_ASSERT((opa != NULL) && (opa->is_output_phase_alignment()));

    // Through any number of delay chains to the output buffer.
    CDB_ATOM_NODE* current = opa;
    // Starts with the alignment atom and gains each delay chain passed, which is what bounds the
    // loop below.
    std::set<const CDB_ATOM_NODE*> visited{current};
    CDB_ATOM_NODE* obuf = nullptr;
    while (obuf == nullptr)
    {
        const CDB_ATOM_OTERM* data_out = current->get_output_term_by_type(DB_DATA_OUT, 0);
        if (data_out == nullptr || data_out->get_num_fanouts(TRAVERSAL) == 0)
            return nullptr;
        CDB_ATOM_NODE* next = nullptr;
        // The first delay chain or output buffer in fanout order is followed and the rest are
        // ignored; fanouts of other kinds are skipped.
        for (const CDB_ATOM_ITERM* fanout_term : data_out->get_fanouts())
        {
            CDB_ATOM_NODE* fanout = fanout_term->get_my_node();
            ASMIO_ASSERT(fanout != NULL);
            if (fanout->is_delay_chain() || fanout->is_io_obuf())
            {
                next = fanout;
                break;
            }
        }
        if (next == nullptr)
            return nullptr;
        if (next->is_delay_chain())
        {
            // Delay chains that feed each other in a ring never reach a buffer.
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, visited.insert(next).second,
                              "delay chain loop after OUTPUT_PHASE_ALIGNMENT");
            current = next;
        }
        else
            obuf = next;
    }

    // Only the first fanout of the buffer is examined, so a pad further down its fanout list is
    // not found.
    const CDB_ATOM_OTERM* buffer_out = obuf->get_output_term_by_type(DB_BUFFER_OUT, 0);
    const CDB_ATOM_ITERM* first = buffer_out != nullptr ? buffer_out->get_first_fanout(TRAVERSAL) : nullptr;
    if (first == nullptr)
        return nullptr;
    CDB_ATOM_NODE* fanout = first->get_my_node();
    ASMIO_ASSERT(fanout != NULL);
    return fanout->is_io_pad() ? fanout : nullptr;
}

// Fills the whole profile from the atom's settings, then decides whether the atom is locked to one
// clock. Up to three sources can lock it, in this order: DQS configuration drivers, the conditions
// that need the DQS clock, and not using the primary clock. Each later source asserts that it
// agrees with an earlier lock. An atom with none of them stays unlocked and may be filed on either
// side.
void ASMIO_MODULAR_IO_PIN_MODEL::create_opa_clock_profile(CDB_ATOM_NODE* atom,
                                                          ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage) const
{
    // The OCT test rests on the atom's location element, so the profile depends on where the atom
    // is placed.
    const DEV_ELEMENT_ENUM elem_type = atom->get_location_element();
    const CDB_ATOM_NODE* pad_atom = get_pad_atom_for_output_phase_alignment(atom);
    // Stays false when no pad was found, so a missing pad does not by itself call for the DQS
    // clock.
    bool using_dqs_pad = false;
    if (pad_atom != nullptr)
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, pin_model_opa_clock_cga()->get_bool_data(pad_atom, CGA_BOOL_IS_DQS, &using_dqs_pad),
                          "s_cga_interface->get_bool_data(pad_atom, CGA_BOOL_IS_DQS, &using_dqs_pad)");
    const bool on_oct_path = elem_type == DEV_ELEMENT_MP_OCT_CONTROL_REG;

    const CGA_INTERFACE* cga_interface = pin_model_opa_clock_cga();
    bool use_primary_clock = false;
    bool use_phasectrlin = false;
    bool use_delayed_clock = false;
    bool use_phasectrl_clock = false;
    unsigned phase_setting = 0;
    unsigned phase_setting_for_delayed_clock = 0;
    int invert_phase = 0;
    // The getters run inside the assertion condition and fill the locals as a side effect, so that
    // condition has to be evaluated in every build.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      cga_interface->get_bool_data(atom, CGA_BOOL_USE_PRIMARY_CLOCK, &use_primary_clock),
                      "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PRIMARY_CLOCK, &use_primary_clock)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin),
                      "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      cga_interface->get_bool_data(atom, CGA_BOOL_USE_DELAYED_CLOCK, &use_delayed_clock),
                      "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_DELAYED_CLOCK, &use_delayed_clock)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRL_CLOCK, &use_phasectrl_clock),
                      "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRL_CLOCK, &use_phasectrl_clock)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING, &phase_setting),
                      "s_cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING, &phase_setting)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK,
                                                   &phase_setting_for_delayed_clock),
                      "s_cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK, "
                      "&phase_setting_for_delayed_clock)");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, cga_interface->get_enum_data(atom, CGA_ENUM_INVERT_PHASE, &invert_phase),
                      "s_cga_interface->get_enum_data(atom, CGA_ENUM_INVERT_PHASE, &invert_phase)");
    usage->use_primary_clock = use_primary_clock;
    usage->use_phasectrlin = use_phasectrlin;
    usage->use_delayed_clock = use_delayed_clock;
    usage->use_phasectrl_clock = use_phasectrl_clock;
    usage->phase_setting = phase_setting;
    usage->phase_setting_for_delayed_clock = phase_setting_for_delayed_clock;
    usage->invert_phase = invert_phase;
    // The profile starts unlocked; locked_to_dqs_clock means something only once locked is true.
    usage->locked = false;
    usage->locked_to_dqs_clock = false;

    if (on_oct_path && !use_phasectrl_clock)
        ASMIO_INTERNAL_ERROR("must set USE_PHASECTRL_CLOCK=TRUE on OUTPUT_PHASE_ALIGNMENT on OCT path");

    // Shared by the four setting inputs and the invert input, so that all driven ones are held to
    // the same side.
    DQS_CONFIG_SOURCES sources;
    for (int i = 0; i < 4; ++i)
        read_dqs_config_source(atom->get_input_term_by_type(DB_PHASE_SETTING, i), DB_DQS_OUTPUT_PHASE_SETTING,
                               DB_DQ_OUTPUT_PHASE_SETTING,
                               "(source_type == DB_DQS_OUTPUT_PHASE_SETTING) || (source_type == "
                               "DB_DQ_OUTPUT_PHASE_SETTING)",
                               "dqs_config_indicates_dqs_clk ? (source_type == DB_DQS_OUTPUT_PHASE_SETTING) : "
                               "(source_type == DB_DQ_OUTPUT_PHASE_SETTING)",
                               sources);
    // Tested before the invert input is read, so the driver has to be on one of the setting
    // inputs; a driven DB_PHASE_INVERT alone does not satisfy it.
    if (use_phasectrlin)
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, sources.found_dqs_config, "found_dqs_config");
    read_dqs_config_source(atom->get_input_term_by_type(DB_PHASE_INVERT, 0), DB_DQS_OUTPUT_PHASE_INVERT,
                           DB_DQ_OUTPUT_PHASE_INVERT,
                           "(source_type == DB_DQS_OUTPUT_PHASE_INVERT) || (source_type == DB_DQ_OUTPUT_PHASE_INVERT)",
                           "dqs_config_indicates_dqs_clk ? (source_type == DB_DQS_OUTPUT_PHASE_INVERT) : "
                           "(source_type == DB_DQ_OUTPUT_PHASE_INVERT)",
                           sources);
    if (invert_phase == INVERT_PHASE_DYNAMIC)
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, sources.found_dqs_config, "found_dqs_config");
    // A configuration driver belongs to one of the two clocks, so its side becomes the atom's
    // side.
    if (sources.found_dqs_config)
    {
        usage->locked = true;
        usage->locked_to_dqs_clock = sources.dqs_config_indicates_dqs_clk;
    }

    // Any one condition is enough. An atom escapes all of them only if it uses the phasectrl
    // clock, is off the OCT path, drives no DQS pad, and does not use the primary clock without
    // the delayed clock.
    const bool needs_dqs_clock =
        (!use_delayed_clock && use_primary_clock) || using_dqs_pad || !use_phasectrl_clock || on_oct_path;
    if (needs_dqs_clock)
    {
        // An earlier lock to the DQ side contradicts this need, so it stops here instead of being
        // overwritten.
        if (usage->locked)
            ASMIO_ASSERT(usage->locked_to_dqs_clock);
        usage->locked = true;
        usage->locked_to_dqs_clock = true;
    }
    // Runs after the DQS decision so that contradictory settings are caught. With
    // use_primary_clock and use_phasectrl_clock both false, the block above locks to DQS and the
    // assertion below then fails.
    if (!use_primary_clock)
    {
        if (usage->locked)
            ASMIO_ASSERT(!usage->locked_to_dqs_clock);
        usage->locked = true;
        usage->locked_to_dqs_clock = false;
    }
}

// Tells whether two profiles can share one clock. A null profile matches nothing, which lets
// callers pass an empty slot directly. Matching does not chain: with all else equal, a profile
// without the phasectrl clock matches both phase setting 2 and phase setting 3, though those two
// do not match each other.
bool ASMIO_MODULAR_IO_PIN_MODEL::opa_clocks_match(const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage1,
                                                  const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* usage2) const
{
    if (usage1 == nullptr || usage2 == nullptr)
        return false;
    if (usage1->use_primary_clock != usage2->use_primary_clock)
        return false;
    if (usage1->use_delayed_clock != usage2->use_delayed_clock)
        return false;
    // The flags are equal by now, so testing usage1 covers both; the setting is ignored when
    // neither uses the delayed clock.
    if (usage1->use_delayed_clock &&
        usage1->phase_setting_for_delayed_clock != usage2->phase_setting_for_delayed_clock)
        return false;
    // Phase settings count only when both sides use the phasectrl clock; otherwise the side that
    // uses it can supply them, as update_opa_clock_profile does.
    if (usage1->use_phasectrl_clock && usage2->use_phasectrl_clock)
    {
        if (usage1->use_phasectrlin != usage2->use_phasectrlin)
            return false;
        if (usage1->invert_phase != usage2->invert_phase)
            return false;
        // With phasectrlin the static phase_setting is not compared. Both profiles must then be
        // locked, because create_opa_clock_profile demands a DQS configuration driver in that
        // case, and the lock comparison below decides.
        if (usage1->use_phasectrlin)
            ASMIO_ASSERT(usage1->locked && usage2->locked);
        else if (usage1->phase_setting != usage2->phase_setting)
            return false;
        if (usage1->invert_phase == INVERT_PHASE_DYNAMIC)
            ASMIO_ASSERT(usage1->locked && usage2->locked);
    }
    // An unlocked profile fits either side, so only two locked ones can disagree here.
    if (usage1->locked && usage2->locked)
        return usage1->locked_to_dqs_clock == usage2->locked_to_dqs_clock;
    return true;
}

// Merges a profile into a filed one. Callers establish a match first, so the primary and delayed
// clock settings already agree and only the phasectrl fields may need filling in. A cached profile
// without the phasectrl clock takes over a new one's phase setting 3; one that already uses it is
// left unchanged.
void ASMIO_MODULAR_IO_PIN_MODEL::update_opa_clock_profile(ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* cached_usage,
                                                          const ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* new_usage)
{
    ASMIO_ASSERT((cached_usage != NULL) && (new_usage != NULL));
    if (!cached_usage->use_phasectrl_clock && new_usage->use_phasectrl_clock)
    {
        cached_usage->use_phasectrl_clock = true;
        cached_usage->invert_phase = new_usage->invert_phase;
        cached_usage->phase_setting = new_usage->phase_setting;
        cached_usage->use_phasectrlin = new_usage->use_phasectrlin;
    }
}

// Files the atom's profile under its DQS group, keeping at most one profile per side. A filed
// profile that is unlocked may be moved to the other side to make room, so the side an atom lands
// on can change as later atoms arrive. Ask out_phase_align_uses_dqs_clk only after the whole group
// has been filed.
void ASMIO_MODULAR_IO_PIN_MODEL::process_output_phase_alignment(CDB_ATOM_NODE* atom, unsigned long dqs_index)
{
    ASMIO_ASSERT((atom != NULL) && atom->is_output_phase_alignment());
    ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE clk_usage;
    create_opa_clock_profile(atom, &clk_usage);

    // The maps hold the profiles by value: filing copies the new profile in, merging leaves
    // it behind, and moving a profile between the maps copies it across.
    const auto k = static_cast<std::uint32_t>(dqs_index);
    // Both maps use the same key, so the two lookups give the two sides of one group.
    auto dqs_iter = m_opa_dqs_clock_usage.find(k);
    auto dq_iter = m_opa_dq_clock_usage.find(k);
    // Points at the stored profile, so writes through it change the map; null marks an empty side.
    // The insertions below made while such a pointer is in use go into the other map, so they do
    // not disturb it.
    ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* dqs_usage =
        dqs_iter != m_opa_dqs_clock_usage.end() ? &dqs_iter->second : nullptr;
    ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE* dq_usage = dq_iter != m_opa_dq_clock_usage.end() ? &dq_iter->second : nullptr;
    // All three comparisons are taken before anything is changed, since the branches below
    // overwrite the profiles they describe.
    const bool new_matches_dqs = opa_clocks_match(dqs_usage, &clk_usage);
    const bool new_matches_dq = opa_clocks_match(dq_usage, &clk_usage);
    const bool dqs_usage_matches_dq_usage = opa_clocks_match(dqs_usage, dq_usage);

    // The new profile must go to the DQS side, either because it is locked there or because the DQ
    // side is locked to something it cannot share.
    if ((dq_usage != nullptr && dq_usage->locked && !new_matches_dq) || (clk_usage.locked && clk_usage.locked_to_dqs_clock))
    {
        if (dqs_usage == nullptr)
            m_opa_dqs_clock_usage[k] = clk_usage;
        else if (new_matches_dqs)
            update_opa_clock_profile(dqs_usage, &clk_usage);
        else
        {
            // The filed DQS profile has to give way, which is allowed only while it is unlocked.
            // It is moved or merged into the DQ side before being overwritten. For example, with
            // unlocked phase setting 2 on DQS, nothing on DQ and a new atom locked to DQS with
            // setting 5, setting 2 moves to DQ and 5 takes its place.
            ASMIO_ASSERT(!dqs_usage->locked);
            if (dq_usage == nullptr)
                m_opa_dq_clock_usage[k] = *dqs_usage;
            else
            {
                ASMIO_ASSERT(dqs_usage_matches_dq_usage);
                update_opa_clock_profile(dq_usage, dqs_usage);
            }
            *dqs_usage = clk_usage;
        }
    }
    else if ((dqs_usage != nullptr && dqs_usage->locked && !new_matches_dqs) ||
             (clk_usage.locked && !clk_usage.locked_to_dqs_clock))
    {
        // Mirror of the branch above for the DQ side. The new profile is not locked to DQS here,
        // as that case has already been taken.
        if (dq_usage == nullptr)
            m_opa_dq_clock_usage[k] = clk_usage;
        else if (new_matches_dq)
            update_opa_clock_profile(dq_usage, &clk_usage);
        else
        {
            // Same eviction in the other direction: the DQ profile must be unlocked, and must fit
            // the DQS side if that is occupied.
            ASMIO_ASSERT(!dq_usage->locked);
            if (dqs_usage == nullptr)
                m_opa_dqs_clock_usage[k] = *dq_usage;
            else
            {
                ASMIO_ASSERT(dqs_usage_matches_dq_usage);
                update_opa_clock_profile(dqs_usage, dq_usage);
            }
            *dq_usage = clk_usage;
        }
    }
    else if (new_matches_dqs)
        update_opa_clock_profile(dqs_usage, &clk_usage);
    else if (new_matches_dq)
        update_opa_clock_profile(dq_usage, &clk_usage);
    else
    {
        // A locked profile has been taken by one of the first two branches, so only an unlocked
        // one can arrive here.
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, !clk_usage.locked, "!clk_usage->locked");
        // With both sides occupied and neither matching, the group has no clock left for this
        // atom.
        ASMIO_ASSERT((dqs_usage == NULL) || (dq_usage == NULL));
        // The DQ side is filled first and DQS second. For unlocked atoms that differ only in phase
        // setting, setting 1 goes to DQ, setting 3 to DQS, and setting 5 fails the assertion
        // above.
        if (dq_usage != nullptr)
            m_opa_dqs_clock_usage[k] = clk_usage;
        else
            m_opa_dq_clock_usage[k] = clk_usage;
    }
}

// Rebuilds the profile and looks for the side that holds a match, so no answer is stored per atom.
// True means the DQS clock and false the DQ clock.
bool ASMIO_MODULAR_IO_PIN_MODEL::out_phase_align_uses_dqs_clk(CDB_ATOM_NODE* atom, unsigned long dqs_index) const
{
    ASMIO_ASSERT((atom != NULL) && atom->is_output_phase_alignment());
    ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE clk_usage;
    create_opa_clock_profile(atom, &clk_usage);
    const auto k = static_cast<std::uint32_t>(dqs_index);
    auto dqs_iter = m_opa_dqs_clock_usage.find(k);
    auto dq_iter = m_opa_dq_clock_usage.find(k);
    // DQS is tried first, so a profile that fits both sides is reported as using the DQS clock.
    if (dqs_iter != m_opa_dqs_clock_usage.end() && opa_clocks_match(&dqs_iter->second, &clk_usage))
        return true;
    if (dq_iter != m_opa_dq_clock_usage.end() && opa_clocks_match(&dq_iter->second, &clk_usage))
        return false;
    // Reached when neither side fits, for instance when no atom of this group has been filed yet.
    ASMIO_INTERNAL_ERROR("can't find match for OUTPUT_PHASE_ALIGNMENT atom clock usage");
}
