// The classification of I/O atoms into usage kinds: the generic rules, and the rules of base
// families 51 and 8, which tell the functions of one element kind apart by the path their
// location lies on and by the design name of its sub-block.
#include "asmio_atom_facts.h"
#include "asmio_pin_model.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "dev_die_info.h"
#include "dygr.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace asmio_atom_facts;

namespace
{

using PIN_MODEL_IO_TYPE_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;
using USAGE = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// classify_io_atom compares s_base_family with these two raw enum values and hands a match to
// FAMILY_CLASSIFIER. Other base families go through the generic rules.
constexpr DEV_FAMILY_ENUM FAMILY_WOLMERKV = static_cast<DEV_FAMILY_ENUM>(51);
constexpr DEV_FAMILY_ENUM FAMILY_JEBROV = static_cast<DEV_FAMILY_ENUM>(8);

constexpr CDB_RE_TYPE RE_IO_DATAIN = CDB_RE_IO_DATAIN_ENUM;
constexpr CDB_RE_TYPE RE_GORSE_DDIO_IN = CDB_RE_GORSE_DDIO_IN_ENUM;
// classify_resync_register rejects a node that carries this id before it asks the die info for a
// location.
constexpr unsigned ILLEGAL_GLOBAL_ID = 0xffffffffu;

// A rule's "requires the element E and the default physical implementation".
void require_default(DEV_ELEMENT_ENUM elem_type, DEV_PHYS_IMPL_ENUM phys_impl, DEV_ELEMENT_ENUM element)
{
    // The element is tested first, so when both the element and the implementation differ, the
    // element is what gets reported first.
    require_element(elem_type, element);
    require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
}

// Input-resynchronisation register: the half of the DDIO input whose data routing reaches it.
void classify_resync_register(CDB_ATOM_NODE* atom, USAGE& usage)
{
    // The register's output is followed forward to its single data-input routing node, whose
    // location index, 0 or 1, names the half. The register's input is then followed back to a DDIO
    // input, and the two findings are checked against one another. An unconnected output ends the
    // search here and leaves `usage` as it was.
    const CDB_ATOM_OTERM* reg_out = atom->get_output_term_by_type(DB_REG_OUT);
    if (!asm_is_connected(reg_out))
        return;

    const CDB_RE_OBJECT* re_oterm = reg_out->get_equivalent_re_oterm();
    ASMIO_ASSERT(re_oterm != NULL);
    // The size test also covers an empty fanout list, on which front() would be undefined.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, re_oterm->get_fanouts().size() == 1, "re_oterm->has_fanout_exactly(1)");
    const CDB_RE_NODE* datain = re_oterm->get_fanouts().front().next;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, datain != nullptr && datain->get_re_type() == RE_IO_DATAIN,
                      "re_type == CDB_RE_IO_DATAIN_ENUM");
    const unsigned gid2 = datain->get_global_id();
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, gid2 != ILLEGAL_GLOBAL_ID, "gid2 != DEV_ILLEGAL_GLOBAL_ID");

    DEV_LOCATION location;
    // The -1 survives when there is no die info or when it does not know the id, so the assertion
    // on the index catches a failed lookup as well as an index other than 0 and 1.
    int index = -1;
    const DEV_DIE_INFO* die_info = PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy != nullptr ? PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    if (die_info != nullptr && die_info->get_location(gid2, location))
        index = location.get_data(DEV_LOCATION_INDEX);
    ASMIO_ASSERT((index == 1) || (index == 0));

    // The data input must come from the DDIO input whose half feeds back into this routing.
    const CDB_ATOM_ITERM* data_in = atom->get_input_term_by_type(DB_DATA_IN);
    // Each step hands a null on to the next, so the one assertion on source_node covers a missing
    // input term, routing terminal, source or node. Once it holds, re_iterm is known to be
    // non-null too, which the comparison further down relies on.
    const CDB_RE_OBJECT* re_iterm = data_in != nullptr ? data_in->get_equivalent_re_iterm() : nullptr;
    const CDB_RE_OBJECT* source = re_iterm != nullptr ? re_iterm->get_source() : nullptr;
    const CDB_RE_NODE* source_node = source != nullptr ? source->get_re_node() : nullptr;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, source_node != nullptr && source_node->get_re_type() == RE_GORSE_DDIO_IN,
                      "re_type == CDB_RE_GORSE_DDIO_IN_ENUM");
    const CDB_ATOM_NODE* ddio_atom = source_node->get_atom_node();
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, ddio_atom != nullptr && ddio_atom->is_ddio_in(), "ddio_atom->is_ddio_in()");
    // The index picks which registered output is traced: 1 takes the HI output, 0 the LO output. A
    // register fed by the other half of the same DDIO atom therefore fails the comparison below.
    const CDB_ATOM_OTERM* ddio_out =
        ddio_atom->get_output_term_by_type(index == 1 ? DB_DDIO_IN_REGOUT_HI : DB_DDIO_IN_REGOUT_LO);
    const CDB_RE_OBJECT* ddio_re_oterm = ddio_out != nullptr ? ddio_out->get_equivalent_re_oterm() : nullptr;
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, ddio_re_oterm != nullptr, "re_oterm != NULL");
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, ddio_re_oterm->get_fanouts().size() == 1, "re_oterm->has_fanout_exactly(1)");
    const CDB_RE_FANOUT& back = ddio_re_oterm->get_fanouts().front();
    // Node, port and literal index are compared together because a node can have several inputs.
    // Matching the node alone would accept a connection that arrives at another port or another
    // bit of it.
    const bool same_input = back.next == re_iterm->get_re_node() && back.port == re_iterm->get_port_type() &&
                            back.literal == re_iterm->get_literal_index();
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, same_input, "re_iterm == dst_re_iterm");

    usage = index == 1 ? PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IN_RESYNC_LO : PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IN_RESYNC_HI;
}

// Decides by the element the flip-flop occupies. In a plain FF element the location's physical
// implementation selects the usage; in the DDIO and OCT elements the implementation must be the
// default, and the atom's own mode has to say which register it is. Other elements, and FF
// implementations besides the two tested, leave `usage` unset, which get_io_type records as no
// usage.
void classify_ff(CDB_ATOM_NODE* atom, DEV_ELEMENT_ENUM elem_type, DEV_PHYS_IMPL_ENUM phys_impl, USAGE& usage)
{
    switch (elem_type)
    {
    case DEV_ELEMENT_FF:
        if (phys_impl == DEV_PHYS_IMPL_IO_IN_FF)
        {
            require_mode(atom, DEV_PHYS_IMPL_IO_IN_FF);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IN_FF;
        }
        else if (phys_impl == DEV_PHYS_IMPL_IO_RESYNC_FF)
            classify_resync_register(atom, usage);
        break;
    case DEV_ELEMENT_MP_DDIO_IN:
        require_mode(atom, DEV_PHYS_IMPL_IO_IN_FF);
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IN_FF;
        break;
    // A flip-flop atom can occupy a DDIO output element. Because classify_io_atom tests is_ff()
    // first, it arrives here and becomes ASMIO_OUT_FF, while a DDIO output atom in the same kind
    // of element becomes ASMIO_DDIO_OUT in classify_ddio_out.
    case DEV_ELEMENT_MP_DDIO_OUT:
        require_mode(atom, DEV_PHYS_IMPL_IO_OUT_FF);
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUT_FF;
        break;
    case DEV_ELEMENT_MP_DDIO_OE:
        require_mode(atom, DEV_PHYS_IMPL_IO_OE_FF);
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OE_FF;
        break;
    case DEV_ELEMENT_MP_OCT_CONTROL_REG:
        require_mode(atom, DEV_PHYS_IMPL_IO_OCT_FF);
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_FF_RTENA;
        break;
    default:
        break;
    }
}

