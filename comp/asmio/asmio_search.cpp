// The entry and its factories.  The setting classes they create come with their own modules;
// until a factory's classes are here it reports that it is not available rather than answer
// "no class for this group", which the assembler would take as a real answer.
#include "asmio_search.h"

#include "quessa_internal_error.h"

ASM_ARCH_GROUP* asmio_search_for_arch_groups(const ASMDB_ARCH_GROUP_BASE*, const CDB_CHIP_DB_ENTRY*, const FIO_PATH*)
{
    ASMIO_INTERNAL_ERROR("not available: asmio_search_for_arch_groups");
}

ASM_ARCH_GROUP* asmio_search_for_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE*, const CDB_CHIP_DB_ENTRY*,
                                                 const FIO_PATH*)
{
    ASMIO_INTERNAL_ERROR("not available: asmio_search_for_mio_arch_groups");
}

ASM_ARCH_GROUP* asmio_search_for_jebrov_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE*, const CDB_CHIP_DB_ENTRY*,
                                                        const FIO_PATH*, bool)
{
    ASMIO_INTERNAL_ERROR("not available: asmio_search_for_jebrov_dqs_arch_groups");
}
