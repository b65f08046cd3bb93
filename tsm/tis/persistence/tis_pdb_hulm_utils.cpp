// Serialisers of the util classes of device-family group A (tis_hulm_util.h: the HULM utils, the
// LARKSPUR transceiver utils and the QUILLSTOKE utils), generated from their stored layouts, and
// TIS_PDB_HULM_UTIL_CLASSES, the class of each util type.  A util with members of its own opens its
// own object scope, stores its base under the base's name and then its members; a util that
// declares no member of its own has no scope: it stores its base only, and its own class is known
// through the pointer that reaches it.

#include "dstr_translator_enums_auto.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"
#include "tis_pdb_io.h"

// Stores and reloads the state of small per-element util objects through one set of calls, the
// segment deciding the direction. A segment enters at serialize, is cast to the store's segment
// type and goes to operator<<. There a class with members saves the segment's context and
// displacement, opens its object, passes its base and then its members, and restores both values
// at the end; a class without members passes its base alone. One static record, s_thunk, serves
// the scope, pdb_thunk_info and the closing table, which is indexed by util type. Items have to
// keep their order, because reading repeats the calls of writing.
void TIS_HULM_LCELL_COMB_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Answers the record of this exact class. The same address is given to tis_pdb_begin below and
// stands in slot 6 of TIS_PDB_HULM_UTIL_CLASSES, so a record obtained from the object and one
// taken from the table are the same pointer.
const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_LCELL_COMB_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Handles both directions in one body: each helper or segment call takes the member itself or its
// address, so it can either hand the value over or replace it. A member added to the class
// therefore needs just one new item here, and it changes the stored layout.
void TIS_HULM_LCELL_COMB_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    // Has to come before the first item: it notes the caller's m_context and m_displacement and
    // then opens the object. TIS_PDB_SCOPE is a plain pair of values with no destructor, so a
    // return added between here and tis_pdb_end would leave the segment with this object's state.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    // Sets m_member_name and m_line for the call that follows, so the macro has to stand directly
    // before its item. If it were left out, the next call would run under the name and line of the
    // item before it.
    TIS_PDB_ITEM("TIS_UTIL");
    // The qualified name selects the base's version. An unqualified operator<<(seg) would find
    // this class's own operator again and recurse without end.
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_reg_feedback");
    // Passes the bool by value and assigns the segment's answer back to the member, in both
    // directions.
    tis_pdb_bool(seg, m_is_reg_feedback);
    TIS_PDB_ITEM("m_output_chain_mode");
    seg.value_enum(&m_output_chain_mode);
    TIS_PDB_ITEM("m_is_inverting_carry");
    tis_pdb_bool(seg, m_is_inverting_carry);
    TIS_PDB_ITEM("m_mask");
    // The mask is a 64-bit member and goes through the matching call by address; narrowing the
    // member would need another segment call and would change the layout.
    seg.value_uint64(&m_mask);
    // Puts back the displacement and context saved at the start and then closes the object, so the
    // caller goes on with the values it had before this util was passed.
    tis_pdb_end(seg, scope);
}

// The static_cast does no run-time check: the caller must pass a segment that really is a
// TIS_PDB_SEGMENT. The shift then calls the member operator<< below with that type.
void TIS_HULM_FF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_FF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Differs from most utils of this group in its base: the first item is the TIS_UTIL_WITH_IO_TYPE
// part, stored under that name, and the input mode follows it.
void TIS_HULM_FF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
    TIS_PDB_ITEM("m_input_mode");
    // The bound is the last accepted value, itself included, so the range is 0 to
    // TIS_HULM_FF_INPUT_MODE_IO_OE. An enumerator added after it would be refused in both
    // directions until the bound is moved.
    tis_pdb_enum(seg, m_input_mode, TIS_HULM_FF_INPUT_MODE_IO_OE);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_JTAG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_JTAG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// No scope is opened, so the base item goes into whatever object context the caller has set up.