// The full-rate element is settled first and needs the default implementation. Otherwise the
// implementation selects the half-rate role, and only then is the element required to be
// DEV_ELEMENT_DDIO_OUT.
void classify_ddio_out(DEV_ELEMENT_ENUM elem_type, DEV_PHYS_IMPL_ENUM phys_impl, USAGE& usage)
{
    if (elem_type == DEV_ELEMENT_MP_DDIO_OUT)
    {
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT;
        return;
    }
    // Left without a value on purpose of the switch: its default branch returns, so each way of
    // reaching the assignment to `usage` has set it.
    USAGE half_rate;
    switch (phys_impl)
    {
    case DEV_PHYS_IMPL_HALF_RATE_OUTPUT_LO: half_rate = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_LO; break;
    case DEV_PHYS_IMPL_HALF_RATE_OUTPUT_HI: half_rate = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_HI; break;
    case DEV_PHYS_IMPL_HALF_RATE_OE: half_rate = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_OE; break;
    case DEV_PHYS_IMPL_HALF_RATE_RTENA: half_rate = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA; break;
    case DEV_PHYS_IMPL_HALF_RATE_DQSENA: half_rate = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_DQSENA; break;
    // An implementation that is not listed leaves `usage` unset, and it returns before the element
    // is checked, so nothing is reported for it.
    default: return;
    }
    require_element(elem_type, DEV_ELEMENT_DDIO_OUT);
    usage = half_rate;
}

// The generic rules tell delay chains apart by physical implementation alone, where the family
// rules use path and design name. For example, DEV_PHYS_IMPL_T9_OE gives ASMIO_T9_DELAY_OE. An
// implementation without a case leaves `usage` unset and reports nothing.
void classify_delay_chain(DEV_PHYS_IMPL_ENUM phys_impl, USAGE& usage)
{
    switch (phys_impl)
    {
    case DEV_PHYS_IMPL_T1: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T1_DELAY; break;
    case DEV_PHYS_IMPL_T7: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T7; break;
    case DEV_PHYS_IMPL_T9_OUT: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T9_DELAY_OUT; break;
    case DEV_PHYS_IMPL_T9_OE: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T9_DELAY_OE; break;
    case DEV_PHYS_IMPL_T9_RTENA: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_T9_DELAY_RTENA; break;
    case DEV_PHYS_IMPL_T10_OUT: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T10_DELAY_OUT; break;
    case DEV_PHYS_IMPL_T10_OE: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_T10_DELAY_OE; break;
    case DEV_PHYS_IMPL_T10_RTENA: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_T10_DELAY_RTENA; break;
    case DEV_PHYS_IMPL_T11: usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_T11_DELAY_CHAIN; break;
    default: break;
    }
}

// One name of a path's list and the usage it selects.
struct NAMED_USAGE
{
    // The comparison is exact, so the spelling must have the letter case of the string it is
    // matched against: lower case in family 51's tables, the stored case in family 8's.
    const char* name;
    USAGE usage;
};

// A path of the delay-chain classification: the names its delay chains may have.
struct DELAY_CHAIN_PATH
{
    DEV_ELEMENT_ENUM path;
    // An initializer_list does not own its elements. The braces that build the table must still be
    // alive while it is read, which holds for a table written directly in the call but not for one
    // whose DELAY_CHAIN_PATH is stored for later.
    std::initializer_list<NAMED_USAGE> names;
    const char* unknown;  // the report when the name is not in the list
};

// Classifies a delay chain by the paths its location lies on (a later path wins); `final_check`
// says whether a chain that no path named is reported.
void classify_delay_chain_by_paths(unsigned location_id, const std::string& name,
                                   std::initializer_list<DELAY_CHAIN_PATH> paths, bool final_check, USAGE& usage)
{
    // Whatever the caller had in `usage` is dropped, because the final check reads ASMIO_USAGE_END
    // as "no path matched".
    usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END;
    for (const DELAY_CHAIN_PATH& path : paths)
    {
        if (!on_path(location_id, path.path))
            continue;
        // A location that lies on several paths must have a name known to each of them, not just
        // to the last. In family 51's table, a chain named "delay_chain_t1" on both the input path
        // and the postamble path would get ASMIO_T1_DELAY from the first and then be reported by
        // the second.
        const NAMED_USAGE* match = std::find_if(path.names.begin(), path.names.end(),
                                                [&name](const NAMED_USAGE& n) { return name == n.name; });
        if (match == path.names.end())
            ASMIO_INTERNAL_ERROR(path.unknown);
        usage = match->usage;
    }
    // Reached with ASMIO_USAGE_END when the location lies on none of the listed paths; a name
    // missing from the list of a path it does lie on has been reported inside the loop.
    if (final_check && usage == PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END)
        ASMIO_INTERNAL_ERROR("Unknown Delay Chain");
}

// The first equal name wins. Without a match `usage` keeps the caller's value and nothing is
// reported, unlike the delay-chain lookup above.
void select_by_name(const std::string& name, std::initializer_list<NAMED_USAGE> names, USAGE& usage)
{
    for (const NAMED_USAGE& n : names)
    {
        if (name == n.name)
        {
            usage = n.usage;
            return;
        }
    }
}

}  // namespace

namespace asmio_atom_facts
{

// Reads the physical implementation of a location from the die info. A missing device database
// proxy, missing die info and a failed read all end in the same assertion, so callers get a value
// without testing for failure.
DEV_PHYS_IMPL_ENUM read_phys_impl(unsigned gid)
{
    const DEV_DIE_INFO* die_info = PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy != nullptr ? PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    int phys_impl_temp = 0;
    // The read itself happens inside the assertion's condition. phys_impl_temp is filled only if
    // that condition is evaluated, so the call has to move out if the macro is ever made to skip
    // it.
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG,
                      die_info != nullptr && die_info->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp),
                      "s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)");
    return static_cast<DEV_PHYS_IMPL_ENUM>(phys_impl_temp);
}

// Does the same lookup as read_phys_impl; the difference is the argument named in the assertion
// text, which tells a failure on a destination from one on the atom's own location.
DEV_PHYS_IMPL_ENUM read_dest_phys_impl(unsigned dest_gid)
{
    const DEV_DIE_INFO* die_info = PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy != nullptr ? PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    int phys_impl_temp = 0;
    SUITE_ASSERT_TEXT(
        ASMIO_MODULE_TAG,
        die_info != nullptr && die_info->get_int_data(dest_gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp),
        "s_ddb_proxy->get_die_info()->get_int_data(dest_gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)");
    return static_cast<DEV_PHYS_IMPL_ENUM>(phys_impl_temp);
}

