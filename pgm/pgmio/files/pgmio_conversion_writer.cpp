// The conversion writer: configuration-device images with their automatic RPD files and map
// checksum, and the single-stream outputs (TTF, RBF, HEX, FIF, DAT) of page 0.
#include "pgmio_conversion_writer.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fandle_device_grammar_mgr.h"
#include "fio.h"
#include "gfpdb.h"
#include "pgm_chain_element.h"
#include "pgmio_asc_mapping.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_brannow_mapping.h"
#include "pgmio_ccf.h"
#include "pgmio_ccf_precheck_internal.h"
#include "pgmio_cfi_mapping.h"
#include "pgmio_conversion_services.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "pgmio_fif_interface.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_hash_signature.h"
#include "pgmio_hex_writer.h"
#include "pgmio_image_sources.h"
#include "pgmio_internal_configuration_mapping.h"
#include "pgmio_jtag_info.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_msg.h"
#include "pgmio_name_tables.h"
#include "pgmio_old_cfg_dev_mapping.h"
#include "pgmio_options.h"
#include "pgmio_output_file.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_pofio_services.h"
#include "pgmio_post_message.h"
#include "pgmio_raw_writers.h"
#include "pgmio_written_checks.h"
#include "qtl.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace pgmio_conversion_families;

namespace
{
// Turns the logical pages of a conversion setup into its output files. The entry function opens a
// replacement batch and calls write_conversion_files, which first makes the configuration-device
// image: it resolves the device, creates a flash mapping, adds one block per page and writes the
// resulting images with their RPD files. The single-stream files, or else the DAT dump, are then
// made from the first page after a boot page. The setup is shared and changed on the way: its
// current page is set before page data is built. The batch is committed only at the end.
typedef std::deque<PGMIO_BIT_VECTOR*> LANE;


// Hands out the slot by reference, so that the registering function can assign to it. While it is
// null, write_single_stream_files uses the library's own FIF writer.
PGMIO_FIF_ENGINE*& fif_engine()
{
    static PGMIO_FIF_ENGINE* engine = nullptr;
    return engine;
}

// Same scheme as the FIF slot; null here means that pgmio_create_flash_mapping goes straight to
// the mapping of the device family.
PGMIO_CONVERSION_MAPPING_SOURCE*& mapping_source()
{
    static PGMIO_CONVERSION_MAPPING_SOURCE* source = nullptr;
    return source;
}

// Expands %s and %d by hand, so a long name is not cut by a fixed buffer; only the number goes
// through one. Inserted text is not scanned again, so a percent sign within a name is kept. For
// example "%s_flash%d_auto.rpd" with "out" and 2 gives "out_flash2_auto.rpd".
std::string format(const char* fmt, const std::string& a, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d", n);
    std::string out;
    for (const char* p = fmt; *p != '\0'; ++p)
    {
        if (p[0] == '%' && p[1] == 's')
        {
            out += a;
            ++p;
        }
        else if (p[0] == '%' && p[1] == 'd')
        {
            out += text;
            ++p;
        }
        else
            out += *p;
    }
    return out;
}

// A file beside the output named from setup names: false after the file error when the name is
// not one part of a path.  A name of one part is an entry of the output's folder, whatever that
// folder's path: the write walks the folder and makes the file in what it opened.
bool sibling_path(const FIO_PATH& output, const std::string& filename, FIO_PATH& result)
{
    // A NUL inside the name is refused like a slash, because a C string would end there and name
    // another file. Block names from the mapping reach this test too: a block called "a/b" stops
    // the write instead of reaching into a subfolder.
    if (filename.empty() || filename.find('/') != std::string::npos || filename.find('\0') != std::string::npos ||
        filename == "." || filename == "..")
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(output.full_directory() + filename));
        return false;
    }
    // Starting from a copy of the output keeps its folder; only the last part of the path changes.
    // On refusal the result is left as the caller passed it.
    result = output;
    result.set_filename(filename);
    return true;
}

std::string ratio_text(std::uint32_t ratio)
{
    // Zero stands for no ratio and adds nothing to the receipt line. With 45 the RBF line reads
    // "Raw Binary File , Compression Ratio = 45 ; " followed by the path.
    if (ratio == 0)
        return "";
    char text[48];
    std::snprintf(text, sizeof text, " , Compression Ratio = %u", ratio);
    return text;
}

// The target device of the conversion with, for a database serial flash, the device and the
// constant set made for it.
struct EPROM
{
    // Points at `created` for a database flash and at the catalogue's device otherwise, so never
    // delete through it. In the first case it is valid only as long as `created` is.
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<ZUR_UROICE> created;
    // Filled only for a database flash, and only when constants were asked for. When it stays
    // null, pgmio_create_flash_mapping falls back to the device's own record 0.
    std::unique_ptr<PGMIO_PCF_FILE_INFO> pcf;
    // Null tells that the device came from the catalogue; sizes are then read from constant
    // records instead of the database density.
    const GFPDB_QSPI_FLASH* db_flash = nullptr;
};

// False after EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE when the catalogue has no device of the
// setup's name.
bool resolve_eprom(PGMIO_CCF& setup, EPROM& eprom, bool with_constants)
{
    const std::string name = setup.get_file_options()->get_configuration_eprom();
    eprom.db_flash = pgmio_conversion_database_flash(setup);
    if (eprom.db_flash != nullptr)
    {
        eprom.created.reset(ZUR_UROICE_INDEX::create_new_asc_device(name));
        // The name was just found in the flash database, so failing to make a device for it is an
        // internal error and not a refusal of the user's setup.
        PGMIO_ASSERT(eprom.created != nullptr);
        eprom.device = eprom.created.get();
        // pgmio_create_flash_mapping passes false, since it already holds its constant set and
        // wants only the family of the device.
        if (with_constants)
            eprom.pcf.reset(pgmio_create_database_flash_pcf(eprom.db_flash->get_density_in_bytes()));
        return true;
    }
    eprom.device = ZUR_UROICE_INDEX::lookup_device(name);
    if (eprom.device == nullptr)
    {
        pgmio_post_message(zur_uroice_msg_device_refused(name, true));
        return false;
    }
    return true;
}

// Gives null for a missing device, a device without constant sets, a missing list or an index past
// its end. Callers must test the result; they decide whether null is a user message or an internal
// error.
const PGMIO_PCF_FILE_INFO* pcf_record(const ZUR_UROICE* device, unsigned index)
{
    if (device == nullptr || !pgmio_device_has_pcf_info(*device))
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*device);
    return list != nullptr && list->size() > index ? (*list)[index] : nullptr;
}

// Bits of one device: the database density, else the bit count of constant record 0 (serial
// devices) or 1 (others).  False after EPGMIO_UNSUPPORTED_DEVICE when the device's constant
// sets have no such record.
bool device_bit_size(const EPROM& eprom, std::uint64_t& bits)
{
    if (eprom.db_flash != nullptr)
    {
        // The density is in bytes while sizes here are in bits: a flash of 16777216 bytes gives
        // 134217728 bits.
        bits = 8 * eprom.db_flash->get_density_in_bytes();
        return true;
    }
    const bool asc = static_cast<int>(eprom.device->get_family_type()) == FAMILY_ASC;
    const PGMIO_PCF_FILE_INFO* record = pcf_record(eprom.device, asc ? 0 : 1);
    if (record == nullptr)
    {
        pgmio_post_message(zur_uroice_msg_device_refused(eprom.device->get_name(), false));
        return false;
    }
    bits = record->get_device_bit_count();
    return true;
}