// The class is not recorded here; slot 13 of the table, util type 13, leads to its record.
void TIS_HULM_JTAG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_CRC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_CRC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Makes the same calls as the JTAG util above, so the two cannot be told apart by their items; the
// record each pdb_thunk_info answers is what distinguishes them. This one stands in slot 14.
void TIS_HULM_CRC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_RU_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Without this definition of its own, a caller asking the object for its record could not tell it
// from the other utils that pass a TIS_UTIL base alone. The record answered is the one in slot 15.
const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_RU_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_HULM_RU_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_APF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_APF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// If this class gains a stored member, it also needs tis_pdb_begin and tis_pdb_end around the
// items, as in TIS_HULM_EC_UTIL; the item calls alone would run in the caller's context.
void TIS_HULM_APF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_OSC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_OSC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The name set before the call is that of the base, not of this class, because the base part is
// what is being passed. Items inside TIS_UTIL may replace that name, which does no harm since
// nothing follows here.
void TIS_HULM_OSC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_TERMINATION_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_TERMINATION_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Base only, as for the oscillator util above; the record in slot 18 is the last of the HULM ones
// in the table, before the LARKSPUR ones begin at 19.
void TIS_HULM_TERMINATION_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_EC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_EC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Three bounded enumerations follow the base. Each is checked before it is written and after it is
// read, so a bad value stops a save before value_enum sees it, and refuses a file once value_enum
// has delivered it.
void TIS_HULM_EC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_block_type");
    // TIS_MEAB is the highest accepted block type. A value one above it, or a negative one, ends
    // in the message "m_block_type of ..., not a value of its enumeration"; the member name in it
    // comes from the item set just above.
    tis_pdb_enum(seg, m_block_type, TIS_MEAB);
    TIS_PDB_ITEM("m_physical_port");
    tis_pdb_enum(seg, m_physical_port, TIS_EC_PORT_B);
    TIS_PDB_ITEM("m_mode");
    tis_pdb_enum(seg, m_mode, TIS_EC_READ_ONLY);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_CLK_BUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_CLK_BUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Mixes a bool, two shorts and an enumeration. The width of each segment call matches the type of
// its member, because the calls take typed addresses; changing a short to an int would require
// value_int and a new layout.
void TIS_HULM_CLK_BUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_source_dqs_pci_pin");
    tis_pdb_bool(seg, m_is_source_dqs_pci_pin);
    TIS_PDB_ITEM("m_pci_delay_chain_setting");
    seg.value_short(&m_pci_delay_chain_setting);
    TIS_PDB_ITEM("m_pin_index");
    seg.value_short(&m_pin_index);
    TIS_PDB_ITEM("m_pin_side");
    seg.value_enum(&m_pin_side);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_DDIO_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_DDIO_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Has the same items as TIS_HULM_DDIO_OE_UTIL below, but opens its scope with its own s_thunk.
// That record keeps the two apart, with slot 4 for this class and slot 5 for the other; slot 3
// before them is null.
void TIS_HULM_DDIO_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_DDIO_OE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_DDIO_OE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_HULM_DDIO_OE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_IO_PAD_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_IO_PAD_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Slot 0 of the table, so a util type of 0 is a real type with a util, not a mark for "none";
// "none" is a null record.
void TIS_HULM_IO_PAD_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_IO_OBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_IO_OBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The base here is TIS_UTIL_WITH_DELAY_CHAIN_INFO, unlike the input buffer util below, whose base
// is TIS_UTIL. The two buffer layouts therefore differ from their first item on.
void TIS_HULM_IO_OBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_standard");
    // Takes 0 as "not set" as well as the values the translator's own function accepts. A plain
    // 0-to-last range is not used, so the set of valid values stays with the translator.
    tis_pdb_translator_enum(seg, m_standard, &dstr_is_valid_dev_io_standard_enum);
    TIS_PDB_ITEM("m_drive_strength");
    tis_pdb_translator_enum(seg, m_drive_strength, &dstr_is_valid_dev_current_strength_enum);
    TIS_PDB_ITEM("m_oct");
    tis_pdb_translator_enum(seg, m_oct, &dstr_is_valid_dev_oct_impedance_matching_enum);
    TIS_PDB_ITEM("m_dtm_oct_or_drive_strength");
    seg.value_enum(&m_dtm_oct_or_drive_strength);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_pin_delay");
    seg.value_int(&m_pin_delay);
    TIS_PDB_ITEM("m_report_output_load");
    seg.value_int(&m_report_output_load);
    TIS_PDB_ITEM("m_report_output_load_for_fmax_derating");
    seg.value_int(&m_report_output_load_for_fmax_derating);
    TIS_PDB_ITEM("m_measured_output_load");
    seg.value_int(&m_measured_output_load);
    TIS_PDB_ITEM("m_oe_connected");
    tis_pdb_bool(seg, m_oe_connected);
    TIS_PDB_ITEM("m_aiot_trise");
    seg.value_int(&m_aiot_trise);
    TIS_PDB_ITEM("m_aiot_tfall");
    seg.value_int(&m_aiot_tfall);
    TIS_PDB_ITEM("m_aiot_tzh");
    seg.value_int(&m_aiot_tzh);
    TIS_PDB_ITEM("m_aiot_tzl");
    seg.value_int(&m_aiot_tzl);
    TIS_PDB_ITEM("m_aiot_thz");
    seg.value_int(&m_aiot_thz);
    TIS_PDB_ITEM("m_aiot_tlz");
    seg.value_int(&m_aiot_tlz);
    TIS_PDB_ITEM("m_is_reg_used_in_io_decoder_out_path");
    tis_pdb_bool(seg, m_is_reg_used_in_io_decoder_out_path);
    TIS_PDB_ITEM("m_is_reg_used_in_io_decoder_oe_path");
    tis_pdb_bool(seg, m_is_reg_used_in_io_decoder_oe_path);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_IO_IBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_IO_IBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stores the I/O standard under the same check as the output buffer, then the slew rates as floats