// A location is on a path when the chip model finds an element of that kind enclosing it; -1 is
// the answer for none. One location can be on several paths, and the family rules are written with
// that in mind.
bool on_path(unsigned gid, DEV_ELEMENT_ENUM path)
{
    const ASMCC_CHIP_MODEL* chip_model = PIN_MODEL_IO_TYPE_PIN_MODEL::s_chip_model;
    ASMIO_ASSERT(chip_model != NULL);
    return chip_model->get_enclosing_element_gid(gid, path) != -1;
}

// The report is worded as the condition that failed and names the required element, not the one
// found. The other two require functions below build their reports in the same way.
void require_element(DEV_ELEMENT_ENUM elem_type, DEV_ELEMENT_ENUM required)
{
    if (elem_type != required)
        ASMIO_INTERNAL_ERROR((std::string("elem_type == DEV_ELEMENT_") + dstr_get_debug_string(required)).c_str());
}

void require_phys_impl(DEV_PHYS_IMPL_ENUM phys_impl, DEV_PHYS_IMPL_ENUM required)
{
    if (phys_impl != required)
        ASMIO_INTERNAL_ERROR((std::string("phys_impl == DEV_PHYS_IMPL_") + dstr_get_debug_string(required)).c_str());
}

// Compares the atom's own mode, whereas require_phys_impl looks at the value read for the
// location. The two can differ: a flip-flop in a DDIO output element has mode
// DEV_PHYS_IMPL_IO_OUT_FF while the location's implementation is the default.
void require_mode(const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM required)
{
    if (atom->get_mode() != required)
        ASMIO_INTERNAL_ERROR(
            (std::string("atom->get_mode() == DEV_PHYS_IMPL_") + dstr_get_debug_string(required)).c_str());
}

// A constant input has no inverter to look at, so it counts as inverted when its level is the
// opposite of the one the port floats to. A port that floats high and is tied to ground gives true
// != false, hence inverted; tied to VCC it gives true != true, hence not inverted.
bool clock_input_inverted(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm)
{
    if (iterm->is_vcc_or_gnd())
        return atom->floats_high(iterm->get_port_type()) != iterm->is_vcc();
    return iterm->is_inverted();
}

}  // namespace asmio_atom_facts

// Looks the atom up, classifies it on a miss and remembers the result. An entry is keyed by the
// atom and not by its location, so it holds only while the atom's placement and mode stay as they
// were. When no generic rule assigns a usage, the caller's `usage` is left untouched; a family
// rule without an answer yields ASMIO_USAGE_END instead.
void ASMIO_MODULAR_IO_PIN_MODEL::get_io_type(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage)
{
    ASMIO_ASSERT(atom != NULL);
    // The setting classes ask about the same atoms many times: each atom is classified once.
    const IO_TYPE_CONTEXT context{s_base_family, s_ddb_proxy, s_chip_model};
    if (!(context == m_io_type_context))
    {
        // The base family, the device database proxy and the chip model all feed the rules, so a
        // change in one of them makes the stored results stale. The count must be reset along with
        // the table, since find_io_type uses it to decide whether the table may be indexed.
        m_io_type_by_id.clear();
        m_io_type_cache.clear();
        m_io_type_cache_count = 0;
        m_io_type_context = context;
    }
    int known = NO_USAGE;
    // The entry points into one of the tables, which keep_io_type may reallocate, so its value is
    // copied out at once.
    if (const std::pair<const CDB_ATOM_NODE*, int>* entry = find_io_type(atom))
        known = entry->second;
    else
    {
        // Starting from NO_USAGE shows afterwards whether a rule assigned anything. That outcome
        // is stored as well, so an atom without a usage is not classified again on the next call.
        auto classified = static_cast<ASMIO_IO_USAGE_ENUM>(NO_USAGE);
        classify_io_atom(atom, classified);
        known = classified;
        keep_io_type(atom, known);
    }
    if (known != NO_USAGE)
        usage = static_cast<ASMIO_IO_USAGE_ENUM>(known);
}

// Tries the table by id first and then the hash table. The returned pointer is valid until either
// table is changed.
const std::pair<const CDB_ATOM_NODE*, int>* ASMIO_MODULAR_IO_PIN_MODEL::find_io_type(const CDB_ATOM_NODE* atom) const
{
    const int id = atom->get_id();
    // Comparing the stored pointer matters because ids are indices within one netlist: atoms of
    // two netlists can share an id, and the one that came second is kept in the hash table.
    if (id >= 0 && static_cast<std::size_t>(id) < m_io_type_by_id.size() &&
        m_io_type_by_id[static_cast<std::size_t>(id)].first == atom)
        return &m_io_type_by_id[static_cast<std::size_t>(id)];
    // Besides saving a search, this keeps an empty table from being indexed, since io_type_slot
    // returns 0 when there are no slots.
    if (m_io_type_cache_count == 0)
        return nullptr;
    const std::size_t slot = io_type_slot(atom);
    return m_io_type_cache[slot].first == atom ? &m_io_type_cache[slot] : nullptr;
}

void ASMIO_MODULAR_IO_PIN_MODEL::keep_io_type(const CDB_ATOM_NODE* atom, int usage)
{
    // An atom's id is its index in its netlist, so the table by id is as large as the netlist.
    const int id = atom->get_id();
    // Without a netlist, or with an id outside its range, the atom goes to the hash table. The
    // range test also bounds how far the table by id can be enlarged.
    const CDB_ATOM_NETLIST* netlist = atom->get_netlist();
    if (id >= 0 && netlist != nullptr && id <= netlist->get_max_atom_id(false))
    {
        const auto index = static_cast<std::size_t>(id);
        // Sized for the whole netlist at once, so that atoms arriving in rising id order do not
        // cause repeated growth. With a highest id of 999 the table gets 1000 entries; it is
        // enlarged again if the netlist has gained atoms since.
        if (index >= m_io_type_by_id.size())
            m_io_type_by_id.resize(std::max(index + 1, static_cast<std::size_t>(netlist->get_max_atom_id(false)) + 1),
                                   {nullptr, NO_USAGE});
        // An occupied place belongs to a different atom with the same id, as the caller stores an
        // atom only after find_io_type has missed it. The first one stays and the new one falls
        // through to the hash table.
        if (m_io_type_by_id[index].first == nullptr)
        {
            m_io_type_by_id[index] = {atom, usage};
            return;
        }
    }
    // Keeps the hash table at most half full, counting the entry about to be added. With 64 slots,
    // the 32nd entry gives 2 * 32 = 64 and fits; the 33rd gives 66 and doubles the table to 128.
    // Growth must come before the slot is computed, because the slot depends on the size.
    if (2 * (m_io_type_cache_count + 1) > m_io_type_cache.size())
    {
        // Starting at 64 and doubling keeps the size a power of two, which the mask in
        // io_type_slot requires.
        std::vector<std::pair<const CDB_ATOM_NODE*, int>> old(std::max<std::size_t>(64, 2 * m_io_type_cache.size()),
                                                              {nullptr, NO_USAGE});
        // After the swap `old` holds the previous entries and the member is the larger, empty
        // table. The swap has to precede the loop because io_type_slot probes the member.
        old.swap(m_io_type_cache);
        for (const auto& entry : old)
            if (entry.first != nullptr)
                m_io_type_cache[io_type_slot(entry.first)] = entry;
    }
    // The count goes up unconditionally, so this relies on the atom not being in the table yet.
    // Storing one twice would overwrite its entry but count it again.
    m_io_type_cache[io_type_slot(atom)] = {atom, usage};
    ++m_io_type_cache_count;
}

