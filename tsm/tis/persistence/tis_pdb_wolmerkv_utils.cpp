// Serialisers of the util classes of device-family group C (the WOLMERKV and JEBROV utils of
// tis_wolmerkv_util.h, _le_util.h, _pll_util.h and _hssi_util.h), generated from their stored
// layouts, and TIS_PDB_WOLMERKV_UTIL_CLASSES, the class of each util type.  A util with members of
// its own opens its own object scope, stores its base under the base's name and then its members; a
// util that declares no member of its own has no scope: it stores its base only, and its own class
// is known through the pointer that reaches it.

#include "dstr_translator_enums_auto.h"
#include "tis_manager_impl.h"
#include "tis_pdb_io.h"
#include "tis_wolmerkv_hssi_util.h"
#include "tis_wolmerkv_le_util.h"
#include "tis_wolmerkv_pll_util.h"
#include "tis_wolmerkv_util.h"

// Passes the util objects of a second device group to or from the timing store, with the same
// calls in both directions. serialize casts the segment and hands it to operator<<, which passes
// the base part and then the members, mostly inside a scope that saves and restores the segment's
// context and displacement. Some classes open a scope with the base as its sole item and a few
// open none, so the shape has to be read from each body. The records answered by pdb_thunk_info
// are also the entries of the closing table, where a util type finds its class.
void TIS_WOLMERKV_LCELL_COMB_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Answers the static record that tis_pdb_begin receives below and that slot 3 of
// TIS_PDB_WOLMERKV_UTIL_CLASSES holds. The table follows util type numbers, so the position of a
// class in this source says nothing about its slot.
const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_LCELL_COMB_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The sequence of items is the stored layout. Two neighbouring bools could be swapped without a
// compile error, yet values saved before the swap would then land in each other's members.
void TIS_WOLMERKV_LCELL_COMB_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    // Saves the caller's context and displacement before opening the object. Nothing restores them
    // automatically, so control has to reach tis_pdb_end whenever the function returns normally.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    // The base is named as an item of its own before it is passed. Its own serialiser may set
    // further names, which is why the first member below sets its name again and does not rely on
    // what is left.
    TIS_PDB_ITEM("TIS_UTIL");
    // Calls the base part explicitly. Without the class name in front, the call would resolve to
    // this same operator and recurse.
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_fractured_mode");
    tis_pdb_bool(seg, m_is_fractured_mode);
    TIS_PDB_ITEM("m_is_datad_reg_feedback");
    tis_pdb_bool(seg, m_is_datad_reg_feedback);
    TIS_PDB_ITEM("m_is_datae_reg_feedback");
    tis_pdb_bool(seg, m_is_datae_reg_feedback);
    TIS_PDB_ITEM("m_is_datad_lut_cascade");
    tis_pdb_bool(seg, m_is_datad_lut_cascade);
    TIS_PDB_ITEM("m_output_chain_mode");
    // An enumeration handed over by address: the segment reads from or writes to the member
    // itself, so no assignment is needed afterwards, unlike with tis_pdb_bool.
    seg.value_enum(&m_output_chain_mode);
    TIS_PDB_ITEM("m_extended_lut");
    tis_pdb_bool(seg, m_extended_lut);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    TIS_PDB_ITEM("m_dev_element");
    // Uses the translator's validity function directly, without the extra rule of
    // tis_pdb_translator_enum that 0 means "not set". A 0 here passes just if
    // dstr_is_valid_dev_element_enum itself accepts it; changing to the other helper would widen
    // what a file may hold.
    tis_pdb_enum_if(seg, m_dev_element, &dstr_is_valid_dev_element_enum);
    TIS_PDB_ITEM("m_mux_loading");
    seg.value_int(&m_mux_loading);
    TIS_PDB_ITEM("m_ble_index");
    seg.value_int(&m_ble_index);
    // Restores displacement first, then context, and closes the object last. An item placed after
    // this line would be passed in the caller's context and not as part of this util.
    tis_pdb_end(seg, scope);
}

