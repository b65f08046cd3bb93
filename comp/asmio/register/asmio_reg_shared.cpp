// What the register setting classes share: the facts they read of an atom and its I/O, the
// register matches with their exclusive-kind assertions, the port-inversion, LAB-line and
// clock-line rules, and the three helpers of the per-family classes.
#include "asmio_reg.h"

#include "asmcc.h"
#include "cga_interface.h"
#include "cdb_re_netlist.h"
#include "dev_die_info.h"
#include "quessa_internal_error.h"

#include <algorithm>

namespace asmio_reg
{

// Every pin model query in this file goes through here, so the static pointer must be set before
// any mask, usage or pad is read. The reference is to the shared object, not a copy.
ASMIO_MODULAR_IO_PIN_MODEL& pin_model()
{
    ASMIO_ASSERT(ASM_MODEL::s_modular_io_pin_model != nullptr);
    return *ASM_MODEL::s_modular_io_pin_model;
}

// Builds the usage mask of one I/O by having the pin model fill a local MASK for the group's block
// type. The index is narrowed to 32 bits on the way, so it must fit that range.
MASK io_mask(const ASM_ARCH_GROUP& group, long io_index)
{
    MASK mask;
    pin_model().get_io_mask(group.get_block_type(), static_cast<std::int32_t>(io_index), mask);
    return mask;
}

// Starts from the END value, which stands for no usage if the pin model leaves the variable alone.
USAGE usage_of(CDB_ATOM_NODE* atom)
{
    USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    pin_model().get_io_type(atom, usage);
    return usage;
}

// Looks the atom's location index up in the die info, so the atom must already be placed. A
// location without this data is an internal error, which is why callers should first establish
// that the atom is of a kind that has it.
DEV_PHYS_IMPL_ENUM phys_impl_of(const CDB_ATOM_NODE* atom)
{
    // A null proxy is folded into a null die_info, so the one assertion below covers both cases.
    const DEV_DIE_INFO* die_info = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die_info != nullptr);
    const int gid = atom->get_location_index();
    int phys_impl_temp = 0;
    if (!die_info->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp))
        ASMIO_INTERNAL_ERROR("s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)");
    return static_cast<DEV_PHYS_IMPL_ENUM>(phys_impl_temp);
}

// Compares as plain integers, so callers can list family numbers directly. An empty list matches
// no family.
bool base_family_is(std::initializer_list<int> families)
{
    const int family = static_cast<int>(ASM_MODEL::s_base_family);
    return std::find(families.begin(), families.end(), family) != families.end();
}

void require_base_family(std::initializer_list<int> families)
{
    if (!base_family_is(families))
        ASMIO_INTERNAL_ERROR("Unsupported Family");
}

// Reads a setting that must exist: when the lookup fails, the caller's own text in missing is
// reported, so the message names the setting concerned. The bool and unsigned readers below follow
// the same pattern.
int read_enum(const CDB_ATOM_NODE* atom, int item, const char* missing)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    int value = 0;
    if (!ASM_MODEL::s_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(item), &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

bool read_bool(const CDB_ATOM_NODE* atom, int item, const char* missing)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    bool value = false;
    if (!ASM_MODEL::s_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(item), &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

// Tells whether the atom carries the item at all, not what it is set to: an item present with the
// value false still gives true. The value read is dropped; use read_bool to get it.
bool has_bool(const CDB_ATOM_NODE* atom, int item)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    bool value = false;
    return ASM_MODEL::s_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(item), &value);
}

unsigned read_uint(const CDB_ATOM_NODE* atom, int item, const char* missing)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    unsigned value = 0;
    if (!ASM_MODEL::s_cga_interface->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(item), &value))
        ASMIO_INTERNAL_ERROR(missing);
    return value;
}

CDB_ATOM_NODE* io_pad(const ASM_ARCH_GROUP& group, long io_index)
{
    return pin_model().get_io_pad_pointer(group.get_block_type(), static_cast<std::int32_t>(io_index));
}