bool write_rpd(const FIO_PATH& path, const unsigned char* bytes, std::uint64_t bits, unsigned first_skipped,
               unsigned n_skipped, bool little_endian)
{
    // The file writer takes a 32-bit bit count, so the 64-bit value is checked before the cast
    // drops its upper half. The limit is one bit short of 512 MiB.
    PGMIO_ASSERT(bits <= PGMIO_MAX_BLOCK_BITS);
    // The writer's last flag has the opposite sense to the setup's little-endian option, hence the
    // negation.
    return pgmio_write_rpd_file(path, bytes, static_cast<unsigned>(bits), first_skipped, n_skipped, !little_endian);
}

// The automatic RPD files of the images.
bool write_auto_rpd_files(PGMIO_CCF& setup, const EPROM& eprom, PGMIO_FLASH_MAPPING& mapping,
                          const std::vector<PGMIO_BITFIELD*>& images, std::uint32_t used_bytes,
                          std::uint32_t gap_address, std::uint32_t gap_size, const FIO_PATH& output)
{
    const int family = static_cast<int>(eprom.device->get_family_type());
    const int user_family = static_cast<int>(eprom.device->get_user_family_type());
    const bool little_endian = setup.get_rpd_little_endian();
    const std::string base = output.base();
    bool result = true;
    // An on-chip configuration flash goes through both parts of this function: the whole image
    // here, then one file per block below. Serial devices use this part alone, and for other
    // families the function writes nothing and answers true. Note that the two tests read
    // different family numbers of the device.
    if (family == FAMILY_ASC || user_family == FAMILY_QUILLSTOKE)
    {
        if (images.empty())
            PGMIO_INTERNAL_ERROR("pof_bitfields.size() > 0");
        const std::uint64_t n = setup.get_final_cascaded_asc_count();
        std::uint64_t m = 0;
        if (!device_bit_size(eprom, m))
            return false;
        for (std::size_t k = 0; k < images.size() && result; ++k)
        {
            const PGMIO_BITFIELD* image = images[k];
            if (image == nullptr)
                PGMIO_INTERNAL_ERROR("asc_bitfield != NULL");
            // The first image keeps the plain base name and later ones are numbered from 1: "out",
            // "out_1", "out_2".
            const std::string stem = k == 0 ? base : format("%s_%d", base, static_cast<int>(k));
            const unsigned char* data = nullptr;
            std::uint64_t size = 0;
            // When a POF is made, the image holds the flash bytes itself. Otherwise, as for a JIC,
            // they are taken from its SEC bitfield, and the size must come from the same object as
            // the data.
            if (setup.get_file_options()->create_pof_file())
            {
                data = image->get_base_address();
                size = image->get_bit_size();
            }
            else
            {
                const PGMIO_SEC_BITFIELD* sec = image->get_sec_bitfield();
                if (sec == nullptr)
                    PGMIO_INTERNAL_ERROR("asc_sec_bitfield != NULL");
                data = sec->get_base_address();
                size = sec->get_bit_size();
            }
            // The start of each device is computed below as a byte offset, so a size that is not a
            // whole number of bytes would put the later devices at a wrong place.
            if (m % 8 != 0)
                PGMIO_INTERNAL_ERROR("(device_bit_size % 8) == 0");
            // The image must be exactly the cascaded devices laid end to end. With n = 2 and m =
            // 134217728 its size must be 268435456 bits, and the second device then starts at byte
            // 16777216.
            if (n * m != size)
                PGMIO_INTERNAL_ERROR("(cascaded_count * device_bit_size) == bitfield_size");
            for (std::uint64_t l = 1; l <= n && result; ++l)
            {
                // A single device gives "out_auto.rpd"; in a cascade each device has its own file,
                // "out_flash1_auto.rpd" and so on, counted from 1.
                const std::string name =
                    n == 1 ? stem + "_auto.rpd" : format("%s_flash%d_auto.rpd", stem, static_cast<int>(l));
                FIO_PATH path;
                if (!sibling_path(output, name, path))
                    return false;
                std::uint64_t length = size;
                if (user_family != FAMILY_QUILLSTOKE)
                {
                    // Trims the file of a serial device to the used part of the flash. On-chip
                    // flash skips this and starts from the full image size.
                    length = pgmio_auto_rpd_bits(used_bytes, k, n, m, l);
                }
                // Keeps the read inside the image: from the start of device l only size - (l - 1)
                // * m bits are left.
                length = std::min(length, size - (l - 1) * m);
                result = write_rpd(path, data + (l - 1) * m / 8, length, 0, 0, little_endian);
            }
        }
    }
    if (result && user_family == FAMILY_QUILLSTOKE)
    {
        if (images.size() != 1)
            PGMIO_INTERNAL_ERROR("pof_bitfields.size() == 1");
        const PGMIO_BITFIELD* image = images[0];
        if (image == nullptr || image->get_base_address() == nullptr)
            PGMIO_INTERNAL_ERROR("bitfield != NULL");
        // The block files below are cut from one image by addresses within one device, so a
        // cascade has no meaning here and is refused with a message.
        if (setup.get_final_cascaded_asc_count() != 1)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
                "configuration device " + eprom.device->get_name() + " cannot be cascaded"));
            return false;
        }
        std::uint64_t m = 0;
        if (!device_bit_size(eprom, m))
            return false;
        if (m % 8 != 0)
            PGMIO_INTERNAL_ERROR("(device_bit_size % 8) == 0");
        if (m != image->get_bit_size())
            PGMIO_INTERNAL_ERROR("device_bit_size == bitfield->get_bit_size()");
        // The block list is read from the mapping attached to the image itself, so the addresses
        // belong to the bytes being cut.
        const PGMIO_SEC_BITFIELD* sec = image->get_sec_bitfield();
        PGMIO_FLASH_MAPPING* own = sec != nullptr ? sec->get_flash_mapping() : nullptr;
        if (own == nullptr)
            PGMIO_INTERNAL_ERROR("list");
        // Walks the block kinds by their numeric values, so a new kind is covered only if its
        // value lies between these two.
        for (int kind = PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK; kind <= PGMIO_FLASH_MAPPING::PGMIO_HEX_BLOCK && result;
             ++kind)
            for (const PGMIO_LOGICAL_ADDR_DATA* block : own->get_block_list(kind))
            {
                std::string name = base + "_" + block->get_name() + "_auto.rpd";
                // The whole file name goes to lower case, the output's base name included: base
                // "Top" and block "CFM0" give "top_cfm0_auto.rpd". The lambda takes an unsigned
                // char because tolower is undefined for negative values other than EOF.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                FIO_PATH path;
                if (!sibling_path(output, name, path))
                    return false;
                const std::uint64_t start = block->get_start_address();
                const std::uint64_t bits = block->get_size();
                // The start address counts bytes and the block size counts bits, so the size is
                // rounded up to bytes before they are added. A block at byte 1000 with 20 bits
                // ends at 1003, which must not pass the device size in bytes. The sum is in 64
                // bits and cannot wrap.
                if (start + (bits + 7) / 8 > (m + 7) / 8)
                {
                    pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path.fullpath()));
                    return false;
                }
                unsigned first = 0;
                unsigned count = 0;
                const std::uint64_t a = gap_address;
                const std::uint64_t g = gap_size;
                // Moves the gap from image addresses to offsets within the block. With a = 100 and
                // g = 50, a block starting at 120 skips its first 30 bytes, one at 200 skips none,
                // and one at 40 skips 50 bytes from offset 60. A gap of size zero leaves both
                // values at zero.
                if (g != 0)
                {
                    if (start > a)
                        count = a + g > start ? static_cast<unsigned>(a + g - start) : 0;
                    else
                    {
                        first = static_cast<unsigned>(a - start);
                        count = static_cast<unsigned>(g);
                    }
                }
                result = write_rpd(path, image->get_base_address() + start, bits, first, count, little_endian);
                if (!result)
                    break;
            }
    }
    (void)mapping;
    return result;
}

