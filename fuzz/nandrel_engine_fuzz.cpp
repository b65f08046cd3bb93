// The flash programmer as a user runs it: options to arguments_parser, the input image read
// from a file, an override file, and execute on a simulated target whose flash (CFI parallel,
// or serial behind either controller), its description of itself (CFI query table, serial
// identifier and signature, the layout sections) and its answers (every read of registers,
// memory and of the monitors' results: checksums, compares, SPI bytes, calibration counts,
// program and erase results, read-back) come from the input.  Whatever it is told, a run ends
// with a result and its lines: no internal error, crash or hang.  When the target answered
// honestly and described itself truly (or the run verified what it programmed, all inside the
// flash), a run that answers success left every image byte programmed and every other byte of
// the erase range erased; a read-back answering success wrote the device's bytes.
//
// Input: three flag bytes, six geometry bytes, a fault byte, the erase range and the read-back
// range (16 bits each, big-endian), then three byte strings, each a length byte and its bytes:
// the answer script (runcorrel_test_script_answers), the override file's text, and (when the
// target describes itself from the input) the CFI query table; then image runs of a 24-bit
// offset, a length byte and the data (short input ends the last run).  Flag byte 0: bits 0
// and 1 the flash (CFI, older serial controller, newer serial controller, CFI), bit 2 a
// big-endian processor, bit 3 the target describes itself truly, bit 4 the debug flag, bit 5
// the on-chip flash of the FPGA in the JTAG chain instead (bits 0 and 1 left aside), bits 6
// and 7 the processor's bus width (32, 16, 8, 32 bits).  Flag byte 1: program, verify,
// preserve, erase all, single accesses, go, an erase range, a read-back.  Flag byte 2: System
// ID check, dual die, bits 2 and 3 the data width option (none, 8, 16, 32), accept a System
// ID mismatch, CFI paired x16 parts (on-chip: no CSR address given), CFI command set 1
// (on-chip: the larger FPGA), a top-boot query table (on-chip: the FPGA is not first in the
// chain).  The fault byte's low three bits: 1 a flash that never finishes (polled from the
// host up to a lowered limit, see STATUS_POLLS), 2 a flash whose reads are all ones, 3 a
// failing link address, 4 failing flash operations (both in the flash's 4 KiB piece that bits
// 3 to 7 name), 5 a System ID that differs from the expected one.  On-chip geometry: byte 0 with bit 7 set makes the sectors of its bits 0 to 4
// read-only; byte 1 with bit 0 set puts an FPGA the catalogue does not know in the chain;
// when the target does not describe itself truly, byte 2 gives its page size (512, 1024 or
// 2048 bytes by bits 0 and 1, modulo 3) and byte 3 halves the sectors of its set bits 0 to 4
// where the half is whole pages.
//
// The on-chip flash's layout comes from the device catalogue: the target keeps a device
// database of its own (the installation's device information and a constant database for
// each of its two FPGAs, with small blocks), made once per process.
#include "fuzz_input_bytes.h"
#include "fuzz_scratch_folder.h"
#include "gen.h"
#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "memarea.h"
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "runcorrel_test.h"
#include "tarrocky_test.h"
#include "test_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <sys/types.h>
#include <vector>

