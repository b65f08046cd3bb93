// Connection queries of the pin model: whether an atom output feeds one (or, for the T11 delay
// chains, two) atoms of an expected usage, and the routing elements that an output reaches.
#include "asmio_atom_facts.h"
#include "asmio_pin_model.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "quessa_internal_error.h"

#include <set>
#include <vector>

using namespace asmio_atom_facts;

namespace
{

using PIN_MODEL_CONNECTION_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

// An inverted input term passes for ASMIO_INV_ANY or ASMIO_INV_NEG, a non-inverted one for
// ASMIO_INV_ANY or ASMIO_INV_POS. An inverted term queried with ASMIO_INV_POS therefore gives
// false.
bool polarity_accepted(const CDB_ATOM_ITERM* iterm, PIN_MODEL_CONNECTION_PIN_MODEL::ASMIO_INVERSION_STATUS polarity)
{
    if (iterm->is_inverted())
        return polarity == PIN_MODEL_CONNECTION_PIN_MODEL::ASMIO_INV_ANY || polarity == PIN_MODEL_CONNECTION_PIN_MODEL::ASMIO_INV_NEG;
    return polarity == PIN_MODEL_CONNECTION_PIN_MODEL::ASMIO_INV_ANY || polarity == PIN_MODEL_CONNECTION_PIN_MODEL::ASMIO_INV_POS;
}

// The output term a query starts from; null when the atom has none.
const CDB_ATOM_OTERM* query_output(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port, std::uint16_t out_index)
{
    // The port is checked before the term is looked up, so a null atom and an atom without that
    // port both come back as null. The two yes/no queries below turn that null into a plain false
    // instead of an error.
    if (atom == nullptr || !atom->implements(out_port))
        return nullptr;
    return atom->get_output_term_by_type(out_port, out_index);
}

// Routing elements at a block boundary, where the search for a routing path ends.
bool is_boundary_element(const CDB_RE_NODE* node)
{
    // The types are compared as raw numbers. Both find_res_from_output and search_for_nodes rely
    // on this test to stop, so a type added here ends the walk in both, and a type removed is
    // walked through like ordinary routing.
    const int type = node->get_re_type();
    return type == 47 || type == 48 || type == 448;
}

}  // namespace

