// The DQS bus selects, which follow the routing from a DQS pin's delay chain or enable over the
// DQS local bus to the local-bus multiplexers, and the programmable-delay classes of the I/Os.
#include "asmio_dqs.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

namespace
{

using PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr auto in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto out_port(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// The first two kinds are the hops walk_to_bus_mode demands, in this order, between an atom's
// output and the bus-mode element. The other two are the multiplexer kinds behind that element,
// one for each polarity.
constexpr int CDB_RE_IO_RAWDATAIN_ENUM = 232;
constexpr int CDB_RE_DQS_LOCAL_BUS_ENUM = 305;
constexpr int CDB_RE_DQS_LOCAL_BUS_MUX_ENUM = 313;
constexpr int CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM = 320;

constexpr int ASMDB_AT_MIO_DQS_CLOCK_DIVIDER_DQS_BUS_SELECT = 373;
constexpr int ASMDB_AT_MIO_DQS_CLOCK_TO_CORE_SELECT = 375;
constexpr int ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A_SELECT = 416;
constexpr int ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B_SELECT = 417;
constexpr int ASMDB_AT_MIO_DQS_BUS_A_MODE_SELECT = 445;
constexpr int ASMDB_AT_MIO_DQS_BUS_B_MODE_SELECT = 446;

constexpr int ASM_DDR_DQS_BUS_MODE_X4 = 0;
constexpr int DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A = 0;
constexpr int DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B = 1;

constexpr int DB_DQS_BUS_OUT = 260;
constexpr int DB_DATA_OUT = 3;
constexpr int DB_CLK_OUT = 384;
constexpr int T7 = 449;
constexpr int DQS_BUS_SELECT_BLOCK_DQS = 52;

const DEV_DIE_INFO* dqs_bus_select_die_info()
{
    // A missing device proxy and a missing die both end in the same assertion, so callers use the
    // result without a null test.
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != NULL);
    return die;
}

// Turns a global id into device coordinates. An id without a location is fatal, so callers must
// pass the id of an element that is placed on the die.
DEV_LOCATION dqs_bus_select_location_of(unsigned gid)
{
    DEV_LOCATION location;
    const bool found = dqs_bus_select_die_info()->get_location(gid, location);
    ASMIO_ASSERT(found);
    return location;
}

// The location id of the I/O pad at a location (X, Y, Z, and INDEX unless it is -1); -1 when
// there is none.
int io_pad_at(const DEV_LOCATION& location)
{
    const DEV_DIE_INFO* die = dqs_bus_select_die_info();
    const int count = die->get_num_elements(DEV_ELEMENT_IO_PAD);
    // This is a linear scan over the die's pads, repeated for each multiplexer looked up. Pads
    // without a valid global id or without a location are passed over rather than treated as
    // errors.
    for (int i = 0; i < count; ++i)
    {
        const int gid = die->get_global_id_of_element(DEV_ELEMENT_IO_PAD, i);
        DEV_LOCATION pad_location;
        if (gid < 0 || !die->get_location(static_cast<unsigned>(gid), pad_location))
            continue;
        bool same = true;
        for (DEV_LOCATION_ENUM component : {DEV_LOCATION_X, DEV_LOCATION_Y, DEV_LOCATION_Z})
            same = same && pad_location.get_data(component) == location.get_data(component);
        const int index = location.get_data(DEV_LOCATION_INDEX);
        // An INDEX of -1 in the request acts as a wildcard, and the first pad in element order
        // with the same X, Y and Z is then returned. The lookup in ASMIO_MIO_DQS_BUS_SELECT relies
        // on this by clearing INDEX first.
        if (same && (index == -1 || pad_location.get_data(DEV_LOCATION_INDEX) == index))
            return gid;
    }
    return -1;
}

// The one fan-out of a routing output, checked; and the single output of an element.
const CDB_RE_FANOUT& single_fanout(const CDB_RE_OBJECT* re_oterm)
{
    // Any fan-out count other than one is fatal, so a walk built on this function never has to
    // choose between branches.
    ASMIO_ASSERT(re_oterm != NULL);
    if (re_oterm->get_fanouts().size() != 1)
        ASMIO_INTERNAL_ERROR("re_oterm->has_fanout_exactly(1)");
    return re_oterm->get_fanouts().front();
}

// The walk from a DQS pin's output over the raw-data-in and DQS local-bus elements to the
// bus-mode element: its bus mode, polarity and single output.
struct BUS_MODE
{
    // Holds 0 to 4. The value is written to the device unchanged, and 4 can appear only when the
    // caller of walk_to_bus_mode accepts it.
    int mode;
    // True when the walk passed one of the NDQS element kinds. It decides which multiplexer kind
    // must follow and which of the two buses gets the setting.
    bool is_ndqs;
    const CDB_RE_OBJECT* output;
};

// Follows three hops, each with exactly one fan-out, and checks the element kind at each before
// going on. `accept_mode_4` admits kinds 572 and 573, which are fatal otherwise. `initial_mode`
// never reaches the caller as such, because each accepted kind overwrites it.
BUS_MODE walk_to_bus_mode(const CDB_ATOM_OTERM* oterm, bool accept_mode_4, int initial_mode)
{
    const CDB_RE_NODE* rawdatain = single_fanout(oterm->get_equivalent_re_oterm()).next;
    if (static_cast<int>(rawdatain->get_re_type()) != CDB_RE_IO_RAWDATAIN_ENUM)
        ASMIO_INTERNAL_ERROR("re_type == CDB_RE_IO_RAWDATAIN_ENUM");
    const CDB_RE_NODE* local_bus = single_fanout(rawdatain->get_single_oterm()).next;
    if (static_cast<int>(local_bus->get_re_type()) != CDB_RE_DQS_LOCAL_BUS_ENUM)
        ASMIO_INTERNAL_ERROR("re_type == CDB_RE_DQS_LOCAL_BUS_ENUM");
    const CDB_RE_NODE* bus_mode_element = single_fanout(local_bus->get_single_oterm()).next;
    // The output is read here but tested only after the switch, so an unexpected element kind is
    // reported before a missing output.
    BUS_MODE bus{initial_mode, false, bus_mode_element->get_single_oterm()};
    switch (static_cast<int>(bus_mode_element->get_re_type()))
    {
    case 306: bus.mode = 0; break;
    case 312: bus.mode = 3; break;
    case 308: bus.mode = 1; break;
    case 310: bus.mode = 2; break;
    // The NDQS kinds share the mode numbers of the DQS kinds and differ only in polarity: 308 and
    // 317 both give mode 1, but 317 also sets is_ndqs.
    case 317: bus.mode = 1, bus.is_ndqs = true; break;
    case 318: bus.mode = 2, bus.is_ndqs = true; break;
    case 319: bus.mode = 3, bus.is_ndqs = true; break;
    case 572:
    case 573:
        if (!accept_mode_4)
            ASMIO_INTERNAL_ERROR("unknown DQSBUS fanout");
        // Kind 572 gives mode 4 on the DQS side, kind 573 gives mode 4 on the NDQS side.
        bus.mode = 4, bus.is_ndqs = bus_mode_element->get_re_type() == 573;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown DQSBUS fanout");
    }
    ASMIO_ASSERT(bus.output != NULL);
    return bus;
}

// A local-bus multiplexer of the bus's polarity, with a location.
void check_local_bus_mux(const CDB_RE_NODE* mux, bool is_ndqs)
{
    // The multiplexer kind must agree with the polarity found on the walk: 313 for DQS, 320 for
    // NDQS. A mismatch means the routing contradicts itself and is fatal.
    const int re_type = static_cast<int>(mux->get_re_type());
    if (!(is_ndqs ? (re_type == CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)))
        ASMIO_INTERNAL_ERROR("is_ndqs ? (re_type == CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == "
                             "CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)");
    // Both callers turn this global id into a location right after the check, so an illegal id has
    // to be stopped here.
    const int gid = static_cast<int>(mux->get_global_id());
    ASMIO_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
}

void check_dqs_pad(int pin)
{
    const DEV_PAD_INFO* pad_info = ASM_MODEL::s_ddb_proxy->get_pad_info();
    const DEV_PAD* pad = pad_info != nullptr ? pad_info->get_pad_by_global_id(pin) : nullptr;
    ASMIO_ASSERT(pad != NULL);
    // The validity query comes first so that the flag is read only where the device data defines
    // it. A pad for which it is undefined fails like a pad that is not a DQS pad.
    if (!(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)))
        ASMIO_INTERNAL_ERROR("pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)");
}