namespace
{
constexpr unsigned long NONE = 0xFFFFFFFF;
constexpr std::uint32_t RAM_BASE = 0x00000000;
// The engine runs nothing from the processor's memory (it holds the reset vector); a larger one
// would only cost a fresh block per input.
constexpr std::uint32_t RAM_BYTES = 0x200;
constexpr std::uint32_t SYSID_BASE = 0x02000000;
constexpr std::uint32_t FLASH_BASE = 0x01000000;
constexpr std::uint32_t ZPDS_BASE = 0x03000000;
constexpr std::uint32_t ZPDQ_CSR = 0x04000000;
constexpr std::uint32_t ZPDQ_WINDOW = 0x05000000;
constexpr std::uint32_t ONCHIP_CSR = 0x06000000;
constexpr std::uint32_t ONCHIP_WINDOW = 0x07000000;
constexpr std::uint32_t SYSID = 0x12345678;
constexpr std::uint32_t TIMESTAMP = 1700000000;
const char* const CABLE = "USB-Kivo [1-1]";

// The FPGAs whose on-chip flash the target programs: the IDCODE, the constant database that
// gives the layout, and its blocks 1 to 5 in bytes (0: none), as the target's sectors UFM1,
// UFM0, CFM2, CFM1 and CFM0.  Both have 2 KiB pages.
struct ONCHIP_PART
{
    std::uint32_t idcode;
    const char* database;
    std::uint32_t blocks[5];
};
constexpr ONCHIP_PART ONCHIP_PARTS[] = {
    {0x002B60DD, "qx4_non_vr_analog", {4096, 8192, 0, 0, 2048}},
    {0x002B00DD, "qx8_non_vr_analog", {2048, 2048, 4096, 4096, 4096}},
};
constexpr std::uint32_t UNKNOWN_IDCODE = 0x0FFFF0FF;

// The device database of the on-chip flash, made on the first call: the installation's device
// information and, for each FPGA, a constant database of an empty set and a set with its block
// table.
void onchip_device_database()
{
    static const bool made = [] {
        const std::string installed = gen_get_device_db_fullpath();
        const std::string folder = fuzz_scratch_folder("nandrel_engine") + "/devices";
        std::error_code ec;
        std::filesystem::create_directories(folder + "/programmer", ec);
        std::filesystem::copy_file(installed + "/programmer/fandle_info.pcf", folder + "/programmer/fandle_info.pcf", ec);
        gen_set_device_db_fullpath(folder);
        for (const ONCHIP_PART& part : ONCHIP_PARTS) {
            std::uint32_t count = 0;
            for (std::uint32_t bytes : part.blocks)
                count += bytes != 0 ? 1 : 0;
            auto* enums = new std::uint32_t[count];
            auto* bits = new std::uint32_t[count];
            auto* addresses = new std::uint32_t[count];
            std::uint32_t at = 0;
            std::uint32_t address = 0;
            for (std::uint32_t block = 0; block < 5; ++block)
                if (part.blocks[block] != 0) {
                    enums[at] = block + 1;
                    bits[at] = part.blocks[block] * 8;
                    addresses[at++] = address;
                    address += part.blocks[block];
                }
            auto* sets = new std::vector<PGMIO_PCF_FILE_INFO*>{new PGMIO_PCF_FILE_INFO(), new PGMIO_PCF_FILE_INFO()};
            (*sets)[1]->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(count, enums, bits, addresses));
            PGMIO_PCF_DATA_SERVER::begin_write();
            PGMIO_PCF_ENTRY* entry = nullptr;
            if (!PGMIO_PCF_DATA_SERVER::insert_pcf_file_info(part.database, sets, &entry) ||
                !PGMIO_PCF_DATA_SERVER::end_write(entry))
                __builtin_trap();
            delete entry;
            PGMIO_PCF_DATA_SERVER::begin_read();
        }
        return true;
    }();
    (void)made;
}

// Standard output (the engine's console lines and, with the debug flag, a trace of every access)
// goes nowhere: a stream that drops what it is given, so that the line-by-line flushes cost no
// system call.  Errors and sanitizer reports still reach standard error.
ssize_t drop_output(void*, const char*, std::size_t size)
{
    return static_cast<ssize_t>(size);
}

void drop_standard_output()
{
    std::fflush(stdout);
    const cookie_io_functions_t drop{nullptr, drop_output, nullptr, nullptr};
    if (FILE* sink = fopencookie(nullptr, "w", drop))
        stdout = sink;
    else if (std::freopen("/dev/null", "w", stdout) == nullptr)
        __builtin_trap();
}

