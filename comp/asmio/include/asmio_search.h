// The assembler's entry into the I/O library: the setting object of one architecture group.
//
// The assembler walks the architecture groups of its database one at a time and asks
// asmio_search_for_arch_groups for an object that turns the atoms of that group into
// configuration settings.  The entry picks a pair of factories by the device's base family (an
// MIO factory for buffers, I/O registers, delay chains, termination and clock selection, then a
// DQS factory for DQS groups, leveling and FIFOs, asked only when the MIO factory has nothing)
// and returns the first object.
//
// Every function returns a new object derived from ASM_ARCH_GROUP, or null when the library has
// no class for the group's type.  The caller owns the object and deletes it through its virtual
// destructor.  chip and path are handed on unchanged to the constructors that read them; the
// bool of the base-family-8 factories tells user family 8 (true) from 18 (false).
// All run on the assembler's thread.
#pragma once

#include "quessa_export.h"

class ASM_ARCH_GROUP;
class ASMDB_ARCH_GROUP_BASE;
class CDB_CHIP_DB_ENTRY;
class FIO_PATH;

// The only entry the assembler uses.
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                           const CDB_CHIP_DB_ENTRY* chip, const FIO_PATH* path);

// The factories the entry asks, by base family.
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                               const CDB_CHIP_DB_ENTRY* chip, const FIO_PATH* path);
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                               const CDB_CHIP_DB_ENTRY* chip, const FIO_PATH* path);
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_w5_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                                  const CDB_CHIP_DB_ENTRY* chip,
                                                                  const FIO_PATH* path);
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_jebrov_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                                      const CDB_CHIP_DB_ENTRY* chip,
                                                                      const FIO_PATH* path, bool user_family_8);
QUESSA_EXPORT ASM_ARCH_GROUP* asmio_search_for_jebrov_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group,
                                                                      const CDB_CHIP_DB_ENTRY* chip,
                                                                      const FIO_PATH* path, bool user_family_8);
