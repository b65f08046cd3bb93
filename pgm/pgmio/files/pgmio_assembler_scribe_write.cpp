// The programming files of a compiled design, written once after compilation.

#include "pgmio_assembler_scribe.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_cpf_advanced_options.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "pgmio_image_sources.h"
#include "pgmio_jtag_outputs.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_post_compile_services.h"
#include "pgmio_post_message.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// The state of one write_all_files run.
struct SCRIBE_RUN
{
    // The references and pointers borrow the arguments of write_all_files, so a run must not
    // outlive that call, and nothing here frees them.
    const FIO_PATH& output;
    PGMIO_BITFIELD* image;
    const ZUR_UROICE* device;
    const std::string& device_name;
    PGMIO_FILE_OPTIONS* options;
    PGMIO_SENSITIVITY_MAP* map;
    std::vector<std::string>* receipt;
    bool gz;
    // Steps overwrite this with their own result, so a step that follows a failure has to test it
    // first, or the failure would be lost. It starts true so that a run without a SOF still goes
    // on.
    bool ok = true;

    // Returns the result instead of storing it in ok, so each caller decides what a failed write
    // stops. The device name and the receipt are the same for each file of the run.
    bool write(const PGMIO_POFIO& pofio, const FIO_PATH& path, const PGMIO_BITFIELD* what, PGMIO_SENSITIVITY_MAP* smap,
               const PGMIO_PR_MASK* pr_mask, const PGMIO_REGION_MASK* region_mask, bool compress,
               const PGMIO_READ_BACK& read_back = nullptr) const
    {
        return pofio.write_pof_file(path, what, device_name, smap, pr_mask, region_mask, receipt, 0, false, compress,
                                    0, read_back);
    }

    FIO_PATH named(const std::string& name) const
    {
        FIO_PATH path(output);
        path.set_base(name);
        return path;
    }
};

// The PR-POF id: a CRC-32 of the static MSF's bytes, least significant bit first.
constexpr std::uint32_t PGMIO_MSF_ID_CRC_START = 0x80000000u;
// The start value and this polynomial are shared by write_msf_files and
// calculate_crc32_for_a_given_file. Changing either constant changes both results together, which
// keeps them comparable for the same bytes.
constexpr std::uint32_t PGMIO_MSF_ID_CRC_POLY = 0xC8DF352Fu;

int user_family(const ZUR_UROICE* device) { return static_cast<int>(device->get_user_family_type()); }

// The device's own POF of a family-61 device, built by bitstream generation from the SOF.
bool write_quillstoke_pof(const SCRIBE_RUN& run)
{
    // The conversion gets its own options object, so its settings do not leak into the run's
    // options. Only the internal configuration option and the mode are taken from the run.
    auto options = std::make_unique<PGMIO_FILE_OPTIONS>();
    options->set_configuration_eprom(run.device_name);
    options->set_create_pof_file(true);
    auto advanced = std::make_unique<PGMIO_CPF_ADVANCED_OPTIONS>();
    FIO_PATH pof(run.output);
    pof.set_extension("pof");
    auto setup = std::make_unique<PGMIO_CCF>(pof, run.device_name, options.get(), 1, 0, false, 10.0, 1.0, false, true);
    setup->set_cpf_advanced_options(advanced.get());
    setup->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(14));
    setup->set_compiler_flow(true);
    setup->set_mem_map_file(false);
    setup->set_width(1);
    setup->set_n_pages(1);
    setup->set_page(0);
    setup->set_addr_scheme(0, PGMIO_PAGE_ADDRESS_MODE(0));
    setup->set_start_address(0, 0);
    // With the start address of 0, this gives page 0 the full 32-bit range, 0 to 0xFFFFFFFF.
    setup->set_end_address(0xFFFFFFFFu, 0);
    setup->set_page_table(0, 0);
    setup->set_page_number(0, 0);
    setup->set_page_user_name("page_0", 0);
    FIO_PATH sof(run.output);
    sof.set_extension("sof");
    // The SOF just written is read back; one that cannot be read has its reader's message.
    if (!setup->add_sof_file(&sof, 0, 0, 0))
        return false;
    setup->set_internal_configuration_option(run.options->get_internal_configuration_option());
    const int mode = static_cast<int>(run.options->get_mode());
    if (mode == 17 || mode == 18)
        setup->set_compress_bitstream(0, 0, 0);
    const bool ok = pgmio_post_compile_services().convert_sram_files(*setup);
    // The setup was handed plain pointers to the two option objects, so it is destroyed while both
    // still exist. Keep it declared after them, because the early return above relies on the same
    // order.
    setup.reset();
    return ok;
}

