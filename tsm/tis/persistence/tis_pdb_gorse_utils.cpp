// Serialisers of the util classes of device-family group B (the GORSE, GGX and MARBECK utils of
// tis_gorse_*_util.h and tis_ggx_hssi_util.h), generated from their stored layouts, and
// TIS_PDB_GORSE_UTIL_CLASSES, the class of each util type.  A util with members of its own opens
// its own object scope, stores its base under the base's name and then its members; a util that
// declares no member of its own has no scope: it stores its base only, and its own class is known
// through the pointer that reaches it.

#include "dstr_translator_enums_auto.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_ec_util.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_gorse_pll_util.h"
#include "tis_gorse_util.h"
#include "tis_manager_impl.h"
#include "tis_pdb_io.h"

// Loads and stores the util objects of one device family through a persistence segment, with one
// routine per class serving both directions. serialize is the generic entry: it narrows the
// segment and hands over to operator<<, which transfers the base part first and then the class's
// own items in a fixed sequence. pdb_thunk_info returns the class's static thunk, the same object
// that scoped utils pass to tis_pdb_begin and that TIS_PDB_GORSE_UTIL_CLASSES lists by util type
// number. That table holds null at 48 to 50 and the plain TIS_UTIL at 52, so code indexing it must
// handle a null entry.
void TIS_GORSE_LCELL_COMB_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// The result points to a static object: it is never null, the caller does not own it, and it is
// the same for every object of the class. It can be compared with entry 6 of the class table,
// which holds the address of the same thunk.
const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_LCELL_COMB_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Runs in both directions: the segment decides whether an item is stored or loaded, as the
// m_is_reading test in TIS_GORSE_PLL_UTIL shows, and members are handed over so that they can be
// filled in place. The sequence of items is therefore the stored layout. Inserting, removing or
// swapping an item changes what a reader expects, so data written with the former sequence no
// longer matches.
void TIS_GORSE_LCELL_COMB_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    // The scope ties this object and its class thunk to the items that follow. The returned value
    // must be kept and given back to tis_pdb_end. That call is written out by hand, so an early
    // return added between the two would skip it.
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    // The class qualification picks the base version without virtual dispatch. An unqualified call
    // would find this same method and recurse without end. It runs after tis_pdb_begin, so the
    // base items are nested in this util's scope.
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
    // value_enum is given the member's address and no limit, so this call states no range for the
    // value, unlike the tis_pdb_enum calls in the other utils.
    seg.value_enum(&m_output_chain_mode);
    TIS_PDB_ITEM("m_extended_lut");
    tis_pdb_bool(seg, m_extended_lut);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    TIS_PDB_ITEM("m_dev_element");
    // Here a predicate decides which values are valid, not a single upper limit. That also works
    // for an enum whose valid values are not one unbroken range.
    tis_pdb_enum_if(seg, m_dev_element, &dstr_is_valid_dev_element_enum);
    TIS_PDB_ITEM("m_mux_loading");
    // value_int gets no range, so any bounds on this integer or on the index after it must be kept
    // by the code that sets or uses them.
    seg.value_int(&m_mux_loading);
    TIS_PDB_ITEM("m_ble_index");
    seg.value_int(&m_ble_index);
    TIS_PDB_ITEM("m_lutab_slowdown");
    tis_pdb_bool(seg, m_lutab_slowdown);
    // Has to stay the last call. An item for a new member belongs before it, or the item would
    // fall outside this object's scope.
    tis_pdb_end(seg, scope);
}

// The cast is needed because operator<< takes a TIS_PDB_SEGMENT&, to which a PDB_SEGMENT& does not
// convert by itself. static_cast makes no run-time check, so the caller must pass a segment that
// really is a TIS_PDB_SEGMENT; any other kind gives undefined behaviour.
void TIS_GGX_LCELL_COMB_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// Must return this class's own thunk, entry 41 of the class table. Without this method the
// inherited one would answer with the thunk of TIS_GORSE_LCELL_COMB_UTIL, entry 6, and the two
// classes could not be told apart by it.
const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_LCELL_COMB_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// For one object the sequence is: the item name TIS_GORSE_LCELL_COMB_UTIL, the scope that the base
// method opens with its own thunk, and inside it the TIS_UTIL part and eleven members. The GGX
// thunk appears nowhere in it, so the object must already exist as the right class before it is
// loaded here.
void TIS_GGX_LCELL_COMB_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_GORSE_LCELL_COMB_UTIL");
    // Because the whole base method is reused, any item added to the GORSE comb util also changes
    // the stored layout of GGX utils.
    TIS_GORSE_LCELL_COMB_UTIL::operator<<(seg);
}