// The stream of page 0 for the single-stream outputs; null after a failure.
PGMIO_BIT_VECTOR* single_stream(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, unsigned first_entry, PGMIO_CCF& setup,
                                int mode)
{
    // The caller owns the stream returned. The page must exist and not be null; first_entry is 1
    // when a boot page comes before page 0.
    PGMIO_ASSERT(pages.size() > first_entry && pages[first_entry] != NULL);
    const std::vector<LANE> lanes = pgmio_page_lanes(pages[first_entry]);
    if (mode == 8)
    {
        // The page data is built for the setup's current page, which the image loop may have left
        // at the last page, so it is set back to 0 first.
        setup.set_page(0);
        PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
        if (!pgmio_create_bitslice_page_data(lanes, &raw, setup, false, 0))
        {
            // A block may have been handed out even though the call failed, and nothing owns it
            // yet.
            delete raw;
            return nullptr;
        }
        std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
        PGMIO_ASSERT(block != nullptr);
        if (block->get_size() % 8 == 0 && block->get_data() != nullptr)
            block->change_endian(PGMIO_LOGICAL_ADDR_DATA::PGMIO_EXTERNAL_ENDIAN);
        const std::uint32_t used = block->get_n_bits_used();
        // The sum is taken in 64 bits, so a large offset cannot wrap and slip past the check. It
        // guarantees that the copy below stays inside the block.
        PGMIO_ASSERT(std::uint64_t(block->get_offset()) + used <= block->get_size());
        // Only the used bits go into the stream: a block of 1024 bits with offset 64 and 800 used
        // bits gives a stream of 800 bits, read from bit 64 on.
        auto* stream = new PGMIO_BIT_VECTOR(used, true, PGMIO_GENERAL_BV_FRAME);
        if (used > 0 && block->get_data() != nullptr)
            PGMIO_BIT_VECTOR::reverse_bit_copy(block->get_data(), block->get_offset(), stream->get_base_address(), 0,
                                               used, true);
        return stream;
    }
    PGMIO_ASSERT(!lanes.empty());
    // Outside mode 8 the stream is made from lane 0 alone. The flash HEX option changes how it is
    // stitched, which is why write_single_stream_files keeps that file apart from the others.
    return PGMIO_BIT_VECTOR::reverse_byte_stitch(lanes[0], setup.get_file_options()->create_flhex_file());
}

void add_line(std::vector<std::string>* receipt, const std::string& line)
{
    // A null receipt means that the caller wants no summary; the files are written all the same.
    if (receipt != nullptr)
        receipt->push_back(line);
}

FIO_PATH writer_target(const FIO_PATH& output, const char* wanted)
{
    FIO_PATH target = output;
    // The test looks for the wanted text anywhere in the extension and minds its case: "top.rbf"
    // is kept, while "top.bin" and "top.RBF" become "top.rbf". The receipt, the signature and the
    // clash check rely on this path, so it has to agree with the one the raw writers use.
    if (target.extension().find(wanted) == std::string::npos)
        target.set_extension(wanted);
    return target;
}

// The HEX writers keep the output name and add "hexout" only to a name without extension.
FIO_PATH hex_target(const FIO_PATH& output)
{
    FIO_PATH target = output;
    if (target.extension().empty())
        target.set_extension("hexout");
    return target;
}

// False after EPGMIO_INVALID_CONVERSION_SETTING when two outputs of the setup would be written
// to one file (an output name carrying another output's extension), so that neither is lost.
bool outputs_apart(const PGMIO_FILE_OPTIONS& options, const FIO_PATH& output)
{
    std::vector<std::pair<std::string, std::string>> targets;  // kind, path
    if (options.create_pof_file() || options.create_pfl_file())
    {
        // When both kinds are selected the JIC extension wins, as it does in
        // write_conversion_files. The leading dot is dropped because the kind also appears in
        // messages.
        const FIO_EXTENSION_TYPE type = options.create_pfl_file() ? FIO_JIC_EXT : FIO_POF_EXT;
        const std::string kind = FIO_EXTENSION_TYPE_INFO::get_extension_string(type).substr(1);
        FIO_PATH image = output;
        image.set_extension(kind);
        targets.emplace_back(kind, image.fullpath());
    }
    const bool single_stream = options.create_ttf_file() || options.create_rbf_file() ||
                               options.create_flhex_file() || options.create_hex_file();
    if (options.create_ttf_file())
        targets.emplace_back("TTF", writer_target(output, "ttf").fullpath());
    if (options.create_rbf_file())
        targets.emplace_back("RBF", writer_target(output, "rbf").fullpath());
    if (options.create_flhex_file() || options.create_hex_file())
        targets.emplace_back("HEX", hex_target(output).fullpath());
    // A DAT file counts only when no single-stream file is selected, since write_conversion_files
    // makes it only then.
    if (!single_stream && options.create_dat_file())
        targets.emplace_back("DAT", output.fullpath());
    // Compares each pair of targets once by full path. With output "top.pof", a POF and a HEX file
    // clash: the POF goes to "top.pof", and the HEX writer keeps a name that already has an
    // extension.
    for (std::size_t i = 0; i < targets.size(); ++i)
        for (std::size_t j = i + 1; j < targets.size(); ++j)
            if (targets[i].second == targets[j].second)
            {
                pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
                    "the " + targets[i].first + " file and the " + targets[j].first +
                    " file would both be written to " + targets[i].second));
                return false;
            }
    return true;
}