// Takes one of two routes: a family-61 device has its POF converted from the SOF on disk, while
// any other device has flash data built from the image in memory. True means only that the run may
// go on, not that a file was written.
bool write_pld_pof(const SCRIBE_RUN& run)
{
    const int mode = static_cast<int>(run.options->get_mode());
    if (user_family(run.device) == 61)
    {
        // In these two modes no POF is made and the answer is still true. With family 61 and mode
        // 19, for example, run.ok stays true and the programming files that follow are still
        // attempted.
        if (mode == 19 || mode == 7)
        {
            pgmio_debug_print("Do not support QX POF generation for dual images configuration mode.");
            return true;
        }
        return write_quillstoke_pof(run);
    }
    PGMIO_POFIO pofio(run.device, "pof");
    PGMIO_BITFIELD* flash = nullptr;
    // The service hands its result back through the pointer, which starts null so that a call that
    // makes nothing is noticed below. The unique_ptr then owns the data on each way out.
    pgmio_post_compile_services().create_max_flash_data(run.image, &flash, run.device,
                                                        run.options->get_use_auto_usercode());
    std::unique_ptr<PGMIO_BITFIELD> owned(flash);
    if (!owned)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(run.named(run.output.base()).fullpath() + ".pof"));
        return false;
    }
    return run.write(pofio, run.output, owned.get(), nullptr, nullptr, nullptr, run.gz);
}

// The run is const here, so a missing map or a failed write leaves run.ok alone and only costs the
// .smh file and its receipt line.
void write_sensitivity_map(const SCRIBE_RUN& run)
{
    const std::uint32_t id = pgmio_compute_sensitivity_id(reinterpret_cast<const char*>(run.image->get_base_address()),
                                                          static_cast<int>(run.image->get_bit_size()));
    PGMIO_SENSITIVITY_MAP_DATA* data = run.map->get_data();
    if (data == nullptr || !run.map->get_definition()->create_asd_data(data, id))
        return;
    FIO_PATH smh(run.output);
    smh.set_extension("smh");
    // The receipt gets a line only after the file was written. An id of 0x1A2B gives "SEU
    // sensitivity ID = 0x00001A2B ; " and the path. The formatted part is always 34 characters, so
    // it fits the buffer.
    if (data->get_bytes() != nullptr && pgmio_write_smh_hex(run.output, data))
    {
        char line[64];
        std::snprintf(line, sizeof line, "SEU sensitivity ID = 0x%08X ; ", id);
        run.receipt->push_back(line + smh.fullpath());
    }
}

