/*
 * Finds the atoms around an I/O pin by walking the netlist's connections, and answers the pin's
 * electrical settings. The walks start at a pad, buffer, register or DDIO and follow input terms
 * to their sources or output terms to their fanouts, passing only through the atom kinds each walk
 * names; sets of seen atoms end the longer walks on a loop. Settings come from the assignments on
 * the pad's instance, the configuration interface or the current device's I/O standard
 * descriptions, with a fixed answer where these have none. No atom is changed.
 */
#include "cut_atom_io.h"

#include "big_time.h"
#include "cga_interface.h"
#include "dmgr_utility.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// The first atom driving one of `atom`'s inputs that passes `test`.
template <class TEST>
CDB_ATOM_NODE* find_driver(const CDB_ATOM_NODE* atom, TEST test)
{
    for (const auto& iterm : atom->get_iterms())
    {
        const CDB_ATOM_OTERM* source = iterm->get_source();
        if (source != nullptr && test(source->get_my_node()))
            return source->get_my_node();
    }
    return nullptr;
}

// The first atom driven by one of `atom`'s outputs that passes `test`.
template <class TEST>
CDB_ATOM_NODE* find_fanout(const CDB_ATOM_NODE* atom, TEST test)
{
    for (const auto& oterm : atom->get_oterms())
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            if (test(fanout->get_my_node()))
                return fanout->get_my_node();
        }
    }
    return nullptr;
}

bool is_ibuf(const CDB_ATOM_NODE* a) { return a->is_io_ibuf(); }
bool is_obuf(const CDB_ATOM_NODE* a) { return a->is_io_obuf(); }

