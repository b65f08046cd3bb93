// What the post-compilation writers (PGMIO_ASSEMBLER_SCRIBE::write_all_files and the JTAG-file
// outputs) ask of the bitstream generator, the strict-preservation masks and the JTAG file
// writers, as one interface that a provider may register.  Without one, the calls go to
// PGMIO_F2P, PGMIO_STRICT_PRESERVATION_BITS, PGMIO_JAM, PGMIO_SVF and the library's own writers;
// members those classes do not offer yet report "not available: CLASS::member".  Internal to the
// library; tests register
// doubles from the test folder.
//
// Threading: register before a write starts and withdraw after it ends.
#pragma once

#include "pgmio_pcf_enums.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FIO_PATH;
class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;
class PGMIO_BITFIELD;
class PGMIO_CCF;
class PGMIO_F2P;
class PGMIO_FILE_OPTIONS;
class PGMIO_REGION_MASK;
class ZUR_UROICE;

class PGMIO_POST_COMPILE_SERVICES
{
public:
    virtual ~PGMIO_POST_COMPILE_SERVICES() = default;

    // ---- Bitstream generation (PGMIO_F2P)
    virtual bool convert_sram_files(PGMIO_CCF& setup) const;
    virtual void create_max_flash_data(const PGMIO_BITFIELD* image, PGMIO_BITFIELD** out, const ZUR_UROICE* device,
                                       bool auto_user_code) const;
    virtual void create_bitstream(PGMIO_F2P& f2p, PGM_CHAIN_ELEMENT* element,
                                  std::vector<std::string>* receipt) const;
    virtual bool create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                               std::deque<PGMIO_BIT_VECTOR*>& list, PGMIO_CONFIG_SCHEME mode,
                                               PGMIO_CCF* setup) const;
    virtual std::uint32_t calculate_compression_ratio(const PGMIO_BITFIELD* image, const std::string& device_name,
                                                      const std::deque<PGMIO_BIT_VECTOR*>& list) const;
    virtual void update_bitstream_count(const PGMIO_F2P& f2p, PGM_CHAIN_ELEMENT* element,
                                        std::deque<PGMIO_BIT_VECTOR*>& list, PGMIO_CCF* setup) const;
    virtual bool create_hps_isw(const FIO_PATH& output, const std::string& names, const ZUR_UROICE* device) const;

    // ---- Strict preservation: the image masked by `mask` (new, the caller owns it), or null.
    virtual PGMIO_BITFIELD* create_masked_bitfield(const ZUR_UROICE* device, const PGMIO_BITFIELD* image,
                                                   const PGMIO_REGION_MASK* mask) const;

    // ---- JTAG files of a chain: STAPL text, byte code or ISC by the extension of `output`
    // (PGMIO_JAM), and SVF (PGMIO_SVF with the chain's maximum TCK).
    virtual bool write_jam_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const;
    virtual bool write_svf_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const;

    // ---- The post-compilation writers of write_all_files
    virtual bool write_programming_files(const FIO_PATH& base, PGMIO_FILE_OPTIONS* options, bool cfg_variant,
                                         bool from_pof, std::vector<std::string>* receipt,
                                         const std::string& suffix) const;
    virtual bool write_compiled_bitstream_files(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lists,
                                                PGMIO_CCF* setup, const ZUR_UROICE* device,
                                                std::vector<std::string>* receipt, std::uint32_t ratio) const;
};

// The provider in use (the library's own when none is registered).
const PGMIO_POST_COMPILE_SERVICES& pgmio_post_compile_services();
// Registers `services` (null: back to the library's own); returns the one registered before.
const PGMIO_POST_COMPILE_SERVICES* pgmio_register_post_compile_services(const PGMIO_POST_COMPILE_SERVICES* services);