std::string usage_name(USAGE kind)
{
    switch (kind)
    {
// Each entry of the usage list expands to one case that returns its enumerator's qualified name.
// The value and text columns are ignored here, and a kind outside the list falls to the END name.
#define ASMIO_REG_USAGE_NAME(value, name, text) \
    case ASMIO_MODULAR_IO_PIN_MODEL::name: return "ASMIO_MODULAR_IO_PIN_MODEL::" #name;
        ASMIO_IO_USAGE_LIST(ASMIO_REG_USAGE_NAME)
#undef ASMIO_REG_USAGE_NAME
    default: return "ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END";
    }
}

namespace
{

std::string test_text(USAGE kind) { return "mask.test(" + usage_name(kind) + ")"; }

}  // namespace

// Raises an internal error if the kind is set. The text puts the test in parentheses, as in
// "!(mask.test(X))", while assert_absent_bare gives "!mask.test(X)"; the check itself is the same,
// so choosing between them only changes the message.
void assert_absent(const MASK& mask, USAGE kind)
{
    if (mask.is_set(kind))
        ASMIO_INTERNAL_ERROR(("!(" + test_text(kind) + ")").c_str());
}

void assert_absent_bare(const MASK& mask, USAGE kind)
{
    if (mask.is_set(kind))
        ASMIO_INTERNAL_ERROR(("!" + test_text(kind)).c_str());
}

// Passes as soon as one kind is set. The message is built only on failure, by joining the tests:
// two kinds A and B give "(mask.test(A)) || (mask.test(B))". An empty list counts as a failure.
void assert_any(const MASK& mask, std::initializer_list<USAGE> kinds)
{
    if (std::any_of(kinds.begin(), kinds.end(), [&](USAGE kind) { return mask.is_set(kind); }))
        return;
    std::string text;
    for (USAGE kind : kinds)
        text += (text.empty() ? "(" : " || (") + test_text(kind) + ")";
    ASMIO_INTERNAL_ERROR(text.c_str());
}

void assert_half_rate_lo_companion(const MASK& mask)
{
    assert_any(mask, {ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT,
                      ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO});
}

void assert_half_rate_hi_companion(const MASK& mask)
{
    assert_any(mask, {ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF,
                      ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT,
                      ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI});
}

namespace
{

// The usage kind of a register kind and the DDIO kind it excludes.
struct FF_KINDS
{
    USAGE ff;
    USAGE ddio;
};

// Pairs each register kind with the DDIO usage that cannot share its I/O: 397, for example, gives
// ASMIO_OUT_FF with ASMIO_DDIO_OUT. Any other kind is an internal error, so matches_ff accepts
// just these three.
FF_KINDS ff_kinds(DEV_PHYS_IMPL_ENUM reg_kind)
{
    switch (static_cast<int>(reg_kind))
    {
    case 396: return {ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN};
    case 397: return {ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT};
    case 398: return {ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE};
    default: ASMIO_INTERNAL_ERROR("Illegal register kind");
    }
}

// Common body of the three DDIO matches. The mask decides first, then the optional exclusivity
// check, and only then the atom. With element_test off, the atom's kind alone is enough and
// required is ignored.
bool matches_ddio(const MASK& mask, const CDB_ATOM_NODE* atom, USAGE ddio, USAGE ff, bool is_kind,
                  DEV_ELEMENT_ENUM required, bool assert_pair, bool element_test)
{
    if (!mask.is_set(ddio))
        return false;
    // This looks at the I/O, not the atom, so an I/O holding both kinds is reported even when the
    // atom asked about is an unrelated one.
    if (assert_pair)
        assert_absent(mask, ff);
    return is_kind && (!element_test || atom->get_location_element() == required);
}

}  // namespace

// Needs both sides to agree: the I/O's mask must hold the register usage and the atom must be a
// register in that mode. With assert_pair set, the matching DDIO usage must also be absent from
// the I/O.
bool matches_ff(const MASK& mask, const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM reg_kind, bool assert_pair)
{
    const FF_KINDS kinds = ff_kinds(reg_kind);
    if (!mask.is_set(kinds.ff))
        return false;
    if (assert_pair)
        assert_absent(mask, kinds.ddio);
    return ASM_MODEL::atom_is_a_ff_in_mode(atom, reg_kind);
}