// The output buffer reached from an output-side atom, through other output-side atoms
// (delay chains, output-enable DDIOs, registers); each atom is visited once.
CDB_ATOM_NODE* output_buffer_below(const CDB_ATOM_NODE* atom, std::set<const CDB_ATOM_NODE*>& seen)
{
    // Without this a loop of such atoms would recurse without end. The set is shared by all
    // branches, so an atom that led nowhere is not searched again.
    if (!seen.insert(atom).second)
        return nullptr;
    // Buffers driven directly are tried before any deeper branch.
    if (CDB_ATOM_NODE* obuf = find_fanout(atom, is_obuf))
        return obuf;
    for (const auto& oterm : atom->get_oterms())
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            const CDB_ATOM_NODE* next = fanout->get_my_node();
            // Any other kind of atom ends the branch, which keeps the search from spreading into
            // the rest of the design.
            if (next->is_ddio_out() || next->is_ddio_oe() || next->is_delay_chain() || next->is_io_reg())
            {
                if (CDB_ATOM_NODE* obuf = output_buffer_below(next, seen))
                    return obuf;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Nothing here keeps the new object, so the caller has to delete it. The two unnamed arguments
// have no effect.
CUT_ATOM_IO* CUT_ATOM_IO::create_util(DEV_FAMILY_ENUM family, void*, bool) { return new CUT_ATOM_IO(family); }

namespace
{

// Hands `visit` the pads of a buffer in term order (a pad may come again): those driving an
// input buffer, those an output buffer drives; stops when `visit` answers true.
template <class VISIT>
void visit_pads_of_buffer(const CDB_ATOM_NODE* buffer, VISIT visit)
{
    // Accepting null lets callers pass on the result of a buffer search without testing it.
    if (buffer == nullptr)
        return;
    if (buffer->is_io_ibuf())
    {
        // The pad drives an input buffer, so it is found at the source of an input term; for an
        // output buffer it is among the fanouts.
        for (const auto& iterm : buffer->get_iterms())
            if (const CDB_ATOM_OTERM* source = iterm->get_source())
                if (source->get_my_node()->is_io_pad() && visit(source->get_my_node()))
                    return;
    }
    else if (buffer->is_io_obuf())
    {
        for (const auto& oterm : buffer->get_oterms())
            for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
                if (fanout->get_my_node()->is_io_pad() && visit(fanout->get_my_node()))
                    return;
    }
}

// The distinct pads of a buffer in term order.
std::vector<CDB_ATOM_NODE*> pads_of_buffer(const CDB_ATOM_NODE* buffer)
{
    std::vector<CDB_ATOM_NODE*> pads;
    visit_pads_of_buffer(buffer, [&pads](CDB_ATOM_NODE* pad) {
        if (std::find(pads.begin(), pads.end(), pad) == pads.end())
            pads.push_back(pad);
        // Never stops the visit, so the list is complete.
        return false;
    });
    return pads;
}

}  // namespace

// For pads visited as P, P, N, `true_pad` gives P at the first visit; without it the first P is
// only remembered, the second is skipped as a repeat, and N is the answer. A buffer with a single
// pad, or null, gives null when the second is asked for.
CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool true_pad) const
{
    // The first distinct pad, or the second: asked for every pin, so without a list.
    CDB_ATOM_NODE* first = nullptr;
    CDB_ATOM_NODE* found = nullptr;
    visit_pads_of_buffer(buffer, [&](CDB_ATOM_NODE* pad) {
        if (first == nullptr)
            first = pad;
        else if (pad == first)
            return false;
        if (true_pad || pad != first)
            found = pad;
        return found != nullptr;
    });
    return found;
}

// The input buffer is tried first, then the output buffer, so a pad with only one of them can
// still find its partner. A missing buffer yields an empty list and is passed over.
CDB_ATOM_NODE* CUT_ATOM_IO::get_paired_pad(const CDB_ATOM_NODE* pad) const
{
    if (pad == nullptr || !pad->is_io_pad())
        return nullptr;
    for (const CDB_ATOM_NODE* buffer : {get_input_buffer(pad), get_output_buffer(pad)})
    {
        const std::vector<CDB_ATOM_NODE*> pads = pads_of_buffer(buffer);
        // Only the first two distinct pads form a pair, the same two that get_pad_from_buffer
        // chooses between.
        if (pads.size() >= 2 && (pads[0] == pad || pads[1] == pad))
            return pads[0] == pad ? pads[1] : pads[0];
    }
    return nullptr;
}

namespace
{

// Serves registers as well as DDIOs. An atom driven directly by an input buffer is taken as input
// side; any other is searched for towards an output buffer, and null comes back when there is
// none.
CDB_ATOM_NODE* pad_of_io_side_atom(const CUT_ATOM_IO& io, const CDB_ATOM_NODE* ddio, bool true_pad)
{
    if (CDB_ATOM_NODE* ibuf = find_driver(ddio, is_ibuf))
        return io.get_pad_from_buffer(ibuf, true_pad);
    std::set<const CDB_ATOM_NODE*> seen;
    return io.get_pad_from_buffer(output_buffer_below(ddio, seen), true_pad);
}

}  // namespace

CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_ddio(const CDB_ATOM_NODE* ddio, bool true_pad) const
{
    if (ddio == nullptr || !(ddio->is_ddio_in() || ddio->is_ddio_out() || ddio->is_ddio_oe()))
        return nullptr;
    return pad_of_io_side_atom(*this, ddio, true_pad);
}

CDB_ATOM_NODE* CUT_ATOM_IO::get_pad_from_io_ff(const CDB_ATOM_NODE* io_ff, bool true_pad) const
{
    if (io_ff == nullptr || !io_ff->is_io_reg())
        return nullptr;
    return pad_of_io_side_atom(*this, io_ff, true_pad);
}

CDB_ATOM_NODE* CUT_ATOM_IO::get_input_buffer(const CDB_ATOM_NODE* pad) const
{
    return pad != nullptr ? find_fanout(pad, is_ibuf) : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_IO::get_output_buffer(const CDB_ATOM_NODE* pad) const
{
    return pad != nullptr ? find_driver(pad, is_obuf) : nullptr;
}

// Follows pad, input buffer, output port 114 of the buffer, then its fanouts. The DDIO must hang
// directly on that port: atoms in between are not passed through.
CDB_ATOM_NODE* CUT_ATOM_IO::get_ddio_in_from_pad(const CDB_ATOM_NODE* pad)
{
    if (pad == nullptr || !pad->is_io_pad())
        return nullptr;
    const CDB_ATOM_NODE* ibuf = find_fanout(pad, is_ibuf);
    const CDB_ATOM_OTERM* data = ibuf != nullptr ? ibuf->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(114))
                                                 : nullptr;
    if (data == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM* fanout : data->get_fanouts())
    {
        if (fanout->get_my_node()->is_ddio_in())
            return fanout->get_my_node();
    }
    return nullptr;
}

// Goes back from the pad to its output buffer and to the driver of the buffer's input port 9,
// which must be the DDIO itself or a pseudo-differential output fed by it.
CDB_ATOM_NODE* CUT_ATOM_IO::get_ddio_out_from_pad(const CDB_ATOM_NODE* pad)
{
    if (pad == nullptr || !pad->is_io_pad())
        return nullptr;
    const CDB_ATOM_NODE* obuf = find_driver(pad, is_obuf);
    const CDB_ATOM_ITERM* data = obuf != nullptr ? obuf->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(9))
                                                 : nullptr;
    const CDB_ATOM_OTERM* source = data != nullptr ? data->get_source() : nullptr;
    CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    // Steps over one such atom through its input port 10; a second one in a row would give null at
    // the final test.
    if (driver != nullptr && driver->is_pseudo_diff_out())
    {
        const CDB_ATOM_ITERM* in = driver->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(10));
        source = in != nullptr ? in->get_source() : nullptr;
        driver = source != nullptr ? source->get_my_node() : nullptr;
    }
    return driver != nullptr && driver->is_ddio_out() ? driver : nullptr;
}