// The cast is unchecked, so the segment passed in must have been created as a TIS_PDB_SEGMENT. The
// work is done in operator<<, which the base classes' serialisers and this entry share as the
// common form.
void TIS_WOLMERKV_FF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_FF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Two range-checked enumerations, three unbounded calls and three bools follow a base that is
// TIS_UTIL_WITH_DELAY_CHAIN_INFO. The HULM flip-flop util has another base and fewer items, so the
// layouts of the two groups are not interchangeable.
void TIS_WOLMERKV_FF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    // The item name and the class in the call have to match. If the class were given another base,
    // both lines would change, and so would the stored layout.
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_input_mode");
    // Accepts 0 up to and including TIS_WOLMERKV_FF_INPUT_PACKED_F1. On writing, a value outside
    // stops the save before it is stored; on reading, the member already holds the bad value when
    // the check refuses the file.
    tis_pdb_enum(seg, m_input_mode, TIS_WOLMERKV_FF_INPUT_PACKED_F1);
    TIS_PDB_ITEM("m_phys_impl");
    // The bound belongs to a different enumeration than the one above. Since tis_pdb_enum takes it
    // as an int, a bound from the wrong enumeration would compile, so each must be matched to its
    // member by hand.
    tis_pdb_enum(seg, m_phys_impl, TIS_WOLMERKV_FF_PHYS_IO_RESYNC);
    TIS_PDB_ITEM("m_clock_inversion");
    seg.value_enum(&m_clock_inversion);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_is_datain_driven_by_half_rate_ddio_out");
    // The same bool name is used in the DDIO output and output-enable utils below, but each class
    // stores its own copy inside its own scope.
    tis_pdb_bool(seg, m_is_datain_driven_by_half_rate_ddio_out);
    TIS_PDB_ITEM("m_is_clk_port_driven_by_phy_clkbuf");
    tis_pdb_bool(seg, m_is_clk_port_driven_by_phy_clkbuf);
    TIS_PDB_ITEM("m_is_regout_driving_resync_ff_only");
    tis_pdb_bool(seg, m_is_regout_driving_resync_ff_only);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_LUTRAM_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_LUTRAM_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The memory mode is range-checked up to TIS_LUTRAM_MODE_FEED_THROUGH_DEFAULT, so that enumerator
// must stay the highest one or the bound must move with the enumeration. The speed follows as a
// plain enumeration item.
void TIS_WOLMERKV_LUTRAM_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_mode");
    tis_pdb_enum(seg, m_mode, TIS_LUTRAM_MODE_FEED_THROUGH_DEFAULT);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_JTAG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Slot 19 of the table. Slot 18 just before it is null, so a search through neighbouring types has
// to test each record before using it.
const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_JTAG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Passes its base and no member of its own, yet inside a scope of its own. The record given to
// open_object is this class's, so the object is announced as a JTAG util and not just as whatever
// the caller had open.
void TIS_WOLMERKV_JTAG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    // The open and close calls around a lone base are part of the sequence a reader repeats. They
    // are not idle: TIS_WOLMERKV_OSC_UTIL at the end passes its base without them, and the two
    // shapes are different layouts.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_CRCBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Slot 17. This util and the remote-update style util that follows it stand in the table in the
// opposite order, 17 and 16.
const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_CRCBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Has the same calls as the JTAG util; what differs is the record behind s_thunk, which inside
// this member function names this class's own static.
void TIS_WOLMERKV_CRCBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_RUBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_RUBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Because the scope already exists, a new member could be added between the base call and
// tis_pdb_end without touching the frame; the layout would still change for stores saved before.
void TIS_WOLMERKV_RUBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_TSDBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_TSDBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The base call runs between begin and end on purpose: the saved displacement and context are
// restored after the base has been passed, whatever it did to them.
void TIS_WOLMERKV_TSDBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_BIAS_BLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_BIAS_BLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The scope variable holds the caller's values, not those of this object. It has to be handed to
// tis_pdb_end unchanged; passing the scope of another object would restore the wrong context.
void TIS_WOLMERKV_BIAS_BLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_TERMINATION_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_TERMINATION_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Opens a scope, whereas TIS_WOLMERKV_TERMINATION_LOGIC_UTIL just below does not, although both
// pass nothing but a TIS_UTIL base. The pair shows that the shape cannot be inferred from the lack
// of members.
void TIS_WOLMERKV_TERMINATION_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_TERMINATION_LOGIC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_TERMINATION_LOGIC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// No open and no close: the base item runs in the caller's context. The record in slot 56, right
// after the termination util in slot 55, is what identifies the class.
void TIS_WOLMERKV_TERMINATION_LOGIC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_WOLMERKV_SPIBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_SPIBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Another base without a scope. Adding a scope here to match its neighbours would add open_object
// and close_object calls that existing stores were not written with.
void TIS_WOLMERKV_SPIBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_WOLMERKV_RAM_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_RAM_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stores the port, the access mode and the write mode as three bounded enumerations, then two
// bools for error correction. The checks are independent: no rule between the mode and the write
// mode is enforced here.
void TIS_WOLMERKV_RAM_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_physical_port");
    // TIS_RAM_PORT_B is the highest accepted port value. Since the bound is inclusive, port B
    // itself passes and the next integer is refused under the name m_physical_port.
    tis_pdb_enum(seg, m_physical_port, TIS_RAM_PORT_B);
    TIS_PDB_ITEM("m_mode");
    tis_pdb_enum(seg, m_mode, TIS_RAM_READ_ONLY);
    TIS_PDB_ITEM("m_write_mode");
    // Refusal happens on both sides through the same predicate, so a write mode that can be saved
    // can also be read back, as long as writer and reader use the same bound.
    tis_pdb_enum(seg, m_write_mode, TIS_RAM_FAST_WRITE);
    TIS_PDB_ITEM("m_ecc");
    tis_pdb_bool(seg, m_ecc);
    TIS_PDB_ITEM("m_ecc_pipeline_stage_enabled");
    tis_pdb_bool(seg, m_ecc_pipeline_stage_enabled);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_CLKBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_CLKBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The base carries the I/O type part, and the clock type follows as this class's own item. The