// The input files are written only when they differ from what the last input wrote.  What was
// written is kept in buffers that keep their storage, so that an input frees what it allocates.
struct WRITTEN_FILES
{
    std::vector<std::uint8_t> image;    // flattened: each run's address, length and bytes
    std::vector<std::uint8_t> scratch;  // the next image, flattened
    bool has_image = false;
    std::string override_text;
    bool has_override = false;
    bool may_have_read_back = true;
};

// A flash that never finishes makes the engine poll its status up to its limit where the host
// polls it (single accesses, the older serial controller's waits): at the engine's own limit of
// 100,000 polls that is 20 ms to over a second a run, where a campaign that found such an input
// would spend most of its time.  Past a few polls those runs reach nothing more, so the engine's
// limit is lowered for every input (kivo2_test_set_status_polls) to over ten times the 45 polls
// that the target's slowest operation, a 0.5 ms erase, takes from the host; where the monitor
// polls on the target the engine's command time-out ends the wait at no cost.
constexpr unsigned STATUS_POLLS = 512;

void flatten(const MEMAREA& image, std::vector<std::uint8_t>& out)
{
    out.clear();
    for (const MEMAREA::RUN& run : image) {
        const std::uint32_t head[2] = {run.get_address(), run.get_length()};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(head);
        out.insert(out.end(), bytes, bytes + sizeof(head));
        out.insert(out.end(), run.get_data(), run.get_data() + run.get_length());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Nothing here reads the simulated link's log of accesses.
    static const bool quiet =
        (drop_standard_output(), runcorrel_test_log_accesses(false), kivo2_test_set_status_polls(STATUS_POLLS), true);
    (void)quiet;
    static const std::string folder = fuzz_scratch_folder("nandrel_engine");
    static const std::string image_path = folder + "/image.srec";
    static const std::string override_path = folder + "/override.ini";
    static const std::string read_path = folder + "/back.srec";
    static WRITTEN_FILES written;

    FUZZ_INPUT_BYTES in{data, size};
    const std::uint8_t f0 = in.byte();
    const std::uint8_t f1 = in.byte();
    const std::uint8_t f2 = in.byte();
    std::uint8_t geometry[6];
    for (std::uint8_t& g : geometry)
        g = in.byte();
    const std::uint8_t faults = in.byte();
    // In 16-byte steps.
    std::uint32_t erase_start = in.word16() << 4;
    std::uint32_t erase_length = in.word16() << 4;
    std::uint32_t read_start = in.word16() << 4;
    std::uint32_t read_length = in.word16() << 4;
    const std::vector<std::uint8_t> script = in.bytes(in.byte());
    const std::vector<std::uint8_t> override_input = in.bytes(in.byte());

    const bool onchip = (f0 & 0x20) != 0;
    const unsigned kind = onchip ? 4 : f0 & 3;  // 0 and 3 CFI, 1 older serial controller, 2 newer, 4 on-chip
    const bool honest = (f0 & 8) != 0;
    static const int WIDTHS[] = {5, 4, 3, 5};

    // The target.
    RUNCORREL_TARGET_BUILDER builder;
    builder.processor((f0 & 4) != 0, WIDTHS[f0 >> 6], 0x100)
        .link(CABLE, (onchip && (f2 & 0x80) != 0) ? 2 : 1, 0)
        .ram("ram", RAM_BASE, RAM_BYTES)
        .sysid("sysid", SYSID_BASE, SYSID, TIMESTAMP);
    // Single-access runs poll the flash's status over the link until an erase ends: at the
    // simulated parts' default of 5 ms that is some 450 reads per erase, a tenth of every run's
    // time.  A 0.5 ms erase reaches the same (busy for some polls, then ready).
    RUNCORREL_FLASH_TIMING timing;
    timing.erase_us = 500;
    timing.never_finishes = (faults & 7) == 1;
    std::string honest_override;
    std::string flash_name;
    std::uint32_t base = FLASH_BASE;
    std::uint32_t model_size = 0;  // as the processor sees it
    unsigned long csr = NONE;
    if (onchip) {
        onchip_device_database();
        const ONCHIP_PART& part = ONCHIP_PARTS[(f2 >> 6) & 1];
        RUNCORREL_ONCHIP flash;
        flash.page_bytes = honest ? 2048 : 512u << (geometry[2] & 3) % 3;
        for (unsigned sector = 0; sector < 5; ++sector) {
            const std::uint32_t half = part.blocks[sector] / 2;
            const bool halved = !honest && (geometry[3] >> sector & 1) != 0 && half % flash.page_bytes == 0;
            flash.sector_bytes[sector] = halved ? half : part.blocks[sector];
        }
        flash.read_only = (geometry[0] & 0x80) != 0 ? geometry[0] & 0x1F : 0;
        flash.timing = timing;
        builder.onchip("onchip", ONCHIP_CSR, ONCHIP_WINDOW, flash);
        for (std::uint32_t bytes : flash.sector_bytes)
            model_size += bytes;
        const std::uint32_t idcode = (geometry[1] & 1) != 0 ? UNKNOWN_IDCODE : part.idcode;
        tarrocky_test_reset();
        if ((f2 & 0x80) != 0)
            tarrocky_test_add_cable(CABLE, {{0x12345001, 10}, {idcode, 10}});
        else
            tarrocky_test_add_cable(CABLE, {{idcode, 10}});
        base = ONCHIP_WINDOW;
        csr = (f2 & 0x20) != 0 ? NONE : ONCHIP_CSR;
        flash_name = "onchip";
    } else if (kind == 1 || kind == 2) {
        RUNCORREL_SERIAL_FLASH flash;
        flash.identifier = std::uint32_t(geometry[0]) << 16 | std::uint32_t(geometry[1]) << 8 | geometry[2];
        flash.signature = geometry[3];
        flash.timing = timing;
        char section[32];
        if (kind == 1) {
            flash.sector_bytes = 4096u << (geometry[4] & 1);
            flash.sector_count = geometry[5] % 4 + 1;
            model_size = flash.sector_bytes * flash.sector_count;
            builder.ram("before", ZPDS_BASE, 512).spi("spi", ZPDS_BASE + 512, 3, flash);
            base = ZPDS_BASE;
            if (flash.identifier == 0xFFFFFF)
                std::snprintf(section, sizeof(section), "ZPDS-%02X", flash.signature);
            else
                std::snprintf(section, sizeof(section), "ZPDS-%06X", flash.identifier);
            honest_override = "[" + std::string(section) + "]\nsector_size=" + std::to_string(flash.sector_bytes) +
                              "\nsector_count=" + std::to_string(flash.sector_count) + "\n";
        } else {
            flash.sector_count = 1;
            model_size = 65536;
            builder.zpdq("zpdq", ZPDQ_CSR, ZPDQ_WINDOW, flash);
            base = ZPDQ_WINDOW;
            csr = ZPDQ_CSR;
            std::snprintf(section, sizeof(section), "ZPDQ-%02x", flash.identifier & 0xFF);
            honest_override = "[" + std::string(section) + "]\nsector_count=" + std::to_string(flash.sector_count) + "\n";
        }
        flash_name = kind == 1 ? "spi" : "zpdq";
    } else {
        RUNCORREL_CFI flash;
        static const int PART_BITS[] = {8, 16, 32, 16};
        flash.part_bits = PART_BITS[geometry[0] & 3];
        flash.paired_x16 = (f2 & 0x20) != 0 && flash.part_bits == 16;
        flash.command_set = (f2 & 0x40) != 0 ? 1 : 2;
        // Query tables give the size as a power of two: boot blocks that make up one main
        // block, then main blocks up to a power of two in all (of at least 4 KiB, as parts are).
        const std::uint32_t main_block = 4096u << (geometry[2] & 1);
        const unsigned split = (geometry[2] >> 2) & 3;  // boot blocks: 2^split
        const std::uint32_t main_blocks = (1u << (geometry[3] & 1)) - 1;
        if (split == 0) {
            flash.blocks.emplace_back(main_blocks + 1, main_block);
        } else {
            flash.blocks.emplace_back(1u << split, main_block >> split);
            if (main_blocks != 0)
                flash.blocks.emplace_back(main_blocks, main_block);
        }
        static const std::uint32_t BUFFERS[] = {0, 0, 32, 64};
        flash.write_buffer_bytes = BUFFERS[geometry[5] & 3];
        flash.manufacturer = geometry[5] >> 2;
        flash.timing = timing;
        if (honest)
            flash.query = runcorrel_test_cfi_table(flash, (f2 & 0x80) != 0);
        else
            flash.query = in.bytes(in.byte());
        builder.cfi("flash", FLASH_BASE, flash);
        model_size = (main_blocks + 1) * main_block * (flash.paired_x16 ? 2 : 1);
        flash_name = "flash";
    }
    if ((faults & 7) == 2)
        builder.stuck_high(flash_name);
    if ((faults & 7) == 3)
        builder.failing_address(base + (std::uint32_t(faults >> 3) << 12));
    builder.install();
    if ((faults & 7) == 4)
        runcorrel_test_fail_flash(flash_name, std::uint32_t(faults >> 3) << 12, 1 + (faults >> 7) * 3);


    // The image: runs reduced into the device (and a little past it).
    MEMAREA image;
    while (in.more()) {
        const std::uint32_t high = in.byte();
        const std::uint32_t offset = (high << 16 | in.word16()) % (model_size + 64);
        const std::vector<std::uint8_t> bytes = in.bytes(in.byte());
        if (!bytes.empty())
            image.insert_data(offset, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    const bool has_image = image.begin() != image.end();
    if (has_image) {
        flatten(image, written.scratch);
        if (!written.has_image || written.scratch != written.image) {
            written.has_image = false;
            if (image.write_file(image_path.c_str()) != 0)
                __builtin_trap();
            written.image.swap(written.scratch);
            written.has_image = true;
        }
    }
    const std::string override_text =
        (honest ? honest_override : std::string()) + std::string(override_input.begin(), override_input.end());
    if (!written.has_override || override_text != written.override_text) {
        written.has_override = false;
        if (!test_write_file(override_path, override_text))
            __builtin_trap();
        written.override_text = override_text;
        written.has_override = true;
    }
    if (written.may_have_read_back)
        std::remove(read_path.c_str());

    const bool program = (f1 & 1) != 0;
    const bool verify = (f1 & 2) != 0;
    const bool read_back = (f1 & 0x80) != 0;
    const bool erase_range = (f1 & 0x40) != 0;
    bool erase_all = (f1 & 8) != 0;
    // A serial flash behind the older controller wraps addresses past its end.  When it does not
    // describe itself truly, the engine takes the size that its identifier or signature names in
    // the built-in table (up to 128 MiB) or that the input's override text gives (up to 4 GiB),
    // on a part of at most 32 KiB, and every byte of a range, or of the whole device (erase all,
    // a read-back of length 0), goes through the simulated controller byte by byte, round the
    // part again and again: a 128 MiB part took 27 s to erase whole and 81 s to read back.  Such
    // runs reach nothing that a run within a few times the part's size does not, so there the
    // ranges are reduced to at most twice the part's size (start and length each), the
    // whole-device erase is left out and a whole-device read-back reads the part's size.
    if (kind == 1 && !honest) {
        const std::uint32_t bound = 2 * model_size;
        erase_start %= bound;
        erase_length %= bound;
        read_start %= bound;
        read_length %= bound;
        if (read_length == 0)
            read_length = model_size;
        erase_all = false;
    }
    written.may_have_read_back = read_back;
    static const int DATA_WIDTHS[] = {0, 8, 16, 32};
    {
        KIVO2_PROGRAMMER_ENGINE engine;
        engine.arguments_parser(nullptr, read_back ? read_path.c_str() : nullptr, override_path.c_str(), base, csr,
                                erase_range ? erase_start : 0, erase_range ? erase_length : 0,
                                read_start, read_length, (f2 & 1) != 0 ? SYSID_BASE : NONE, TIMESTAMP,
                                (faults & 7) == 5 ? SYSID + 1 : SYSID, -1, -1, DATA_WIDTHS[(f2 >> 2) & 3], false, kind == 1, onchip,
                                kind == 2, false, (f1 & 0x10) != 0, erase_all, program, verify, (f1 & 4) != 0,
                                (f1 & 0x20) != 0, (f2 & 2) != 0, true, true, (f2 & 0x10) != 0, false,
                                (f0 & 0x10) != 0, true, false, false);
        int result = has_image ? engine.process_file_input(image_path.c_str()) : 0;
        runcorrel_test_script_answers(script);
        if (result == 0)
            result = engine.execute();

        const bool told_truth = runcorrel_test_scripted_changes() == 0 && (faults & 7) != 1 && (faults & 7) != 2;
        // A flash wraps addresses past its end, as parts do: on a target that describes itself
        // as larger than it is, a write past the end lands on an earlier byte, and verifying
        // each piece right after writing it cannot see that a later one overwrote it.  A
        // verified run proves the image there only when the image and the erase range lie
        // inside the flash.
        std::uint64_t touched_end = erase_range ? std::uint64_t(erase_start) + erase_length : 0;
        for (const MEMAREA::RUN& run : image)
            touched_end = std::max<std::uint64_t>(touched_end, std::uint64_t(run.get_address()) + run.get_length());
        const bool verified_inside = verify && touched_end <= model_size;
        if (result == 0 && told_truth && (honest || verified_inside) && !read_back && (program || has_image || erase_range || erase_all)) {
            const std::vector<std::uint8_t> device = runcorrel_test_contents(flash_name);
            for (const MEMAREA::RUN& run : image)
                for (std::uint32_t i = 0; i < run.get_length(); ++i) {
                    const std::uint32_t at = run.get_address() + i;
                    if (at >= device.size() || device[at] != run.get_data()[i])
                        __builtin_trap();
                }
            std::uint64_t erase_from = erase_range ? erase_start : 0;
            std::uint64_t erase_to = erase_range ? std::uint64_t(erase_start) + erase_length : 0;
            if (erase_all) {
                erase_from = 0;
                erase_to = device.size();
            }
            if (honest) {
                // Every byte of the erase range that the image leaves out is erased (the image's
                // runs are in address order).
                erase_to = std::min<std::uint64_t>(erase_to, device.size());
                std::uint64_t at = erase_from;
                const auto erased_up_to = [&](std::uint64_t end) {
                    for (; at < std::min(end, erase_to); ++at)
                        if (device[at] != 0xFF)
                            __builtin_trap();
                };
                for (const MEMAREA::RUN& run : image) {
                    erased_up_to(run.get_address());
                    at = std::max<std::uint64_t>(at, std::uint64_t(run.get_address()) + run.get_length());
                }
                erased_up_to(erase_to);
            }
        }
        if (result == 0 && told_truth && read_back) {
            MEMAREA back;
            if (back.read_file(read_path.c_str()) != 0)
                __builtin_trap();
            const std::vector<std::uint8_t> device = runcorrel_test_contents(flash_name);
            // A serial flash wraps addresses past its end: read back from one that describes
            // itself as larger than it is, the bytes past its end are its first bytes again.
            const bool wraps = kind == 1 || kind == 2;
            for (const MEMAREA::RUN& run : back)
                for (std::uint32_t i = 0; i < run.get_length(); ++i) {
                    const std::uint32_t at = run.get_address() + i;
                    if (device.empty() || (at >= device.size() && !wraps) ||
                        device[at % device.size()] != run.get_data()[i])
                        __builtin_trap();
                }
        }
    }
    kivo2_test_forget_override_sections();
    KIVO2_PROGRAMMER_ENGINE::set_user_stop(false);
    kivo2_set_flags(false, true, false);
    runcorrel_test_reset();
    return 0;
}
