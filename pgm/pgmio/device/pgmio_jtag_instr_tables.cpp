// Built-in JTAG instruction tables of the device families and the rule that points a
// device's instruction slots into them.  Maintained by hand; this file is the master copy
// of the instruction codes.
#include "pgmio_jtag_info.h"

#include "dstr_enums.h"
#include "vessick_internal_error.h"

namespace
{
// A 10-bit code: its little-endian word wrapped in a 10-bit array, then copied so that the
// table owns its buffer.
PGM_BIT_ARRAY pgmio_instr_code(unsigned code)
{
    // The shifts split the value by arithmetic, so the byte order is the same on any host. For
    // 0x317 the bytes are 0x17, 0x03, 0 and 0: the low eight code bits fill word[0] and the top
    // two land in bits 0 and 1 of word[1]. The largest code in the tables is 0x3FF, so ten bits
    // hold each of them whole.
    unsigned char word[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                             static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
    const PGM_BIT_ARRAY wrapper(10, word);
    // The copy is spelled out because returning wrapper by its name would let the compiler build
    // it directly in the caller's object and skip the copy. The result would then still refer to
    // word, which goes out of scope when this function returns.
    return PGM_BIT_ARRAY(wrapper);
}
}  // namespace

// Slots 40 to 66 are empty arrays.
const PGM_BIT_ARRAY PGM_INSTR_SET_COMMON[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x005),
    pgmio_instr_code(0x006),
    pgmio_instr_code(0x007),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x002),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x004),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x003),
    pgmio_instr_code(0x00A),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x00D),
    pgmio_instr_code(0x00C),
    pgmio_instr_code(0x00E),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x001),
    pgmio_instr_code(0x010),
    pgmio_instr_code(0x317),
    pgmio_instr_code(0x310),
    pgmio_instr_code(0x1AD),
    pgmio_instr_code(0x013),
    pgmio_instr_code(0x0E5),
    pgmio_instr_code(0x0E6),
    pgmio_instr_code(0x029),
    pgmio_instr_code(0x029),
    pgmio_instr_code(0x2B0),
    pgmio_instr_code(0x2D0),
    pgmio_instr_code(0x281),
};

// Only slots 21 to 23 carry codes of their own here, and they equal the same slots of
// PGM_INSTR_SET_COMMON. The other written slots repeat the bypass code, ten one bits, so reading
// them yields a usable 10-bit code and not an empty array. Like its neighbours, this table is
// filled by function calls at program start, so a static initializer in another source file may
// run before it is ready.
const PGM_BIT_ARRAY PGM_INSTR_SET_ASC[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x00D),
    pgmio_instr_code(0x00C),
    pgmio_instr_code(0x00E),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
};

// Slots 1 to 17 hold this table's own codes, except slot 5, which repeats bypass, as do slots 18
// to 39. A code has meaning only together with its table: 0x006 is in slot 7 here but in slot 2 of
// PGM_INSTR_SET_COMMON, so look instructions up by slot and never by code.
const PGM_BIT_ARRAY PGM_INSTR_SET_ZPD[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x055),
    pgmio_instr_code(0x059),
    pgmio_instr_code(0x079),
    pgmio_instr_code(0x044),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x04A),
    pgmio_instr_code(0x006),
    pgmio_instr_code(0x10A),
    pgmio_instr_code(0x10E),
    pgmio_instr_code(0x192),
    pgmio_instr_code(0x196),
    pgmio_instr_code(0x19A),
    pgmio_instr_code(0x19E),
    pgmio_instr_code(0x122),
    pgmio_instr_code(0x03E),
    pgmio_instr_code(0x042),
    pgmio_instr_code(0x061),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
};