// clock select util below shares the base but has nothing to add.
void TIS_WOLMERKV_CLKBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_clock_type");
    seg.value_enum(&m_dtm_clock_type);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_CLKSELECT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_CLKSELECT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Of the utils here that open no scope, this is the one whose base is not plain TIS_UTIL. The base
// name in the item and in the call is therefore TIS_UTIL_WITH_IO_TYPE.
void TIS_WOLMERKV_CLKSELECT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
}

void TIS_WOLMERKV_GENERIC_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_GENERIC_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stores no PLL setting at all, just the base inside a scope; the settings of the other PLL
// classes are theirs alone. Its slot, 58, follows that of TIS_WOLMERKV_PLL_UTIL at 57.
void TIS_WOLMERKV_GENERIC_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The longest mix of items in this group: bounded enumerations, ints, a counted vector, a fixed
// array, bools and three node pointers. The vector carries its count in the store and the array
// does not, so the two cannot be exchanged for each other.
void TIS_WOLMERKV_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_block_type");
    // The MAX enumerator is one past the valid values and the helper's bound is inclusive, so 1 is
    // subtracted. With a MAX of 4, for instance, 0 to 3 would pass and 4 would be refused.
    tis_pdb_enum(seg, m_block_type, TIS_PLL_BLOCK_TYPE_MAX - 1);
    TIS_PDB_ITEM("m_operation_mode");
    tis_pdb_enum(seg, m_operation_mode, TIS_PLL_MODE_MAX - 1);
    TIS_PDB_ITEM("m_compensation");
    // No subtraction here: TIS_PLL_COMPENSATION_LVDS is itself a valid value and the last one
    // accepted, unlike the two MAX bounds above.
    tis_pdb_enum(seg, m_compensation, TIS_PLL_COMPENSATION_LVDS);
    TIS_PDB_ITEM("m_output_compensation");
    seg.value_int(&m_output_compensation);
    TIS_PDB_ITEM("m_board_delay");
    seg.value_int(&m_board_delay);
    TIS_PDB_ITEM("m_fbin_delay");
    seg.value_int(&m_fbin_delay);
    TIS_PDB_ITEM("m_extclk_delay");
    seg.value_int(&m_extclk_delay);
    TIS_PDB_ITEM("m_feedback_source");
    seg.value_int(&m_feedback_source);
    TIS_PDB_ITEM("m_num_extra_casc_counters");
    // Stores the count, then one short per element under the name "Val". When reading, the vector
    // is cleared and resized to the stored count first, so earlier contents are lost. The
    // displacement is 0 for the first element and minus sizeof(short) for each later one, then
    // returns to its old value.
    tis_pdb_vector(seg, m_num_extra_casc_counters, [&seg](short& value) { seg.value_short(&value); });
    // Runs after the elements have been read, so a store with 9 counters fills a vector of 9 and
    // is then refused. The vector helper itself accepts other counts below
    // PDB_MAX_COLLECTION_SIZE, and this is where the exact number is required. The message spells
    // out 10, so it has to be edited along with TIS_PDB_CASCADE_COUNTERS.
    if (seg.m_is_reading && m_num_extra_casc_counters.size() != TIS_PDB_CASCADE_COUNTERS)
        pdb_internal_error("m_num_extra_casc_counters.size() == 10");
    TIS_PDB_ITEM("m_eng_delay_chain_bit_setting");
    // The callback takes a pointer, while the vector's callback above takes a reference, because
    // tis_pdb_fixed_array passes &array[i]. m_element_index runs from 0 during the loop and is set
    // to -1 afterwards, so the next item is not taken for an array element.
    tis_pdb_fixed_array(seg, m_eng_delay_chain_bit_setting, [&seg](short* value) { seg.value_short(value); });
    TIS_PDB_ITEM("m_is_corner_pll");
    tis_pdb_bool(seg, m_is_corner_pll);
    TIS_PDB_ITEM("m_use_vco_post_divider");
    tis_pdb_bool(seg, m_use_vco_post_divider);
    TIS_PDB_ITEM("m_is_fbin_driven_by_ibuf");
    tis_pdb_bool(seg, m_is_fbin_driven_by_ibuf);
    TIS_PDB_ITEM("m_fbin_ibuf_atom_id");
    seg.value_int(&m_fbin_ibuf_atom_id);
    TIS_PDB_ITEM("m_fbout_obuf_atom_id");
    seg.value_int(&m_fbout_obuf_atom_id);
    TIS_PDB_ITEM("m_fb_dtm_node");
    // A shared reference, not an owned one: value_ptr is used in both directions, so several
    // pointers may lead to one DTM_NODE. The record of DTM_NODE is given because the pointer's
    // target is a different class from this util.
    seg.value_ptr(&m_fb_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbin_dtm_node");
    seg.value_ptr(&m_fb_fbin_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbout_dtm_node");
    // The three feedback nodes have the same pointer type, so the compiler cannot catch an
    // exchange; the name set by each item and the member passed with it have to be kept in step.
    seg.value_ptr(&m_fb_fbout_dtm_node, &DTM_NODE::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DDIO_IN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DDIO_IN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Adds the I/O type and one bool to the delay chain base. TIS_WOLMERKV_DDIO_OUT_UTIL and
// TIS_WOLMERKV_DDIO_OE_UTIL have the same base but other bools, so the three layouts part after
// m_dtm_io_type.
void TIS_WOLMERKV_DDIO_IN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_is_clk_from_dqs");
    tis_pdb_bool(seg, m_is_clk_from_dqs);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DDIO_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DDIO_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Its items are those of the output-enable util plus m_dtm_ddio_out_type, which sits between the
// I/O type and the bools. Code that handles both has to allow for that extra item in the middle.
void TIS_WOLMERKV_DDIO_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_dtm_ddio_out_type");
    seg.value_enum(&m_dtm_ddio_out_type);
    TIS_PDB_ITEM("m_is_datain_driven_by_half_rate_ddio_out");
    tis_pdb_bool(seg, m_is_datain_driven_by_half_rate_ddio_out);
    TIS_PDB_ITEM("m_is_clk_port_driven_by_phy_clkbuf");
    tis_pdb_bool(seg, m_is_clk_port_driven_by_phy_clkbuf);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DDIO_OE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DDIO_OE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Without m_dtm_ddio_out_type, the half-rate bool follows the I/O type directly. In the table the
// output-enable util comes first, slot 52, and the output util second, slot 53.
void TIS_WOLMERKV_DDIO_OE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_is_datain_driven_by_half_rate_ddio_out");
    tis_pdb_bool(seg, m_is_datain_driven_by_half_rate_ddio_out);
    TIS_PDB_ITEM("m_is_clk_port_driven_by_phy_clkbuf");
    tis_pdb_bool(seg, m_is_clk_port_driven_by_phy_clkbuf);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_IO_PAD_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_IO_PAD_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// No scope, and slot 0 of the table: util type 0 names this class, so code that reads the table
// must test the record for null, not the index for zero.
void TIS_WOLMERKV_IO_PAD_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_WOLMERKV_IO_OBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_IO_OBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Follows the layout of the HULM output buffer but inserts the buffer and pad types before the pin
// delay, a slew rate after m_oe_connected and a reporting flag at the end. The two must be edited
// separately even where their names agree.
void TIS_WOLMERKV_IO_OBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_standard");
    // Three translator enumerations follow one another, each with its own validity function. The
    // function's parameter type must match the member's enumeration, so a mixed-up pair here fails
    // to compile, unlike the int bounds of tis_pdb_enum.
    tis_pdb_translator_enum(seg, m_standard, &dstr_is_valid_dev_io_standard_enum);
    TIS_PDB_ITEM("m_drive_strength");
    tis_pdb_translator_enum(seg, m_drive_strength, &dstr_is_valid_dev_current_strength_enum);
    TIS_PDB_ITEM("m_oct");
    tis_pdb_translator_enum(seg, m_oct, &dstr_is_valid_dev_oct_impedance_matching_enum);
    TIS_PDB_ITEM("m_dtm_oct_or_drive_strength");
    seg.value_enum(&m_dtm_oct_or_drive_strength);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_dtm_io_buffer_type");
    seg.value_enum(&m_dtm_io_buffer_type);
    TIS_PDB_ITEM("m_dtm_io_pad_type");
    seg.value_enum(&m_dtm_io_pad_type);
    TIS_PDB_ITEM("m_dtm_io_pad_dqs_type");
    seg.value_enum(&m_dtm_io_pad_dqs_type);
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
    TIS_PDB_ITEM("m_slew_rate");
    // Stored as an enumeration, whereas the slew rates of the input buffer util are floats;
    // similar names in the two classes do not mean the same stored form.
    seg.value_enum(&m_slew_rate);
    TIS_PDB_ITEM("m_aiot_trise");
    // Six ints of one type come in a row from here, told apart by the item name and position
    // alone. A copied line with the wrong member would compile and would silently store one value
    // twice.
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
    TIS_PDB_ITEM("m_enable_port_rate_reporting");
    tis_pdb_bool(seg, m_enable_port_rate_reporting);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_IO_IBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_IO_IBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The base is TIS_UTIL_WITH_DELAY_CHAIN_INFO, where the HULM input buffer util has TIS_UTIL. The
// buffer type comes early, as in the output buffer, but the pad types come late, after the delays.
void TIS_WOLMERKV_IO_IBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_standard");
    tis_pdb_translator_enum(seg, m_standard, &dstr_is_valid_dev_io_standard_enum);
    TIS_PDB_ITEM("m_is_hssi_differential");
    tis_pdb_bool(seg, m_is_hssi_differential);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_dtm_io_buffer_type");
    seg.value_enum(&m_dtm_io_buffer_type);
    TIS_PDB_ITEM("m_pin_delay");
    seg.value_int(&m_pin_delay);
    TIS_PDB_ITEM("m_rise_input_slew_rate");
    // value_float takes the address of a float, so the rates are handed over unconverted; the two
    // delays after them are ints.
    seg.value_float(&m_rise_input_slew_rate);
    TIS_PDB_ITEM("m_fall_input_slew_rate");
    seg.value_float(&m_fall_input_slew_rate);
    TIS_PDB_ITEM("m_input_rise_delay");
    seg.value_int(&m_input_rise_delay);
    TIS_PDB_ITEM("m_input_fall_delay");
    seg.value_int(&m_input_fall_delay);
    TIS_PDB_ITEM("m_dtm_io_pad_type");
    // In the output buffer util this item stands before m_pin_delay; here it follows
    // m_input_fall_delay. Aligning the two sources would alter the stored order of one of them.
    seg.value_enum(&m_dtm_io_pad_type);
    TIS_PDB_ITEM("m_dtm_io_pad_dqs_type");
    seg.value_enum(&m_dtm_io_pad_dqs_type);
    TIS_PDB_ITEM("m_enable_port_rate_reporting");
    tis_pdb_bool(seg, m_enable_port_rate_reporting);
    TIS_PDB_ITEM("m_is_driving_core");
    tis_pdb_bool(seg, m_is_driving_core);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_MAC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_MAC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// One bool and five enumerations after the base. The enumerations go to value_enum by address, so
// the segment alone handles them and no helper of this store stands between.
void TIS_WOLMERKV_MAC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_for_fitter");
    // Calls value_bool_ref with the member's address. The bools of most other classes here go by
    // value through tis_pdb_bool; the form belongs to the layout of the member and should be kept
    // as it is.
    seg.value_bool_ref(&m_is_for_fitter);
    TIS_PDB_ITEM("m_mac_mode_enum");
    seg.value_enum(&m_mac_mode_enum);
    TIS_PDB_ITEM("m_sub_location");
    seg.value_enum(&m_sub_location);
    TIS_PDB_ITEM("m_preadder_coeff_mode");
    seg.value_enum(&m_preadder_coeff_mode);
    TIS_PDB_ITEM("m_acc_chain_mode");
    seg.value_enum(&m_acc_chain_mode);
    TIS_PDB_ITEM("m_cascade_mode");
    seg.value_enum(&m_cascade_mode);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The delay-locked loop util passes its base in the caller's context. Its offset control util
// further down has the same shape, and their records stand side by side in slots 22 and 23.
void TIS_WOLMERKV_DLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The I/O type is an item of this class, following the delay chain base. In the enable control
// util below there is no such item; there the base is TIS_UTIL_WITH_IO_TYPE.
void TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Scope around a base of type TIS_UTIL_WITH_IO_TYPE with no own item. TIS_WOLMERKV_CLKSELECT_UTIL
// has the same base without the scope, so copying one body to the other changes the calls a reader
// expects.
void TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DELAY_CHAIN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DELAY_CHAIN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Despite the similar names, the base here is plain TIS_UTIL and not
// TIS_UTIL_WITH_DELAY_CHAIN_INFO, so none of that base's items are passed for this class.
void TIS_WOLMERKV_DELAY_CHAIN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Scoped, with the I/O type base. The QUILLSTOKE clock divider util in the other group has neither
// the scope nor that base.
void TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Four enumerations follow the delay chain base. They are separate members with separate items,
// and no consistency between the mode, the driver and the clock choice is tested at this point.
void TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_mode_enum");
    seg.value_enum(&m_mode_enum);
    TIS_PDB_ITEM("m_driver_enum");
    seg.value_enum(&m_driver_enum);
    TIS_PDB_ITEM("m_input_ff_clk_enum");
    seg.value_enum(&m_input_ff_clk_enum);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stores the I/O type over a plain TIS_UTIL base. The half-rate input util below makes the same
// calls, and the record given to tis_pdb_begin tells the two apart: slot 11 here, slot 27 there.
void TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HALF_RATE_INPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HALF_RATE_INPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_HALF_RATE_INPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Without a scope, nothing in this function changes the segment's context or displacement by
// itself, so there is nothing to restore; whatever the base does is left to the base.
void TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_WOLMERKV_IO_CONFIG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_IO_CONFIG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Scope with the base alone, as for the DQS configuration util next to it. The two stand in the
// table in reverse, 39 for this class and 38 for the other.
void TIS_WOLMERKV_IO_CONFIG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DQS_CONFIG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DQS_CONFIG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The name and line set by the item belong to the base call. tis_pdb_end restores the context and
// displacement but not the name or the line, so the caller has to name its own next item afresh.
void TIS_WOLMERKV_DQS_CONFIG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The address of this object goes to open_object together with its record; the two must describe
// the same class, which holds because s_thunk and this are both taken inside the class's own
// member function.
void TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Does not store a phase setting: nothing but the base is passed, so any further state this class
// may hold is not set by reading.
void TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// A scope around the base alone once more; its record is in slot 26, between the DQS enable
// control util and the half-rate input util.
void TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_LVDS_RX_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_LVDS_RX_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// One int setting after the base. It is passed as it stands, so a negative or large setting is
// carried through unchanged by this code.
void TIS_WOLMERKV_LVDS_RX_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_setting");
    seg.value_int(&m_delay_chain_setting);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_LVDS_TX_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_LVDS_TX_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Has the same item name and type as the receiver util above, yet the value is a separate member
// of a separate class; slots 40 and 41 keep receiver and transmitter apart.
void TIS_WOLMERKV_LVDS_TX_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_setting");
    seg.value_int(&m_delay_chain_setting);
    tis_pdb_end(seg, scope);
}

void TIS_JEBROV_SERDES_DPA_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_JEBROV_SERDES_DPA_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Holds both directions in one object: the receive setting first and the transmit setting second.
// Both are ints, so keeping name and member paired is what prevents an exchange.
void TIS_JEBROV_SERDES_DPA_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_rx_delay_chain_setting");
    seg.value_int(&m_rx_delay_chain_setting);
    TIS_PDB_ITEM("m_tx_delay_chain_setting");
    seg.value_int(&m_tx_delay_chain_setting);
    tis_pdb_end(seg, scope);
}

void TIS_JEBROV_IR_FIFO_USERDES_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_JEBROV_IR_FIFO_USERDES_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// First base-only body among the JEBROV classes. It keeps the scope, as the other JEBROV classes
// here do, and its record is in slot 99.
void TIS_JEBROV_IR_FIFO_USERDES_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The I/O type is passed over a plain base, in the same form as in the two input alignment utils;
// the buffer settings of the output buffer util are not repeated here.
void TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Start of a run of transceiver utils that pass just their base inside a scope. The transmit class
// is defined first, but the table has the receive class in slot 86 and this one in slot 87.
void TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The scope carries the receive class's record. A body copied from the transmit class stays
// correct, since s_thunk is looked up in the class that the function belongs to.
void TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The 10G pair is also defined transmit first and numbered receive first: 34 for receive, 35 for
// transmit. It is far from the 8G pair in slots 86 and 87, so no offset between the speeds can be
// assumed.
void TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Slot 88, right after the 8G pair and followed by seven null slots up to 95. A type in that gap
// has no util class at all.
void TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Serialiser and deserialiser utils are in slots 96 and 97, in the order of their definition here,
// unlike the transmit and receive pairs above.
void TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The JEBROV version of the interface util has its own class and its own slot, 102, although its
// calls equal those of the WOLMERKV version in slot 37. The record decides which of them an object
// is.
void TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The transmit counterpart is in slot 103, the last JEBROV entry. Slot 104 after it holds the
// record of TIS_UTIL itself.
void TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Receive is in slot 37 and transmit in slot 14, so the two halves of this interface are not
// neighbours in the table and neither index can be derived from the other.
void TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Same arrangement for the interface on the other side: receive in slot 36, transmit in slot 13.
// Both pass the base inside a scope and nothing more.
void TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Shares several item names with TIS_WOLMERKV_PLL_UTIL but has no counter vector, so the
// exact-size check there has no counterpart here. The location type comes last, after the node
// pointers.
void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_fbclk_mux_1");
    seg.value_enum(&m_fbclk_mux_1);
    TIS_PDB_ITEM("m_fbclk_mux_2");
    seg.value_enum(&m_fbclk_mux_2);
    TIS_PDB_ITEM("m_compensation_clk_type");
    seg.value_enum(&m_compensation_clk_type);
    TIS_PDB_ITEM("m_board_delay");
    seg.value_int(&m_board_delay);
    TIS_PDB_ITEM("m_eng_delay_chain_bit_setting");
    // The length is taken from this class's own array member, not from the array of the same name
    // in the other PLL util. The lambda captures the segment by reference, so elements go to the
    // same segment whose index and displacement the helper is moving.
    tis_pdb_fixed_array(seg, m_eng_delay_chain_bit_setting, [&seg](short* value) { seg.value_short(value); });
    TIS_PDB_ITEM("m_fbin_ibuf_atom_id");
    seg.value_int(&m_fbin_ibuf_atom_id);
    TIS_PDB_ITEM("m_fbout_obuf_atom_id");
    seg.value_int(&m_fbout_obuf_atom_id);
    TIS_PDB_ITEM("m_fb_dtm_node");
    // The nodes are passed as ordinary pointers, which lets other objects in the store refer to
    // them too. tis_pdb_owned_ptr would instead declare this util the sole owner when reading.
    seg.value_ptr(&m_fb_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbin_dtm_node");
    seg.value_ptr(&m_fb_fbin_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbout_dtm_node");
    seg.value_ptr(&m_fb_fbout_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_location_type");
    // Checked last, so when a file is refused for its location type, the earlier members have
    // already been filled from it; a refused object is not in its former state.
    tis_pdb_enum(seg, m_location_type, TIS_WOLMERKV_FRACTIONAL_PLL_SIDE);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The output utils of the PLL begin here. This one passes just its base; those with delays of
// their own follow further down under the same frame.
void TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Slots 44 to 50 hold the WOLMERKV output, counter, reconfiguration and reference clock utils in
// the order in which they are defined here, this one being 46. The JEBROV LVDS output util is
// defined among them but numbered 101.
void TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Two int delays after the base. The JEBROV class below begins with the same two and then adds a
// bool, so a reader for one layout would stop an item short or go an item too far on the other.
void TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_loaden_delay");
    seg.value_int(&m_loaden_delay);
    TIS_PDB_ITEM("m_lvdsclk_delay");
    seg.value_int(&m_lvdsclk_delay);
    tis_pdb_end(seg, scope);
}

void TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Not derived from the WOLMERKV class as far as the store is concerned: its base item is TIS_UTIL,
// and it passes the two delays itself instead of calling the other class's operator.
void TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_loaden_delay");
    seg.value_int(&m_loaden_delay);
    TIS_PDB_ITEM("m_lvdsclk_delay");
    seg.value_int(&m_lvdsclk_delay);
    TIS_PDB_ITEM("m_is_corner_pll");
    // Passed by address with value_bool_ref, though TIS_WOLMERKV_PLL_UTIL passes a member of the
    // same name through tis_pdb_bool. The matching name is no reason to unify the calls.
    seg.value_bool_ref(&m_is_corner_pll);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Holds the delay of one counter as a single int. The vector of extra cascade counters is part of
// TIS_WOLMERKV_PLL_UTIL and is not touched here.
void TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_cnt_delay");
    seg.value_int(&m_cnt_delay);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_RECONFIG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_RECONFIG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Passes no reconfiguration data, just the base within its scope.
void TIS_WOLMERKV_PLL_RECONFIG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_READ_FIFO_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_READ_FIFO_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The FIFO and its read-enable util below are separate classes in slots 31 and 32, each with its
// own scope; neither passes a pointer to the other here.
void TIS_WOLMERKV_READ_FIFO_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_WOLMERKV_OSC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_WOLMERKV_OSC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Ends the serialisers with a base that has no scope, so a caller gets the segment back with
// whatever state the base leaves. Slot 100 holds its record, between JEBROV entries at 99 and 101.
void TIS_WOLMERKV_OSC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

// --- The util class of every util type of the family device (none: no util) -----------------

const PDB_THUNK_INFO* const TIS_PDB_WOLMERKV_UTIL_CLASSES[105] = {
    &TIS_WOLMERKV_IO_PAD_UTIL::s_thunk,  // 0
    &TIS_WOLMERKV_IO_IBUF_UTIL::s_thunk,  // 1
    &TIS_WOLMERKV_IO_OBUF_UTIL::s_thunk,  // 2
    &TIS_WOLMERKV_LCELL_COMB_UTIL::s_thunk,  // 3
    &TIS_WOLMERKV_FF_UTIL::s_thunk,  // 4
    &TIS_WOLMERKV_MAC_UTIL::s_thunk,  // 5
    &TIS_WOLMERKV_LUTRAM_UTIL::s_thunk,  // 6
    nullptr,  // 7
    nullptr,  // 8
    &TIS_WOLMERKV_CLKBUF_UTIL::s_thunk,  // 9
    &TIS_WOLMERKV_CLKSELECT_UTIL::s_thunk,  // 10
    &TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL::s_thunk,  // 11
    &TIS_WOLMERKV_RAM_UTIL::s_thunk,  // 12
    &TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL::s_thunk,  // 13
    &TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::s_thunk,  // 14
    &TIS_WOLMERKV_SPIBLOCK_UTIL::s_thunk,  // 15
    &TIS_WOLMERKV_RUBLOCK_UTIL::s_thunk,  // 16
    &TIS_WOLMERKV_CRCBLOCK_UTIL::s_thunk,  // 17
    nullptr,  // 18
    &TIS_WOLMERKV_JTAG_UTIL::s_thunk,  // 19
    &TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL::s_thunk,  // 20
    &TIS_WOLMERKV_DELAY_CHAIN_UTIL::s_thunk,  // 21
    &TIS_WOLMERKV_DLL_UTIL::s_thunk,  // 22
    &TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL::s_thunk,  // 23
    &TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::s_thunk,  // 24
    &TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL::s_thunk,  // 25
    &TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL::s_thunk,  // 26
    &TIS_WOLMERKV_HALF_RATE_INPUT_UTIL::s_thunk,  // 27
    &TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL::s_thunk,  // 28
    &TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL::s_thunk,  // 29
    &TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::s_thunk,  // 30
    &TIS_WOLMERKV_READ_FIFO_UTIL::s_thunk,  // 31
    &TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL::s_thunk,  // 32
    &TIS_WOLMERKV_BIAS_BLOCK_UTIL::s_thunk,  // 33
    &TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL::s_thunk,  // 34
    &TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL::s_thunk,  // 35
    &TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL::s_thunk,  // 36
    &TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::s_thunk,  // 37
    &TIS_WOLMERKV_DQS_CONFIG_UTIL::s_thunk,  // 38
    &TIS_WOLMERKV_IO_CONFIG_UTIL::s_thunk,  // 39
    &TIS_WOLMERKV_LVDS_RX_UTIL::s_thunk,  // 40
    &TIS_WOLMERKV_LVDS_TX_UTIL::s_thunk,  // 41
    &TIS_WOLMERKV_TSDBLOCK_UTIL::s_thunk,  // 42
    &TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::s_thunk,  // 43
    &TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL::s_thunk,  // 44
    &TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL::s_thunk,  // 45
    &TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL::s_thunk,  // 46
    &TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::s_thunk,  // 47
    &TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::s_thunk,  // 48
    &TIS_WOLMERKV_PLL_RECONFIG_UTIL::s_thunk,  // 49
    &TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL::s_thunk,  // 50
    &TIS_WOLMERKV_DDIO_IN_UTIL::s_thunk,  // 51
    &TIS_WOLMERKV_DDIO_OE_UTIL::s_thunk,  // 52
    &TIS_WOLMERKV_DDIO_OUT_UTIL::s_thunk,  // 53
    &TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::s_thunk,  // 54
    &TIS_WOLMERKV_TERMINATION_UTIL::s_thunk,  // 55
    &TIS_WOLMERKV_TERMINATION_LOGIC_UTIL::s_thunk,  // 56
    &TIS_WOLMERKV_PLL_UTIL::s_thunk,  // 57
    &TIS_WOLMERKV_GENERIC_PLL_UTIL::s_thunk,  // 58
    nullptr,  // 59
    nullptr,  // 60
    nullptr,  // 61
    nullptr,  // 62
    nullptr,  // 63
    nullptr,  // 64
    nullptr,  // 65
    nullptr,  // 66
    nullptr,  // 67
    nullptr,  // 68
    nullptr,  // 69
    nullptr,  // 70
    nullptr,  // 71
    nullptr,  // 72
    nullptr,  // 73
    nullptr,  // 74
    nullptr,  // 75
    nullptr,  // 76
    nullptr,  // 77
    nullptr,  // 78
    nullptr,  // 79
    nullptr,  // 80
    nullptr,  // 81
    nullptr,  // 82
    nullptr,  // 83
    nullptr,  // 84
    nullptr,  // 85
    &TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL::s_thunk,  // 86
    &TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL::s_thunk,  // 87
    &TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL::s_thunk,  // 88
    nullptr,  // 89
    nullptr,  // 90
    nullptr,  // 91
    nullptr,  // 92
    nullptr,  // 93
    nullptr,  // 94
    nullptr,  // 95
    &TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL::s_thunk,  // 96
    &TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL::s_thunk,  // 97
    &TIS_JEBROV_SERDES_DPA_UTIL::s_thunk,  // 98
    &TIS_JEBROV_IR_FIFO_USERDES_UTIL::s_thunk,  // 99
    &TIS_WOLMERKV_OSC_UTIL::s_thunk,  // 100
    &TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::s_thunk,  // 101
    &TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL::s_thunk,  // 102
    &TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL::s_thunk,  // 103
    &TIS_UTIL::s_thunk,  // 104
};