// Answers true when the output has exactly one fan-out, that fan-out is the requested port, index
// and polarity reached by a direct connection, and the destination atom fits the usage. The cheap
// checks on the term run first; the destination atom is examined after they pass, so an
// unsupported usage raises the error at the end of the switch and not earlier.
bool ASMIO_MODULAR_IO_PIN_MODEL::is_single_direct_connect(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port,
                                                          std::uint16_t out_index, ASMIO_IO_USAGE_ENUM usage,
                                                          DB_INPUT_PORT_TYPE in_port, std::uint16_t in_index,
                                                          ASMIO_INVERSION_STATUS polarity) const
{
    const CDB_ATOM_OTERM* oterm = query_output(atom, out_port, out_index);
    // Requiring exactly one fan-out means the first fan-out read below is the whole connection. An
    // output with none or with several is refused here, even if one of several would have matched.
    if (oterm == nullptr || !oterm->has_fanout_exactly(1, TRAVERSAL))
        return false;
    const CDB_ATOM_ITERM* iterm = oterm->get_first_fanout(TRAVERSAL);
    ASMIO_ASSERT(iterm != NULL);
    // Port type and literal index must both match, so the right port at another index is a
    // mismatch. The connection test here is the direct one, whereas is_single_or_2_fanout asks for
    // a connection via BLC.
    if (iterm->get_any_usage_as() != in_port || iterm->get_literal_index() != in_index ||
        !asm_is_direct_connection(atom, iterm) || !polarity_accepted(iterm, polarity))
        return false;

    const CDB_ATOM_NODE* dest_atom = iterm->get_my_node();
    ASMIO_ASSERT(dest_atom != NULL);
    // Several usages share one kind of atom, so the kind alone cannot settle them. The physical
    // implementation and the location element, both taken from where the atom is placed, tell them
    // apart in the switch.
    const DEV_PHYS_IMPL_ENUM phys_impl = read_phys_impl(static_cast<unsigned>(dest_atom->get_location_index()));
    const DEV_ELEMENT_ENUM element = dest_atom->get_location_element();

    switch (usage)
    {
    case ASMIO_PAD: return dest_atom->is_io_pad();
    case ASMIO_OBUF: return dest_atom->is_io_obuf();
    case ASMIO_IBUF: return dest_atom->is_io_ibuf();
    // Flip-flops, DDIO cells and output phase alignments are separated by location element. A
    // flip-flop at DEV_ELEMENT_MP_DDIO_OE, for example, gives true for ASMIO_OE_FF and false for
    // ASMIO_OUT_FF and ASMIO_IN_FF.
    case ASMIO_OUT_FF: return dest_atom->is_ff() && element == DEV_ELEMENT_MP_DDIO_OUT;
    case ASMIO_IN_FF: return dest_atom->is_ff() && element == DEV_ELEMENT_MP_DDIO_IN;
    case ASMIO_OE_FF: return dest_atom->is_ff() && element == DEV_ELEMENT_MP_DDIO_OE;
    case ASMIO_DDIO_OE: return dest_atom->is_ddio_oe() && element == DEV_ELEMENT_MP_DDIO_OE;
    case ASMIO_DDIO_OUT: return dest_atom->is_ddio_out() && element == DEV_ELEMENT_MP_DDIO_OUT;
    // For this usage the kind of atom is enough; no location is compared, unlike the DDIO output
    // and output-enable cases above.
    case ASMIO_DDIO_IN: return dest_atom->is_ddio_in();
    case ASMIO_DQS_DELAY_CHAIN: return dest_atom->is_dqs_delay_chain();
    // Delay chains are all the same kind of atom, so each delay usage also compares the physical
    // implementation. A chain placed at DEV_PHYS_IMPL_T1 gives true for ASMIO_T1_DELAY but false
    // for ASMIO_T7.
    case ASMIO_T7: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T7;
    case ASMIO_DQS_T11_DELAY_CHAIN: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T11;
    case ASMIO_DQS_ENABLE: return dest_atom->is_dqs_enable();
    case ASMIO_DQS_ENABLE_CTRL: return dest_atom->is_dqs_enable_ctrl();
    case ASMIO_DDIO_OUT_DQSENA: return dest_atom->is_ddio_out() && phys_impl == DEV_PHYS_IMPL_HALF_RATE_DQSENA;
    case ASMIO_DQS_DDIO_OUT_RTENA: return dest_atom->is_ddio_out() && phys_impl == DEV_PHYS_IMPL_HALF_RATE_RTENA;
    case ASMIO_DQS_DDIO_OE_RTENA: return dest_atom->is_ddio_oe() && element == DEV_ELEMENT_MP_OCT_CONTROL_REG;
    case ASMIO_DQS_FF_RTENA: return dest_atom->is_ff() && element == DEV_ELEMENT_MP_OCT_CONTROL_REG;
    case ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA:
        return dest_atom->is_output_phase_alignment() && element == DEV_ELEMENT_MP_OCT_CONTROL_REG;
    case ASMIO_IO_CLK_DIV: return dest_atom->is_io_clock_divider();
    case ASMIO_DQS_T9_DELAY_RTENA: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T9_RTENA;
    case ASMIO_DQS_T10_DELAY_RTENA: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T10_RTENA;
    case ASMIO_DQS_CONFIG: return dest_atom->is_dqs_config();
    case ASMIO_OUTPUT_PHASE_ALIGN_OE:
        return dest_atom->is_output_phase_alignment() && element == DEV_ELEMENT_MP_DDIO_OE;
    case ASMIO_OUTPUT_PHASE_ALIGN_OUT:
        return dest_atom->is_output_phase_alignment() && element == DEV_ELEMENT_MP_DDIO_OUT;
    case ASMIO_DDIO_OUT_HR_OE: return dest_atom->is_ddio_out() && phys_impl == DEV_PHYS_IMPL_HALF_RATE_OE;
    case ASMIO_HALF_RATE_INPUT: return dest_atom->is_half_rate_input();
    case ASMIO_INPUT_PHASE_ALIGN_LO: return dest_atom->is_input_phase_alignment() && phys_impl == DEV_PHYS_IMPL_LO;
    case ASMIO_INPUT_PHASE_ALIGN_HI: return dest_atom->is_input_phase_alignment() && phys_impl == DEV_PHYS_IMPL_HI;
    case ASMIO_DDIO_OUT_HR_LO: return dest_atom->is_ddio_out() && phys_impl == DEV_PHYS_IMPL_HALF_RATE_OUTPUT_LO;
    case ASMIO_DDIO_OUT_HR_HI: return dest_atom->is_ddio_out() && phys_impl == DEV_PHYS_IMPL_HALF_RATE_OUTPUT_HI;
    case ASMIO_IO_CONFIG: return dest_atom->is_io_config();
    case ASMIO_T1_DELAY: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T1;
    case ASMIO_T9_DELAY_OUT: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T9_OUT;
    case ASMIO_T9_DELAY_OE: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T9_OE;
    case ASMIO_T10_DELAY_OUT: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T10_OUT;
    case ASMIO_T10_DELAY_OE: return dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T10_OE;
    // The usages handled here differ from those of is_single_or_2_fanout. The MRANK usages,
    // ASMIO_OCT_2X_FF and the two separate T11 enable and disable usages have a case there and end
    // up in this error here.
    default: ASMIO_INTERNAL_ERROR("unknown asmio usage");
    }
}