// TTF, RBF, HEX and FIF of page 0.
bool write_single_stream_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, unsigned first_entry, PGMIO_CCF& setup,
                               std::vector<std::string>* receipt, std::uint32_t ratio, const FIO_PATH& output)
{
    PGMIO_FILE_OPTIONS* options = setup.get_file_options();
    // TTF, RBF and HEX are written from one shared stream, and a flash HEX file needs it stitched
    // differently, so the combination is refused before the stream is made.
    if (options->create_flhex_file() &&
        (options->create_ttf_file() || options->create_rbf_file() || options->create_dat_file() ||
         options->create_hex_file()))
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "a flash HEX file cannot be made together with TTF, RBF, DAT or HEX files"));
        return false;
    }
    std::unique_ptr<PGMIO_BIT_VECTOR> stream(
        single_stream(pages, first_entry, setup, static_cast<int>(options->get_mode())));
    if (stream == nullptr)
        return false;
    if (options->create_ttf_file())
    {
        if (!pgmio_write_ttf_file(output, stream.get()))
            return false;
        add_line(receipt, "Tabular Text File ; " + writer_target(output, "ttf").fullpath());
    }
    // Stays 0 unless both an RBF and a FIF are asked for; the same value then goes to both
    // writers, so that the FIF refers to the RBF written here.
    std::uint32_t crc = 0;
    if (options->create_rbf_file())
    {
        if (options->create_fif_file())
        {
            crc = ASHERBYL::lsb_calculate_crc32(stream->get_base_address(), 0, stream->get_bit_size(), 0, 0xC8DF352Fu,
                                                false, true);
            pgmio_debug_print("RBF crc32 = 0x%08X bit_size = %d", crc, static_cast<int>(stream->get_bit_size()));
            // The RBF writer is given 16 as the place of the CRC, which itself takes 4 bytes, so
            // the stream needs at least 160 bits. A CRC of 0 is not held to this length.
            if (crc != 0 && stream->get_bit_size() < 8 * (16 + 4))
            {
                pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
                    "the bitstream is too short to carry the fault-injection CRC"));
                return false;
            }
        }
        // The report's digest is of the bytes this write committed, not of what the name holds later.
        QTL_MD5 digest;
        // Stays an empty function unless a signature is wanted. The callback holds a reference to
        // the local digest, so the digest must outlive the write and is complete only once that
        // call has returned.
        PGMIO_READ_BACK read_back;
        if (options->create_signature_file())
            read_back = [&digest](const unsigned char* data, std::size_t size) { digest.update(data, size); };
        if (!pgmio_write_rbf_file(output, stream.get(), options->get_use_gz_compression(), crc, 16, read_back))
            return false;
        const FIO_PATH rbf = writer_target(output, "rbf");
        add_line(receipt, "Raw Binary File" + ratio_text(ratio) + " ; " + rbf.fullpath());
        if (options->create_signature_file())
            pgmio_write_signature_file(rbf, digest.hex_digest(), &setup, 0);
    }
    if (options->create_flhex_file() || options->create_hex_file())
    {
        if (!pgmio_write_bitstream_hex_file(output, stream.get(), options))
            return false;
        add_line(receipt, "Hexadecimal (Ulvek-format) File ; " + hex_target(output).fullpath());
    }
    if (options->create_fif_file())
    {
        if (setup.is_bitstream_cmp_enabled(0, 0, 0))
        {
            pgmio_debug_print("FIF does not support compressed rbf");
            return false;
        }
        // The FIF writer works on the frames of lane 0, not on the stitched stream; a page without
        // lanes gives it an empty list.
        const LANE lane0 = pages[first_entry]->get_n_lanes() > 0 ? pages[first_entry]->get_lane(0) : LANE();
        // The answer of a registered engine is final: after a failure there is no second try with
        // the library's own writer.
        if (fif_engine() != nullptr)
            return fif_engine()->pgmio_fif_write(output, lane0, &setup, crc);
        return PGMIO_FIF_INTERFACE::pgmio_fif_write(output, lane0, &setup, crc);
    }
    return true;
}

// The label of a frame in the DAT dump.
std::string dat_label(const PGMIO_BIT_VECTOR& frame)
{
    std::string label;
    const std::uint32_t block = frame.get_fbgen_block_type();
    // The bounds keep the index inside the name table, and block type 0 counts as no FBGEN name.
    // Both limits in this function must follow their tables when those change.
    if (block > 0 && block < 73)
        label = std::string("FBGEN ") + PGMIO_BLOCK_NAMES[block];
    const int kind = static_cast<int>(frame.get_type());
    if (kind >= 0 && kind < 19)
    {
        // With both names known the label joins them as "FBGEN X (Y)"; with one of them it is that
        // name alone. Equal labels matter to write_dat_file, which numbers frames by them.
        if (label.empty())
            label = PGMIO_BIT_VECTOR_TYPE_NAMES[kind];
        else
            label += std::string(" (") + PGMIO_BIT_VECTOR_TYPE_NAMES[kind] + ")";
    }
    if (label.empty())
        label = "UNKNOWN FRAME (both PGMIO and FBGEN)";
    return label;
}

// The ICD DAT dump of lane 0 of page 0, written whole.
bool write_dat_file(const LANE& lane, std::vector<std::string>* receipt, std::uint32_t ratio, const FIO_PATH& output)
{
    int per_line = cfg_get_int_value("PGMIO_DAT_BYTE_COUNT_PER_LINE", 2);
    // Other widths fall back to 2 without a message, so a bad configuration value does not fail
    // the dump.
    if (per_line != 1 && per_line != 2 && per_line != 4 && per_line != 8 && per_line != 16)
        per_line = 2;
    char* text = nullptr;
    std::size_t text_size = 0;
    // The dump is gathered in memory so that the target is replaced in one step or not at all. The
    // C library allocates the buffer, and `text` and `text_size` are reliable only after a flush
    // or close; that is why fclose comes before the replacement and free after it.
    FILE* memory = open_memstream(&text, &text_size);
    bool ok = memory != nullptr;
    std::string previous;
    int index = 0;
    // Frames are printed from the last to the first. Counting down from size and reading k - 1
    // keeps the unsigned index from wrapping, and an empty lane prints nothing.
    for (std::size_t k = lane.size(); ok && k > 0; --k)
    {
        const PGMIO_BIT_VECTOR* frame = lane[k - 1];
        if (frame == nullptr)
            continue;
        const std::string label = dat_label(*frame);
        // Counts within a run of equal labels only: labels A, A, B, A get the indexes 0, 1, 0, 0.
        // Null frames are skipped and do not break a run.
        index = label == previous ? index + 1 : 0;
        previous = label;
        const unsigned n_bytes = frame->get_bit_size() / 8;
        char title[512];
        std::snprintf(title, sizeof title, "%s - Index %d - %u Bytes", label.c_str(), index, n_bytes);
        ok = ASHERBYL::print_dat_file(memory, frame->get_base_address(), n_bytes, static_cast<unsigned>(per_line),
                                      title);
    }
    // Closing flushes the last text, so running out of memory may show only here and must count as
    // a failure.
    if (memory != nullptr && std::fclose(memory) != 0)
        ok = false;
    std::string refused;
    if (ok)
        ok = pgmio_replace_file(output.fullpath(), text, text_size, {}, &refused);
    std::free(text);
    if (!ok)
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(output.fullpath(), refused)));
    // This receipt line is added after a failure too, with its own wording, unlike the lines of
    // the single-stream files.
    add_line(receipt, std::string(ok ? "ICD DAT File" : "Fail to generate ICD DAT File") + ratio_text(ratio) + " ; " +
                          output.fullpath());
    return ok;
}