// Writes the static mask first, then the region masks, then the second mask. Each write tests
// run.ok, so the first failure stops the rest, and a run that has already failed writes none of
// them.
void write_msf_files(SCRIBE_RUN& run, const PGMIO_PR_DATA& pr)
{
    const PGMIO_POFIO pofio(run.device, "msf");
    // MSF files are compressed whatever the run's gz says, unless the configuration switch is on.
    // With gz false and the switch off, compress is true; with the switch on, it follows gz.
    const bool compress = cfg_is_on("pgmio_pr_disable_compression", false) ? run.gz : true;
    run.image->set_pr_regions_vertical_overlap(pr.get_pr_regions_vertical_overlap());
    if (const PGMIO_PR_MASK* mask = pr.get_static_mask())
    {
        const FIO_PATH path = run.named(mask->get_name());
        // The id is the CRC of the file's bytes as this write committed them, taken as they are
        // read back before the file takes its name; without the file it stays as it was.
        std::uint32_t crc = PGMIO_MSF_ID_CRC_START;
        // Tells a real CRC from the untouched start value: if the write never calls back, no id is
        // set.
        bool read_back = false;
        if (run.ok)
            run.ok = run.write(pofio, path, run.image, run.map, mask, nullptr, compress,
                               [&](const unsigned char* data, std::size_t size) {
                                   // The length is in bits, so 4096 bytes are passed as 32768. The
                                   // 8ull factor makes the product 64 bits wide, so a large file
                                   // does not overflow it.
                                   crc = ASHERBYL::lsb_calculate_crc32(data, 0, 8ull * size, crc, PGMIO_MSF_ID_CRC_POLY,
                                                                       false, true);
                                   read_back = true;
                               });
        // An id that is already valid is kept. The new one goes into the image before the region
        // and second masks are written, because those writes take the same image.
        if (run.ok && read_back && !run.image->get_prpof_id_valid())
            run.image->set_prpof_id(crc);
    }
    // The cast is there only to call the accessor on a const object; the list is just read. Null
    // entries are skipped without counting as failures.
    for (const PGMIO_PR_MASK* mask : const_cast<PGMIO_PR_DATA&>(pr).get_region_masks())
        if (run.ok && mask != nullptr)
            run.ok = run.write(pofio, run.named(mask->get_name()), run.image, run.map, mask, nullptr, compress);
    if (const PGMIO_PR_MASK* mask = pr.get_second_mask(); mask != nullptr && run.ok)
        run.ok = run.write(pofio, run.named(mask->get_name()), run.image, run.map, mask, nullptr, compress);
    if (pr.get_revision_data() != nullptr)
        PGMIO_INTERNAL_ERROR("Not ready for this yet");
}

void write_psm_files(SCRIBE_RUN& run, const PGMIO_PRESERVATION_DATA& preservation)
{
    const PGMIO_POFIO pofio(run.device, "psm");
    // Entry 0 is never written, so a list of none or one entry produces no file.
    for (std::size_t i = 1; i < preservation.size(); ++i)
    {
        const PGMIO_REGION_MASK* mask = preservation[i];
        if (!run.ok || mask == nullptr)
            continue;
        // Each mask gets its own masked bitfield, freed at the end of the pass, and run.image is
        // what it is made from. A null result skips that mask and leaves run.ok true. Unlike the
        // MSF files, these follow the run's gz setting.
        std::unique_ptr<PGMIO_BITFIELD> masked(
            pgmio_post_compile_services().create_masked_bitfield(run.device, run.image, mask));
        if (masked)
            run.ok = run.write(pofio, run.named(mask->get_name()), masked.get(), run.map, nullptr, mask, run.gz);
    }
}

std::string lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Owns the frames of all lanes and deletes them on each return path. It must not be copied, since
// two copies would delete the same frames.
struct FRAME_LISTS
{
    std::vector<std::deque<PGMIO_BIT_VECTOR*>> lists;
    ~FRAME_LISTS()
    {
        for (auto& list : lists)
            for (PGMIO_BIT_VECTOR* frame : list)
                delete frame;
    }
};