void TIS_GORSE_FF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_FF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The stored base is the intermediate class TIS_UTIL_WITH_DELAY_CHAIN_INFO, not TIS_UTIL. The item
// name and the qualified call both spell it out, so a change of base has to be made in both
// places.
void TIS_GORSE_FF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_input_mode");
    // The third argument is the highest accepted value, inclusive; the PLL util shows the
    // convention by passing a MAX enumerator minus 1. If an enumerator is added behind
    // TIS_GORSE_FF_INPUT_PACKED_F1, this limit has to move with it, or the new value counts as out
    // of range.
    tis_pdb_enum(seg, m_input_mode, TIS_GORSE_FF_INPUT_PACKED_F1);
    TIS_PDB_ITEM("m_phys_impl");
    tis_pdb_enum(seg, m_phys_impl, TIS_GORSE_FF_PHYS_IO_RESYNC);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    TIS_PDB_ITEM("m_swap_lutreg_inputs");
    tis_pdb_bool(seg, m_swap_lutreg_inputs);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    // The DDIO_OUT and DDIO_OE utils store an item of the same name. Those are separate members,
    // each transferred inside its own object's scope, so a change here does not reach them.
    TIS_PDB_ITEM("m_is_datain_driven_by_half_rate_ddio_out");
    tis_pdb_bool(seg, m_is_datain_driven_by_half_rate_ddio_out);
    TIS_PDB_ITEM("m_is_regout_driving_resync_ff_only");
    tis_pdb_bool(seg, m_is_regout_driving_resync_ff_only);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_LUTRAM_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_LUTRAM_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Shares the member names m_speed, m_ble_index and m_lutab_slowdown with the comb util but
// transfers them in another sequence, with speed and index first. The two layouts are independent
// and must not be aligned with each other.
void TIS_GORSE_LUTRAM_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_speed");
    seg.value_enum(&m_speed);
    TIS_PDB_ITEM("m_ble_index");
    seg.value_int(&m_ble_index);
    TIS_PDB_ITEM("m_ram_feed_mode");
    // The limit is an enumerator with the CDB_ prefix, not one of the TIS_ enums used for most
    // limits here. If that enum grows past CDB_RAM_FEED_THROUGH_MODE_2, this line has to follow.
    tis_pdb_enum(seg, m_ram_feed_mode, CDB_RAM_FEED_THROUGH_MODE_2);
    TIS_PDB_ITEM("m_lutram_depth_mode");
    // Despite the word mode in its name, this member travels as a plain integer, so no enum limit
    // applies to it.
    seg.value_int(&m_lutram_depth_mode);
    TIS_PDB_ITEM("m_lutab_slowdown");
    tis_pdb_bool(seg, m_lutab_slowdown);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_JTAG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_JTAG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// With no tis_pdb_begin, the TIS_UTIL items follow directly in whatever scope the caller has open.
// A member added to this class would need the scoped form of TIS_GORSE_FF_UTIL: begin, base,
// items, end. That would change the stored layout of this util.
void TIS_GORSE_JTAG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_CRC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