// The mode word, the FPGA's dummy clocks and the option-3 scan over the chains.
struct CHAIN_FACTS
{
    // False means that no lane of any page has a device chain; the mode word then leaves out the
    // mode and sets a separate bit.
    bool found = false;
    bool advanced = false;
    // Dummy clocks by data width (x1, x4) and flash size (128, 256). They stay 0 when the first
    // device or its info is missing.
    std::uint8_t x1_128 = 0, x1_256 = 0, x4_128 = 0, x4_256 = 0;
};

CHAIN_FACTS scan_chains(PGMIO_CCF& setup)
{
    CHAIN_FACTS facts;
    for (unsigned page = 0; page < setup.get_n_pages(); ++page)
        for (unsigned lane = 0; lane < setup.get_width(); ++lane)
        {
            const std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(lane, page);
            if (chain.empty())
                continue;
            // Only the first non-empty chain sets the facts, and of it only the first element;
            // later chains are scanned just for missing bitfields.
            if (!facts.found)
            {
                facts.found = true;
                const PGM_CHAIN_ELEMENT* first = chain.front();
                facts.advanced = first != nullptr && first->is_advanced_family();
                const PGMIO_DEVICE_INFO* info =
                    first != nullptr && first->get_device() != nullptr ? first->get_device()->get_info() : nullptr;
                if (info != nullptr)
                {
                    facts.x1_128 = info->spi_dummy_clk_x1_128mb;
                    facts.x1_256 = info->spi_dummy_clk_x1_256mb;
                    facts.x4_128 = info->spi_dummy_clk_x4_128mb;
                    facts.x4_256 = info->spi_dummy_clk_x4_256mb;
                }
            }
            for (const PGM_CHAIN_ELEMENT* element : chain)
                if (element == nullptr || element->get_bitfield() == nullptr)
                {
                    // One element without a bitfield is enough to switch on option 3 in the
                    // setup's file options, so the scan can stop. The facts are already complete
                    // here, because they are taken before the elements of the first chain are
                    // looked at.
                    setup.get_file_options()->set_option_value(PGMIO_PCF_OPTIONS_ENUM(3), true);
                    return facts;
                }
        }
    return facts;
}

// The images of the mapping written as POF or JIC files, with the map checksum; the count of
// images visited.
bool write_images(PGMIO_CCF& setup, const EPROM& eprom, PGMIO_FLASH_MAPPING& mapping,
                  const std::vector<PGMIO_BITFIELD*>& images, const PGMIO_POFIO& pofio, const std::string& name,
                  const CHAIN_FACTS& facts, std::vector<std::string>* receipt, std::uint32_t ratio,
                  const FIO_PATH& output, unsigned& visited)
{
    const int mode = static_cast<int>(setup.get_file_options()->get_mode());
    bool result = true;
    unsigned suffix = 0;
    visited = 0;
    for (std::size_t c = 0; c < images.size() && result; ++c)
    {
        const PGMIO_BITFIELD* image = images[c];
        if (image == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("block != NULL");
            break;
        }
        FIO_PATH path = output;
        std::string device_name = name;
        // The first image keeps the output's name and later ones get a suffix. For a plain image,
        // a dual CFI pair and another plain image after the first, the names are "out", "out_1",
        // "out_1_lower" or "out_1_upper", and "out_2". The halves of a pair do not raise the
        // number, and they take their device name from the SEC bitfield.
        if (c > 0)
        {
            const PGMIO_SEC_BITFIELD* sec = image->get_sec_bitfield();
            std::string base = output.base();
            if (sec != nullptr && sec->get_pfl_dual_cfi())
            {
                device_name = sec->get_device_name();
                if (suffix > 0)
                    base += "_" + std::to_string(suffix);
                base += sec->get_pfl_dual_cfi_lower_word() ? "_lower" : "_upper";
            }
            else
            {
                ++suffix;
                base += "_" + std::to_string(suffix);
            }
            path.set_base(base);
        }
        const ZUR_UROICE* named = ZUR_UROICE_INDEX::lookup_device(device_name);
        const std::uint32_t cascaded = setup.get_final_cascaded_asc_count();
        // A cascade of serial devices is written as the name with its count, such as "X*2". The
        // catalogue is asked before this, because it is looked up by the plain name.
        if (named != nullptr && static_cast<int>(named->get_family_type()) == FAMILY_ASC && cascaded > 1)
            device_name = format("%s*%d", device_name, static_cast<int>(cascaded));

        // Size of the serial flash in bits, used below only to pick the dummy clocks. It stays 0
        // for other families.
        std::uint64_t h = 0;
        if (static_cast<int>(eprom.device->get_family_type()) == FAMILY_ASC)
        {
            if (eprom.db_flash != nullptr)
                h = 8 * eprom.db_flash->get_density_in_bytes();
            else
            {
                const PGMIO_PCF_FILE_INFO* record = pcf_record(eprom.device, 0);
                if (record == nullptr)
                    PGMIO_INTERNAL_ERROR("tree_list != NULL");
                h = record->get_device_bit_count();
            }
        }
        unsigned dummy = 0;
        if (mode == 7)
            dummy = h < 0x10000000ull ? facts.x1_128 : facts.x1_256;
        else if (mode == 13)
            dummy = h < 0x10000000ull ? facts.x4_128 : facts.x4_256;
        if ((mode == 7 || mode == 13) && setup.get_mem_map_file())
        {
            char text[512];
            std::snprintf(text, sizeof text,
                          "\n\nConfiguration device: %s\nConfiguration mode: %s\nQuad-Serial configuration device "
                          "dummy clock cycle: %d",
                          device_name.c_str(), mode == 13 ? "Active Serial x4" : "Active Serial", static_cast<int>(dummy));
            mapping.append_map_file_text(text);
        }
        // Bits 0 to 4 hold the mode, 0x20 marks a found chain of a family that is not advanced,
        // 0x40 is set in each case, bits 9 to 12 hold the dummy clocks and 0x2000 tells that no
        // chain was found. Mode 13 with an advanced device and 10 dummy clocks gives 0x144D; no
        // chain at all gives 0x2040. The mask on the dummy clocks keeps them out of bit 13.
        const std::uint32_t mode_word = (facts.found ? (static_cast<std::uint32_t>(mode) & 0x1Fu) : 0u) |
                                        (facts.found && !facts.advanced ? 0x20u : 0u) | 0x40u |
                                        ((dummy & 0xFu) << 9) | (facts.found ? 0u : 0x2000u);
        result = pofio.write_pof_file(path, image, device_name, nullptr, nullptr, nullptr, receipt, ratio, false, false,
                                      mode_word);

        std::uint32_t checksum = 0;
        if (image->get_base_address() != nullptr)
        {
            // Cuts the cascade count off again, since "X*2" is not a catalogue name; a name
            // without a star is kept whole. If the lookup still fails, the device of the POF
            // writer is used for the checksum.
            const std::string plain = device_name.substr(0, device_name.find('*'));
            const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(plain);
            checksum = image->get_checksum(device != nullptr ? device : pofio.get_device(), true, false);
        }
        else if (image->get_sec_bitfield() != nullptr)
            checksum = image->get_sec_bitfield()->get_checksum();
        else
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("pof_bitfield->get_sec_bitfield() != 0");
            break;
        }
        // The mapping carries the sum over the images, so this has to happen before
        // write_conversion_files closes the map file.
        mapping.set_data_checksum(mapping.get_data_checksum() + checksum);
        ++visited;
    }
    return result;
}