long advanced_dqs_index(int pin)
{
    // The pin model reports "none" as an unsigned 32-bit -1. It is mapped explicitly, since where
    // long has 64 bits a plain cast would give 4294967295 and pass the callers' tests against -1.
    const std::uint32_t index =
        asmio_get_pin_model()->look_up_advanced_io_index(static_cast<std::uint32_t>(pin), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_BUS_SELECT_BLOCK_DQS));
    return index == static_cast<std::uint32_t>(-1) ? -1 : static_cast<long>(index);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Local DQS bus select.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT::ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group), m_locate_pin_at_z1(false)
{
    // The family decides where the DQS pad lies relative to a local-bus multiplexer: at the
    // multiplexer's own Z for the first four families, at Z 1 for families 32 and 33. The same
    // flag later selects the index conversion, so a new family must fit both uses.
    switch (static_cast<int>(s_base_family))
    {
    case 14: case 47: case 54: case 55:
        m_locate_pin_at_z1 = false;
        break;
    case 32: case 33:
        m_locate_pin_at_z1 = true;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown Family");
    }
}
ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT::~ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT() = default;

// First picks the output through which this atom drives the DQS bus, then walks to the bus-mode
// element and visits each multiplexer on the bus. Settings go to the index of the pad found at
// each multiplexer, not to the atom's own index, so one atom can write several groups. Clock
// dividers are the exception and are finished before the walk.
void ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    const bool m11 = mask.is_set(PIN_MODEL::ASMIO_T7);
    const bool m12 = mask.is_set(PIN_MODEL::ASMIO_DQS_ENABLE);
    const int arch_type = group_type();

    int output_port = -1;
    // Only the last stage in front of the bus may write. A DQS delay chain therefore counts only
    // when its I/O uses neither ASMIO_T7 nor the DQS enable, while an enable atom always counts.
    if ((atom->is_dqs_delay_chain() && !m11 && !m12) || atom->is_dqs_enable())
    {
        output_port = DB_DQS_BUS_OUT;
    }
    else if (atom->is_delay_chain() && !m12 && static_cast<int>(asmio_read_phys_impl(atom)) == T7)
    {
        // A plain delay chain qualifies only by its physical implementation, and only while no
        // enable follows it. It drives the bus from a different output port than the DQS atoms do.
        output_port = DB_DATA_OUT;
    }
    else if (arch_type == ASMDB_AT_MIO_DQS_CLOCK_DIVIDER_DQS_BUS_SELECT && atom->is_io_clock_divider())
    {
        // A divider atom does not drive the DQS bus, so its fan-outs are inspected directly. An
        // unconnected clock output leaves the setting untouched.
        const CDB_ATOM_OTERM* clk_out = atom->get_output_term_by_type(out_port(DB_CLK_OUT));
        if (clk_out == nullptr || !clk_out->is_connected())
            return;
        const CDB_RE_OBJECT* re_oterm = clk_out->get_equivalent_re_oterm();
        ASMIO_ASSERT(re_oterm != NULL);
        bool marked = false;
        for (const CDB_RE_FANOUT& fanout : re_oterm->get_fanouts())
        {
            switch (static_cast<int>(fanout.next->get_re_type()))
            {
            case 398: case 512:
                // One fan-out of kind 398 or 512 is enough, whatever the others are. With fan-outs
                // 2020 and 512, for example, the mark is set and 1 is written; with 2020 alone
                // nothing is written.
                marked = true;
                break;
            case 2020: case 2032:
                break;
            default:
                ASMIO_INTERNAL_ERROR("unknown output of IO_CLOCK_DIVIDER CLK_OUT");
            }
        }
        // Value 1 goes to the divider's own DQS index. The counterpart, value 0, is written
        // further down when the bus multiplexer feeds a kind 512 element.
        if (marked)
            mux_select(s_dqs_index, 1, streams);
        return;
    }
    else
    {
        return;
    }

    const DEV_ELEMENT_DESC* io_pad_desc = dqs_bus_select_die_info()->get_element_desc_by_enum(DEV_ELEMENT_IO_PAD);
    ASMIO_ASSERT(io_pad_desc != NULL);
    ASMIO_ASSERT(atom->implements(out_port(output_port)));
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(out_port(output_port));
    if (!oterm->is_connected())
        return;
    // Mode 4 is refused here, so the modes written by this class lie between 0 and 3.
    const BUS_MODE bus = walk_to_bus_mode(oterm, false, 0);
    const int block_type = static_cast<int>(get_block_type());

    for (const CDB_RE_FANOUT& mux_fanout : bus.output->get_fanouts())
    {
        const CDB_RE_NODE* mux = mux_fanout.next;
        check_local_bus_mux(mux, bus.is_ndqs);
        DEV_LOCATION location = dqs_bus_select_location_of(mux->get_global_id());
        // The pad shares X, Y and INDEX with the multiplexer but not Z in these families, so Z is
        // replaced before the search.
        if (m_locate_pin_at_z1)
            location.set_data(DEV_LOCATION_Z, 1);
        const int pin = io_pad_at(location);
        if (pin == -1)
            ASMIO_INTERNAL_ERROR("error locating DQS pin in MIO_DQS_LOCAL_DQS_BUS_SELECT archgroup");
        check_dqs_pad(pin);
        const int io_bank_orientation = get_dqs_io_bank_orientation(static_cast<unsigned>(pin));
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A) ||
                     (io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B), "(io_bank_orientation == ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A) || (io_bank_orientation == ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B)");
        long new_dqs_index = advanced_dqs_index(pin);
        // Keeps the index in block type 52, because new_dqs_index may be converted below while
        // in_block always converts from block type 52.
        const long pin_dqs_index = new_dqs_index;
        if (m_locate_pin_at_z1)
        {
            // For these families the settings are indexed by block type 55, except in block type
            // 163, which keeps the unconverted index. The assertion after it also catches a pad
            // that has no counterpart in block type 55.
            if (block_type != 163)
                new_dqs_index = asmio_convert_index(new_dqs_index, DQS_BUS_SELECT_BLOCK_DQS, 55);
            ASMIO_ASSERT(new_dqs_index != -1);
            ASMIO_ASSERT((arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A_SELECT) ||
                         (arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B_SELECT) ||
                         (arch_type == ASMDB_AT_MIO_DQS_CLOCK_DIVIDER_DQS_BUS_SELECT) ||
                         (arch_type == ASMDB_AT_MIO_DQS_CLOCK_TO_CORE_SELECT));
        }
        else
        {
            ASMIO_ASSERT(new_dqs_index != -1);
        }
        // Blocks 160 and 135 take only the pins of their own clock-tree entry.
        auto in_block = [&]() {
            // A block 160 group takes a pad only when the pad's entry equals its own group index,
            // whereas block 135 is tied to entry 12. Other block types take every pad.
            if (block_type == 160)
                return asmio_convert_index(pin_dqs_index, DQS_BUS_SELECT_BLOCK_DQS, 160) == group_index();
            if (block_type == 135)
                return asmio_convert_index(pin_dqs_index, DQS_BUS_SELECT_BLOCK_DQS, 160) == 12;
            return true;
        };

        if (arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A_SELECT || arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_B_SELECT)
        {
            // The bank orientation swaps the two buses, and so does the polarity. A DQS signal on
            // a case A pad and an NDQS signal on a case B pad both land on bus A; the other two
            // combinations land on bus B.
            const bool bus_a = bus.is_ndqs ? io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B
                                           : io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A;
            // Each atom is offered to the A group and to the B group, and this test lets just one
            // of them write. For NDQS in orientation 1, bus_a is true, so type 416 writes and type
            // 417 skips the multiplexer.
            if (bus_a != (arch_type == ASMDB_AT_MIO_DQS_LOCAL_DQS_BUS_A_SELECT) || !in_block())
                continue;
            if (block_type == 135)
            {
                const int asm_bus_mode = bus.mode;
                // Block type 135 supports only mode 0, so any other mode found on the routing is
                // fatal rather than written.
                ASMIO_ASSERT(asm_bus_mode == ASM_DDR_DQS_BUS_MODE_X4);
            }
            mux_select(new_dqs_index, bus.mode, streams);
            continue;
        }

        const CDB_RE_OBJECT* mux_output = mux->get_single_oterm();
        ASMIO_ASSERT(mux_output != NULL);
        for (const CDB_RE_FANOUT& fanout : mux_output->get_fanouts())
        {
            switch (static_cast<int>(fanout.next->get_re_type()))
            {
            // These kinds are legal destinations of the multiplexer but have no bearing on the two
            // group types handled in this loop.
            case 314: case 321:
                break;
            case 512: case 2029:
                if (arch_type == ASMDB_AT_MIO_DQS_CLOCK_TO_CORE_SELECT)
                {
                    // This break leaves only the switch; the loop goes on with the next fan-out.
                    if (!in_block())
                        break;
                    // True exactly when the signal sits on bus B by the rule used above for the A
                    // and B selects. A DQS signal on a case A pad gives 0, an NDQS signal on the
                    // same pad gives 1.
                    const bool inverted = bus.is_ndqs ? io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_A
                                                      : io_bank_orientation == DQS_BUS_SELECT_ASMIO_DQS_IO_BANK_ORIENTATION_CASE_B;
                    mux_select(new_dqs_index, inverted ? 1 : 0, streams);
                }
                else if (arch_type == ASMDB_AT_MIO_DQS_CLOCK_DIVIDER_DQS_BUS_SELECT &&
                         static_cast<int>(fanout.next->get_re_type()) == 512)
                {
                    // Value 0 records that the bus itself feeds the element of kind 512, in
                    // contrast to the 1 written for a divider's output. Kind 2029 writes nothing
                    // for this group type.
                    mux_select(new_dqs_index, 0, streams);
                }
                break;
            default:
                ASMIO_INTERNAL_ERROR("unknown fanout of DQSMUX");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// DQS bus select.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_BUS_SELECT::ASMIO_MIO_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_BUS_SELECT::~ASMIO_MIO_DQS_BUS_SELECT() = default;

// Uses the same walk as the local bus select, but searches pads at Z 31 and splits by group type.
// Type 439 follows the multiplexer to an I/O data input, 447 and 448 follow it to a DDIO input
// register, and the bus mode types write the mode itself. The first three write at an I/O index,
// the last two at a DQS index.
void ASMIO_MIO_DQS_BUS_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    // As in the local bus select, a delay chain counts only when no later stage takes over its
    // signal. Here neither plain delay chains nor clock dividers contribute.
    if (!((atom->is_dqs_delay_chain() && !mask.is_set(PIN_MODEL::ASMIO_T7) && !mask.is_set(PIN_MODEL::ASMIO_DQS_ENABLE)) ||
          atom->is_dqs_enable()))
        return;
    const DEV_ELEMENT_DESC* io_pad_desc = dqs_bus_select_die_info()->get_element_desc_by_enum(DEV_ELEMENT_IO_PAD);
    ASMIO_ASSERT(io_pad_desc != NULL);
    const auto output_port = out_port(DB_DQS_BUS_OUT);
    ASMIO_ASSERT(atom->implements(output_port));
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(output_port);
    if (!oterm->is_connected())
        return;
    // Mode 4 is accepted here, so the bus mode settings range from 0 to 4.
    const BUS_MODE bus = walk_to_bus_mode(oterm, true, 3);
    const int arch_type = group_type();
    const int block_type = static_cast<int>(get_block_type());

    // The I/O (block type 5 or 6, index) of the pad below a routing element of the multiplexer.
    auto pad_below = [&](const CDB_RE_NODE* element, bool check_ndqs, long& io_index) {
        const int gid2 = static_cast<int>(element->get_global_id());
        ASMIO_ASSERT(gid2 != DEV_ILLEGAL_GLOBAL_ID);
        DEV_LOCATION location = dqs_bus_select_location_of(element->get_global_id());
        const int dqindex = location.get_data(DEV_LOCATION_INDEX);
        ASMIO_ASSERT((dqindex == 1) || (dqindex == 0));
        // On request, the element's INDEX must match the polarity: 0 for DQS and 1 for NDQS.
        if (check_ndqs)
            ASMIO_ASSERT((bus.is_ndqs && (dqindex == 1)) || (!bus.is_ndqs && (dqindex == 0)));
        // Scales Z onto the pad rows: 0 stays 0 and 1 becomes 31.
        location.set_data(DEV_LOCATION_Z, location.get_data(DEV_LOCATION_Z) * 31);
        // INDEX told the polarity apart up to here and is not a pad coordinate, so it is cleared
        // to let io_pad_at match on X, Y and Z alone.
        location.set_data(DEV_LOCATION_INDEX, -1);
        const int pad = io_pad_at(location);
        ASMDB_ARCH_GROUP_BLOCK_TYPE block_type2 = BLOCK_NO_TYPE;
        const std::uint32_t index =
            pad == -1 ? static_cast<std::uint32_t>(-1)
                      : asmio_get_pin_model()->look_up_io_block_type_and_index(static_cast<std::uint32_t>(pad), block_type2);
        // A pad that was not found leaves block_type2 at BLOCK_NO_TYPE, so this assertion also
        // catches a failed search and no separate test is needed.
        ASMIO_ASSERT((block_type2 == BLOCK_HIO) || (block_type2 == BLOCK_VIO));
        io_index = static_cast<long>(index);
        return static_cast<int>(block_type2);
    };

    for (const CDB_RE_FANOUT& mux_fanout : bus.output->get_fanouts())
    {
        const CDB_RE_NODE* mux = mux_fanout.next;
        check_local_bus_mux(mux, bus.is_ndqs);
        DEV_LOCATION location = dqs_bus_select_location_of(mux->get_global_id());
        location.set_data(DEV_LOCATION_Z, 31);
        const int pin = io_pad_at(location);
        if (pin == -1)
            ASMIO_INTERNAL_ERROR("error locating DQS pin in MIO_DQS_BUS_MODE_SELECT archgroup");
        check_dqs_pad(pin);
        const long new_dqs_index = advanced_dqs_index(pin);
        // Checked for every group type, although only the bus mode types at the end write at this
        // index.
        ASMIO_ASSERT(new_dqs_index != -1);
        const CDB_RE_OBJECT* mux_output = mux->get_single_oterm();
        ASMIO_ASSERT(mux_output != NULL);

        if (arch_type == 439)
        {
            for (const CDB_RE_FANOUT& fanout : mux_output->get_fanouts())
            {
                const int re_type = static_cast<int>(fanout.next->get_re_type());
                if (re_type == 314 || re_type == 321)
                    continue;
                if (re_type != CDB_RE_IO_DATAIN_ENUM)
                    ASMIO_INTERNAL_ERROR("unknown fanout of Marbeck DQSMUX");
                long io_index = -1;
                const int block_type2 = pad_below(fanout.next, true, io_index);
                // Group index 0 serves DQS and 1 serves NDQS. The block type must match as well,
                // because an index found for a horizontal I/O would select an unrelated vertical
                // one.
                if (group_index() == (bus.is_ndqs ? 1 : 0) && block_type == block_type2)
                    mux_select(io_index, 5, streams);
            }
        }
        else if (arch_type == 447 || arch_type == 448)
        {
            // Here the roles of the fan-outs are reversed compared with type 439: data inputs are
            // skipped, and kinds 314 and 321 are followed on to the register they clock.
            for (const CDB_RE_FANOUT& fanout : mux_output->get_fanouts())
            {
                const int re_type = static_cast<int>(fanout.next->get_re_type());
                if (re_type == CDB_RE_IO_DATAIN_ENUM)
                    continue;
                if (re_type != 314 && re_type != 321)
                    ASMIO_INTERNAL_ERROR("unknown fanout of Marbeck DQSMUX");
                long io_index = -1;
                const int block_type2 = pad_below(fanout.next, false, io_index);
                // The element must lead to exactly one DDIO input register, because the port by
                // which it enters that register decides the setting.
                const CDB_RE_OBJECT* re_oterm3 = fanout.next->get_single_oterm();
                ASMIO_ASSERT(re_oterm3 != NULL);
                if (re_oterm3->get_fanouts().size() != 1)
                    ASMIO_INTERNAL_ERROR("re_oterm3->has_fanout_exactly(1)");
                const CDB_RE_FANOUT& ddio_fanout = re_oterm3->get_fanouts().front();
                const int re_type3 = static_cast<int>(ddio_fanout.next->get_re_type());
                ASMIO_ASSERT(re_type3 == CDB_RE_GORSE_DDIO_IN_ENUM);
                const CDB_ATOM_NODE* ddio_atom = ddio_fanout.next->get_atom_node();
                ASMIO_ASSERT(ddio_atom != NULL);
                // Only ports 552 and 7 of the register are clocks that the bus may drive; arriving
                // at any other port is fatal.
                int clock_port = -1;
                if (static_cast<int>(ddio_fanout.port) == 552)
                    clock_port = 552;
                else if (static_cast<int>(ddio_fanout.port) == 7)
                    clock_port = 7;
                else
                    ASMIO_INTERNAL_ERROR("Unable to find which clock port of ddio atom dqs drives");
                // Type 448 records DQS on clock port 552, and type 447 records NDQS on clock port
                // 7. The crossed cases, such as DQS arriving at port 7, are legal but write
                // nothing.
                const bool drives = (!bus.is_ndqs && arch_type == 448 && clock_port == 552) ||
                                    (bus.is_ndqs && arch_type == 447 && clock_port == 7);
                if (block_type == block_type2 && drives)
                    mux_select(io_index, 1, streams);
            }
        }
        else
        {
            ASMIO_ASSERT((arch_type == ASMDB_AT_MIO_DQS_BUS_A_MODE_SELECT) ||
                         (arch_type == ASMDB_AT_MIO_DQS_BUS_B_MODE_SELECT));
            // The A type writes for DQS and the B type for NDQS; bank orientation plays no part,
            // unlike in the local bus select. For an NDQS bus the A type compares true with true
            // and skips, while the B type compares false with true and writes.
            if ((arch_type == ASMDB_AT_MIO_DQS_BUS_A_MODE_SELECT) != bus.is_ndqs)
                mux_select(new_dqs_index, bus.mode, streams);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Programmable-delay blocks.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_PD_LEIM::ASMIO_MIO_PD_LEIM(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_PD_LEIM::~ASMIO_MIO_PD_LEIM() = default;

// Writes which line of its block drives the input chosen by the group type. The line number itself
// is the setting, so the source must be of kind 191.
void ASMIO_MIO_PD_LEIM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_pd_index == -1)
        return;
    int port = 0;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 4630: port = 50; break;
    case 4631: port = 3647; break;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for ASMIO_MIO_PD_PROG_INV archgroup");
    }
    // Tied inputs have no routing to select, so they leave the setting alone, just as missing
    // inputs do.
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, port, 0);
    if (iterm == nullptr)
        return;
    const CDB_RE_NODE* clk_source = asmio_first_useful_source(iterm);
    ASMIO_ASSERT(clk_source != NULL);
    if (static_cast<int>(clk_source->get_re_type()) != 191)
        ASMIO_INTERNAL_ERROR("Illegal RE type");
    const int line_index = asmio_routing_index(clk_source);
    // The line number is only meaningful below the number of lines the device gives each I/O, so a
    // larger one is fatal before anything is written.
    ASMIO_ASSERT(line_index < s_ddb_proxy->get_num_pia_lines_per_io());
    mux_select(s_pd_index, line_index, streams);
}

namespace
{

// The clock multiplexers of a programmable-delay block: the element that feeds the routing source
// of clock input `port_index` decides; `far_line_type` is the element that selects value 7.
// -1 when the input is not driven.
int clock_source_select(const CDB_ATOM_NODE* atom, int port_index, int far_line_type)
{
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, 7, port_index);
    if (iterm == nullptr)
        return -1;
    const CDB_RE_NODE* clk_source = asmio_first_useful_source(iterm);
    ASMIO_ASSERT(clk_source != NULL);
    // The first useful source is the clock multiplexer's own element, so the walk goes back one
    // more step to see what feeds it. A missing input becomes null and is caught by the assertion
    // that follows.
    const CDB_RE_OBJECT* single_input = clk_source->get_single_iterm();
    clk_source = single_input != nullptr ? ASM_MODEL::s_re_proxy->get_first_useful_re_source(single_input) : nullptr;
    ASMIO_ASSERT(clk_source != NULL);
    const int re_type = static_cast<int>(clk_source->get_re_type());
    // Kind 2035 counts as value 0 only for the caller that passes 2225. With 810 as the far line
    // type it falls through to the fatal error.
    if (re_type == 191 || (far_line_type == 2225 && re_type == 2035))
        return 0;
    if (re_type == 220 || re_type == 226)
        return asmio_routing_index(clk_source) + 1;
    if (re_type == far_line_type)
        return 7;
    ASMIO_INTERNAL_ERROR("Illegal RE type");
}

}  // namespace

