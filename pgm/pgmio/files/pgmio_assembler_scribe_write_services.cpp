// The library's own post-compilation services: the bitstream generator, the JTAG file writers
// and the post-compilation writers, behind the registered-provider seam.

#include "fio.h"
#include "pgmio_f2p.h"
#include "pgmio_jam.h"
#include "pgmio_jtag_outputs.h"
#include "pgmio_post_compile_services.h"
#include "pgmio_strict_preservation.h"
#include "pgmio_svf.h"

#include <memory>

// Forwards the post-compilation services to the library's own code: bitstream, flash and mask data
// to PGMIO_F2P and the strict-preservation code, JTAG files to the JAM and SVF writers, and
// programming files to the free writer functions. The methods keep no state of their own; they fix
// the arguments that callers of the services cannot choose. Callers reach them through
// pgmio_post_compile_services, which prefers a registered provider and falls back to one built-in
// object. A provider therefore has to be registered before the call that should use it.
bool PGMIO_POST_COMPILE_SERVICES::convert_sram_files(PGMIO_CCF& setup) const
{
    return PGMIO_F2P::convert_sram_files(setup);
}

void PGMIO_POST_COMPILE_SERVICES::create_max_flash_data(const PGMIO_BITFIELD* image, PGMIO_BITFIELD** out,
                                                        const ZUR_UROICE* device, bool auto_user_code) const
{
    PGMIO_F2P::create_max_flash_data(image, out, device, auto_user_code);
}

void PGMIO_POST_COMPILE_SERVICES::create_bitstream(PGMIO_F2P& f2p, PGM_CHAIN_ELEMENT* element,
                                                   std::vector<std::string>* receipt) const
{
    f2p.create_bitstream(element, receipt, nullptr);
}

bool PGMIO_POST_COMPILE_SERVICES::create_concatenated_bitstream(const std::vector<PGM_CHAIN_ELEMENT*>* chain,
                                                                std::deque<PGMIO_BIT_VECTOR*>& list,
                                                                PGMIO_CONFIG_SCHEME mode, PGMIO_CCF* setup) const
{
    return PGMIO_F2P::create_concatenated_bitstream(chain, list, false, false, mode, setup);
}

std::uint32_t PGMIO_POST_COMPILE_SERVICES::calculate_compression_ratio(const PGMIO_BITFIELD* image,
                                                                       const std::string& device_name,
                                                                       const std::deque<PGMIO_BIT_VECTOR*>& list) const
{
    return PGMIO_F2P::calculate_compression_ratio(image, device_name, list);
}

void PGMIO_POST_COMPILE_SERVICES::update_bitstream_count(const PGMIO_F2P& f2p, PGM_CHAIN_ELEMENT* element,
                                                         std::deque<PGMIO_BIT_VECTOR*>& list, PGMIO_CCF* setup) const
{
    // The same element fills both element parameters of the call, so through this service a count
    // is taken from and applied to one element only.
    f2p.update_bitstream_count(element, list, element, setup, false);
}

bool PGMIO_POST_COMPILE_SERVICES::create_hps_isw(const FIO_PATH& output, const std::string& names,
                                                 const ZUR_UROICE* device) const
{
    return PGMIO_F2P::create_hps_isw(output, names, device);
}

PGMIO_BITFIELD* PGMIO_POST_COMPILE_SERVICES::create_masked_bitfield(const ZUR_UROICE* device,
                                                                    const PGMIO_BITFIELD* image,
                                                                    const PGMIO_REGION_MASK* region_mask) const
{
    // The preservation bits are built for this one call from the device, so nothing is carried
    // over between devices. The pointer returned is passed on as it comes, without a copy made
    // here.
    const PGMIO_STRICT_PRESERVATION_BITS preservation(device);
    return preservation.create_masked_bitfield(image, region_mask);
}

bool PGMIO_POST_COMPILE_SERVICES::write_jam_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const
{
    PGMIO_JAM jam;
    return jam.create_output_file(chain, output, false);
}

bool PGMIO_POST_COMPILE_SERVICES::write_svf_file(std::vector<PGM_CHAIN_ELEMENT*>* chain, const FIO_PATH& output) const
{
    std::string tck;
    // Fills the clock string from the chain before the writer is made, since create_output_file
    // takes it as an argument.
    pgmio_get_max_tck_frequency(chain, tck);
    auto svf = std::make_unique<PGMIO_SVF>(0, false, 10000000, 4, false);
    return svf->create_output_file(chain, tck, output);
}

bool PGMIO_POST_COMPILE_SERVICES::write_programming_files(const FIO_PATH& base, PGMIO_FILE_OPTIONS* options,
                                                          bool cfg_variant, bool from_pof,
                                                          std::vector<std::string>* receipt,
                                                          const std::string& suffix) const
{
    return pgmio_write_programming_files(base, options, cfg_variant, from_pof, receipt, suffix);
}

bool PGMIO_POST_COMPILE_SERVICES::write_compiled_bitstream_files(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lists,
                                                                 PGMIO_CCF* setup, const ZUR_UROICE* device,
                                                                 std::vector<std::string>* receipt,
                                                                 std::uint32_t ratio) const
{
    return pgmio_write_compiled_bitstream_files(lists, setup, device, receipt, ratio);
}

namespace
{
// Returns a reference to the pointer itself, so that registration can assign through it. Null
// means that the built-in services answer.
const PGMIO_POST_COMPILE_SERVICES*& registered()
{
    static const PGMIO_POST_COMPILE_SERVICES* services = nullptr;
    return services;
}
}  // namespace

const PGMIO_POST_COMPILE_SERVICES& pgmio_post_compile_services()
{
    // The choice is made anew at each call. A reference kept from an earlier call goes on naming
    // the old provider after another is registered, so fetch it again rather than store it.
    static const PGMIO_POST_COMPILE_SERVICES own;
    return registered() != nullptr ? *registered() : own;
}

const PGMIO_POST_COMPILE_SERVICES* pgmio_register_post_compile_services(const PGMIO_POST_COMPILE_SERVICES* services)
{
    // The old provider is returned so that a caller can put it back afterwards. The slot does not
    // own what it points to: the provider must outlive its registration. No lock guards the slot,
    // so register while no other thread uses the services.
    const PGMIO_POST_COMPILE_SERVICES* old = registered();
    registered() = services;
    return old;
}