// Turns off the bitstream kinds the device does not support (warning for each requested
// one); true when any bitstream or configuration-device kind remains.
bool bitstream_kinds_remain(PGMIO_FILE_OPTIONS* o, const PGMIO_SUPPORTED_FILE& supported)
{
    // The options are changed in place, so later steps that read them see only the kinds that are
    // left.
    if (!supported.is_supported(PGMIO_KIND_POF, "pof"))
        o->set_create_pof_file(false);
    if (!supported.is_supported(PGMIO_KIND_RBF, "rbf"))
        o->set_create_rbf_file(false);
    if (!supported.is_supported(PGMIO_KIND_DAT, "dat"))
        o->set_create_dat_file(false);
    if (!supported.is_supported(PGMIO_KIND_HEX, "hexout"))
        o->set_create_hex_file(false);
    if (!supported.is_supported(PGMIO_KIND_TTF, "ttf"))
        o->set_create_ttf_file(false);
    // The PFL and FLHEX kinds are counted but not filtered above, so a request for one of them
    // alone still answers true.
    return o->create_pof_file() || o->create_pfl_file() || o->create_ttf_file() || o->create_rbf_file() ||
           o->create_flhex_file() || o->create_hex_file() || o->create_dat_file();
}

// Bitstreams and configuration-device files.
void write_bitstream_files(SCRIBE_RUN& run, const PGMIO_PCF_FILE_INFO& file_info)
{
    PGMIO_FILE_OPTIONS* options = run.options;
    const PGMIO_POST_COMPILE_SERVICES& services = pgmio_post_compile_services();
    PGMIO_SUPPORTED_FILE supported(run.device, options);
    PGMIO_F2P f2p(run.device, run.device_name);
    f2p.set_pgm_mode(options->get_mode());

    // Lower-casing lets "AUTO" and "Auto" match the test below. The lower-case name is also the
    // one used for the later device lookups.
    std::string eprom = lower(options->get_configuration_eprom());
    bool auto_used = false;
    if (eprom == "auto")
    {
        pgmio_debug_print("AUTO is selected");
        std::string buffer;
        file_info.get_default_cfg_dev(run.device->get_user_family_type(), options->get_mode(), &buffer);
        if (buffer.empty())
            PGMIO_INTERNAL_ERROR("buffer.size() > 0");
        eprom = buffer;
        // The chosen device replaces "auto" in the options, so the later writers see a real name.
        // After this only auto_used remembers that the choice was automatic.
        options->set_configuration_eprom(eprom);
        options->set_use_compression(true);
        auto_used = true;
    }

    PGMIO_CCF setup(run.output, eprom, options, 1, 0, false, 10.0, 1.0, false, true);
    setup.set_compiler_flow(true);
    setup.set_width(1);
    setup.set_n_pages(1);
    setup.set_page(0);
    setup.set_passive_prog_mode(options->get_mode());

    // This works on the run's own image and has to come before the chain element takes it. In
    // write_all_files the SOF, MSF and PSM files are written earlier, so they get the image
    // without this step.
    pgmio_swap_meab_ram_columns(run.device, run.image);

    auto owned = std::make_unique<PGM_CHAIN_ELEMENT>(nullptr);
    PGM_CHAIN_ELEMENT* element = owned.get();
    element->set_device_full_name(run.device_name);
    // The element joins the setup only if it was created. If either step fails, the unique_ptr
    // still owns the element and frees it on the return below.
    run.ok = PGM_CHAIN_ELEMENT::create_chain_element(element, run.device, run.image, false) &&
             setup.add_chain_element(element, 0xFFFFFFFFu, 0, PGMIO_CCF::CURRENT_PAGE);
    if (!run.ok)
        return;
    owned.release();  // the setup's now
    if (element->get_bv_list() != nullptr)
        PGMIO_INTERNAL_ERROR("element->get_bv_list() == NULL");

    if (run.ok && options->create_pof_file())
    {
        // An unknown configuration device is refused here, before any frames are generated.
        if (ZUR_UROICE_INDEX::lookup_device(eprom) == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(eprom));
            run.ok = false;
            return;
        }
        setup.set_base_local_update(run.image->is_local_update());
        setup.set_base_remote_update(run.image->is_remote_update());
        setup.set_page(0);
        setup.set_page_number(0, 0);
        setup.set_use_compression(static_cast<bool>(options->get_option_value(PGMIO_PCF_OPTIONS_ENUM(28))));
    }

    // Having no kind left to write is not a failure: run.ok stays true and the caller goes on.
    if (!bitstream_kinds_remain(options, supported))
        return;

    FRAME_LISTS kept;
    std::uint32_t ratio = 0;
    bool lanes_ok = true;
    const std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
    // The width was set to 1 above, so this is a single pass. A failing lane ends the loop, but
    // its list is still moved into kept, so frames it already made are freed. The ratio passed on
    // is that of the last lane.
    for (unsigned lane = 0; lane < setup.get_width() && lanes_ok; ++lane)
    {
        element->init_bv_list();
        services.create_bitstream(f2p, element, run.receipt);
        std::deque<PGMIO_BIT_VECTOR*> list;
        lanes_ok = services.create_concatenated_bitstream(&chain, list, options->get_mode(), &setup);
        if (lanes_ok)
        {
            ratio = services.calculate_compression_ratio(run.image, run.device_name, list);
            if (static_cast<int>(options->get_mode()) == 8)
                services.update_bitstream_count(f2p, element, list, &setup);
        }
        kept.lists.push_back(std::move(list));
    }

    static const int auto_families[] = {7, 8, 9, 18, 45, 51, 54, 55};
    // This drops the POF only when the device was chosen automatically. With "auto", mode 0 and
    // family 45, the block after the write is skipped while kinds such as RBF are still written. A
    // device named by the caller keeps its POF.
    if (auto_used && static_cast<int>(options->get_mode()) == 0)
        for (int family : auto_families)
            if (user_family(run.device) == family)
                options->set_create_pof_file(false);

    if (!lanes_ok)
    {
        run.ok = false;
        return;
    }
    run.ok = services.write_compiled_bitstream_files(kept.lists, &setup, run.device, run.receipt, ratio);
    if (run.ok && options->create_pof_file())
    {
        // A null here is an internal error and not a user message: the POF option can only have
        // been turned off since the first lookup, so if it is still on, that lookup found the
        // device.
        const ZUR_UROICE* eprom_device = ZUR_UROICE_INDEX::lookup_device(eprom);
        if (eprom_device == nullptr)
            PGMIO_INTERNAL_ERROR("eprom_device != NULL");
        const int family = static_cast<int>(eprom_device->get_family_type());
        // All three flags are assigned, which also clears earlier settings, and at most one ends
        // up true. Family 34, for example, sets only the CFI one.
        options->set_create_brannow_hex(family == 58);
        options->set_create_cfi_hex(family == 34);
        options->set_create_asc_hex(family == 10);
        run.ok = services.write_programming_files(run.output, options, true, true, run.receipt, "");
    }
}
}  // namespace