ASMIO_MIO_PD_MEMDQ_CLK_MUX::ASMIO_MIO_PD_MEMDQ_CLK_MUX(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_PD_MEMDQ_CLK_MUX::~ASMIO_MIO_PD_MEMDQ_CLK_MUX() = default;

void ASMIO_MIO_PD_MEMDQ_CLK_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_pd_index == -1)
        return;
    // Selects by clock input 0; a result of -1 means that the input is not driven, and then
    // nothing is written.
    const int value = clock_source_select(atom, 0, 2225);
    if (value != -1)
        mux_select(s_pd_index, value, streams);
}

ASMIO_MIO_PD_RESYNC_CLK_MUX::ASMIO_MIO_PD_RESYNC_CLK_MUX(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_PD_RESYNC_CLK_MUX::~ASMIO_MIO_PD_RESYNC_CLK_MUX() = default;

void ASMIO_MIO_PD_RESYNC_CLK_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_pd_index == -1)
        return;
    // Same rule as for the other clock multiplexer, but on clock input 1 and with element kind 810
    // selecting value 7.
    const int value = clock_source_select(atom, 1, 810);
    if (value != -1)
        mux_select(s_pd_index, value, streams);
}

ASMIO_MIO_PD_PROG_INV::ASMIO_MIO_PD_PROG_INV(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_PD_PROG_INV::~ASMIO_MIO_PD_PROG_INV() = default;

void ASMIO_MIO_PD_PROG_INV::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_pd_index == -1)
        return;
    int port = 7;
    int port_index = 0;
    switch (group_type())
    {
    // Types 4612 to 4614 pick inputs 2, 1 and 0 of port 7, in that falling order. Types 4611 and
    // 4615 use input 0 of another port.
    case 4611: port = 3647; break;
    case 4612: port_index = 2; break;
    case 4613: port_index = 1; break;
    case 4614: port_index = 0; break;
    case 4615: port = 50; break;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for ASMIO_MIO_PD_PROG_INV archgroup");
    }
    // Unlike the clock selects, this also covers tied inputs. A port that floats high but is tied
    // to ground gives 1, one that floats low and is tied to ground gives 0, and an unconnected
    // input writes nothing.
    if (const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, port_index))
        mux_select(s_pd_index, asmio_input_inverted(atom, iterm) ? 1 : 0, streams);
}

