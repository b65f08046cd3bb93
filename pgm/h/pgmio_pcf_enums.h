// Numbering of the programming constants: option kinds of a device's option register,
// memory kinds of embedded-RAM locations and configuration schemes.  The values are those of
// the constant databases and of the programming-file writers; only the ones the library
// names itself have enumerators.  Each enumeration has a fixed underlying type, so a header
// that only names one may declare it opaquely (enum PGMIO_CONFIG_SCHEME : int;).
#pragma once

// Option kinds of the constant records' option descriptors (PGMIO_PCF_OPTIONS::m_option).
enum PGMIO_PCF_OPTIONS_ENUM : int
{
};

// Memory kinds of the embedded-RAM locations (PGMIO_ERAM_LOCATIONS::m_mem_type): 1 is block
// RAM, 3 LUTRAM.
enum PGMIO_MEMORY_TYPE_ENUM : int
{
    PGMIO_PCF_LUTRAM = 3
};

// Configuration schemes.  The enumeration names no values: a caller passes the number,
// PGMIO_CONFIG_SCHEME(7) for active serial.  The values, with the names a setup shows:
//
//    0  1-bit Passive Serial                  12  Passive Parallel x32
//    1  2-bit Passive Serial                  13  Active Serial x4
//    2  4-bit Passive Serial                  14  Internal Configuration
//    3  8-bit Passive Serial                  15  Single Internal Image
//    4  Passive Parallel Asynchronous         16  Single Internal Image With ERAM
//    5  Passive Parallel Synchronous          17  Single Internal Compressed Image
//    6  Fast Passive Parallel                 18  Single Internal Compressed Image with ERAM
//    7  Active Serial                         19  Dual Compressed Internal Images
//    8  Active Parallel                       20  BNST x8
//    9  Active Parallel Cascade               21  BNST x16
//   10  Passive Parallel x8                   22  BNST x32
//   11  Passive Parallel x16                  23  Illegal Configuration Scheme (none chosen)
//
// A conversion setup's file options take the scheme of the outputs (PGMIO_FILE_OPTIONS::set_mode);
// an image records the one it was compiled for (PGMIO_BITFIELD::set_prog_mode), which for a
// device configured from its own flash is 15 to 19, while the setup says 14.
enum PGMIO_CONFIG_SCHEME : int
{
};
