// The debug dump of the atom netlist that the plug-in's checks write before they stop the
// compile: the chip's current atom netlist (with the atoms below black boxes) in the file named
// by the compilation's base name and a suffix.
#pragma once

class FITCC_ENV;

// Writes "<base name><suffix>" and answers whether it was written.  A base name that would
// leave the working folder (absolute, or with a ".." component) or that is empty is not used:
// nothing is written and the trace says why.
bool fhulm_dump_atom_netlist(FITCC_ENV* env, const char* suffix);