namespace
{

// The atom that drives (port, 0) of `atom`, passing through delay chains and DDIO outputs
// (their first driven input); each atom once.
CDB_ATOM_NODE* driver_through_chains(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    if (atom == nullptr)
        return nullptr;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port);
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source() : nullptr;
    // Starts with `atom` itself, so that a path leading back to it ends with null too.
    std::set<const CDB_ATOM_NODE*> seen{atom};
    while (source != nullptr)
    {
        CDB_ATOM_NODE* driver = source->get_my_node();
        if (!seen.insert(driver).second)
            return nullptr;
        // The first atom of another kind is the answer whatever it is; the caller has to test its
        // kind.
        if (!(driver->is_delay_chain() || driver->is_ddio_out() || driver->is_ddio_oe()))
            return driver;
        // Stays null when none of the driver's inputs is driven, which ends the walk without an
        // answer.
        source = nullptr;
        for (const auto& in : driver->get_iterms())
        {
            if ((source = in->get_source()) != nullptr)
                break;
        }
    }
    return nullptr;
}

// Because the walk passes through DDIO outputs and delay chains, a register behind them is still
// found. A driver that is no I/O register gives null.
CDB_ATOM_NODE* register_feeding(const CDB_ATOM_NODE* obuf, int port)
{
    if (obuf == nullptr || !obuf->is_io_obuf())
        return nullptr;
    CDB_ATOM_NODE* driver = driver_through_chains(obuf, static_cast<DB_INPUT_PORT_TYPE>(port));
    return driver != nullptr && driver->is_io_reg() ? driver : nullptr;
}

// Null without a current device or its pad information, so each caller brings its own fallback.
const DEV_IO_STANDARD_DESC* default_desc(DEV_IO_STANDARD_ENUM standard)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_PAD_INFO* pads = device != nullptr ? device->get_pad_info() : nullptr;
    return pads != nullptr ? pads->get_default_desc_for_io_standard(standard) : nullptr;
}

// The first assignment text of `variable` on the atom's instance.
bool assignment_text(const CDB_ATOM_NODE* atom, ACF_VARIABLE_TYPE_ENUM variable, std::string& text)
{
    const ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    // The atom is tested before its name is read, so a null atom simply has no assignment.
    return atom != nullptr && acf != nullptr &&
           acf->get_assignment_text(variable, atom->get_instance_name().get_hierarchy_path(), text);
}

}  // namespace

CDB_ATOM_NODE* CUT_ATOM_IO::get_out_reg_from_obuf(const CDB_ATOM_NODE* obuf) { return register_feeding(obuf, 20); }

CDB_ATOM_NODE* CUT_ATOM_IO::get_oe_reg_from_obuf(const CDB_ATOM_NODE* obuf) { return register_feeding(obuf, 22); }

// Walks back from the port through plain delay chains until it meets a DQS delay chain. Any other
// driver, an undriven input or a loop answers false.
bool CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    if (atom == nullptr)
        return false;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port);
    std::set<const CDB_ATOM_NODE*> seen{atom};
    while (iterm != nullptr && iterm->get_source() != nullptr)
    {
        const CDB_ATOM_NODE* driver = iterm->get_source()->get_my_node();
        // Asked before the plain delay chain test, so that an atom counting as both ends the walk
        // with true.
        if (driver->is_dqs_delay_chain())
            return true;
        if (!driver->is_delay_chain() || !seen.insert(driver).second)
            return false;
        // Only the first input term is followed, driven or not, unlike driver_through_chains,
        // which takes the first driven one.
        iterm = driver->get_iterms().empty() ? nullptr : driver->get_iterms().front().get();
    }
    return false;
}

