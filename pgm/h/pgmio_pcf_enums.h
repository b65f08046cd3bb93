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

// Configuration schemes, 0 ("1-bit Passive Serial") to 22 ("BNST x32"); 23 is the scheme of an
// element for which none was chosen.  7 is active serial, 13 active serial x4.
enum PGMIO_CONFIG_SCHEME : int
{
};
