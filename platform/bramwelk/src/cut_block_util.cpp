/*
 * Reads settings of RAM, MAC and pin atoms from their numbered attributes through cut_attribute,
 * so that a null atom gives the same answer as an atom without the attribute. set_ram_mode is the
 * one writer: what it stores under cut_ram_flag_key(port, flag) is what ram_mode_is and the
 * two-argument get_ram_mode read back. An absent value reads as 0 from some getters and as -1 from
 * others, so a caller must test for the right one.
 */
#include "cut_block_util.h"

#include "cut_attribute_read.h"

int CUT_RAM_UTIL::get_ram_mode(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_RAM_MODE, 0); }

CUT_RAM_FLAGS CUT_RAM_UTIL::get_ram_mode(const CDB_ATOM_NODE* atom, int port)
{
    CUT_RAM_FLAGS flags;
    // Bit f of the result is flag f of this port; a port without keys gives an empty set.
    for (int f = 0; f < CUT_RAM_FLAG_MAX; ++f)
        flags[static_cast<size_t>(f)] = cut_attribute_flag(atom, cut_ram_flag_key(port, f));
    return flags;
}

bool CUT_RAM_UTIL::ram_mode_is(const CDB_ATOM_NODE* atom, int port, int ram_flag)
{
    return cut_attribute_flag(atom, cut_ram_flag_key(port, ram_flag));
}

bool CUT_RAM_UTIL::set_ram_mode(CDB_ATOM_NODE* atom, int port, int flag)
{
    const int key = cut_ram_flag_key(port, flag);
    // Writing has no guard of its own as cut_attribute has for reading, so null and negative keys
    // stop here.
    if (atom == nullptr || key < 0)
        return false;
    atom->set_attribute(key, 1);
    return true;
}

int CUT_RAM_UTIL::get_target_block_type(const CDB_ATOM_NODE* atom)
{
    return cut_attribute(atom, CUT_ATTR_RAM_TARGET_BLOCK_TYPE, -1);
}

int CUT_RAM_UTIL::get_physical_port(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_RAM_PHYSICAL_PORT, -1); }

int CUT_RAM_UTIL::get_mixed_port_feed_through_mode(const CDB_ATOM_NODE* atom)
{
    return cut_attribute(atom, CUT_ATTR_RAM_MIXED_PORT_FEED_THROUGH_MODE, 0);
}

int CUT_RAM_UTIL::get_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE* atom)
{
    // An absent setting gives -1, which a plain truth test would take for enabled.
    return cut_attribute(atom, CUT_ATTR_RAM_ECC_PIPELINE_STAGE_ENABLED, -1);
}

int CUT_MAC_UTIL::get_base_width_enum(const CDB_ATOM_NODE* atom) { return cut_attribute(atom, CUT_ATTR_MAC_BASE_WIDTH, -1); }

bool CUT_MAC_UTIL::is_mac_out_rounding_used(const CDB_ATOM_NODE* atom) { return cut_attribute_flag(atom, CUT_ATTR_MAC_OUT_ROUNDING); }

bool CUT_MAC_UTIL::is_mac_out_saturation_used(const CDB_ATOM_NODE* atom)
{
    return cut_attribute_flag(atom, CUT_ATTR_MAC_OUT_SATURATION);
}

bool CUT_MAC_UTIL::is_input_port_registered(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    return cut_attribute_flag(atom, cut_mac_input_registered_key(port));
}

bool CUT_CDR_UTIL::is_hssi_differential_pin(const CDB_ATOM_NODE* pad, const DEV_PAD*)
{
    return cut_attribute_flag(pad, CUT_ATTR_HSSI_DIFFERENTIAL_PIN);
}
