// Test interface of the assembler framework: a placement and a chip model filled by the test.
// Not for library code.  The compile's statics and the phase itself are asm_phase.h's.
#pragma once

#include "asm_model.h"
#include "asm_phase.h"
#include "asmcc.h"

#include <map>
#include <vector>

// A placement of atoms at positions (block type, index).
class ASHWENTIL_EXPORT ASM_TEST_CADDY_SHACK : public ASMCC_CADDY_SHACK_BASE
{
public:
    void place(int block_type, long index, CDB_ATOM_NODE* atom)
    {
        place_atom(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type), index, atom);
    }
};

// A chip model filled by the test.
class ASHWENTIL_EXPORT ASM_TEST_CHIP_MODEL : public ASMCC_CHIP_MODEL
{
public:
    void enclose(unsigned gid, int element, int container_gid)
    {
        set_enclosing_element(gid, static_cast<DEV_ELEMENT_ENUM>(element), container_gid);
    }
    void conversion(int from, int to, long index, long value)
    {
        set_conversion(static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(from), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(to),
                       index, value);
    }
};