// A JIC carries the flash image for a flash loader in the FPGA named by the setup: only the
// mappings of flashes behind a loader (serial configuration devices, CFI flash, on-chip
// configuration flash) make that image, and the loader FPGA must have a JIC form.  False after
// a message naming what refuses it; `loader` receives the loader FPGA.
bool jic_possible(const PGMIO_CCF& setup, const EPROM& eprom, int mode, const ZUR_UROICE** loader)
{
    const int family = static_cast<int>(eprom.device->get_user_family_type());
    // Mode 14 is let through because pgmio_create_flash_mapping checks the family for that mode
    // and has its own message for it.
    if (mode != 14 && (family == FAMILY_ZPD1 || family == FAMILY_ZPD2 || family == FAMILY_BRANNOW))
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "configuration device " + eprom.device->get_name() +
            " is not programmed through a flash loader: no JIC file is made for it"));
        return false;
    }
    *loader = ZUR_UROICE_INDEX::lookup_device(*setup.get_hlpr_device());
    if (*loader == nullptr)
    {
        pgmio_post_message(msg_EPGMIO_UNSUPPORTED_DEVICE(*setup.get_hlpr_device()));
        return false;
    }
    const std::string kind = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_JIC_EXT).substr(1);
    // An empty tag list for the JIC kind means that the FPGA has no such file. The POFIO object is
    // made only to ask this, and the question is skipped when a POFIO engine is registered.
    if (pgmio_pofio_engine() == nullptr && PGMIO_POFIO(*loader, kind).get_ptag_list().empty())
    {
        pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
            "device " + (*loader)->get_name() + " cannot be a flash loader: it has no JIC file"));
        return false;
    }
    return true;
}

}  // namespace

// ---- Registered providers and the fault-injection entry

PGMIO_FIF_ENGINE* pgmio_register_fif_engine(PGMIO_FIF_ENGINE* engine)
{
    // The slot does not own the engine: the old one is handed back and not deleted, so the
    // registrant must keep the new one alive until it is withdrawn.
    PGMIO_FIF_ENGINE* old = fif_engine();
    fif_engine() = engine;
    return old;
}

PGMIO_CONVERSION_MAPPING_SOURCE* pgmio_register_conversion_mapping_source(PGMIO_CONVERSION_MAPPING_SOURCE* source)
{
    // Ownership is as for the FIF engine. The mappings a source creates are another matter:
    // write_conversion_files takes them over and deletes them.
    PGMIO_CONVERSION_MAPPING_SOURCE* old = mapping_source();
    mapping_source() = source;
    return old;
}

// ---- Shared helpers

std::vector<LANE> pgmio_page_lanes(const PGMIO_LOGICAL_PAGE* page)
{
    PGMIO_ASSERT(page != NULL);
    std::vector<LANE> lanes;
    // Only the frame pointers are copied, so the lanes must not be used after the page's frames
    // are gone.
    for (unsigned j = 0; j < page->get_n_lanes(); ++j)
        lanes.push_back(page->get_lane(j));
    return lanes;
}

std::uint64_t pgmio_auto_rpd_bits(std::uint64_t used_bytes, std::uint64_t k, std::uint64_t n, std::uint64_t m,
                                  std::uint64_t l)
{
    const std::uint64_t used_bits = used_bytes * 8;
    // Bits taken by earlier images and by earlier devices of this image; l counts from 1, and 0
    // would make the subtraction wrap. With 20000000 used bytes, n = 2 and m = 134217728, image 0
    // gives 134217728 bits for device 1 and 25782272 for device 2.
    const std::uint64_t before = k * n * m + (l - 1) * m;
    // The comparison comes first so that the unsigned subtraction cannot wrap. In the same
    // example, image 1 starts at bit 268435456, past the 160000000 used bits, so its devices get
    // the full m.
    return used_bits > before ? std::min(m, used_bits - before) : m;
}

const GFPDB_QSPI_FLASH* pgmio_conversion_database_flash(const PGMIO_CCF& setup)
{
    const PGMIO_FILE_OPTIONS* options = setup.get_file_options();
    // Null is no error here: it sends resolve_eprom to the device catalogue instead of the flash
    // database.
    if (options == nullptr || !options->create_pfl_file())
        return nullptr;
    const int mode = static_cast<int>(options->get_mode());
    if (mode != 7 && mode != 13)
        return nullptr;
    const std::string name = options->get_configuration_eprom();
    const GFPDB_QSPI_MGR database;
    if (!database.device_exist_in_db(name, true) || database.device_is_legacy(name, true))
        return nullptr;
    return database.get_flash(name, true);
}

PGMIO_PCF_FILE_INFO* pgmio_create_database_flash_pcf(std::uint64_t density_bytes)
{
    auto pcf = std::make_unique<PGMIO_PCF_FILE_INFO>();
    const std::uint64_t bits = 8 * density_bytes;
    auto* fields = new std::vector<PGMIO_PCF_FIELD*>();
    // The bit count is split into two 16-bit halves: 16777216 bytes are 0x08000000 bits, stored as
    // 0x0000 and 0x0800. The upper half holds sizes below 512 MiB, so a larger density must not be
    // passed.
    fields->push_back(new PGMIO_PCF_FIELD(0, 0, static_cast<std::uint16_t>(bits & 0xFFFFu),
                                          static_cast<std::uint16_t>(bits >> 16), 0xFFFFFFFFu, 0x100, 0));
    pcf->set_pcf_field_list(fields);
    // Has to agree with the length of the field list set above, which has one entry.
    pcf->set_n_fields(1);
    PGMIO_PCF_FILE_INFO::PTAG_MAP tags;
    tags["jic"] = {1, 2, 3, 35, 17, 26, 8};
    pcf->set_ptag_list(tags);
    const PGMIO_JTAG_CONSTANTS jtag(0, 0, 0, nullptr, 0);
    pcf->set_jtag_constants(&jtag);
    pcf->set_n_sid_values(1);
    pcf->set_prog_mode_mask(0x2080, 0);
    // The caller becomes the owner; resolve_eprom keeps the set in EPROM::pcf, which must stay
    // alive while a mapping made from it is in use.
    return pcf.release();
}