// The slot of `atom` in the table: where it is, else the free slot where it goes (the table's
// size when there is none yet).
std::size_t ASMIO_MODULAR_IO_PIN_MODEL::io_type_slot(const CDB_ATOM_NODE* atom) const
{
    if (m_io_type_cache.empty())
        return 0;
    // Equivalent to a modulo only because the size is a power of two: for 64 slots the mask is 63.
    const std::size_t mask = m_io_type_cache.size() - 1;
    std::uint64_t hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(atom)) * 0x9E3779B97F4A7C15ull;
    // The low bits of aligned pointers are equal, so they would collide if used directly. The
    // product carries the differences upwards, and the slot is taken from its upper half.
    std::size_t slot = static_cast<std::size_t>(hash >> 32) & mask;
    // Linear probing that wraps around at the end. It terminates because keep_io_type leaves at
    // least half of the slots free, and it finds earlier entries because single entries are not
    // removed; the table is cleared as a whole.
    while (m_io_type_cache[slot].first != nullptr && m_io_type_cache[slot].first != atom)
        slot = (slot + 1) & mask;
    return slot;
}

// Works out the usage without looking at the stored results; get_io_type is the caching entry. The
// two families branch off to their own classifier, and the rest go through a chain of atom
// predicates that pairs each kind with the element and implementation it must sit on.
void ASMIO_MODULAR_IO_PIN_MODEL::classify_io_atom(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage)
{
    const unsigned gid = static_cast<unsigned>(atom->get_location_index());
    const DEV_ELEMENT_ENUM elem_type = atom->get_location_element();
    // Read ahead of the family branch, so a location whose implementation cannot be read fails the
    // assertion for families 51 and 8 as well.
    const DEV_PHYS_IMPL_ENUM phys_impl = read_phys_impl(gid);

    if (s_base_family == FAMILY_WOLMERKV)
    {
        get_io_type_for_wolmerkv(atom, usage);
        return;
    }
    if (s_base_family == FAMILY_JEBROV)
    {
        get_io_type_for_jebrov(atom, usage);
        return;
    }

    // The first rule whose predicate holds decides, even when it assigns nothing.
    if (atom->is_ff())
        classify_ff(atom, elem_type, phys_impl, usage);
    else if (atom->is_ddio_oe())
    {
        // Output-enable DDIO atoms share one predicate, and the element separates the pad's output
        // enable from the OCT control register. Another element leaves `usage` unset.
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        if (elem_type == DEV_ELEMENT_MP_DDIO_OE)
            usage = ASMIO_DDIO_OE;
        else if (elem_type == DEV_ELEMENT_MP_OCT_CONTROL_REG)
            usage = ASMIO_DQS_DDIO_OE_RTENA;
    }
    else if (atom->is_ddio_out())
        classify_ddio_out(elem_type, phys_impl, usage);
    else if (atom->is_ddio_in())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_MP_DDIO_IN);
        usage = ASMIO_DDIO_IN;
    }
    else if (atom->is_io_ibuf())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_IO_INPUT_BUFFER);
        usage = ASMIO_IBUF;
    }
    else if (atom->is_io_obuf())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_IO_OUTPUT_BUFFER);
        usage = ASMIO_OBUF;
    }
    else if (atom->is_io_pad())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_IO_PAD);
        usage = ASMIO_PAD;
    }
    else if (atom->is_half_rate_input())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_HALF_RATE_INPUT);
        usage = ASMIO_HALF_RATE_INPUT;
    }
    else if (atom->is_io_config())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_IO_CONFIG);
        usage = ASMIO_IO_CONFIG;
    }
    else if (atom->is_dqs_config())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_DQS_CONFIG);
        usage = ASMIO_DQS_CONFIG;
    }
    else if (atom->is_pseudo_diff_out())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_PSEUDO_DIFF_OUT);
        usage = ASMIO_PSEUDO_DIFF_OUT;
    }
    else if (atom->is_input_phase_alignment())
    {
        // The two halves sit on the same element kind here and differ in implementation, LO or HI.
        // For that reason require_default would not fit.
        require_element(elem_type, DEV_ELEMENT_INPUT_PHASE_ALIGNMENT);
        if (phys_impl == DEV_PHYS_IMPL_LO)
            usage = ASMIO_INPUT_PHASE_ALIGN_LO;
        else if (phys_impl == DEV_PHYS_IMPL_HI)
            usage = ASMIO_INPUT_PHASE_ALIGN_HI;
    }
    else if (atom->is_output_phase_alignment())
    {
        // The reverse of the input case: the implementation is fixed and the element tells which
        // of three signals is being aligned.
        require_phys_impl(phys_impl, DEV_PHYS_IMPL_DEFAULT);
        if (elem_type == DEV_ELEMENT_MP_DDIO_OE)
            usage = ASMIO_OUTPUT_PHASE_ALIGN_OE;
        else if (elem_type == DEV_ELEMENT_MP_OCT_CONTROL_REG)
            usage = ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA;
        else if (elem_type == DEV_ELEMENT_MP_DDIO_OUT)
            usage = ASMIO_OUTPUT_PHASE_ALIGN_OUT;
    }
    else if (atom->is_dqs_delay_chain())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_DQS_DELAY_CHAIN);
        usage = ASMIO_DQS_DELAY_CHAIN;
    }
    else if (atom->is_dqs_enable())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_DQS_ENABLE);
        usage = ASMIO_DQS_ENABLE;
    }
    else if (atom->is_dqs_enable_ctrl())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_DQS_ENABLE_CTRL);
        usage = ASMIO_DQS_ENABLE_CTRL;
    }
    else if (atom->is_io_clock_divider())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_IO_CLOCK_DIVIDER);
        usage = ASMIO_IO_CLK_DIV;
    }
    else if (atom->is_clk_phase_select())
    {
        require_default(elem_type, phys_impl, DEV_ELEMENT_CLK_PHASE_SELECT);
        usage = ASMIO_CLK_PHASE_SELECT;
    }
    else if (atom->is_delay_chain())
    {
        require_element(elem_type, DEV_ELEMENT_DELAY_CHAIN);
        classify_delay_chain(phys_impl, usage);
    }
}

// ---------------------------------------------------------------------------------------------
// Base families 51 and 8.

