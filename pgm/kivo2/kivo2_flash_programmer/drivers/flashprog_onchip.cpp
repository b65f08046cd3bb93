// The on-chip flash driver: the FPGA found on the JTAG chain, its layout from the catalogue, and
// the controller's registers.
#include "flashprog_onchip.h"

#include "jsrv.h"
#include "kivo2_programmer_engine.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"
#include "pgm_pcf_container.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <vector>

namespace
{
const MEM_INITIALIZER s_flashprog_onchip_mem_initializer(KIVO2_MODULE_TAG);

constexpr int ONCHIP_FAMILY = 61;
constexpr unsigned CHAIN_TIMEOUT_MS = 5000;
// More devices than a chain can hold: a count above it is a broken answer.
constexpr unsigned MAX_CHAIN_DEVICES = 4096;

// The upper 22 bits of the status register, which must read as ones. The ten bits left over hold,
// among others, the sector bits of SECTORS (0x20 to 0x200).
constexpr std::uint32_t STATUS_RESERVED = 0xFFFFFC00u;
constexpr std::uint32_t CONTROL_RESERVED = 0x30000000u;

// Pairs a sector's printed name with its protection bit in the status register. The bit set means
// read only or hidden, clear means read and write.
struct SECTOR
{
    const char* name;
    std::uint32_t status_bit;
};
constexpr SECTOR SECTORS[] = {
    {"UFM1", 0x20}, {"UFM0", 0x40}, {"CFM2", 0x80}, {"CFM1", 0x100}, {"CFM0", 0x200}};

// The sizes in bits of on-chip flash blocks 1 to 5 (0: absent), from the block table in the
// device's second constant set; false when the device has none.
bool onchip_block_bits(const ZUR_UROICE& device, std::uint32_t (&bits)[5])
{
    // Each step down to the table can come back null, and the constants come from the second
    // record, so a device with fewer than two records counts as having no on-chip flash.
    PGM_PCF_CONTAINER* container = device.get_pcf_info();
    if (container == nullptr)
        return false;
    const std::vector<PGMIO_PCF_FILE_INFO*>* records = container->get_pcf_file_info(device.get_pcf());
    if (records == nullptr || records->size() < 2 || (*records)[1] == nullptr)
        return false;
    const PGMIO_INTERNAL_FLASH_CONSTANTS* table = (*records)[1]->get_internal_flash_constants();
    if (table == nullptr)
        return false;
    // Blocks are numbered from 1 while the array starts at 0, so block 1 lands in bits[0] and
    // block 5 in bits[4]. The block address is fetched but dropped; only the sizes shape the
    // layout.
    for (unsigned block = 1; block <= 5; ++block) {
        unsigned size = 0;
        unsigned address = 0;
        table->get_block_info(block, size, address);
        bits[block - 1] = size;
    }
    return true;
}
}  // namespace

// The ranges have gaps that matter: 700 lies between two 2048-byte ranges and yields 0, while 729
// stands alone after the 8192 range but has 2048-byte pages. build_layout refuses a device whose
// page size is 0.
std::uint32_t onchip_page_size(int die)
{
    if ((die >= 688 && die <= 699) || (die >= 701 && die <= 704) || die == 729)
        return 2048;
    if (die >= 705 && die <= 716)
        return 4096;
    if (die >= 717 && die <= 728)
        return 8192;
    return 0;
}

FLASHPROG_ONCHIP::FLASHPROG_ONCHIP(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base,
                                   std::uint32_t csr)
    : FLASHPROG(session, engine), m_base_address(base), m_csr_address(csr)
{
}

