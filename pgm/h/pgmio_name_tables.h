// Name tables of the shared programming headers: constant arrays of names indexed by
// the value of one enumeration.  Readers check a value against the table's row count
// (std::size) before indexing.  Tables that mirror an enumeration of the option-bit
// library hold "" in row 0 and "DUMMY1" to "DUMMY3" in rows 1 to 3.
//
// Maintained by hand; the tables' master copy is pgm/pgmio/device/pgmio_name_tables.cpp.
#pragma once

#include "pgm_enum_type.h"
#include "vessick_export.h"

#include <string>

// Option-bit kinds (NPCF_OB_DATA_TYPE; 357 is NPCF_OB_DATA_MAX) and dynamic-data kinds.
VESSICK_EXPORT extern const char* const PGMIO_OB_DATA_NAMES[357];
VESSICK_EXPORT extern const char* const PGMIO_DYN_DATA_NAMES[37];

// Block kinds (73 is NPCF_BLOCK_MAX), frame kinds (PGMIO_BIT_VECTOR_TYPE), other kinds.
VESSICK_EXPORT extern const char* const PGMIO_BLOCK_NAMES[73];
VESSICK_EXPORT extern const char* const PGMIO_BIT_VECTOR_TYPE_NAMES[19];
VESSICK_EXPORT extern const char* const PGMIO_FBGEN_FRAME_NAMES[3];
VESSICK_EXPORT extern const char* const PGMIO_DATA_KIND_NAMES[19];
VESSICK_EXPORT extern const char* const PGMIO_FRAME_SEQUENCE_NAMES[17];
VESSICK_EXPORT extern const char* const PGMIO_FAMILY_KIND_NAMES[14];

// Flash-operation editor texts and flash parameter lists.
VESSICK_EXPORT extern const char* const PGM_FLASH_OPERATION_NAMES[6];
VESSICK_EXPORT extern const char* const PGM_FLASH_OPERATION_FIELD_LABELS[40];
VESSICK_EXPORT extern const char* const PGM_JIC_OPERATION_NAMES[5];
VESSICK_EXPORT extern const char* const PGM_JIC_OPERATION_HELP_TEXTS[5];
VESSICK_EXPORT extern const char* const PGM_FLASH_VENDOR_NAMES[4];
VESSICK_EXPORT extern const char* const PGM_FLASH_DENSITY_NAMES[12];
VESSICK_EXPORT extern const char* const PGM_FLASH_VOLTAGE_NAMES[2];
VESSICK_EXPORT extern const char* const PGM_FLASH_DEVICE_KIND_NAMES[3];

// Device parameters (NPCF_PARAMETER_TYPE), argument data, CFF and tile kinds.
VESSICK_EXPORT extern const char* const PGMIO_PARAMETER_NAMES[79];
VESSICK_EXPORT extern const char* const PGMIO_ARG_TYPE_NAMES[35];
VESSICK_EXPORT extern const char* const PGMIO_CFF_TYPE_NAMES[9];
VESSICK_EXPORT extern const char* const PGMIO_TILE_TYPE_NAMES[19];

// Single texts of the flash-operation editor and the file-kind and on-chip flash names.
inline constexpr char PGM_BUS_WIDTH_1_1_1[] = "1-1-1";
inline constexpr char PGM_BUS_WIDTH_1_1[] = "1-1";
inline constexpr char PGM_OPEN_TEXT[] = "Open";
inline constexpr char PGM_LOAD_MEMORY_FILE_TEXT[] = "Load memory file";
inline constexpr char PGM_SYMBOL_CHARACTERS[] = "@+-# ";
inline constexpr char PGMIO_CDF_KIND_NAME[] = "Chain Description File";
inline constexpr char PGMIO_COF_KIND_NAME[] = "Conversion Setup File";
inline constexpr char PGMIO_CFM_NAME[] = "CFM";
inline constexpr char PGMIO_UFM_NAME[] = "UFM";

// Identifiers of the header data.
inline constexpr char PGMIO_NAME_TABLES_ID[] = "0b1a1da12ddbd344d622d90daca34391";
inline constexpr char PGMIO_MSG_TABLES_ID[] = "6cce5b0f6eb46318f0b4b4ba732abe91";

// Names of the programming enumeration kinds (PGM_ENUM_TYPE 0 region kinds, 1 on-chip
// flash sectors, 2 security options).  The tables are the programmer device catalogue's;
// these names refer to them.
inline const auto& PGMIO_REGION_KIND_NAMES = PGM_REGION_KIND_NAMES;
inline const auto& PGMIO_FLASH_SECTOR_NAMES = PGM_FLASH_SECTOR_NAMES;
inline const auto& PGMIO_SECURITY_OPTION_NAMES = PGM_SECURITY_OPTION_NAMES;

// Secure-device-manager commands, managers, settings, sections and template keys; row 0
// is "_INVALID__" and row 321 "_MAX__".
VESSICK_EXPORT extern const std::string PGMIO_SDM_NAMES[322];