// The operator below records nothing specific to this class, so this thunk, also table entry 16,
// is what distinguishes a CRC util from the other utils that store only TIS_UTIL.
const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_CRC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_CRC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_RU_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_RU_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The chain for a base-only util is short: serialize, then this method, then TIS_UTIL::operator<<,
// which does the actual transfer.
void TIS_GORSE_RU_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_TSD_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_TSD_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_TSD_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_BIASGEN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_BIASGEN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_BIASGEN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_TERMINATION_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_TERMINATION_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_TERMINATION_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_TERMINATION_LOGIC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_TERMINATION_LOGIC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Stores exactly what TIS_GORSE_TERMINATION_UTIL stores. The two are told apart by util type, 20
// for termination and 21 for termination logic, and not by their items.
void TIS_GORSE_TERMINATION_LOGIC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_SPIBLOCK_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_SPIBLOCK_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_SPIBLOCK_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_MARBECK_CONTROLLER_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_MARBECK_CONTROLLER_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// MARBECK utils have no class table of their own here: the controller is entry 23 and the
// oscillator entry 24 of the GORSE table, and both follow the same base-only form.
void TIS_MARBECK_CONTROLLER_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_MARBECK_OSCILLATOR_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_MARBECK_OSCILLATOR_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_MARBECK_OSCILLATOR_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_EC_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_EC_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The limits on the enum items are tested one at a time; nothing here relates one member to
// another. TIS_EC_READ_ONLY in m_mode, for instance, passes together with any m_write_mode up to
// TIS_EC_FAST_WRITE, so sensible combinations are up to the code that fills the util.
void TIS_GORSE_EC_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_block_type");
    // TIS_MRAM is the inclusive upper limit. The PLL util has a member of the same name with a
    // different limit, so the two calls are not interchangeable.
    tis_pdb_enum(seg, m_block_type, TIS_MRAM);
    TIS_PDB_ITEM("m_physical_port");
    tis_pdb_enum(seg, m_physical_port, TIS_EC_PORT_B);
    TIS_PDB_ITEM("m_physical_width");
    seg.value_int(&m_physical_width);
    TIS_PDB_ITEM("m_mode");
    tis_pdb_enum(seg, m_mode, TIS_EC_READ_ONLY);
    TIS_PDB_ITEM("m_write_mode");
    tis_pdb_enum(seg, m_write_mode, TIS_EC_FAST_WRITE);
    TIS_PDB_ITEM("m_ecc");
    tis_pdb_bool(seg, m_ecc);
    TIS_PDB_ITEM("m_crc_enabled");
    tis_pdb_bool(seg, m_crc_enabled);
    TIS_PDB_ITEM("m_byte_enable_used");
    tis_pdb_bool(seg, m_byte_enable_used);
    TIS_PDB_ITEM("m_compatibility_on");
    tis_pdb_bool(seg, m_compatibility_on);
    TIS_PDB_ITEM("m_duty_cycle_dependent");
    tis_pdb_bool(seg, m_duty_cycle_dependent);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_CLK_BUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_CLK_BUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Uses the same base as TIS_GORSE_CLK_SELECT_UTIL but has one member of its own, which is why this
// util opens a scope and the select util does not.
void TIS_GORSE_CLK_BUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_clock_type");
    seg.value_enum(&m_dtm_clock_type);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_CLK_SELECT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_CLK_SELECT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The base-only form does not imply TIS_UTIL as the base. Here the items come from
// TIS_UTIL_WITH_IO_TYPE, so a change to that class alters this layout as well.
void TIS_GORSE_CLK_SELECT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
}