// Either half, HI or LO, is enough; the result does not say which of them the atom belongs to.
bool matches_resync_ff(const MASK& mask, const CDB_ATOM_NODE* atom)
{
    return (mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_RESYNC_HI) ||
            mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_RESYNC_LO)) &&
           ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_RESYNC_FF);
}

bool matches_ddio_oe(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair, bool element_test)
{
    return matches_ddio(mask, atom, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF,
                        atom->is_ddio_oe(), MP_DDIO_OE, assert_pair, element_test);
}

bool matches_ddio_out(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair, bool element_test)
{
    return matches_ddio(mask, atom, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF,
                        atom->is_ddio_out(), MP_DDIO_OUT, assert_pair, element_test);
}

bool matches_ddio_in(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair, bool element_test)
{
    return matches_ddio(mask, atom, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF,
                        atom->is_ddio_in(), MP_DDIO_IN, assert_pair, element_test);
}

// Output and OE phase alignment atoms answer to the same is_output_phase_alignment test, so the
// location element is what separates this match from matches_opa_oe.
bool matches_opa_out(const MASK& mask, const CDB_ATOM_NODE* atom)
{
    return mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT) && atom->is_output_phase_alignment() &&
           atom->get_location_element() == MP_DDIO_OUT;
}

bool matches_opa_oe(const MASK& mask, const CDB_ATOM_NODE* atom)
{
    return mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OE) && atom->is_output_phase_alignment() &&
           atom->get_location_element() == MP_DDIO_OE;
}

bool matches_ipa(const MASK& mask, const CDB_ATOM_NODE* atom, bool high)
{
    const USAGE kind =
        high ? ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_HI : ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_LO;
    // The physical lookup stays last because phys_impl_of raises an internal error for a location
    // without data; the earlier tests keep unrelated atoms away from it.
    return mask.is_set(kind) && atom->is_input_phase_alignment() && phys_impl_of(atom) == (high ? PHYS_HI : PHYS_LO);
}

bool matches_usage(const MASK& mask, USAGE atom_usage, USAGE kind) { return mask.is_set(kind) && atom_usage == kind; }

// Folds a missing terminal and an unconnected one into nullptr. A terminal tied to VCC or GND can
// still be returned, so callers that need a routed signal test is_vcc_or_gnd themselves.
const CDB_ATOM_ITERM* connected_term(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, literal);
    return term != nullptr && cdb_is_connected(term) ? term : nullptr;
}

// Returns false and leaves value untouched when the port is unconnected, so the caller must have
// its own default for that case.
bool port_inversion(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal, int& value)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, port, literal);
    if (term == nullptr)
        return false;
    // A constant has no inverter to read, so inversion is worked out against the level the port
    // floats to. A port that floats high and is tied to GND gives true != false, hence 1; tied to
    // VCC it gives 0.
    if (term->is_vcc_or_gnd())
        value = atom->floats_high(port) != term->is_vcc() ? 1 : 0;
    else
        value = term->is_inverted() ? 1 : 0;
    return true;
}

namespace
{

const ASM_RE_PROXY& re_proxy()
{
    ASMIO_ASSERT(ASM_MODEL::s_re_proxy != nullptr);
    return *ASM_MODEL::s_re_proxy;
}

}  // namespace