// The image is not used. The answer comes from the same helper as in write_bitstream_files, so the
// caller's options lose the unsupported kinds here too.
bool PGMIO_ASSEMBLER_SCRIBE::continue_for_create_bitstream(const PGMIO_BITFIELD*, PGMIO_FILE_OPTIONS* file_options,
                                                           PGMIO_SUPPORTED_FILE* supported)
{
    PGMIO_ASSERT(file_options != nullptr && supported != nullptr);
    return bitstream_kinds_remain(file_options, *supported);
}

std::uint32_t PGMIO_ASSEMBLER_SCRIBE::calculate_crc32_for_a_given_file(FIO_PATH path)
{
    SUITE_FILE_ISTREAM in(path.fullpath());
    if (!in)
        PGMIO_INTERNAL_ERROR("FIO_FILE_SYSTEM::exists(path.fullpath().c_str())");
    // Read in pieces: the file's size, whatever it claims, never sizes an allocation.
    std::vector<char> piece(64 * 1024);
    std::uint32_t crc = PGMIO_MSF_ID_CRC_START;
    // The last short read ends the stream, but its bytes are still counted and added before the
    // loop tests again. A file of 150000 bytes is read as 65536, 65536 and 18928. An empty file
    // returns the start value.
    while (in)
    {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const std::streamsize got = in.gcount();
        if (got > 0)
            crc = ASHERBYL::lsb_calculate_crc32(reinterpret_cast<const unsigned char*>(piece.data()), 0, 8ull * got,
                                                crc, PGMIO_MSF_ID_CRC_POLY, false, true);
    }
    return crc;
}

