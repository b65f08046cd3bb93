// What the POF-family writer asks of a registered provider: a test provider that takes every
// write of PGMIO_POFIO::write_pof_file in place of the file writer, for callers whose tests
// watch what is written rather than the file.  Internal to the library; not exported.  Tests
// register doubles from the test folder.
//
// Threading: register before any file operation runs and withdraw after the last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;
class PGMIO_BITFIELD;
class PGMIO_PCF_FILE_INFO;
class PGMIO_PR_MASK;
class PGMIO_REGION_MASK;
class PGMIO_SENSITIVITY_MAP;
class ZUR_UROICE;

class PGMIO_POFIO_ENGINE
{
public:
    virtual ~PGMIO_POFIO_ENGINE() = default;
    virtual bool write_pof_file(const ZUR_UROICE* device, const std::string& kind, const FIO_PATH& target,
                                const PGMIO_BITFIELD* image, const std::string& device_name,
                                PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_MASK* pr_mask,
                                const PGMIO_REGION_MASK* sp_mask, std::vector<std::string>* asm_receipt,
                                std::uint32_t compression_ratio, bool cram_from_sec, bool compress,
                                std::uint32_t asc_mode_info) = 0;
};

// Registers the provider (null withdraws it) and returns the one it replaces.
PGMIO_POFIO_ENGINE* pgmio_register_pofio_engine(PGMIO_POFIO_ENGINE* engine);
PGMIO_POFIO_ENGINE* pgmio_pofio_engine();

// The constant sets that POF-family files of `device` are written and read with: null for a
// null device, for a device whose constant set is "NONE" and for one the installation has no
// sets for.
const std::vector<PGMIO_PCF_FILE_INFO*>* pgmio_pof_tree_list(const ZUR_UROICE* device);
