// Maintained by hand after the option-bit library's numbering; the master copy of the numbers
// is include/npcf_enums_auto.h.
#ifndef NPCF_NAMES_AUTO_H
#define NPCF_NAMES_AUTO_H

extern const char* const NPCF_BLOCK_NAMES[73];
extern const char* const NPCF_DYN_DATA_NAMES[37];
extern const char* const NPCF_OB_DATA_NAMES[357];
extern const char* const NPCF_PARAMETER_NAMES[79];
extern const char* const NPCF_ARG_TYPE_NAMES[35];

#endif