// The order matters: the image gets its settings before the first write, the SOF comes before the
// device POF that may read it back, and the MSF step may set an id in the image before the
// bitstreams are made. The caller's options are changed along the way.
void PGMIO_ASSEMBLER_SCRIBE::write_all_files(const FIO_PATH& output, PGMIO_BITFIELD* image,
                                             const std::string& device_name, PGMIO_FILE_OPTIONS* file_options,
                                             PGMIO_SENSITIVITY_MAP* sensitivity_map, const PGMIO_PR_DATA* pr_data,
                                             const PGMIO_PRESERVATION_DATA* preservation_data,
                                             std::vector<std::string>* asm_receipt)
{
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(device_name);
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    if (file_options == nullptr)
        PGMIO_INTERNAL_ERROR("file_options != NULL");
    if (asm_receipt == nullptr)
        PGMIO_INTERNAL_ERROR("asm_receipt != NULL");
    PGMIO_FILE_OPTIONS* options = file_options;

    // Regression output widens the request: a device POF also brings a JBC file, and a SOF also
    // brings an RBF file. This has to precede the gz line below, which reads the option set here.
    if (is_regression_test_output(output))
    {
        options->set_use_gz_compression(true);
        if (options->create_pld_pof_file())
        {
            cfg_set_on("pgmio_gz_compress_jbc");
            options->set_create_jbc_file(true);
        }
        if (options->create_sof_file())
            options->set_create_rbf_file(true);
    }
    const bool gz = options->get_use_gz_compression() || cfg_is_on("pgmio_gz_compress_files", false);
    if (image == nullptr)
        return;

    // A map without a definition is treated as no map, because write_sensitivity_map uses the
    // definition without testing it. The device name is set before the definition is asked for.
    if (sensitivity_map != nullptr)
    {
        sensitivity_map->set_device_name(device_name);
        if (sensitivity_map->get_definition() == nullptr)
            sensitivity_map = nullptr;
    }
    if (options->get_use_auto_usercode())
        image->set_auto_usercode(device);
    if (options->get_on_chip_compression())
        image->set_on_chip_cmp(true);
    image->set_prog_mode(options->get_mode());

    // Built only now because it copies the map pointer and the gz flag, both of which are final at
    // this point.
    SCRIBE_RUN run{output, image, device, device_name, options, sensitivity_map, asm_receipt, gz};
    const int mode = static_cast<int>(options->get_mode());
    const int family = user_family(device);
    bool sof_failed = false;
    if (options->create_sof_file())
    {
        const PGMIO_POFIO pofio(device, "sof");
        if (cfg_is_on("PGMIO_WRITE_PR_OPTIONS_BITS_FOR_SOF", false))
            image->write_pr_options_bits_for_sof(device);
        // The excluded modes 19 and 7 are the same two for which write_pld_pof makes no family-61
        // POF.
        if (family == 61 && mode != 19 && mode != 7)
            image->write_qx_icb_data_for_sof(options->get_internal_configuration_option());
        run.ok = run.write(pofio, output, image, sensitivity_map, nullptr, nullptr, gz);
        sof_failed = !run.ok;
    }
    // A failed SOF must skip this step: its result would overwrite run.ok and hide the failure,
    // and the family-61 route needs the SOF on disk.
    if (!sof_failed && options->create_pld_pof_file())
        run.ok = write_pld_pof(run);

    const bool suppressed = cfg_is_on("pgmio_suppress_f2p_after_compile", false);
    if (sensitivity_map != nullptr)
        write_sensitivity_map(run);
    if (pr_data != nullptr)
        write_msf_files(run, *pr_data);
    if (preservation_data != nullptr)
        write_psm_files(run, *preservation_data);

    const PGMIO_PCF_FILE_INFO* file_info = pgmio_first_pcf_file_info(device, "device->get_pcf_info() != NULL");
    if (file_info == nullptr)
        PGMIO_INTERNAL_ERROR("tree_list != NULL");
    const PGMIO_POST_COMPILE_SERVICES& services = pgmio_post_compile_services();
    bool bitstreams = true;
    // Disabled and suppressed both turn off the programming files and the bitstreams without
    // failing the run. A failed run leaves bitstreams true and is caught by the test of run.ok
    // further down.
    if (!file_info->get_enable_f2p())
    {
        pgmio_debug_print("F2P Automatically Disabled");
        bitstreams = false;
    }
    else if (suppressed)
    {
        bitstreams = false;
    }
    else if (run.ok)
    {
        // Family 61 takes two calls: one without the POF, then one with the "_pof" suffix if the
        // first succeeded and a POF was requested. Other families do it in one call, with the POF
        // request as an argument.
        if (family == 61)
        {
            run.ok = services.write_programming_files(output, options, false, false, asm_receipt, "");
            if (run.ok && options->create_pld_pof_file())
                run.ok = services.write_programming_files(output, options, false, true, asm_receipt, "_pof");
        }
        else
        {
            run.ok = services.write_programming_files(output, options, false, options->create_pld_pof_file(),
                                                      asm_receipt, "");
        }
    }

    if (bitstreams && !options->create_pld_pof_file())
    {
        if (!run.ok)
            return;
        // Bitstreams are skipped only when the device has the flow flag and its information record
        // sets skip_fbgen. A device without a record still gets them.
        const PGMIO_DEVICE_INFO* info = device->get_info();
        if (!(device->get_fbgen_flow() && info != nullptr && info->skip_fbgen))
            write_bitstream_files(run, *file_info);
    }

    // This depends only on run.ok and the file names, so it also runs when the bitstreams were
    // disabled or suppressed.
    if (run.ok && !options->get_hps_file_names().empty())
        services.create_hps_isw(output, options->get_hps_file_names(), device);
}

