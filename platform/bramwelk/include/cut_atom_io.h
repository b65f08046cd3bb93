// Netlist utilities of I/O atoms: the pad of a buffer, DDIO or I/O register atom, and the
// buffers of a pad.  Every walk follows the netlist's connections: an input buffer is driven
// by its pad, an output buffer drives its pad, an input-side DDIO or I/O register is driven by
// an input buffer, an output-side one drives an output buffer (directly or through the
// atom's other output-side atoms).  A walk that finds nothing answers null; a null atom
// answers null.  Only the true pad is modelled: asking for the complementary pad (the flag
// false) answers null.
#pragma once

#include "cdb_atom_netlist.h"

#define BRAMWELK_EXPORT __attribute__((visibility("default")))

class BRAMWELK_EXPORT CUT_ATOM_IO
{
public:
    // A new utility for the family; the caller deletes it.
    static CUT_ATOM_IO* create_util(DEV_FAMILY_ENUM family, void* segment = nullptr, bool flag = false);

    CDB_ATOM_NODE* get_pad_from_buffer(const CDB_ATOM_NODE* buffer, bool true_pad) const;
    CDB_ATOM_NODE* get_pad_from_ddio(const CDB_ATOM_NODE* ddio, bool true_pad) const;
    CDB_ATOM_NODE* get_pad_from_io_ff(const CDB_ATOM_NODE* io_ff, bool true_pad) const;
    CDB_ATOM_NODE* get_input_buffer(const CDB_ATOM_NODE* pad) const;
    CDB_ATOM_NODE* get_output_buffer(const CDB_ATOM_NODE* pad) const;

    DEV_FAMILY_ENUM get_family() const { return m_family; }

private:
    explicit CUT_ATOM_IO(DEV_FAMILY_ENUM family) : m_family(family) {}
    DEV_FAMILY_ENUM m_family;
};
