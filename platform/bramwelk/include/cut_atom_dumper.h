// A text dump of the atom netlist of a chip, for debugging: one line per atom in id order
// (black boxes followed by their own atoms when asked), each with its type, name, location,
// mode and terms:
//
//   <id> <type> "<name>" loc <index> <element> mode <mode> in <port>.<literal>=<driver> ... out <port>.<literal>><sinks> ...
//
// where a driver is <atom id>.<port>.<literal>, VCC, GND or - (none), followed by ~ when the
// input is inverted, and sinks are such triples joined by commas.  Names are written between
// quotes with '"', '\' and every byte outside printable ASCII escaped (\", \\, \xNN), so any
// name keeps to its line.  The file is written whole (a failed write leaves no partial file).
#pragma once

#include "cdb_atom_netlist.h"

#include <string>

#ifndef BRAMWELK_EXPORT
#define BRAMWELK_EXPORT __attribute__((visibility("default")))
#endif

class BRAMWELK_EXPORT CUT_ATOM_DUMPER
{
public:
    explicit CUT_ATOM_DUMPER(const CDB_CHIP_DB_ENTRY* chip) : m_chip(chip) {}

    // The dump of the chip's atom netlist; with `hierarchical` the atoms below black boxes
    // follow their black box.  Empty without a chip entry or netlist.
    std::string get_dump(bool hierarchical) const;
    // Writes the dump to `path`; false when there is no netlist or the file cannot be written.
    bool dump_current_atom_netlist(const std::string& path, bool hierarchical) const;

private:
    const CDB_CHIP_DB_ENTRY* m_chip;
};