DEV_PAD* CUT_ATOM_IO::get_pad_from_io_node(const CDB_ATOM_NODE* pad)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_PAD_INFO* pads = device != nullptr ? device->get_pad_info() : nullptr;
    // The location index serves as the pad's global id below, so a pad with a negative index has
    // no device pad.
    if (pad == nullptr || pads == nullptr || pad->get_location_index() < 0)
        return nullptr;
    return pads->get_pad_by_global_id(pad->get_location_index());
}

// One answer, -1, covers a missing assignment, a text that is no integer and a negative load. Zero
// is a valid load.
int CUT_ATOM_IO::get_io_output_load(const CDB_ATOM_NODE* pad)
{
    std::string text;
    int load = -1;
    if (!assignment_text(pad, CUT_ACF_OUTPUT_PIN_LOAD, text) || !acf_read_int_value(text, &load) || load < 0)
        return -1;
    return load;
}

// A missing assignment and a text that is no time both give BIG_ILLEGAL_TSM_DELAY, so callers must
// test for it before calculating. A NUL inside the text is refused because c_str() would end there
// and only the part before it would be read.
int CUT_ATOM_IO::get_io_input_transition_time(const CDB_ATOM_NODE* pad, bool rise)
{
    std::string text;
    if (!assignment_text(pad, rise ? CUT_ACF_INPUT_TRANSITION_TIME_RISE : CUT_ACF_INPUT_TRANSITION_TIME_FALL, text) ||
        text.find('\0') != std::string::npos)
        return BIG_ILLEGAL_TSM_DELAY;
    const BIG_TIME time(text.c_str(), BIG_TIME::TU_PS, true);
    return time.is_time() ? time.convert_to_tsm_delay() : BIG_ILLEGAL_TSM_DELAY;
}

// Answers 10 when the standard has no description or the description lacks this item.
int CUT_ATOM_IO::get_io_std_reporting_default_output_load(DEV_IO_STANDARD_ENUM standard)
{
    const DEV_IO_STANDARD_DESC* desc = default_desc(standard);
    return desc != nullptr && desc->is_valid_int_enum(DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD)
               ? desc->get_int_data(DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD)
               : 10;
}

bool CUT_ATOM_IO::is_hssi_only_io_standard(DEV_IO_STANDARD_ENUM standard)
{
    const DEV_IO_STANDARD_DESC* desc = default_desc(standard);
    return desc != nullptr && desc->get_bool_data(DEV_IO_STANDARD_DESC_BOOL_IS_HSSI_ONLY);
}

// The result of get_enum_data is not looked at: strength 1 stands unless the call writes another
// value.
DEV_CURRENT_STRENGTH_ENUM CUT_ATOM_IO::get_io_current_strength(const CDB_ATOM_NODE* atom)
{
    int strength = 1;
    cga_current_interface()->get_enum_data(atom, CGA_ENUM_CURRENT_STRENGTH, &strength);
    return static_cast<DEV_CURRENT_STRENGTH_ENUM>(strength);
}

// Strengths 1 to 3 are placeholders looked up in the description; the rest are returned as they
// are. Strength 3, for example, reads the item two after
// DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH, so the three items must stay consecutive and
// in this order. Without a description or the item the placeholder itself comes back, so callers
// may still receive 1 to 3.
DEV_CURRENT_STRENGTH_ENUM CUT_ATOM_IO::translate_current_strength_type_common(const DEV_IO_STANDARD_DESC* desc,
                                                                              DEV_CURRENT_STRENGTH_ENUM strength)
{
    if (desc == nullptr || strength < 1 || strength > 3)
        return strength;
    const auto item = static_cast<DEV_IO_STANDARD_DESC_INT_DATA_ENUM>(DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH +
                                                                      (strength - 1));
    return desc->is_valid_int_enum(item) ? static_cast<DEV_CURRENT_STRENGTH_ENUM>(desc->get_int_data(item)) : strength;
}

// The pad's own description goes before the device default. The default is used only when the pad
// gives no description, not when that description merely lacks the item.
DEV_CURRENT_STRENGTH_ENUM CUT_ATOM_IO::translate_current_strength_type(DEV_IO_STANDARD_ENUM standard,
                                                                       DEV_CURRENT_STRENGTH_ENUM strength,
                                                                       const DEV_PAD* pad)
{
    const DEV_IO_STANDARD_DESC* desc = pad != nullptr ? pad->get_io_standard_desc_by_enum(standard) : nullptr;
    return translate_current_strength_type_common(desc != nullptr ? desc : default_desc(standard), strength);
}