// Looser counterpart of is_single_direct_connect: it accepts a connection via BLC, allows two
// fan-outs for the T11 usages, and mostly classifies the destination through get_io_type instead
// of comparing locations. It returns true when at least one fan-out matches port, index and
// polarity and every fan-out that matches also fits the usage.
bool ASMIO_MODULAR_IO_PIN_MODEL::is_single_or_2_fanout(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port,
                                                       std::uint16_t out_index, ASMIO_IO_USAGE_ENUM usage,
                                                       DB_INPUT_PORT_TYPE in_port, std::uint16_t in_index,
                                                       ASMIO_INVERSION_STATUS polarity) const
{
    const CDB_ATOM_OTERM* oterm = query_output(atom, out_port, out_index);
    if (oterm == nullptr)
        return false;
    // These two usages are the ones allowed a second fan-out. ASMIO_DQS_T11_DELAY_CHAIN is not
    // among them and has no case in the switch below, so it belongs to is_single_direct_connect.
    const bool t11 = usage == ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN || usage == ASMIO_DQS_T11_ENABLE_DELAY_CHAIN;
    // One fan-out is accepted for any usage and two for the T11 pair. Zero, three or more are
    // refused, so the loop below sees one or two terms.
    if (!oterm->has_fanout_exactly(1, TRAVERSAL) && !(t11 && oterm->has_fanout_exactly(2, TRAVERSAL)))
        return false;
    const CDB_ATOM_ITERM* iterm = oterm->get_first_fanout(TRAVERSAL);
    ASMIO_ASSERT(iterm != NULL);

    ASMIO_MODULAR_IO_PIN_MODEL* model = s_modular_io_pin_model;
    bool result = false;
    bool all_good = true;
    // Both fan-outs of a T11 output have to be looked at, hence a loop; for the other usages it
    // runs once.
    for (; iterm != nullptr; iterm = iterm->get_next_fanout(TRAVERSAL))
    {
        // A fan-out on another port, index or polarity, or one not connected via BLC, is skipped
        // and does not count against the result. With two fan-outs of which one is skipped, the
        // other decides alone; if both are skipped, the result stays false.
        if (iterm->get_any_usage_as() != in_port || iterm->get_literal_index() != in_index ||
            !asm_two_atoms_connected_via_blc(atom, iterm) || !polarity_accepted(iterm, polarity))
            continue;
        CDB_ATOM_NODE* dest_atom = iterm->get_my_node();
        ASMIO_ASSERT(dest_atom != NULL);
        // The shared model is checked here because get_io_type is called on it, so a query whose
        // fan-outs are all skipped does not need the model to exist.
        ASMIO_ASSERT(model != NULL);
        // Set to the end marker first, so the variable holds a defined value before get_io_type
        // receives it.
        ASMIO_IO_USAGE_ENUM dest_class = ASMIO_USAGE_END;
        model->get_io_type(dest_atom, dest_class);
        const DEV_PHYS_IMPL_ENUM phys_impl = read_phys_impl(static_cast<unsigned>(dest_atom->get_location_index()));
        // Usages that share a kind of atom need this comparison as well as the kind test. Usages
        // whose kind of atom is unambiguous, such as the pad or the buffers, ignore it.
        const bool same_class = dest_class == usage;

        bool fits = false;
        switch (usage)
        {
        case ASMIO_PAD: fits = dest_atom->is_io_pad(); break;
        case ASMIO_OBUF: fits = dest_atom->is_io_obuf(); break;
        case ASMIO_IBUF: fits = dest_atom->is_io_ibuf(); break;
        case ASMIO_OUT_FF:
        case ASMIO_IN_FF:
        case ASMIO_OE_FF:
        case ASMIO_DQS_FF_RTENA:
        case ASMIO_OCT_2X_FF:
        case ASMIO_DQS_FF_MRANK:
        case ASMIO_MRANK_2X_FF: fits = dest_atom->is_ff() && same_class; break;
        case ASMIO_DDIO_OE:
        case ASMIO_DQS_DDIO_OE_RTENA:
        case ASMIO_DQS_DDIO_OE_MRANK: fits = dest_atom->is_ddio_oe() && same_class; break;
        case ASMIO_DDIO_OUT:
        case ASMIO_DDIO_OUT_DQSENA:
        case ASMIO_DQS_DDIO_OUT_RTENA:
        case ASMIO_DDIO_OUT_HR_OE:
        case ASMIO_DDIO_OUT_HR_LO:
        case ASMIO_DDIO_OUT_HR_HI: fits = dest_atom->is_ddio_out() && same_class; break;
        case ASMIO_DDIO_IN: fits = dest_atom->is_ddio_in(); break;
        case ASMIO_DQS_DELAY_CHAIN: fits = dest_atom->is_dqs_delay_chain(); break;
        case ASMIO_T7:
        case ASMIO_DQS_T9_DELAY_RTENA:
        case ASMIO_DQS_T10_DELAY_RTENA:
        case ASMIO_T1_DELAY:
        case ASMIO_T9_DELAY_OUT:
        case ASMIO_T9_DELAY_OE:
        case ASMIO_T10_DELAY_OUT:
        case ASMIO_T10_DELAY_OE:
        case ASMIO_DQS_T9_DELAY_MRANK:
        case ASMIO_DQS_T10_DELAY_MRANK: fits = dest_atom->is_delay_chain() && same_class; break;
        case ASMIO_DQS_ENABLE: fits = dest_atom->is_dqs_enable(); break;
        case ASMIO_DQS_ENABLE_CTRL: fits = dest_atom->is_dqs_enable_ctrl(); break;
        case ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA:
        case ASMIO_DQS_OUTPUT_PHASE_ALIGN_MRANK: fits = dest_atom->is_output_alignment() && same_class; break;
        case ASMIO_IO_CLK_DIV: fits = dest_atom->is_io_clock_divider(); break;
        case ASMIO_DQS_CONFIG: fits = dest_atom->is_dqs_config(); break;
        case ASMIO_OUTPUT_PHASE_ALIGN_OE:
        case ASMIO_OUTPUT_PHASE_ALIGN_OUT: fits = dest_atom->is_output_phase_alignment() && same_class; break;
        case ASMIO_HALF_RATE_INPUT: fits = dest_atom->is_half_rate_input(); break;
        case ASMIO_INPUT_PHASE_ALIGN_LO:
        case ASMIO_INPUT_PHASE_ALIGN_HI: fits = dest_atom->is_input_phase_alignment() && same_class; break;
        case ASMIO_IO_CONFIG: fits = dest_atom->is_io_config(); break;
        // The class from get_io_type is not consulted for the T11 pair. Both usages accept any
        // delay chain placed at DEV_PHYS_IMPL_T11, so the two are told apart by the input port the
        // caller asks for, not by the destination.
        case ASMIO_DQS_T11_DISABLE_N_DELAY_CHAIN:
        case ASMIO_DQS_T11_ENABLE_DELAY_CHAIN:
            fits = dest_atom->is_delay_chain() && phys_impl == DEV_PHYS_IMPL_T11;
            break;
        default: ASMIO_INTERNAL_ERROR("unknown asmio usage");
        }
        // A misfit is remembered in all_good so that a later fit cannot hide it. Fit then misfit
        // gives true, then false; misfit then fit gives false both times; two fits give true.
        result = fits && all_good;
        if (!fits)
            all_good = false;
    }
    return result;
}