// and the delays as ints. The rise value comes before the fall value in both pairs; swapping them
// would still compile and would exchange the two on reading older stores.
void TIS_HULM_IO_IBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_standard");
    tis_pdb_translator_enum(seg, m_standard, &dstr_is_valid_dev_io_standard_enum);
    TIS_PDB_ITEM("m_is_hssi_differential");
    tis_pdb_bool(seg, m_is_hssi_differential);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_pin_delay");
    seg.value_int(&m_pin_delay);
    TIS_PDB_ITEM("m_rise_input_slew_rate");
    seg.value_float(&m_rise_input_slew_rate);
    TIS_PDB_ITEM("m_fall_input_slew_rate");
    seg.value_float(&m_fall_input_slew_rate);
    TIS_PDB_ITEM("m_input_rise_delay");
    seg.value_int(&m_input_rise_delay);
    TIS_PDB_ITEM("m_input_fall_delay");
    seg.value_int(&m_input_fall_delay);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_MAC_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_MAC_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_HULM_MAC_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_HULM_MAC_MULT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_MAC_MULT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The single bool is enough to need a scope, while TIS_HULM_MAC_OUT_UTIL above, with no item
// besides its base, has none.
void TIS_HULM_MAC_MULT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_9b_multiplier");
    tis_pdb_bool(seg, m_is_9b_multiplier);
    tis_pdb_end(seg, scope);
}

void TIS_HULM_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_HULM_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Combines every kind of item used in this group's plain utils with a fixed array and a node
// pointer. The order is the stored one, so a new member cannot be slipped in between without
// changing the layout.
void TIS_HULM_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_block_type");
    // TIS_PLL_BLOCK_TYPE_MAX is one past the last value, hence the minus 1: tis_pdb_enum includes
    // its bound, and passing the MAX itself would let that value through. The operation mode
    // follows the same rule.
    tis_pdb_enum(seg, m_block_type, TIS_PLL_BLOCK_TYPE_MAX - 1);
    TIS_PDB_ITEM("m_operation_mode");
    tis_pdb_enum(seg, m_operation_mode, TIS_PLL_MODE_MAX - 1);
    TIS_PDB_ITEM("m_eng_delay_chain_bit_setting");
    // The array length comes from the member's type and is not stored, so resizing the array
    // changes the layout with no count to show it. The first element uses the displacement in
    // force; after each element it is set to minus sizeof(short), which is -2 with two-byte
    // shorts, and the old displacement is restored at the end.
    tis_pdb_fixed_array(seg, m_eng_delay_chain_bit_setting, [&seg](short* value) { seg.value_short(value); });
    TIS_PDB_ITEM("m_use_vco_post_divider");
    tis_pdb_bool(seg, m_use_vco_post_divider);
    TIS_PDB_ITEM("m_is_cpri_feedback");
    tis_pdb_bool(seg, m_is_cpri_feedback);
    TIS_PDB_ITEM("m_quad_index");
    seg.value_int(&m_quad_index);
    TIS_PDB_ITEM("m_channel_index");
    seg.value_int(&m_channel_index);
    TIS_PDB_ITEM("m_pll_index");
    seg.value_int(&m_pll_index);
    TIS_PDB_ITEM("m_fb_dtm_node");
    // Goes through value_ptr and not tis_pdb_owned_ptr, so reading does not claim the node for
    // this util alone; other pointers in the store may reach the same DTM_NODE.
    seg.value_ptr(&m_fb_dtm_node, &DTM_NODE::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_LARKSPUR_HSSI_CMU_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_CMU_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// First of six LARKSPUR utils that pass their base alone; their records fill slots 19 to 24 in the
// order in which they are defined here.
void TIS_LARKSPUR_HSSI_CMU_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_LARKSPUR_HSSI_RX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_RX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_LARKSPUR_HSSI_RX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_LARKSPUR_HSSI_RX_PMA_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_RX_PMA_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_LARKSPUR_HSSI_RX_PMA_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_LARKSPUR_HSSI_TX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_TX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_LARKSPUR_HSSI_TX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_LARKSPUR_HSSI_TX_PMA_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_TX_PMA_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_LARKSPUR_HSSI_TX_PMA_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_QUILLSTOKE_DDIO_IN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_DDIO_IN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The bool goes by address through value_bool_ref, not through tis_pdb_bool as in the HULM utils.
// The two are different segment calls, so exchanging one for the other may not be treated as a
// tidy-up.
void TIS_QUILLSTOKE_DDIO_IN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_doing_half_cycle");
    seg.value_bool_ref(&m_is_doing_half_cycle);
    tis_pdb_end(seg, scope);
}