// Shares slots 1 and 2 (0x055, 0x059) with PGM_INSTR_SET_ZPD, but slot 3 is 0x007 as in
// PGM_INSTR_SET_COMMON. Slots 7, 8 and 15 to 39 repeat bypass. Code 0x00E is in slot 9 here and in
// slot 23 of the common table, so rows can't be moved between tables by matching codes.
const PGM_BIT_ARRAY PGM_INSTR_SET_QEV7000[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x055),
    pgmio_instr_code(0x059),
    pgmio_instr_code(0x007),
    pgmio_instr_code(0x332),
    pgmio_instr_code(0x0CE),
    pgmio_instr_code(0x006),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x00E),
    pgmio_instr_code(0x00A),
    pgmio_instr_code(0x012),
    pgmio_instr_code(0x01E),
    pgmio_instr_code(0x01A),
    pgmio_instr_code(0x016),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
};

// Slots 1 to 3, 22 and 23 agree with PGM_INSTR_SET_COMMON, while slot 21 is bypass here and 0x00D
// there. Because the initializers are positional, a row dropped from the run of bypass codes in
// slots 15 to 21 would move 0x00C from slot 22 to slot 21 without a compile error.
const PGM_BIT_ARRAY PGM_INSTR_SET_QEVV[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x005),
    pgmio_instr_code(0x006),
    pgmio_instr_code(0x007),
    pgmio_instr_code(0x2CC),
    pgmio_instr_code(0x233),
    pgmio_instr_code(0x201),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x203),
    pgmio_instr_code(0x2F2),
    pgmio_instr_code(0x2F4),
    pgmio_instr_code(0x207),
    pgmio_instr_code(0x206),
    pgmio_instr_code(0x205),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x00C),
    pgmio_instr_code(0x00E),
    pgmio_instr_code(0x199),
    pgmio_instr_code(0x166),
    pgmio_instr_code(0x0AA),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
};

// Differs from PGM_INSTR_SET_ZPD in two slots: slot 14 is 0x1A6 instead of 0x122, and slot 20 is
// 0x03B instead of bypass. A change to any other row probably needs checking against both tables.
const PGM_BIT_ARRAY PGM_INSTR_SET_BRANNOW[PGM_INSTR_MAX] = {
    pgmio_instr_code(0x3FF),  // BYPASS
    pgmio_instr_code(0x055),
    pgmio_instr_code(0x059),
    pgmio_instr_code(0x079),
    pgmio_instr_code(0x044),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x04A),
    pgmio_instr_code(0x006),
    pgmio_instr_code(0x10A),
    pgmio_instr_code(0x10E),
    pgmio_instr_code(0x192),
    pgmio_instr_code(0x196),
    pgmio_instr_code(0x19A),
    pgmio_instr_code(0x19E),
    pgmio_instr_code(0x1A6),
    pgmio_instr_code(0x03E),
    pgmio_instr_code(0x042),
    pgmio_instr_code(0x061),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x03B),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
    pgmio_instr_code(0x3FF),
};

// Returns a pointer to the first slot of a static table, which the caller indexes by instruction
// slot and must not free. The array length is lost in the pointer, so the caller has to keep the
// slot below PGM_INSTR_MAX. Family 58 with slot 20 gives 0x03B, while family 22 with the same slot
// gives bypass.
const PGM_BIT_ARRAY* pgmio_get_jtag_instr_table(DEV_FAMILY_ENUM user_family)
{
    // The labels are bare numbers, so they must stay in step with DEV_FAMILY_ENUM by hand. If the
    // enum is renumbered, this still compiles and quietly sends families to the wrong table.
    switch (user_family)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 23:
    case 25:
    case 26:
    case 27:
    case 28:
    case 45:
    case 47:
    case 49:
    case 50:
    case 51:
    case 53:
    case 54:
    case 55:
    case 56:
    case 60:
        return PGM_INSTR_SET_COMMON;
    case 10:
        return PGM_INSTR_SET_ASC;
    case 21:
    case 22:
        return PGM_INSTR_SET_ZPD;
    case 35:
    case 37:
    case 38:
        return PGM_INSTR_SET_QEV7000;
    case 41:
    case 57:
        return PGM_INSTR_SET_QEVV;
    case 58:
        return PGM_INSTR_SET_BRANNOW;
    // Family numbers without a label, such as 0, 12 or 36, end here. Test the result for null
    // before indexing it.
    default:
        return nullptr;
    }
}