// Walks the routing from an atom output and appends to two lists, without clearing them. `found`
// receives the element just before each boundary element; `ends` receives the element before the
// last one on each path that runs into a source or destination. With atom, A, B, boundary, `found`
// gets B; with atom, A, B, destination, `ends` gets A. Where no such element exists a null is
// appended, so callers must expect nulls.
void ASMIO_MODULAR_IO_PIN_MODEL::find_res_from_output(CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE out_port,
                                                      std::uint16_t out_index, std::vector<CDB_RE_NODE*>& found,
                                                      std::vector<CDB_RE_NODE*>& ends)
{
    // Unlike the two queries above, a null atom is an error here and not a negative answer.
    ASMIO_ASSERT(atom != NULL);
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(out_port, out_index);
    // An absent or unconnected output has no routing to walk, so both lists are left as they were.
    if (oterm == nullptr || !cdb_is_connected(oterm, TRAVERSAL))
        return;
    const CDB_RE_OBJECT* atom_re_oterm = oterm->get_equivalent_re_oterm();
    ASMIO_ASSERT(atom_re_oterm != NULL);
    for (const CDB_RE_FANOUT& first : atom_re_oterm->get_fanouts())
    {
        CDB_RE_NODE* node = first.next;
        ASMIO_ASSERT(node != NULL);
        // A fan-out that is itself a source or destination has no routing element on its path, and
        // nothing is recorded for it.
        if (node->is_src_or_dest())
            continue;
        const CDB_RE_OBJECT* re_oterm = node->get_single_oterm();
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, re_oterm != nullptr, "re_oterm != 0");
        if (is_boundary_element(node))
        {
            // The boundary is the very first element, so there is no element before it. The null
            // still records that a boundary was reached.
            found.push_back(nullptr);
            continue;
        }
        for (const CDB_RE_FANOUT& edge : re_oterm->get_fanouts())
        {
            CDB_RE_NODE* fanout = edge.next;
            SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, fanout != nullptr, "fanout != 0");
            // The path is atom, node, destination: nothing precedes `node`, so null stands in for
            // the predecessor that search_for_nodes would record at greater depth.
            if (fanout->is_src_or_dest())
                ends.push_back(nullptr);
            else
                search_for_nodes(fanout, node, found, ends);
        }
    }
}