void TIS_GORSE_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_block_type");
    // MAX is the marker behind the last real value, hence the minus 1 for an inclusive limit. If
    // MAX were 4, then 3 would be accepted and 4 refused. Enumerators added before MAX are covered
    // without touching this line.
    tis_pdb_enum(seg, m_block_type, TIS_PLL_BLOCK_TYPE_MAX - 1);
    TIS_PDB_ITEM("m_operation_mode");
    tis_pdb_enum(seg, m_operation_mode, TIS_PLL_MODE_MAX - 1);
    TIS_PDB_ITEM("m_compensation");
    // Names a concrete enumerator, so this limit does not grow by itself as the two above do. A
    // new value behind TIS_PLL_COMPENSATION_LVDS needs an edit here.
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
    // The lambda transfers one element and reaches the segment through its capture. A vector has
    // no fixed length, so after loading its size is whatever the data supplied, which is the
    // reason for the test that follows.
    tis_pdb_vector(seg, m_num_extra_casc_counters, [&seg](short& value) { seg.value_short(&value); });
    // Made only when reading, and only after the vector is loaded, because its size is not known
    // earlier. The message gives the required count as 10: a stored vector of 9 or 11 elements
    // reaches pdb_internal_error, one of 10 passes. Writing does not test the size here, so the
    // code that fills the vector must keep to that count, or the data will fail this test when
    // loaded.
    if (seg.m_is_reading && m_num_extra_casc_counters.size() != TIS_PDB_CASCADE_COUNTERS)
        pdb_internal_error("m_num_extra_casc_counters.size() == 10");
    TIS_PDB_ITEM("m_eng_delay_chain_bit_setting");
    // This helper's callback takes a pointer, while the vector's takes a reference, so the two
    // lambdas cannot be swapped. The length is part of the array's type, so no size test is needed
    // after loading.
    tis_pdb_fixed_array(seg, m_eng_delay_chain_bit_setting, [&seg](short* value) { seg.value_short(value); });
    TIS_PDB_ITEM("m_is_corner_pll");
    tis_pdb_bool(seg, m_is_corner_pll);
    TIS_PDB_ITEM("m_use_vco_post_divider");
    tis_pdb_bool(seg, m_use_vco_post_divider);
    TIS_PDB_ITEM("m_is_fbin_driven_by_ibuf");
    // This flag and the atom id after it are independent items. Nothing here checks that they
    // agree, so code that sets one must keep the other in step.
    tis_pdb_bool(seg, m_is_fbin_driven_by_ibuf);
    TIS_PDB_ITEM("m_fbin_ibuf_atom_id");
    seg.value_int(&m_fbin_ibuf_atom_id);
    TIS_PDB_ITEM("m_fbout_obuf_atom_id");
    seg.value_int(&m_fbout_obuf_atom_id);
    TIS_PDB_ITEM("m_fb_dtm_node");
    // Passes the address of the pointer together with the thunk of its declared class, DTM_NODE,
    // so that the segment knows the target's type. This method never follows the pointer; work on
    // the node is left to value_ptr. The other two node pointers are handled alike.
    seg.value_ptr(&m_fb_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbin_dtm_node");
    seg.value_ptr(&m_fb_fbin_dtm_node, &DTM_NODE::s_thunk);
    TIS_PDB_ITEM("m_fb_fbout_dtm_node");
    seg.value_ptr(&m_fb_fbout_dtm_node, &DTM_NODE::s_thunk);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DDIO_IN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DDIO_IN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// m_dtm_io_type is an item of this class itself, whereas the clock utils use the base
// TIS_UTIL_WITH_IO_TYPE. A change to that base therefore does not reach the DDIO utils.
void TIS_GORSE_DDIO_IN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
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

void TIS_GORSE_DDIO_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DDIO_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_DDIO_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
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
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DDIO_OE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DDIO_OE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Differs from the DDIO_OUT layout by one item: there m_dtm_ddio_out_type stands between the io
// type and the flag. Data of one class therefore cannot be loaded as the other, despite the common
// base and names.
void TIS_GORSE_DDIO_OE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_is_datain_driven_by_half_rate_ddio_out");
    tis_pdb_bool(seg, m_is_datain_driven_by_half_rate_ddio_out);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_IO_PAD_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_IO_PAD_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Table entry 0, and the only one of entries 0 to 5 that stores just its base; the buffer and DDIO
// utils at 1 to 5 all open a scope.
void TIS_GORSE_IO_PAD_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_IO_OBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_IO_OBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_IO_OBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_standard");
    // Validity is decided by a function that belongs to this particular enum. Each of the three
    // calls here names a different one, and pairing a member with the wrong function would test it
    // against another enum's values.
    tis_pdb_translator_enum(seg, m_standard, &dstr_is_valid_dev_io_standard_enum);
    TIS_PDB_ITEM("m_drive_strength");
    tis_pdb_translator_enum(seg, m_drive_strength, &dstr_is_valid_dev_current_strength_enum);
    TIS_PDB_ITEM("m_oct");
    tis_pdb_translator_enum(seg, m_oct, &dstr_is_valid_dev_oct_impedance_matching_enum);
    TIS_PDB_ITEM("m_dtm_oct_or_drive_strength");
    // Stored as a value of its own beside m_drive_strength and m_oct. It is not worked out again
    // from those two on loading, so it must already agree with them when written.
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
    seg.value_enum(&m_slew_rate);
    TIS_PDB_ITEM("m_aiot_trise");
    // These six timing integers use the same call and differ only in names. The compiler does not
    // compare the item string with the member below it, so writing &m_aiot_thz under "m_aiot_tzh"
    // would build without complaint. Change each name and address as a pair.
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

void TIS_GORSE_IO_IBUF_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_IO_IBUF_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Not a mirror of the output buffer: the stored base is plain TIS_UTIL, and the pad type and pad
// DQS type come near the end instead of right after the buffer type. Copying lines from one method
// to the other would alter the layout.
void TIS_GORSE_IO_IBUF_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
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
    TIS_PDB_ITEM("m_dtm_io_buffer_type");
    seg.value_enum(&m_dtm_io_buffer_type);
    TIS_PDB_ITEM("m_pin_delay");
    seg.value_int(&m_pin_delay);
    TIS_PDB_ITEM("m_rise_input_slew_rate");
    // The two slew rates go through value_float while the pin, rise and fall delays are integers.
    // The call must match the member's type, because it receives the member's address.
    seg.value_float(&m_rise_input_slew_rate);
    TIS_PDB_ITEM("m_fall_input_slew_rate");
    seg.value_float(&m_fall_input_slew_rate);
    TIS_PDB_ITEM("m_input_rise_delay");
    seg.value_int(&m_input_rise_delay);
    TIS_PDB_ITEM("m_input_fall_delay");
    seg.value_int(&m_input_fall_delay);
    TIS_PDB_ITEM("m_dtm_io_pad_type");
    seg.value_enum(&m_dtm_io_pad_type);
    TIS_PDB_ITEM("m_dtm_io_pad_dqs_type");
    seg.value_enum(&m_dtm_io_pad_dqs_type);
    TIS_PDB_ITEM("m_enable_port_rate_reporting");
    tis_pdb_bool(seg, m_enable_port_rate_reporting);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_MAC_MULT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_MAC_MULT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_MAC_MULT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_mac_mode_enum");
    seg.value_enum(&m_mac_mode_enum);
    TIS_PDB_ITEM("m_multiplier_z_coordinate");
    seg.value_int(&m_multiplier_z_coordinate);
    TIS_PDB_ITEM("m_datab_driven_from_loopback");
    tis_pdb_bool(seg, m_datab_driven_from_loopback);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_MAC_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_MAC_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Table entry 10, ahead of the multiplier at 11, although the multiplier is defined first here.
// The order of definitions says nothing about the util type number.
void TIS_GORSE_MAC_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_mac_out_mode_enum");
    seg.value_enum(&m_mac_out_mode_enum);
    TIS_PDB_ITEM("m_round_saturation_used");
    tis_pdb_bool(seg, m_round_saturation_used);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_DLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_DQS_DELAY_CHAIN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DQS_DELAY_CHAIN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Shares its base with TIS_GORSE_DQS_ENABLE_UTIL, but the additional io type makes it a scoped
// util, so the base items sit one level deeper than they do there.
void TIS_GORSE_DQS_DELAY_CHAIN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DQS_ENABLE_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DQS_ENABLE_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_DQS_ENABLE_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
}