namespace
{

// What the family rules ask of the model: the design name of a location (lower-cased or as
// stored), and the family's delay-chain and clock-phase-selector steps.
struct FAMILY_STEPS
{
    // The flag asks for lower case when true and for the stored spelling when false.
    std::function<std::string(unsigned, bool)> design_name;
    // Both steps are callbacks because they need the model object, which the classifier does not
    // have. They capture the model's `this`, so a FAMILY_STEPS must not outlive the model.
    std::function<void(unsigned, USAGE&)> delay_chain_type;
    std::function<void(unsigned, USAGE&)> clk_phase_select_type;
};

// The rules the two families share; `jebrov` selects base family 8's variants.
class FAMILY_CLASSIFIER
{
public:
    // m_phys_impl is read through m_gid, and members are initialised in the order they are
    // declared, so m_gid must stay declared before it. m_soc is false for base family 51 even on
    // an SoC device, because the test begins with `jebrov`.
    FAMILY_CLASSIFIER(FAMILY_STEPS steps, CDB_ATOM_NODE* atom, bool jebrov)
        : m_steps(std::move(steps)), m_atom(atom), m_jebrov(jebrov),
          m_gid(static_cast<unsigned>(atom->get_location_index())), m_elem_type(atom->get_location_element()),
          m_phys_impl(read_phys_impl(m_gid)),
          m_soc(jebrov && PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy != nullptr && PIN_MODEL_IO_TYPE_PIN_MODEL::s_ddb_proxy->is_soc_device())
    {
    }

    void classify(USAGE& usage);

private:
    bool on(DEV_ELEMENT_ENUM path) const { return on_path(m_gid, path); }
    std::string lower_name() const { return m_steps.design_name(m_gid, true); }
    std::string stored_name() const { return m_steps.design_name(m_gid, false); }

    // "element E, default": base family 8 drops the default check on an SoC device where the
    // row allows it.
    void simple(DEV_ELEMENT_ENUM element, bool default_unless_soc, USAGE given, USAGE& usage) const
    {
        require_element(m_elem_type, element);
        // On an SoC device of family 8, a pad atom passes with a non-default implementation
        // because its row sets the flag. A pseudo-differential output does not set it and is still
        // checked.
        if (!(default_unless_soc && m_soc))
            require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = given;
    }
    void input_phase_alignment(USAGE& usage) const;
    void ddio_out(USAGE& usage) const;
    void output_alignment(USAGE& usage) const;
    void ddio_oe(USAGE& usage) const;
    void ff(USAGE& usage) const;