void TIS_QUILLSTOKE_DDIO_OE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_DDIO_OE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_QUILLSTOKE_DDIO_OE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_QUILLSTOKE_DDIO_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_DDIO_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Defined after the output-enable util and placed after it in the table too, at 27 against 26; the
// HULM pair has the opposite order, 4 for output and 5 for output enable.
void TIS_QUILLSTOKE_DDIO_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stands in slot 30, after the PHY clock buffer util in slot 29, although it is defined before it
// here. The table follows util type numbers, not the order of definition.
void TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_QUILLSTOKE_PHY_CLKBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_PHY_CLKBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_QUILLSTOKE_PHY_CLKBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_QUILLSTOKE_UNVM_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_UNVM_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_QUILLSTOKE_UNVM_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_QUILLSTOKE_ADCBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_QUILLSTOKE_ADCBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Fills slot 32, the last one with a QUILLSTOKE record. Slots 33 to 40 are null, and slot 41 holds
// the record of TIS_UTIL itself, so a lookup has to allow for null between valid entries.
void TIS_QUILLSTOKE_ADCBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

// --- The util class of every util type of the family device (none: no util) -----------------

const PDB_THUNK_INFO* const TIS_PDB_HULM_UTIL_CLASSES[42] = {
    &TIS_HULM_IO_PAD_UTIL::s_thunk,  // 0
    &TIS_HULM_IO_IBUF_UTIL::s_thunk,  // 1
    &TIS_HULM_IO_OBUF_UTIL::s_thunk,  // 2
    nullptr,  // 3
    &TIS_HULM_DDIO_OUT_UTIL::s_thunk,  // 4
    &TIS_HULM_DDIO_OE_UTIL::s_thunk,  // 5
    &TIS_HULM_LCELL_COMB_UTIL::s_thunk,  // 6
    &TIS_HULM_FF_UTIL::s_thunk,  // 7
    &TIS_HULM_EC_UTIL::s_thunk,  // 8
    &TIS_HULM_MAC_OUT_UTIL::s_thunk,  // 9
    &TIS_HULM_MAC_MULT_UTIL::s_thunk,  // 10
    &TIS_HULM_CLK_BUF_UTIL::s_thunk,  // 11
    &TIS_HULM_PLL_UTIL::s_thunk,  // 12
    &TIS_HULM_JTAG_UTIL::s_thunk,  // 13
    &TIS_HULM_CRC_UTIL::s_thunk,  // 14
    &TIS_HULM_RU_UTIL::s_thunk,  // 15
    &TIS_HULM_APF_UTIL::s_thunk,  // 16
    &TIS_HULM_OSC_UTIL::s_thunk,  // 17
    &TIS_HULM_TERMINATION_UTIL::s_thunk,  // 18
    &TIS_LARKSPUR_HSSI_CMU_UTIL::s_thunk,  // 19
    &TIS_LARKSPUR_HSSI_RX_PCS_UTIL::s_thunk,  // 20
    &TIS_LARKSPUR_HSSI_RX_PMA_UTIL::s_thunk,  // 21
    &TIS_LARKSPUR_HSSI_TX_PCS_UTIL::s_thunk,  // 22
    &TIS_LARKSPUR_HSSI_TX_PMA_UTIL::s_thunk,  // 23
    &TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL::s_thunk,  // 24
    &TIS_QUILLSTOKE_DDIO_IN_UTIL::s_thunk,  // 25
    &TIS_QUILLSTOKE_DDIO_OE_UTIL::s_thunk,  // 26
    &TIS_QUILLSTOKE_DDIO_OUT_UTIL::s_thunk,  // 27
    &TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL::s_thunk,  // 28
    &TIS_QUILLSTOKE_PHY_CLKBUF_UTIL::s_thunk,  // 29
    &TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL::s_thunk,  // 30
    &TIS_QUILLSTOKE_UNVM_UTIL::s_thunk,  // 31
    &TIS_QUILLSTOKE_ADCBLOCK_UTIL::s_thunk,  // 32
    nullptr,  // 33
    nullptr,  // 34
    nullptr,  // 35
    nullptr,  // 36
    nullptr,  // 37
    nullptr,  // 38
    nullptr,  // 39
    nullptr,  // 40
    &TIS_UTIL::s_thunk,  // 41
};
