// Netlist utilities of hard blocks: RAM blocks (their modes and ports), multipliers and their
// output stages, and transceiver pins, read from the atoms' attributes (cut_attributes.h).
// A null atom answers as an atom without attributes.  They only read, but for the RAM port
// modes that the fitter sets.
#pragma once

#include "cdb_atom_netlist.h"
#include "cut_attributes.h"

#include <bitset>

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class DEV_PAD;

// The mode flags of a RAM port, by flag number.
using CUT_RAM_FLAGS = std::bitset<CUT_RAM_FLAG_MAX>;

class BRAMWELK_EXPORT CUT_RAM_UTIL
{
public:
    // Defaults: mode 0, target block type -1, physical port -1, feed-through mode 0, ECC
    // pipeline stage -1 (no answer), no flags.
    static int get_ram_mode(const CDB_ATOM_NODE* atom);
    // The flags of a port; none for a port outside 0 .. CUT_RAM_PORT_MAX - 1.
    static CUT_RAM_FLAGS get_ram_mode(const CDB_ATOM_NODE* atom, int port);
    static bool ram_mode_is(const CDB_ATOM_NODE* atom, int port, int flag);
    static int get_target_block_type(const CDB_ATOM_NODE* atom);
    static int get_physical_port(const CDB_ATOM_NODE* atom);
    static int get_mixed_port_feed_through_mode(const CDB_ATOM_NODE* atom);
    static int get_ecc_pipeline_stage_enabled(const CDB_ATOM_NODE* atom);
    // Sets a flag of a port's mode (as ram_mode_is reads it); false, changing nothing, for a
    // null atom, a port or a flag out of range.
    static bool set_ram_mode(CDB_ATOM_NODE* atom, int port, int flag);
};

class BRAMWELK_EXPORT CUT_MAC_UTIL
{
public:
    // The multiplier's base width; -1 when unknown.
    static int get_base_width_enum(const CDB_ATOM_NODE* atom);
    static bool is_mac_out_rounding_used(const CDB_ATOM_NODE* atom);
    static bool is_mac_out_saturation_used(const CDB_ATOM_NODE* atom);
    static bool is_input_port_registered(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port);
};

class BRAMWELK_EXPORT CUT_CDR_UTIL
{
public:
    // Whether the pad atom is a differential transceiver pin; `device_pad` is not consulted.
    static bool is_hssi_differential_pin(const CDB_ATOM_NODE* pad, const DEV_PAD* device_pad);
};