void ASMIO_MODULAR_IO_PIN_MODEL::search_for_nodes(CDB_RE_NODE* node, CDB_RE_NODE* previous,
                                                  std::vector<CDB_RE_NODE*>& found, std::vector<CDB_RE_NODE*>& ends)
{
    // A depth-first walk in the order of the fan-outs, on a stack of its own: routing can be
    // long, and a node met again on the path being walked is a loop that would never end.
    struct FRAME
    {
        CDB_RE_NODE* node;
        // The element before `node` on this path, kept because it is what goes into `ends` when a
        // fan-out of `node` is a source or destination.
        CDB_RE_NODE* previous;
        const CDB_RE_OBJECT* re_oterm;
        // Index of the fan-out to try next, which lets the walk resume in the right place after a
        // deeper branch is finished.
        std::size_t next_fanout;
    };
    std::vector<FRAME> stack;
    // Holds the elements of the current path, not all elements seen. An element reached by two
    // separate branches is walked twice and can add the same entry twice; that is not a loop.
    std::set<const CDB_RE_NODE*> on_path;
    // The caller's element has no frame of its own, so it is entered here and stays for the whole
    // walk. Routing that leads back to it is then caught as a loop too.
    if (previous != nullptr)
        on_path.insert(previous);

    auto enter = [&](CDB_RE_NODE* n, CDB_RE_NODE* p) {
        if (n->is_src_or_dest())
            return;
        const CDB_RE_OBJECT* re_oterm = n->get_single_oterm();
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, re_oterm != nullptr, "re_oterm != 0");
        // The boundary test comes before the path bookkeeping, so a boundary element gets no
        // frame, its fan-outs are not followed, and each path that reaches it adds its own entry.
        if (is_boundary_element(n))
        {
            found.push_back(p);
            return;
        }
        if (!on_path.insert(n).second)
            ASMIO_INTERNAL_ERROR("routing loop in find_res_from_output");
        stack.push_back({n, p, re_oterm, 0});
    };

    enter(node, previous);
    while (!stack.empty())
    {
        FRAME& top = stack.back();
        const std::vector<CDB_RE_FANOUT>& fanouts = top.re_oterm->get_fanouts();
        // All fan-outs of this element are done. It leaves the path set together with its frame,
        // otherwise another branch meeting it later would be reported as a loop.
        if (top.next_fanout == fanouts.size())
        {
            on_path.erase(top.node);
            stack.pop_back();
            continue;
        }
        // The index moves on before the branch is entered, because enter may push a frame and
        // reallocate the stack, which leaves `top` dangling. `top` must not be used after the
        // enter call below.
        CDB_RE_NODE* fanout = fanouts[top.next_fanout++].next;
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, fanout != nullptr, "fanout != 0");
        if (fanout->is_src_or_dest())
            ends.push_back(top.previous);
        else
            enter(fanout, top.node);
    }
}