// Returns 0 with the device set, or 8 after posting the reason. The caller must pass the pointer
// in as null, because an index outside the chain leaves it untouched and the null test then
// reports the failure.
int FLASHPROG_ONCHIP::find_device(const ZUR_UROICE*& device)
{
    const char* cable_name = nullptr;
    int device_index = 0;
    int instance = 0;
    m_session->get_info(cable_name, device_index, instance);

    JSRV_HARDWARE chain = nullptr;
    if (cable_name == nullptr || jsrv_find_hardware(cable_name, &chain, CHAIN_TIMEOUT_MS) != JSRV_SUCCESS) {
        m_engine->post_msg(true, "Failed to find chain");
        return 8;
    }
    unsigned count = 0;
    // With no array given, this call only asks for the number of devices, so "buffer too small" is
    // the expected answer and carries the count.
    int error = jsrv_read_device_chain(chain, &count, nullptr, true);
    // A chain nobody has scanned yet is scanned once and asked again; any other error falls
    // through to the failure message.
    if (error == JSRV_ERROR_CHAIN_NOT_SCANNED && jsrv_scan_device_chain(chain) == JSRV_SUCCESS) {
        count = 0;
        error = jsrv_read_device_chain(chain, &count, nullptr, true);
    }
    std::vector<JSRV_DEVICE> devices;
    // A count above the limit skips the second read and leaves the error in place, so it ends in
    // the failure below instead of a huge allocation.
    if (error == JSRV_ERROR_BUFFER_TOO_SMALL && count <= MAX_CHAIN_DEVICES) {
        devices.assign(count, JSRV_DEVICE{});
        error = jsrv_read_device_chain(chain, &count, devices.data(), true);
    } else if (error == JSRV_SUCCESS) {
        count = 0;  // no array was given, so nothing was listed
    }
    // The second read may report more devices than the first. Refusing that keeps the index below
    // inside the array.
    if (error != JSRV_SUCCESS || count > devices.size()) {
        m_engine->post_msg(true, "Failed to read device chain");
        return 8;
    }
    // The session counts devices from 1, so index 1 picks devices[0]; 0 or an index past the count
    // identifies nothing.
    if (device_index >= 1 && static_cast<unsigned>(device_index) <= count)
        device = ZUR_UROICE_INDEX::lookup_device(static_cast<int>(devices[device_index - 1].idcode));
    if (device == nullptr) {
        m_engine->post_msg(true, "Failed to identify device");
        return 8;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device name is %s", device->get_name().c_str());
    return 0;
}

int FLASHPROG_ONCHIP::build_layout(const ZUR_UROICE& device)
{
    if (static_cast<int>(device.get_user_family_type()) != ONCHIP_FAMILY) {
        m_engine->post_msg(true, "On-chip flash programming is not supported for this device family");
        return 8;
    }
    // Without a CSR address the probe and the sector listing are skipped, but the layout is still
    // built, since it comes from the catalogue alone.
    if (m_csr_address != ONCHIP_NO_CSR) {
        if (probe_onchip_registers() != 0) {
            m_engine->post_msg(true, "No CSR found at address 0x%08X", m_csr_address);
            return 8;
        }
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Sectors are:");
        for (const SECTOR& sector : SECTORS) {
            std::uint32_t status = 0;
            if (!read_csr(m_csr_address, 0, status))
                return 8;
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  %s: %s", sector.name,
                                                     (status & sector.status_bit) != 0 ? "Read only / Hidden"
                                                                                       : "Read and write");
        }
    }
    const std::uint32_t page = onchip_page_size(static_cast<int>(device.get_die_type()));
    if (page == 0) {
        m_engine->post_msg(true, "Missing page size information");
        return 8;
    }
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Page size is %d bytes", static_cast<int>(page));

    std::uint32_t bits[5] = {};
    if (!onchip_block_bits(device, bits)) {
        m_engine->post_msg(true, "No on-chip flash layout for device %s", device.get_name().c_str());
        return 8;
    }
    m_regions.clear();
    for (std::uint32_t size : bits) {
        if (size == 0)
            continue;
        // Block sizes are in bits: 262144 bits with 2048-byte pages gives 32768 bytes, or 16
        // pages. The division rounds down, and a block smaller than one page adds no region.
        const std::uint32_t pages = size / 8 / page;
        if (pages != 0)
            m_regions.push_back(ERASE_REGION{0, pages, page});
    }
    if (m_regions.empty()) {
        m_engine->post_msg(true, "No on-chip flash layout for device %s", device.get_name().c_str());
        return 8;
    }
    // Regions are entered with offset 0 in block order, so this must run after the last one has
    // been added.
    m_device_size = layout_regions();
    return 0;
}

int FLASHPROG_ONCHIP::identify()
{
    const ZUR_UROICE* device = nullptr;
    int result = find_device(device);
    if (result == 0)
        result = build_layout(*device);
    // The monitor is selected before the result is tested, so this happens even when
    // identification failed.
    select_onchip_monitor(m_session);
    if (result != 0)
        return result;

    trace_device_size();
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase regions are:");
    for (const ERASE_REGION& region : m_regions) {
        if (region.size > 1023)
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset %8X: %3d x %dK", region.offset,
                                                     static_cast<int>(region.count),
                                                     static_cast<int>(region.size / 1024));
        else
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset %8X: %3d x %d", region.offset,
                                                     static_cast<int>(region.count), static_cast<int>(region.size));
    }
    return 0;
}

// Reads the two registers, checks the bits that must be ones, then tries to change the status
// register, which a real controller does not allow. Ordinary memory that happens to hold matching
// values is caught by that last step.
int FLASHPROG_ONCHIP::probe_onchip_registers()
{
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Looking for control and status registers at address 0x%08X",
                                             m_csr_address);
    std::vector<std::uint32_t> initial;
    if (read_csrs(m_csr_address, initial, 2) != 2)
        return -1;
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Initial values: %08X %08X", initial[0], initial[1]);

    const char* reason = nullptr;
    // A plain comparison is enough because the reserved bits are the topmost: 0xFFFFFC00 and above
    // have all 22 set, while 0xFFFFFBFF has one clear.
    if (initial[0] < STATUS_RESERVED) {
        reason = "  Not here: Status register reserved field is not all ones";
    } else if ((initial[1] & CONTROL_RESERVED) != CONTROL_RESERVED) {
        reason = "  Not here: Control register reserved field is not all ones";
    } else {
        // Writes 1, 2, 4 and so on up to 0x80000000, stopping at the first write that fails or
        // shows the register to be writable.
        for (unsigned bit = 0; bit < 32 && reason == nullptr; ++bit) {
            const int kept = write_csr(m_csr_address, 0, 1u << bit);
            if (kept < 0)
                reason = "";  // the failed access is posted already
            else if (kept == 0)
                reason = "  Not here: Status register is not read-only";
        }
    }
    if (reason == nullptr) {
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  Valid registers found");
        return 0;
    }
    // An empty reason marks a failed access, which needs no second message.
    if (*reason != '\0')
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%s", reason);
    // If the address is ordinary memory, the trial writes have changed the word there, so its
    // first value is put back.
    write_csr(m_csr_address, 0, initial[0]);
    return -1;
}

int FLASHPROG_ONCHIP::read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length)
{
    return read_in_pieces(m_session, m_base_address + offset, buffer, length);
}

// The offset is passed on relative to the flash; the base address is needed only for reading and
// programming.
int FLASHPROG_ONCHIP::erase_block(std::uint32_t offset)
{
    return erase_onchip_block(m_session, m_csr_address, offset);
}

int FLASHPROG_ONCHIP::program(std::uint32_t /*block_offset*/, std::uint32_t offset, const std::uint8_t* data,
                              std::uint32_t length)
{
    return program_onchip(m_session, m_csr_address, m_base_address, offset, data, length);
}