// Finds the index of the routing line that drives a port. True means value was written; false
// means there is no line to record, because the port is unconnected, tied to a constant, or fed by
// a type the table skips. The table is supplied by the caller, so each caller decides which
// routing types are legal.
bool lab_line_value(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal, RE_TABLE table, int& value,
                    bool look_through_448)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, port, literal);
    if (term == nullptr)
        return false;
    // Runs before the constant test so that ports tied to VCC or GND have their polarity validated
    // too.
    asm_validate_port_polarity(atom, term, port);
    if (term->is_vcc_or_gnd())
        return false;
    const CDB_RE_NODE* source = re_proxy().get_first_useful_re_source(term->get_equivalent_re_iterm());
    ASMIO_ASSERT(source != nullptr);
    const int re_type = static_cast<int>(source->get_re_type());
    // In this mode a 448 node is not the line itself: the walk goes one step back through its
    // single input, and the index comes from the 191 node found there. A missing step or another
    // type is an internal error, and the table is not consulted.
    if (look_through_448 && re_type == 448)
    {
        const CDB_RE_OBJECT* input = source->get_single_iterm();
        const CDB_RE_OBJECT* driver = input != nullptr ? input->get_source() : nullptr;
        const CDB_RE_NODE* line = driver != nullptr ? driver->get_re_node() : nullptr;
        if (line == nullptr || static_cast<int>(line->get_re_type()) != 191)
            ASMIO_INTERNAL_ERROR("Illegal source");
        value = re_proxy().get_index(line);
        return true;
    }
    // ILLEGAL_NON_FATAL reports and carries on as if there were no line, while ILLEGAL_FATAL
    // breaks out to the error after the switch. That error ends the function without a return, so
    // the macro must not come back.
    switch (table(re_type))
    {
    case RE_OUTCOME::WRITE: value = re_proxy().get_index(source); return true;
    case RE_OUTCOME::SKIP: return false;
    case RE_OUTCOME::ILLEGAL_NON_FATAL: ASMIO_INTERNAL_ERROR_NON_FATAL("Illegal RE type"); return false;
    case RE_OUTCOME::ILLEGAL_FATAL: break;
    }
    ASMIO_INTERNAL_ERROR("Illegal RE type");
}

// Turns the clock source of a port into a select value. An unconnected or constant port returns
// false with value unchanged.
bool clock_line_value(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, std::initializer_list<int> legal, int& value)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, port);
    if (term == nullptr || term->is_vcc_or_gnd())
        return false;
    const CDB_RE_NODE* clk_source = re_proxy().get_first_useful_re_source(term->get_equivalent_re_iterm());
    ASMIO_ASSERT(clk_source != NULL);
    const int index = re_proxy().get_index(clk_source);
    const int re_type = static_cast<int>(clk_source->get_re_type());
    // The caller's list narrows what is allowed; it cannot widen it, since a listed type that the
    // switch below lacks is still an error.
    if (std::find(legal.begin(), legal.end(), re_type) == legal.end())
        ASMIO_INTERNAL_ERROR("Illegal RE type");
    // Value 0 is taken by type 191, so indexed lines are shifted up by one: a 220 or 226 node with
    // index 2 gives 3. Type 810 has the fixed value 7 whatever its index.
    switch (re_type)
    {
    case 191: value = 0; return true;
    case 220:
    case 226: value = index + 1; return true;
    case 810: value = 7; return true;
    default: ASMIO_INTERNAL_ERROR("Illegal RE type");
    }
}

}  // namespace asmio_reg

using namespace asmio_reg;

namespace
{

// CLKIN0, CLKIN1, DQSCLK and NDQSCLK are all looked for under this one routing type and told apart
// by name.
constexpr int W5_LINE_RE_TYPE = 591;

// Step 2 of the clock-inversion helper: the input register (or DDIO input) of the I/O.
bool input_register_applies(const MASK& mask, const CDB_ATOM_NODE* atom, USAGE usage)
{
    if (mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF))
    {
        assert_absent_bare(mask, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN);
        if (usage == ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF)
            return true;
    }
    // Reached when the I/O has no input register, or has one but this atom is something else. In
    // the second case DDIO_IN was just required to be absent, so the result is false.
    if (mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN))
    {
        assert_absent(mask, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF);
        return atom->is_ddio_in();
    }
    return false;
}

// Step 5: an applying atom whose port is driven must see the named line on its routing.
bool line_on_path(bool applies, const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, const char* line_name)
{
    if (!applies)
        return false;
    // A port that is unconnected or tied to a constant has no routing to search, so the atom still
    // applies.
    const CDB_ATOM_ITERM* term = connected_term(atom, port);
    if (term == nullptr || term->is_vcc_or_gnd())
        return applies;
    return asmcc_check_for_specific_re_on_input_path(atom, port, 0, static_cast<CDB_RE_TYPE>(W5_LINE_RE_TYPE), line_name,
                                                     0, true, nullptr);
}

}  // namespace