void TIS_GORSE_DQS_ENABLE_CTRL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DQS_ENABLE_CTRL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Takes TIS_UTIL_WITH_IO_TYPE as its base, unlike the DQS enable util above, which uses the delay
// chain base. The similar names do not mean similar stored data.
void TIS_GORSE_DQS_ENABLE_CTRL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
}

void TIS_GORSE_DELAY_CHAIN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DELAY_CHAIN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Opens a scope although only the base is transferred inside it, so its layout differs from that
// of scopeless utils such as TIS_GORSE_DLL_UTIL. Removing the begin and end pair as redundant
// would change the stored form.
void TIS_GORSE_DELAY_CHAIN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_IO_CLOCK_DIVIDER_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_IO_CLOCK_DIVIDER_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_IO_CLOCK_DIVIDER_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL_WITH_IO_TYPE");
    TIS_UTIL_WITH_IO_TYPE::operator<<(seg);
}

void TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The four enum items after the io type are passed without limits, so an unexpected value is not
// singled out by this method. The input phase alignment util has none of them and also uses
// another base.
void TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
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
    TIS_PDB_ITEM("m_output_ff_clk_enum");
    seg.value_enum(&m_output_ff_clk_enum);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_HALF_RATE_INPUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_HALF_RATE_INPUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Has the same stored shape as the input phase alignment util, the TIS_UTIL part plus an io type.
// The thunk given to tis_pdb_begin is what differs between the two scopes.
void TIS_GORSE_HALF_RATE_INPUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_IO_CONFIG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_IO_CONFIG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_IO_CONFIG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DQS_CONFIG_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DQS_CONFIG_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Like the IO config util, keeps a scope around the base part alone. In the class table the two
// appear in the opposite order, DQS config at 35 and IO config at 36.
void TIS_GORSE_DQS_CONFIG_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_DLL_OFFSET_CTRL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_DLL_OFFSET_CTRL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_DLL_OFFSET_CTRL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
}