void pgmio_create_flash_mapping(PGMIO_CCF& setup, const ZUR_UROICE* eprom_device, PGMIO_FLASH_MAPPING** mapping,
                                const PGMIO_PCF_FILE_INFO* pcf)
{
    PGMIO_ASSERT(mapping != NULL && eprom_device != NULL);
    *mapping = nullptr;
    // A catalogue device comes without a constant set and gets its record 0. This may still be
    // null, and a registered source is asked even then; only the library's own mappings insist on
    // one.
    if (pcf == nullptr)
        pcf = pcf_record(eprom_device, 0);
    if (mapping_source() != nullptr)
    {
        *mapping = mapping_source()->create_mapping(setup, eprom_device, pcf);
        if (*mapping != nullptr)
            return;
    }
    // The device, its constant sets and the mode all come from the setup and the catalogue.
    if (pcf == nullptr)
    {
        pgmio_post_message(zur_uroice_msg_device_refused(eprom_device->get_name(), false));
        return;
    }
    const int mode = static_cast<int>(setup.get_file_options()->get_mode());
    if (mode == 14)
    {
        // Mode 14 is settled here by the user family alone and does not reach the switch below.
        if (static_cast<int>(eprom_device->get_user_family_type()) != FAMILY_QUILLSTOKE)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_ASM_MODE_FOR_DEVICE(eprom_device->get_name()));
            return;
        }
        // The flash's configuration block is built from the setup's internal configuration
        // options (PGMIO_CCF::set_internal_configuration_option).
        if (setup.get_internal_configuration_option() == nullptr)
        {
            pgmio_post_message(msg_EPGMIO_INVALID_CONVERSION_SETTING(
                "the setup gives no internal configuration options for device " + eprom_device->get_name()));
            return;
        }
        *mapping = new PGMIO_INTERNAL_CONFIGURATION_MAPPING(pcf);
        return;
    }
    pgmio_debug_print("Configuration EPROM is %s", setup.get_file_options()->get_configuration_eprom().c_str());
    EPROM eprom;
    // The device is resolved again only to read its user family. What is made here ends with this
    // function, so the mappings get `pcf`, which comes from the caller or the catalogue, and
    // nothing from this local object.
    if (!resolve_eprom(setup, eprom, false))
        return;
    // The family chosen here also fixes how the blocks are laid out later, so a new device family
    // needs a case of its own; without one it is refused and the mapping stays null.
    switch (static_cast<int>(eprom.device->get_user_family_type()))
    {
    case FAMILY_ASC:
        *mapping = new PGMIO_ASC_MAPPING(pcf);
        break;
    case FAMILY_ZPD1:
    case FAMILY_ZPD2:
        *mapping = new PGMIO_OLD_CFG_DEV_MAPPING(pcf);
        break;
    case FAMILY_ULVEK_CFI:
        *mapping = new PGMIO_CFI_MAPPING(pcf);
        break;
    case FAMILY_BRANNOW:
        *mapping = new PGMIO_BRANNOW_MAPPING(pcf);
        break;
    default:
        pgmio_post_message(msg_EPGMIO_UNRECOGNIZED_CONFIGURATION_DEVICE(eprom.device->get_name()));
        break;
    }
}

// ---- The writer