    FAMILY_STEPS m_steps;
    CDB_ATOM_NODE* m_atom;
    bool m_jebrov;
    unsigned m_gid;
    DEV_ELEMENT_ENUM m_elem_type;
    DEV_PHYS_IMPL_ENUM m_phys_impl;
    bool m_soc;
};

// The generic rules separate the halves by physical implementation; here the sub-block's design
// name does it, lower-cased for both families. "input_phase_alignment0" is the low half,
// "input_phase_alignment1" the high half, and another name is reported.
void FAMILY_CLASSIFIER::input_phase_alignment(USAGE& usage) const
{
    require_element(m_elem_type, DEV_ELEMENT_INPUT_PHASE_ALIGNMENT);
    const std::string name = lower_name();
    if (name == "input_phase_alignment0")
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_LO;
    else if (name == "input_phase_alignment1")
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_INPUT_PHASE_ALIGN_HI;
    else
        ASMIO_INTERNAL_ERROR("Unknown input phase alignment");
}

// Walks through the paths in sequence rather than as alternatives: the location must satisfy the
// checks of each path it lies on, and a later path overrides the usage given by an earlier one.
// Expects `usage` to be ASMIO_USAGE_END on entry, as classify sets it, or the last check could not
// notice that no path matched.
void FAMILY_CLASSIFIER::ddio_out(USAGE& usage) const
{
    if (on(DEV_ELEMENT_IO_OUTPUT_PATH))
    {
        // Family 8 is compared in the stored spelling and family 51 in lower case, so a sub-block
        // stored as "Ddio_Out0" would match for family 51 and be reported for family 8.
        const std::string name = m_jebrov ? stored_name() : lower_name();
        if (name == (m_jebrov ? "DDIO_OUT0" : "ddio_out0"))
        {
            require_element(m_elem_type, DEV_ELEMENT_DDIO_OUT);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_LO;
        }
        else if (name == (m_jebrov ? "DDIO_OUT1" : "ddio_out1"))
        {
            require_element(m_elem_type, DEV_ELEMENT_DDIO_OUT);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_HI;
        }
        else if (name == (m_jebrov ? "MP_DDIO_OUT0" : "mp_ddio_out0"))
        {
            require_element(m_elem_type, DEV_ELEMENT_MP_DDIO_OUT);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT;
        }
        else
            ASMIO_INTERNAL_ERROR("Unknown DDIO OUT element in the io output path");
    }
    if (on(DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH))
    {
        require_element(m_elem_type, DEV_ELEMENT_DDIO_OUT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_HR_OE;
    }
    if (on(DEV_ELEMENT_FIFO_CONTROL_PATH))
    {
        require_element(m_elem_type, DEV_ELEMENT_MP_DDIO_OUT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL;
    }
    // Neither the element nor the name is checked on this path; being on it is enough.
    if (on(DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH))
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA;
    if (m_jebrov)
    {
        // On the postamble and LFIFO paths name 0 is the high half.
        if (on(DEV_ELEMENT_DQS_POSTAMBLE_PATH))
        {
            // The halves are numbered the other way round from the output path, where DDIO_OUT0 is
            // the low one. The element is checked after the name, so an unknown name is reported
            // first.
            const std::string name = stored_name();
            if (name == "DDIO_OUT0")
                usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_HI;
            else if (name == "DDIO_OUT1")
                usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OUT_DQSENA_LO;
            else
                ASMIO_INTERNAL_ERROR("Unknown DDIO OUT element in the DQS postamble path");
            require_element(m_elem_type, DEV_ELEMENT_DDIO_OUT);
        }
        if (on(DEV_ELEMENT_LFIFO_PATH))
        {
            const std::string name = stored_name();
            // A different name is not reported here. It keeps the usage from an earlier path, and
            // the last check reports it if there was none.
            if (name == "DDIO_OUT0" || name == "DDIO_OUT1")
            {
                require_element(m_elem_type, DEV_ELEMENT_DDIO_OUT);
                usage = name == "DDIO_OUT0" ? PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_LFIFO_HR_HI : PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_LFIFO_HR_LO;
            }
        }
    }
    else
    {
        if (on(DEV_ELEMENT_DQS_POSTAMBLE_PATH))
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OUT_DQSENA;
        // Tested last for family 51, so this path overrides the ones above when a location lies on
        // several.
        if (on(DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH))
        {
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OUT_MRANK;
            return;
        }
    }
    // Catches a location on none of the paths, and for family 8 also one on the LFIFO path alone
    // whose name is not known there.
    if (usage == PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END)
        ASMIO_INTERNAL_ERROR("Unknown DDIO OUT element");
}

// Neither the element nor the implementation is checked for these atoms: the path decides, and on
// the output path the name splits the halves. Later paths override earlier ones, as in ddio_out,
// and `usage` must again come in as ASMIO_USAGE_END.
void FAMILY_CLASSIFIER::output_alignment(USAGE& usage) const
{
    if (on(DEV_ELEMENT_IO_OUTPUT_PATH))
    {
        const std::string name = lower_name();
        if (name == "output_alignment0")
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO;
        else if (name == "output_alignment1")
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI;
        else
            ASMIO_INTERNAL_ERROR("Unknown phase alignment type in the io output path");
    }
    if (on(DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH))
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OE;
    if (on(DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH))
    {
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA;
        // The usage is final for family 8. Family 51 goes on, because the multi-rank write control
        // path may still replace it.
        if (m_jebrov)
            return;
    }
    if (!m_jebrov && on(DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH))
    {
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_OUTPUT_PHASE_ALIGN_MRANK;
        return;
    }
    if (usage == PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END)
        ASMIO_INTERNAL_ERROR("Unknown output phase alignment");
}

// The path alone separates the pad's output enable, the OCT control and, for family 51, the
// multi-rank write control. The first two also insist on the default implementation; the element
// is not checked.
void FAMILY_CLASSIFIER::ddio_oe(USAGE& usage) const
{
    if (on(DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH))
    {
        require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_OE;
    }
    if (on(DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH))
    {
        require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_DEFAULT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OE_RTENA;
        if (m_jebrov)
            return;
    }
    if (!m_jebrov && on(DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH))
    {
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DDIO_OE_MRANK;
        return;
    }
    if (usage == PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END)
        ASMIO_INTERNAL_ERROR("Unknown DDIO_OE element type");
}

// On most paths the element separates a 2X register, which sits in a plain FF element, from the
// register inside a DDIO element. Paths are taken in sequence, so a location must pass the checks
// of each one it lies on, and the last one gives the usage.
void FAMILY_CLASSIFIER::ff(USAGE& usage) const
{
    if (on(DEV_ELEMENT_IO_INPUT_PATH))
    {
        // The input path has no 2X variant, so a plain FF element is reported here although the
        // output path accepts it.
        if (m_elem_type != DEV_ELEMENT_MP_DDIO_IN)
            ASMIO_INTERNAL_ERROR("Unknown FF element in the io input path");
        require_mode(m_atom, DEV_PHYS_IMPL_IO_IN_FF);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IN_FF;
    }
    if (on(DEV_ELEMENT_IO_OUTPUT_PATH))
    {
        if (m_elem_type == DEV_ELEMENT_FF)
        {
            // The implementation is checked for the plain FF element but not for the DDIO one,
            // where the element already identifies the register.
            require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_IO_OUT_FF);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUT_2X_FF;
        }
        else if (m_elem_type == DEV_ELEMENT_MP_DDIO_OUT)
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUT_FF;
        else
            ASMIO_INTERNAL_ERROR("Unknown FF element in the io output path");
    }
    if (on(DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH))
    {
        if (m_elem_type == DEV_ELEMENT_FF)
        {
            require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_IO_OE_FF);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OE_2X_FF;
        }
        else if (m_elem_type == DEV_ELEMENT_MP_DDIO_OE)
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OE_FF;
        else
            ASMIO_INTERNAL_ERROR("Unknown FF element in the io output enable path");
    }
    if (on(DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH))
    {
        // The output-enable implementation serves the OCT register too.
        if (m_elem_type == DEV_ELEMENT_FF)
        {
            require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_IO_OE_FF);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OCT_2X_FF;
        }
        else if (m_elem_type == DEV_ELEMENT_MP_DDIO_OE)
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_FF_RTENA;
        else
            ASMIO_INTERNAL_ERROR("Unknown FF element in the Dynamic OCT path");
    }
    if (on(DEV_ELEMENT_DQS_POSTAMBLE_PATH))
    {
        // Family 51 accepts a flip-flop on this path whatever its name, while family 8 requires
        // the stored name "FF0".
        if (m_jebrov && stored_name() != "FF0")
            ASMIO_INTERNAL_ERROR("Unknown FF element in the DQS postamble path");
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_FF_DQSENA;
    }
    if (on(DEV_ELEMENT_FIFO_CONTROL_PATH))
    {
        // The FIFO control register occupies a DDIO output element. For family 8 this ends the
        // classification; family 51 still has the multi-rank path to test.
        require_element(m_elem_type, DEV_ELEMENT_MP_DDIO_OUT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_FF_FIFO_CTRL;
        if (m_jebrov)
            return;
    }
    if (!m_jebrov && on(DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH))
    {
        // Follows the OCT path's pattern, including the use of the output-enable implementation
        // for the 2X register.
        if (m_elem_type == DEV_ELEMENT_FF)
        {
            require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_IO_OE_FF);
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_MRANK_2X_FF;
        }
        else if (m_elem_type == DEV_ELEMENT_MP_DDIO_OE)
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_FF_MRANK;
        else
            ASMIO_INTERNAL_ERROR("Unknown FF element in the multi rank write control path");
        return;
    }
    if (usage == PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END)
        ASMIO_INTERNAL_ERROR("Unknown FF element");
}