void TIS_GORSE_LVDS_RX_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_LVDS_RX_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The delay chain setting is this class's own integer, next to a plain TIS_UTIL base;
// TIS_UTIL_WITH_DELAY_CHAIN_INFO is not involved. The transmit util repeats the same layout in its
// own method, so a change meant for both has to be made twice.
void TIS_GORSE_LVDS_RX_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_setting");
    seg.value_int(&m_delay_chain_setting);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_LVDS_TX_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_LVDS_TX_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_LVDS_TX_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_delay_chain_setting");
    seg.value_int(&m_delay_chain_setting);
    tis_pdb_end(seg, scope);
}

void TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_RX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_RX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The receive side carries one flag of its own, while the transmit PCS util stores only its base.
// Both open a scope, so the flag is the only difference in their items.
void TIS_GGX_HSSI_RX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_ggx_reva_part");
    tis_pdb_bool(seg, m_is_ggx_reva_part);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_TX_PCS_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_TX_PCS_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GGX_HSSI_TX_PCS_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_PCIE_HIP_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_PCIE_HIP_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// The scope holds just the TIS_UTIL part, as in the RX PMA, CMU and HSSI PLL utils. An item for a
// new member would go after the base call and before tis_pdb_end.
void TIS_GGX_HSSI_PCIE_HIP_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_RX_PMA_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_RX_PMA_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GGX_HSSI_RX_PMA_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_TX_PMA_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_TX_PMA_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Here the transmit side is the one with an item of its own, the reverse of the PCS pair, so the
// RX and TX methods cannot be treated as copies of each other.
void TIS_GGX_HSSI_TX_PMA_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    TIS_PDB_ITEM("m_is_delay_link_enabled");
    tis_pdb_bool(seg, m_is_delay_link_enabled);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_CMU_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_CMU_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

void TIS_GGX_HSSI_CMU_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_GGX_HSSI_PLL_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_GGX_HSSI_PLL_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Unrelated in layout to TIS_GORSE_PLL_UTIL: none of that class's items are transferred here. Its
// table entry is 51, after the three null entries, so it does not directly follow the other HSSI
// utils at 42 to 47.
void TIS_GGX_HSSI_PLL_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL");
    TIS_UTIL::operator<<(seg);
    tis_pdb_end(seg, scope);
}

void TIS_MARBECK_DDIO_IN_UTIL::serialize(PDB_SEGMENT& seg)
{
    *this << static_cast<TIS_PDB_SEGMENT&>(seg);
}

const PDB_VIRTUAL_THUNK_INFO* TIS_MARBECK_DDIO_IN_UTIL::pdb_thunk_info() const
{
    return &s_thunk;
}

// Repeats the two items of TIS_GORSE_DDIO_IN_UTIL and adds a third, but stores
// TIS_UTIL_WITH_DELAY_CHAIN_INFO directly as its base instead of calling the GORSE method. An item
// added to the GORSE class therefore does not appear here by itself, in contrast to the GGX comb
// util, which reuses its GORSE counterpart.
void TIS_MARBECK_DDIO_IN_UTIL::operator<<(TIS_PDB_SEGMENT& seg)
{
    const TIS_PDB_SCOPE scope = tis_pdb_begin(seg, &s_thunk, this);
    TIS_PDB_ITEM("TIS_UTIL_WITH_DELAY_CHAIN_INFO");
    TIS_UTIL_WITH_DELAY_CHAIN_INFO::operator<<(seg);
    TIS_PDB_ITEM("m_dtm_io_type");
    seg.value_enum(&m_dtm_io_type);
    TIS_PDB_ITEM("m_is_clk_from_dqs");
    tis_pdb_bool(seg, m_is_clk_from_dqs);
    TIS_PDB_ITEM("m_is_regout_driving_resync_ff_only");
    tis_pdb_bool(seg, m_is_regout_driving_resync_ff_only);
    tis_pdb_end(seg, scope);
}

// --- The util class of every util type of the family device (none: no util) -----------------