ASMIO_MIO_QX_PD_PHY_CLK::ASMIO_MIO_QX_PD_PHY_CLK(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_QX_PD_PHY_CLK::~ASMIO_MIO_QX_PD_PHY_CLK() = default;

void ASMIO_MIO_QX_PD_PHY_CLK::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_pd_index == -1)
        return;
    int port_index = 0;
    // The bounds give the buffer outputs that may feed this clock input: 0 and 1 for type 4618, 2
    // and 3 for type 4619.
    int min_port_index = 0;
    int max_port_index = 1;
    switch (group_type())
    {
    case 4618: break;
    case 4619: port_index = 1, min_port_index = 2, max_port_index = 3; break;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for ASMIO_MIO_QX_PD_PHY_CLK archgroup");
    }
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, 7, port_index);
    // A clock that does not come directly from a PHY clock buffer is legal and leaves the setting
    // untouched.
    if (iterm == nullptr || !iterm->get_source()->get_my_node()->is_phy_clkbuf())
        return;
    const int output_port_index = iterm->get_source()->get_literal_index();
    // Any other buffer output could not be expressed by the one-bit choice below, so it is fatal.
    ASMIO_ASSERT(min_port_index <= output_port_index && output_port_index <= max_port_index);
    // The setting tells which output of the pair is used: outputs 0 and 2 give 0, outputs 1 and 3
    // give 1. For type 4619 fed from output 3 the value is therefore 1.
    mux_select(s_pd_index, output_port_index == 1 || output_port_index == 3 ? 1 : 0, streams);
}