// The first predicate that holds picks the rule, and the order is part of the behaviour if an atom
// answers to more than one. Kinds guarded by m_jebrov are skipped for family 51 and fall through
// to the later tests.
void FAMILY_CLASSIFIER::classify(USAGE& usage)
{
    // The path rules use this value to detect that no path matched. It is also what an atom
    // without a rule comes back with, since the chain has no closing else.
    usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_USAGE_END;
    CDB_ATOM_NODE* atom = m_atom;
    if (atom->is_io_ibuf())
        simple(DEV_ELEMENT_IO_INPUT_BUFFER, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IBUF, usage);
    else if (atom->is_io_obuf())
        simple(DEV_ELEMENT_IO_OUTPUT_BUFFER, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OBUF, usage);
    else if (atom->is_io_pad())
        simple(DEV_ELEMENT_IO_PAD, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_PAD, usage);
    else if (atom->is_pseudo_diff_out())
        simple(DEV_ELEMENT_PSEUDO_DIFF_OUT, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_PSEUDO_DIFF_OUT, usage);
    else if (atom->is_ddio_in())
        simple(DEV_ELEMENT_MP_DDIO_IN, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DDIO_IN, usage);
    else if (atom->is_read_fifo())
        simple(DEV_ELEMENT_READ_FIFO, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_READ_FIFO, usage);
    else if (m_jebrov && atom->is_ir_fifo_userdes())
        simple(DEV_ELEMENT_IR_FIFO_USERDES, true, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IR_FIFO_USERDES, usage);
    else if (atom->is_input_phase_alignment())
        input_phase_alignment(usage);
    else if (atom->is_delay_chain())
    {
        require_element(m_elem_type, DEV_ELEMENT_DELAY_CHAIN);
        // The element is all that is checked here; path and name are left to the family's own
        // table, which reports chains it does not know.
        m_steps.delay_chain_type(m_gid, usage);
    }
    else if (atom->is_half_rate_input())
        simple(DEV_ELEMENT_HALF_RATE_INPUT, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_HALF_RATE_INPUT, usage);
    else if (atom->is_ddio_out())
        ddio_out(usage);
    else if (atom->is_output_alignment())
        output_alignment(usage);
    else if (atom->is_ddio_oe())
        ddio_oe(usage);
    else if (atom->is_ff())
        ff(usage);
    else if (m_jebrov && atom->is_vfifo())
    {
        // A VFIFO elsewhere, or with another name, keeps ASMIO_USAGE_END and is not reported.
        if (on(DEV_ELEMENT_DQS_POSTAMBLE_PATH) && stored_name() == "VFIFO0")
            usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_VFF_DQSENA;
    }
    else if (atom->is_duty_cycle_adjustment())
    {
        require_element(m_elem_type, DEV_ELEMENT_DUTY_CYCLE_ADJUSTMENT);
        usage = PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_OUT_ENA_DUTY_CYCLE_ADJ;
    }
    else if (atom->is_dqs_delay_chain())
        simple(DEV_ELEMENT_DQS_DELAY_CHAIN, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_DELAY_CHAIN, usage);
    else if (atom->is_read_fifo_read_enable())
        simple(DEV_ELEMENT_READ_FIFO_READ_ENABLE, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_READ_FIFO_READ_ENABLE, usage);
    else if (atom->is_dqs_enable_ctrl())
        simple(DEV_ELEMENT_DQS_ENABLE_CTRL, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_ENABLE_CTRL, usage);
    else if (atom->is_clk_phase_select())
    {
        require_element(m_elem_type, DEV_ELEMENT_CLK_PHASE_SELECT);
        require_phys_impl(m_phys_impl, DEV_PHYS_IMPL_DEFAULT);
        // A selector name missing from the family's table leaves ASMIO_USAGE_END in place without
        // a report.
        m_steps.clk_phase_select_type(m_gid, usage);
    }
    else if (atom->is_dqs_config())
        simple(DEV_ELEMENT_DQS_CONFIG, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_CONFIG, usage);
    else if (atom->is_io_config())
        simple(DEV_ELEMENT_IO_CONFIG, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IO_CONFIG, usage);
    else if (atom->is_io_clock_divider())
        simple(DEV_ELEMENT_IO_CLOCK_DIVIDER, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_IO_CLK_DIV, usage);
    else if (m_jebrov && atom->is_lfifo())
        simple(DEV_ELEMENT_LFIFO, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_DQS_LFIFO, usage);
    else if (m_jebrov && atom->is_read_fifo_read_clock_select())
        simple(DEV_ELEMENT_READ_FIFO_READ_CLOCK_SELECT, false, PIN_MODEL_IO_TYPE_PIN_MODEL::ASMIO_READ_FIFO_READ_CLOCK_SELECT, usage);
}

}  // namespace

// Binds family 51's tables to the shared classifier. The lambdas hold `this`, and the classifier
// is a temporary that ends with the statement, so they are not used after the call.
void ASMIO_MODULAR_IO_PIN_MODEL::get_io_type_for_wolmerkv(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage)
{
    FAMILY_STEPS steps{
        [this](unsigned gid, bool lower) { return lower ? get_ic_design_string(gid) : get_ic_design_string_in_blc_auto(gid); },
        [this](unsigned gid, USAGE& u) { get_delay_chain_type_for_wolmerkv(gid, u); },
        [this](unsigned gid, USAGE& u) { get_clk_phase_select_type_for_wolmerkv(gid, u); }};
    FAMILY_CLASSIFIER(std::move(steps), atom, false).classify(usage);
}

// Differs from family 51 in the two tables and in the `true` that turns on the classifier's family
// 8 variants.
void ASMIO_MODULAR_IO_PIN_MODEL::get_io_type_for_jebrov(CDB_ATOM_NODE* atom, ASMIO_IO_USAGE_ENUM& usage)
{
    FAMILY_STEPS steps{
        [this](unsigned gid, bool lower) { return lower ? get_ic_design_string(gid) : get_ic_design_string_in_blc_auto(gid); },
        [this](unsigned gid, USAGE& u) { get_delay_chain_type_for_jebrov(gid, u); },
        [this](unsigned gid, USAGE& u) { get_clk_phase_select_type_for_jebrov(gid, u); }};
    FAMILY_CLASSIFIER(std::move(steps), atom, true).classify(usage);
}

// Uses the lower-cased name, so the table has to be written in lower case. The same name means
// different chains on different paths: "delay_chain_t9" is ASMIO_T9_DELAY_OUT on the output path
// and ASMIO_T9_DELAY_OE on the output-enable path. On the dynamic OCT and multi-rank paths the
// names lack the "delay_chain_" prefix. The final check is switched off on the multi-rank path,
// whose own list has by then matched the name or reported it.
void ASMIO_MODULAR_IO_PIN_MODEL::get_delay_chain_type_for_wolmerkv(unsigned location_id,
                                                                    ASMIO_IO_USAGE_ENUM& usage) const
{
    const std::string name = get_ic_design_string(location_id);
    classify_delay_chain_by_paths(
        location_id, name,
        {
            {DEV_ELEMENT_IO_INPUT_PATH,
             {{"delay_chain_t1", ASMIO_T1_DELAY},
              {"delay_chain_t1_b", ASMIO_T1B},
              {"delay_chain_t8a", ASMIO_T8A_IN},
              {"delay_chain_t8b", ASMIO_T8B_IN},
              {"delay_chain_trf", ASMIO_TRF_IN}},
             "Unknown Delay Chain in the io input path"},
            {DEV_ELEMENT_IO_OUTPUT_PATH,
             {{"delay_chain_t9", ASMIO_T9_DELAY_OUT},
              {"delay_chain_t9_b", ASMIO_T9B_OUT},
              {"delay_chain_t10", ASMIO_T10_DELAY_OUT}},
             "Unknown Delay Chain in the io output path"},
            {DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH,
             {{"delay_chain_t9", ASMIO_T9_DELAY_OE},
              {"delay_chain_t9_b", ASMIO_T9B_OE},
              {"delay_chain_t10", ASMIO_T10_DELAY_OE}},
             "Unknown Delay Chain in the io output enable path"},
            {DEV_ELEMENT_DQS_DELAY_CHAIN_PATH,
             {{"delay_chain_t7a", ASMIO_T7A}, {"delay_chain_t7b", ASMIO_T7B}},
             "Unknown Delay Chain in the DQS delay chain path"},
            {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH,
             {{"t9", ASMIO_DQS_T9_DELAY_RTENA}, {"t9_b", ASMIO_T9B_RTENA}, {"t10", ASMIO_DQS_T10_DELAY_RTENA}},
             "Unknown Delay Chain in the dynamic OCT control path"},
            {DEV_ELEMENT_DQS_POSTAMBLE_PATH,
             {{"delay_chain_t11_disable_n", ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN},
              {"delay_chain_t11_enable", ASMIO_DQS_T11_ENABLE_DELAY_CHAIN}},
             "Unknown Delay Chain in the DQS Postamble path"},
            {DEV_ELEMENT_IP_SCAN_CHAIN_CONTROL_PATH,
             {{"delay_chain_t11_mrank", ASMIO_T11_MRANK}},
             "Unknown Delay Chain in the scan chain control path"},
            {DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH,
             {{"t9", ASMIO_DQS_T9_DELAY_MRANK}, {"t9_b", ASMIO_T9B_MRANK}, {"t10", ASMIO_DQS_T10_DELAY_MRANK}},
             "Unknown Delay Chain in the multi rank write control path"},
        },
        !asmio_atom_facts::on_path(location_id, DEV_ELEMENT_MRANK_WRITE_CONTROL_PATH), usage);
}