const PDB_THUNK_INFO* const TIS_PDB_GORSE_UTIL_CLASSES[53] = {
    &TIS_GORSE_IO_PAD_UTIL::s_thunk,  // 0
    &TIS_GORSE_IO_IBUF_UTIL::s_thunk,  // 1
    &TIS_GORSE_IO_OBUF_UTIL::s_thunk,  // 2
    &TIS_GORSE_DDIO_IN_UTIL::s_thunk,  // 3
    &TIS_GORSE_DDIO_OUT_UTIL::s_thunk,  // 4
    &TIS_GORSE_DDIO_OE_UTIL::s_thunk,  // 5
    &TIS_GORSE_LCELL_COMB_UTIL::s_thunk,  // 6
    &TIS_GORSE_FF_UTIL::s_thunk,  // 7
    &TIS_GORSE_LUTRAM_UTIL::s_thunk,  // 8
    &TIS_GORSE_EC_UTIL::s_thunk,  // 9
    &TIS_GORSE_MAC_OUT_UTIL::s_thunk,  // 10
    &TIS_GORSE_MAC_MULT_UTIL::s_thunk,  // 11
    &TIS_GORSE_CLK_BUF_UTIL::s_thunk,  // 12
    &TIS_GORSE_CLK_SELECT_UTIL::s_thunk,  // 13
    &TIS_GORSE_PLL_UTIL::s_thunk,  // 14
    &TIS_GORSE_JTAG_UTIL::s_thunk,  // 15
    &TIS_GORSE_CRC_UTIL::s_thunk,  // 16
    &TIS_GORSE_RU_UTIL::s_thunk,  // 17
    &TIS_GORSE_TSD_UTIL::s_thunk,  // 18
    &TIS_GORSE_BIASGEN_UTIL::s_thunk,  // 19
    &TIS_GORSE_TERMINATION_UTIL::s_thunk,  // 20
    &TIS_GORSE_TERMINATION_LOGIC_UTIL::s_thunk,  // 21
    &TIS_GORSE_SPIBLOCK_UTIL::s_thunk,  // 22
    &TIS_MARBECK_CONTROLLER_UTIL::s_thunk,  // 23
    &TIS_MARBECK_OSCILLATOR_UTIL::s_thunk,  // 24
    &TIS_GORSE_DLL_OFFSET_CTRL_UTIL::s_thunk,  // 25
    &TIS_GORSE_DLL_UTIL::s_thunk,  // 26
    &TIS_GORSE_DQS_DELAY_CHAIN_UTIL::s_thunk,  // 27
    &TIS_GORSE_DQS_ENABLE_UTIL::s_thunk,  // 28
    &TIS_GORSE_DQS_ENABLE_CTRL_UTIL::s_thunk,  // 29
    &TIS_GORSE_DELAY_CHAIN_UTIL::s_thunk,  // 30
    &TIS_GORSE_IO_CLOCK_DIVIDER_UTIL::s_thunk,  // 31
    &TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::s_thunk,  // 32
    &TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL::s_thunk,  // 33
    &TIS_GORSE_HALF_RATE_INPUT_UTIL::s_thunk,  // 34
    &TIS_GORSE_DQS_CONFIG_UTIL::s_thunk,  // 35
    &TIS_GORSE_IO_CONFIG_UTIL::s_thunk,  // 36
    &TIS_GORSE_LVDS_RX_UTIL::s_thunk,  // 37
    &TIS_GORSE_LVDS_TX_UTIL::s_thunk,  // 38
    &TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::s_thunk,  // 39
    &TIS_MARBECK_DDIO_IN_UTIL::s_thunk,  // 40
    &TIS_GGX_LCELL_COMB_UTIL::s_thunk,  // 41
    &TIS_GGX_HSSI_TX_PCS_UTIL::s_thunk,  // 42
    &TIS_GGX_HSSI_RX_PCS_UTIL::s_thunk,  // 43
    &TIS_GGX_HSSI_CMU_UTIL::s_thunk,  // 44
    &TIS_GGX_HSSI_PCIE_HIP_UTIL::s_thunk,  // 45
    &TIS_GGX_HSSI_TX_PMA_UTIL::s_thunk,  // 46
    &TIS_GGX_HSSI_RX_PMA_UTIL::s_thunk,  // 47
    nullptr,  // 48
    nullptr,  // 49
    nullptr,  // 50
    &TIS_GGX_HSSI_PLL_UTIL::s_thunk,  // 51
    &TIS_UTIL::s_thunk,  // 52
};