// The arch group type selects the line to look for and the kind of atom that can use it: input
// registers or DDIO inputs for the first three, the read FIFO for 2567. The port argument is both
// input and output.
bool asmio_w5_clk_invert_applies(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port)
{
    const long io_index = group->resolve_index();
    const MASK mask = io_mask(*group, io_index);
    const USAGE usage = usage_of(atom);
    const int type = static_cast<int>(group->get_arch_group()->get_type());
    bool applies = false;
    const char* line_name = nullptr;
    switch (type)
    {
    case 2560:
    case 2561:
    case 2562:
        line_name = type == 2560 ? "CLKIN0" : type == 2561 ? "DQSCLK" : "NDQSCLK";
        applies = input_register_applies(mask, atom, usage);
        break;
    case 2567:
        line_name = "CLKIN1";
        if (mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_READ_FIFO))
        {
            assert_absent(mask, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IN_FF);
            applies = atom->is_read_fifo();
        }
        // Replaces the caller's port even when the atom turns out not to apply. The qualified name
        // is needed because the parameter hides the function port.
        port = asmio_reg::port(3206);
        break;
    default: ASMIO_INTERNAL_ERROR("unknown arch type for ASMIO_MIO_W5_CLK_INVERT");
    }
    return line_on_path(applies, atom, port, line_name);
}

// Same atom and path test as the 2560 case above, but without looking at the group type; the
// caller's port is used as given.
bool asmio_w5_clkin0_enable_applies(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port)
{
    const long io_index = group->resolve_index();
    const MASK mask = io_mask(*group, io_index);
    const USAGE usage = usage_of(atom);
    return line_on_path(input_register_applies(mask, atom, usage), atom, port, "CLKIN0");
}

// Plain registers are decided by which reset ports are connected, DDIO and phase alignment atoms
// by a mode setting. The fallback differs: a register with neither port connected gives false,
// while an atom of no listed kind, or one with port 74 unconnected, gives true.
bool asmio_reg_reset_is_synchronous(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, unsigned long io_index)
{
    const MASK mask = io_mask(*group, static_cast<long>(io_index));
    const USAGE usage = usage_of(atom);
    if (mask.is_set(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF))
        assert_absent(mask, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE);

    if (matches_ff(mask, atom, IO_OE_FF) || matches_ff(mask, atom, IO_OUT_FF) || matches_ff(mask, atom, IO_IN_FF))
    {
        // Ports 30 and 33 exclude each other. One connected means synchronous, and a tie to a
        // constant counts as connected here, because only connected_term is asked.
        const bool a = connected_term(atom, port(30)) != nullptr;
        const bool b = connected_term(atom, port(33)) != nullptr;
        if (a && b)
            ASMIO_INTERNAL_ERROR("Illegal synchronous reset state");
        return a || b;
    }

    // Left unset on purpose of the branches below: each one either assigns it or returns before it
    // is read. DDIO and phase alignment atoms keep the mode under different items.
    CGA_ENUM_DATA_ENUM mode_item;
    if (matches_ddio_oe(mask, atom) || matches_ddio_out(mask, atom) || matches_ddio_in(mask, atom))
        mode_item = CGA_ENUM_DDIO_SYNCH_MODE;
    else if (matches_usage(mask, usage, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT) ||
             matches_usage(mask, usage, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI) ||
             matches_usage(mask, usage, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) ||
             matches_usage(mask, usage, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OE))
        mode_item = CGA_ENUM_SYNC_MODE;
    else
        return true;

    if (connected_term(atom, port(74)) == nullptr)
        return true;
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    int mode = 0;
    if (!ASM_MODEL::s_cga_interface->get_enum_data(atom, mode_item, &mode))
        ASMIO_INTERNAL_ERROR("Illegal reset state");
    // Mode 0 is the one value that means not synchronous; any other counts as synchronous.
    return mode != 0;
}