namespace
{
// Every file of the setup; `keep_written` tells that the files written stand although the
// conversion failed.
bool write_conversion_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, PGMIO_CCF& setup,
                            std::vector<std::string>* asm_receipt, std::uint32_t compression_ratio,
                            bool& keep_written)
{
    PGMIO_FILE_OPTIONS* options = setup.get_file_options();
    PGMIO_ASSERT(options != NULL);
    const unsigned n_pages = setup.get_n_pages();
    const int mode = static_cast<int>(options->get_mode());
    FIO_PATH output = setup.get_output_file();

    // The output is renamed before anything is derived from it, so that the clash check and the
    // writers below work with the PPB name.
    if (options->create_ppb_file())
    {
        const std::string name = output.filename();
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            output.set_filename(name.substr(0, dot));
        output.set_extension(FIO_PPB_EXT);
    }

    // A setup that asks for no file would convert to nothing and answer success.
    if (!options->create_pof_file() && !options->create_pfl_file() && !options->create_ttf_file() &&
        !options->create_rbf_file() && !options->create_flhex_file() && !options->create_hex_file() &&
        !options->create_dat_file())
    {
        pgmio_post_message(
            msg_EPGMIO_INVALID_CONVERSION_SETTING("no output file type is selected for " + output.fullpath()));
        return false;
    }
    if (!outputs_apart(*options, output))
        return false;

    // With the CMF register in use, one page more than the setup counts means that pages[0] is the
    // boot page. For 2 setup pages and 3 entries, page p is then found at pages[p + 1]; otherwise
    // it is at pages[p].
    const bool boot_page = setup.is_cmf_reg_used() && pages.size() == std::size_t(n_pages) + 1;
    const unsigned first_entry = boot_page ? 1 : 0;
    bool pof_ok = true;
    bool cant_fit = false;
    if (options->create_pof_file() || options->create_pfl_file())
    {
        pgmio_debug_print("Configuration EPROM is %s", options->get_configuration_eprom().c_str());
        if (!pgmio_ccf_configuration_device_named(setup, true))
            return false;
        EPROM eprom;
        if (!resolve_eprom(setup, eprom, true))
            return false;
        const ZUR_UROICE* loader = nullptr;
        if (options->create_pfl_file() && !jic_possible(setup, eprom, mode, &loader))
            return false;
        PGMIO_FLASH_MAPPING* raw_mapping = nullptr;
        pgmio_create_flash_mapping(setup, eprom.device, &raw_mapping, eprom.pcf.get());
        std::unique_ptr<PGMIO_FLASH_MAPPING> mapping(raw_mapping);
        if (mapping == nullptr)
            return false;  // the device or its mode was refused with a message

        // Comes before the prechecks and the image, so that option 3, which the scan may switch
        // on, is already set when they run.
        const CHAIN_FACTS facts = scan_chains(setup);
        unsigned visited = 0;
        if (setup.precheck_list() == 0)
        {
            bool result = true;
            // Lives outside the page loop because the mapping keeps only a plain pointer to it,
            // needed until the images have been written.
            std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> boot_block;
            if (boot_page)
            {
                setup.set_page(PGMIO_CCF::CCF_PAGE_CMF);
                PGMIO_LOGICAL_ADDR_DATA* block = nullptr;
                result = pgmio_create_bitslice_page_data(pgmio_page_lanes(pages[0]), &block, setup, true, 0);
                boot_block.reset(block);
                if (result)
                {
                    if (boot_block == nullptr)
                        PGMIO_INTERNAL_ERROR("page_data != 0");
                    boot_block->set_name("BOOT_INFO");
                    mapping->set_cmf_data_ptr(boot_block.get());
                }
            }
            // The setup's current page is moved along with the loop, since the page data is built
            // from it. The loop ends at the first failure, and blocks already added go away with
            // the mapping.
            for (unsigned p = 0; p < n_pages && result; ++p)
            {
                setup.set_page(p);
                PGMIO_ASSERT(pages.size() > first_entry + p);
                const std::vector<LANE> lanes = pgmio_page_lanes(pages[first_entry + p]);
                PGMIO_LOGICAL_ADDR_DATA* raw_block = nullptr;
                // Mode 14 needs the page laid out for on-chip flash and has its own builder; the
                // rest share the bitslice builder.
                result = mode == 14 ? pgmio_create_cfm_page_data(lanes, &raw_block, setup)
                                    : pgmio_create_bitslice_page_data(lanes, &raw_block, setup, true, 0);
                std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw_block);
                if (!result)
                    break;
                if (block == nullptr)
                    PGMIO_INTERNAL_ERROR("page_data != 0");
                if ((mode == 7 || mode == 13) && cfg_is_on("PGM_DUMP_RAW_RPD_PAGE", false))
                {
                    const std::string file =
                        block->get_name().empty()
                            ? format("%s_auto_page%d.rpd", output.base(), static_cast<int>(p))
                            : output.base() + "_auto_" + block->get_name() + "_page" + std::to_string(p) + ".rpd";
                    FIO_PATH path;
                    // Rounded up to whole bytes, as a block may end within one: 13 bits are
                    // written as 16. A failed dump fails the conversion like a failed output.
                    const std::uint64_t bits = (std::uint64_t(block->get_size()) + 7) / 8 * 8;
                    result = sibling_path(output, file, path) && block->get_data() != nullptr &&
                             write_rpd(path, block->get_data(), bits, 0, 0, setup.get_rpd_little_endian());
                    if (!result)
                        break;
                }
                // The block passes to the mapping here, so it must not be touched afterwards;
                // until then the unique_ptr frees it on an early exit.
                mapping->add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK, block.release());
            }
            if (result)
            {
                std::string kind = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_POF_EXT).substr(1);
                const ZUR_UROICE* pof_device = eprom.device;
                std::string name = options->get_configuration_eprom();
                if (options->create_pfl_file())
                {
                    // A POF names the configuration device itself, while a JIC is written for the
                    // loader FPGA and under that device's programming name. The loader was found
                    // by jic_possible, so it is not null here.
                    kind = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_JIC_EXT).substr(1);
                    pof_device = loader;
                    name = FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(*setup.get_hlpr_device(), false, false);
                }
                std::vector<PGMIO_BITFIELD*> images;
                if (result)
                {
                    const PGMIO_POFIO pofio(pof_device, kind);
                    std::uint32_t used_bytes = 0;
                    std::uint32_t gap_address = 0;
                    std::uint32_t gap_size = 0;
                    // Must run before the two writers: it makes the images and fills in the used
                    // bytes and the gap that the RPD files are cut by.
                    result = mapping->create_flash_image(images, &setup, &cant_fit, &used_bytes, false, &gap_address,
                                                         &gap_size);
                    if (result && setup.get_auto_create_rpd())
                        result = write_auto_rpd_files(setup, eprom, *mapping, images, used_bytes, gap_address,
                                                      gap_size, output);
                    if (result)
                        result = write_images(setup, eprom, *mapping, images, pofio, name, facts, asm_receipt,
                                              compression_ratio, output, visited);
                }
                // The images belong to this function, and they are deleted after a failure too,
                // when the list may be only partly filled.
                for (PGMIO_BITFIELD* image : images)
                    delete image;
            }
            pof_ok = result;
            // Takes the pointer back before boot_block is destroyed at the end of this scope, as
            // the mapping lives on and still has its map file to close.
            mapping->set_cmf_data_ptr(nullptr);
        }
        else
            pof_ok = false;  // the checks have said why; no image was written
        // Counts the images handled, not the pages; it is 0 when the prechecks failed or no image
        // was made.
        options->set_n_pof_files(static_cast<std::uint8_t>(visited));
        // Called after a failure as well, and a map file that cannot be closed fails a conversion
        // whose images were written.
        if (!mapping->close_map_file())
            pof_ok = false;
        mapping.reset();
        // A device that does not fit still gets its single-stream outputs when a summary is
        // kept, but the conversion has failed: its POF was not written.
        if (!pof_ok && !(asm_receipt != nullptr && cant_fit))
            return false;
        // Reached with pof_ok false only when the data did not fit and a summary is kept. The
        // caller then commits the single-stream files and still reports failure.
        keep_written = !pof_ok;
    }

    if (options->create_ttf_file() || options->create_rbf_file() || options->create_flhex_file() ||
        options->create_hex_file())
        return write_single_stream_files(pages, first_entry, setup, asm_receipt, compression_ratio, output) && pof_ok;
    if (options->create_dat_file())
    {
        PGMIO_ASSERT(pages.size() > first_entry && pages[first_entry] != NULL);
        const LANE lane0 = pages[first_entry]->get_n_lanes() > 0 ? pages[first_entry]->get_lane(0) : LANE();
        return write_dat_file(lane0, asm_receipt, compression_ratio, output) && pof_ok;
    }
    return pof_ok;
}
}  // namespace

bool pgmio_write_conversion_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, PGMIO_CCF& setup,
                                  std::vector<std::string>* asm_receipt, std::uint32_t compression_ratio)
{
    // The files land together once all are written; a failure leaves the targets as they were.
    SUITE_FILE_REPLACE_BATCH outputs;
    bool keep_written = false;
    // The batch above has to exist before this call, so that the files written inside it are held
    // back until the commit.
    const bool written = write_conversion_files(pages, setup, asm_receipt, compression_ratio, keep_written);
    if (!written && !keep_written)
        return false;
    if (!outputs.commit())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(outputs.failed_target()));
        return false;
    }
    // Can be false although files were committed, namely when the device did not fit; callers must
    // not take false to mean that nothing changed.
    return written;
}

bool pgmio_write_pr_bitstream_files(const std::deque<PGMIO_BIT_VECTOR*>& frames, PGMIO_CCF* setup,
                                    const ZUR_UROICE*, std::vector<std::string>* asm_receipt,
                                    std::uint32_t compression_ratio)
{
    PGMIO_ASSERT(setup != NULL && setup->get_width() >= 1);
    auto page = std::make_unique<PGMIO_LOGICAL_PAGE>(setup->get_width());
    LANE lane;
    for (const PGMIO_BIT_VECTOR* frame : frames)
    {
        PGMIO_ASSERT(frame != NULL);
        // The page gets copies with their own memory, so the caller keeps its frames and may free
        // them after this call.
        auto* copy = new PGMIO_BIT_VECTOR(frame->get_bit_size(), true, PGMIO_GENERAL_BV_FRAME);
        // The size is rounded up so that a last partial byte is copied too: 13 bits take 2 bytes.
        // Empty frames skip the copy but keep their place in the lane.
        if (frame->get_bit_size() > 0)
            std::memcpy(copy->get_base_address(), frame->get_base_address(), (frame->get_bit_size() + 7) / 8);
        copy->set_padding(frame->get_padding());
        lane.push_back(copy);
    }
    page->set_lane(lane, setup->get_width() - 1);
    // The list only borrows the page, which stays alive until the conversion below has returned.
    const std::vector<PGMIO_LOGICAL_PAGE*> pages{page.get()};
    return pgmio_write_conversion_files(pages, *setup, asm_receipt, compression_ratio);
}