// Matches the stored spelling, so these entries are in upper case and must stay so. The list is
// shorter than family 51's, without the B chains, T10 and the multi-rank paths. Here the postamble
// path is the one that switches the final check off, its own list having matched or reported the
// name already.
void ASMIO_MODULAR_IO_PIN_MODEL::get_delay_chain_type_for_jebrov(unsigned location_id,
                                                                  ASMIO_IO_USAGE_ENUM& usage) const
{
    const std::string name = get_ic_design_string_in_blc_auto(location_id);
    classify_delay_chain_by_paths(
        location_id, name,
        {
            {DEV_ELEMENT_IO_INPUT_PATH, {{"DELAY_CHAIN_T1", ASMIO_T1_DELAY}}, "Unknown Delay Chain in the io input path"},
            {DEV_ELEMENT_IO_OUTPUT_PATH,
             {{"DELAY_CHAIN_T9", ASMIO_T9_DELAY_OUT}},
             "Unknown Delay Chain in the io output path"},
            {DEV_ELEMENT_IO_OUTPUT_ENABLE_PATH,
             {{"DELAY_CHAIN_T9", ASMIO_T9_DELAY_OE}},
             "Unknown Delay Chain in the io output enable path"},
            {DEV_ELEMENT_DQS_DELAY_CHAIN_PATH,
             {{"DELAY_CHAIN_T7", ASMIO_T7}},
             "Unknown Delay Chain in the DQS delay chain path"},
            {DEV_ELEMENT_DYNAMIC_OCT_CONTROL_PATH,
             {{"T9", ASMIO_DQS_T9_DELAY_RTENA}},
             "Unknown Delay Chain in the dynamic OCT control path"},
            {DEV_ELEMENT_DQS_POSTAMBLE_PATH,
             {{"DELAY_CHAIN_T11_DISABLE_N", ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN},
              {"DELAY_CHAIN_T11_ENABLE", ASMIO_DQS_T11_ENABLE_DELAY_CHAIN}},
             "Unknown Delay Chain in the DQS Postamble path"},
        },
        !asmio_atom_facts::on_path(location_id, DEV_ELEMENT_DQS_POSTAMBLE_PATH), usage);
}

// The name alone decides, with no path involved, so the same sub-block name gives the same usage
// wherever it lies. New entries must be in lower case, because the lookup string is.
void ASMIO_MODULAR_IO_PIN_MODEL::get_clk_phase_select_type_for_wolmerkv(unsigned location_id,
                                                                         ASMIO_IO_USAGE_ENUM& usage) const
{
    select_by_name(get_ic_design_string(location_id),
                   {
                       {"addr_select", ASMIO_CLK_PHASE_ADDR_SELECT},
                       {"ck_2x_select", ASMIO_CLK_PHASE_CK_2X_SELECT},
                       {"dqs_0phase_select", ASMIO_CLK_PHASE_DQS_0PHASE_SELECT},
                       {"dqs_2x_select", ASMIO_CLK_PHASE_DQS_2X_SELECT},
                       {"dqs_select", ASMIO_CLK_PHASE_DQS_SELECT},
                       {"dq_0phase_select", ASMIO_CLK_PHASE_DQ_0PHASE_SELECT},
                       {"dq_2x_select", ASMIO_CLK_PHASE_DQ_2X_SELECT},
                       {"dq_select", ASMIO_CLK_PHASE_DQ_SELECT},
                       {"io_clkdiv0", ASMIO_CLK_PHASE_IO_CLKDIV0_SELECT},
                       {"pst_0phase_select", ASMIO_CLK_PHASE_PST_0PHASE_SELECT},
                       {"pst_select", ASMIO_CLK_PHASE_PST_SELECT},
                       {"rsc_0phase_select", ASMIO_CLK_PHASE_RSC_0PHASE_SELECT},
                       {"rsc_select", ASMIO_CLK_PHASE_RSC_SELECT},
                   },
                   usage);
}

// Compares the stored spelling, hence the upper-case entries. A name that only family 51 knows,
// such as the one for the CK 2X selector, finds no match here and leaves `usage` as it came in.
void ASMIO_MODULAR_IO_PIN_MODEL::get_clk_phase_select_type_for_jebrov(unsigned location_id,
                                                                       ASMIO_IO_USAGE_ENUM& usage) const
{
    select_by_name(get_ic_design_string_in_blc_auto(location_id),
                   {
                       {"ADDR_SELECT", ASMIO_CLK_PHASE_ADDR_SELECT},
                       {"DQS_2X_SELECT", ASMIO_CLK_PHASE_DQS_2X_SELECT},
                       {"DQS_SELECT", ASMIO_CLK_PHASE_DQS_SELECT},
                       {"DQ_SELECT", ASMIO_CLK_PHASE_DQ_SELECT},
                       {"PST_0PHASE_SELECT", ASMIO_CLK_PHASE_PST_0PHASE_SELECT},
                       {"PST_SELECT", ASMIO_CLK_PHASE_PST_SELECT},
                       {"SEQ_HR_SELECT", ASMIO_CLK_PHASE_SEQ_HR_SEL},
                   },
                   usage);
}

// Returns the sub-block's name exactly as stored. Missing die info fails an assertion, but a
// location without a sub-block gives an empty string, which callers then treat like a name they do
// not know.
std::string ASMIO_MODULAR_IO_PIN_MODEL::get_ic_design_string_in_blc_auto(unsigned location_id) const
{
    const DEV_DIE_INFO* die_info = s_ddb_proxy != nullptr ? s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die_info != NULL);
    DYGR_DIE_INFO* dygr_die_info = die_info->get_dygr_die_info();
    ASMIO_ASSERT(dygr_die_info != NULL);
    // The placement view is loaded on first use.
    if (!dygr_die_info->is_data_loaded(DYGR_DATA_PLACE))
        dygr_die_info->load_data(DYGR_DATA_PLACE, "");
    // Reads the placement view, so it has to come after the load above. The name is copied into a
    // std::string, and the result does not depend on the die info staying loaded.
    const DYGR_SUBBLOCK_INFO* subblock = dygr_die_info->get_place_info()->get_subblock_info(location_id);
    return subblock != nullptr ? std::string(subblock->get_name()) : std::string();
}

std::string ASMIO_MODULAR_IO_PIN_MODEL::get_ic_design_string(unsigned location_id) const
{
    std::string name = get_ic_design_string_in_blc_auto(location_id);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}