void PGMIO_ASSEMBLER_SCRIBE::write_all_files(FIO_PATH sof_path, const std::string& device_name,
                                             std::string& core_list, PGMIO_FILE_OPTIONS* file_options,
                                             std::vector<std::string>* asm_receipt)
{
    auto element = std::make_unique<PGM_CHAIN_ELEMENT>(nullptr);
    element->set_path(FIO_PATH(sof_path.fullpath()));
    // A SOF that cannot be loaded, or that yields no bitfield, ends the call with no file written
    // and the receipt untouched.
    if (!PGM_CHAIN_ELEMENT::create_chain_element(element.get(), true, nullptr, false,
                                                 PGMIO_CONFIG_SCHEME(0), false,
                                                 false))
        return;
    if (element->get_bitfield() == nullptr)
        return;
    // The other overload changes the image it is given, so it gets a copy and the element keeps
    // its own bitfield. An empty core_list leaves the copy's list as loaded.
    auto copy = std::make_unique<PGMIO_BITFIELD>(*element->get_bitfield(), 0);
    if (!core_list.empty())
        copy->set_core_list(core_list);
    FIO_PATH output(sof_path);
    // The extension is removed because the other overload takes a bare output path. The three null
    // arguments skip the sensitivity map, MSF and PSM steps.
    output.set_extension("");
    write_all_files(output, copy.get(), device_name, file_options, nullptr, nullptr, nullptr, asm_receipt);
}
