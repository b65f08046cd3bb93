// Child flash devices of a chain element: setting flashes up behind a flash loader (PFL for
// CFI, QSPI and NAND flashes, SFL for serial configuration devices), attaching flash
// programming files, and the loader predicates.
#include "pgm_chain_element.h"

#include "cfg.h"
#include "gfpdb.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_chain_element_internal.h"
#include "pgmio_chain_services.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <cstring>
#include <memory>

namespace
{
// device must not be null. The device record either grants support outright or names a
// configuration switch that has to be turned on; a device without a record has no support.
bool sfl_support_of(const ZUR_UROICE* device)
{
    const PGMIO_DEVICE_INFO* info = device->get_info();
    if (info == nullptr)
        return false;
    if (info->support_asc)
        return true;
    return !info->support_asc_ini.empty() && cfg_is_on(info->support_asc_ini, false);
}

// Puts the dot back and lowers the case before comparing, so an extension of POF is matched as
// .pof. An empty path matches no kind.
bool file_is(const FIO_PATH& path, int kind)
{
    if (path.fullpath().empty())
        return false;
    return pgmio_lower("." + path.extension()) == FIO_EXTENSION_TYPE_INFO::get_extension_string(kind);
}
}  // namespace

bool PGM_CHAIN_ELEMENT::load_loader_image(bool* loaded)
{
    *loaded = false;
    // Makes sure the element has an image before a flash is attached to it. The loader's image is
    // adopted only when the element has neither a file nor an image; otherwise a missing image is
    // replaced by a blank one of the device's size. Callers test m_bitfield rather than the
    // result, which only repeats *loaded. m_device must be set.
    FIO_PATH loader_path;
    get_helper_filename(m_device, &loader_path, true, nullptr);
    PGMIO_BITFIELD* loader = nullptr;
    const ZUR_UROICE* loader_device = nullptr;
    std::string loader_name;
    std::int64_t loader_time = 0;
    const bool read =
        !loader_path.fullpath().empty() &&
        PGMIO_DEVICE_FILE_READER::read_file(loader_path, &loader_time, &loader, &loader_device, FIO_PATH(),
                                            &loader_name, false, nullptr, true, nullptr, false, nullptr, nullptr);
    if (read && loader != nullptr && m_path.fullpath().empty() && m_bitfield == nullptr)
    {
        set_bitfield(loader);
        *loaded = true;
    }
    else
    {
        // The loader image is not wanted here, or the read failed; deleting a null pointer does
        // nothing.
        delete loader;
        if (m_bitfield == nullptr)
        {
            const PGMIO_PCF_FILE_INFO* set = pgmio_first_pcf_or_refuse(m_device, m_device->get_name());
            if (set == nullptr)
                return false;
            set_bitfield(new PGMIO_BITFIELD("Programmer", set->get_device_bit_count()));
        }
    }
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield");
    return *loaded;
}

// Puts one flash behind the element's PFL. A name the catalogue does not know, or an element
// without a device, returns true with nothing changed; false means that the flash or the element's
// device gave no constants to size an image with.
bool PGM_CHAIN_ELEMENT::setup_cfi_child_device(std::string* name, unsigned operation_mask, bool append)
{
    const std::string flash_name = pgmio_upper(*name);
    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(flash_name);
    if (flash == nullptr || m_device == nullptr)
        return true;
    const PGMIO_PCF_FILE_INFO* flash_set = pgmio_first_pcf_or_refuse(flash, flash_name);
    if (flash_set == nullptr)
        return false;
    bool loaded = false;
    load_loader_image(&loaded);
    if (m_bitfield == nullptr)
        return false;
    const std::uint32_t bits = flash_set->get_device_bit_count();
    // Asked only after load_loader_image, because that call may have given the element a different
    // image.
    const bool had_sec = m_bitfield->get_sec_bitfield() != nullptr;
    // Appending keeps an existing flash image and its contents; in the other cases the flash
    // starts out as zeros.
    if (!append || !had_sec)
    {
        // The sum is done in 64 bits so that a bit count near the 32-bit limit does not wrap when
        // rounded up: 10 bits need 2 bytes.
        std::vector<unsigned char> zeros((std::uint64_t(bits) + 7) / 8);
        m_bitfield->init_sec_bitfield(bits, flash_name, zeros.empty() ? nullptr : zeros.data());
    }
    PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    if (sec == nullptr)
        PGMIO_INTERNAL_ERROR("sec_bitfield");
    sec->set_pfl(true);
    pgmio_write_child_slot(m_children, 0).set_operation_mask(operation_mask);
    ++m_n_children;
    set_sec_device_name(flash_name);
    // Only a flash that was there before and has a mapping gets a further block, spanning the
    // whole flash.
    if (append && had_sec && sec->get_flash_mapping() != nullptr)
        sec->get_flash_mapping()->add_block(
            2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, bits, bits, flash_name, 2, 0, false, false, false));
    // An adopted loader image is new to the element, so the list has to be generated for it.
    if (loaded)
        generate_bv_list(true);
    m_has_pfl_child = true;
    // The flash name decides the kind, QSPI before NAND, and the two child flags exclude each
    // other. A name with neither is handled as CFI, which also clears the QSPI and NAND IP flags.
    if (pgmio_contains(flash_name, "QSPI"))
    {
        m_has_qpfl_child = true;
        m_has_npfl_child = false;
    }
    else if (pgmio_contains(flash_name, "NAND"))
    {
        m_has_qpfl_child = false;
        m_has_npfl_child = true;
    }
    else
    {
        m_has_qpfl_child = false;
        m_has_npfl_child = false;
        m_qpfl_ip_present = false;
        m_npfl_ip_present = false;
    }
    return true;
}

namespace
{
// Builds a zero-filled PFL flash image of the size given by flash_set and appends it to the
// image's flash list. The list keeps the pointer, so the caller must not delete the returned
// object.
PGMIO_SEC_BITFIELD* new_flash_image(PGMIO_BITFIELD* image, const PGMIO_PCF_FILE_INFO* flash_set,
                                     const std::string& name)
{
    const std::uint32_t bits = flash_set->get_device_bit_count();
    auto* sec = new PGMIO_SEC_BITFIELD(bits, false);
    std::vector<unsigned char> zeros((std::uint64_t(bits) + 7) / 8);
    image->init_sec_bitfield_manual(bits, name, zeros.empty() ? nullptr : zeros.data(), sec);
    image->add_sec_bitfield_list(sec);
    sec->set_pfl(true);
    return sec;
}
}  // namespace

// Puts count flashes of one name behind the element. The loader image is set up even for an empty
// name, which then adds no flash. An unknown name ends the loop and still returns true; on false,
// flashes added in earlier passes remain.
bool PGM_CHAIN_ELEMENT::setup_cfi_child_devices(std::string* name, unsigned operation_mask, unsigned count)
{
    const std::string flash_name = pgmio_upper(*name);
    if (m_device == nullptr)
        return true;
    bool loaded = false;
    load_loader_image(&loaded);
    if (m_bitfield == nullptr)
        return false;
    if (flash_name.empty())
        return true;
    if (count > 1)
        m_bitfield->set_multiple_flash_true();
    for (unsigned i = 0; i < count; ++i)
    {
        const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(flash_name);
        if (flash == nullptr)
            break;
        const PGMIO_PCF_FILE_INFO* flash_set = pgmio_first_pcf_or_refuse(flash, flash_name);
        if (flash_set == nullptr)
            return false;
        new_flash_image(m_bitfield, flash_set, flash_name);
        // Only the first N_CHILD_SLOTS children have a slot for the mask; later ones are still
        // created and counted.
        if (i < N_CHILD_SLOTS)
            pgmio_write_child_slot(m_children, i).set_operation_mask(operation_mask);
        ++m_n_children;
        set_last_sec_device_name(flash_name, i);
        if (loaded)
            generate_bv_list(true);
        m_has_pfl_child = true;
        m_has_qpfl_child = false;
        m_has_npfl_child = false;
        m_qpfl_ip_present = false;
        m_npfl_ip_present = false;
    }
    return true;
}

// As above, but with a name for each flash. names is taken by value because its entries are put
// into upper case in place for the catalogue lookup. count may be smaller than the list but not
// larger.
bool PGM_CHAIN_ELEMENT::setup_cfi_child_devices(std::vector<std::string> names, unsigned operation_mask,
                                                unsigned count)
{
    if (count > names.size())
        PGMIO_INTERNAL_ERROR("count <= names.size()");
    if (m_device == nullptr)
        return true;
    for (unsigned i = 0; i < count; ++i)
        names[i] = pgmio_upper(names[i]);
    bool loaded = false;
    load_loader_image(&loaded);
    if (m_bitfield == nullptr)
        return false;
    if (count > 1)
        m_bitfield->set_multiple_flash_true();
    if (names.empty())
        return true;
    for (unsigned i = 0; i < count; ++i)
    {
        const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(names[i]);
        if (flash == nullptr)
            break;
        const PGMIO_PCF_FILE_INFO* flash_set = pgmio_first_pcf_or_refuse(flash, names[i]);
        if (flash_set == nullptr)
            return false;
        new_flash_image(m_bitfield, flash_set, names[i]);
        // Makes flash i the current one before its name is set; after the loop flash 0 is current
        // again.
        m_bitfield->set_flash_index(i);
        pgmio_write_child_slot(m_children, 0).set_operation_mask(operation_mask);
        ++m_n_children;
        set_sec_device_name(names[i]);
        if (loaded)
            generate_bv_list(true);
        m_has_pfl_child = true;
    }
    m_bitfield->set_flash_index(0);
    return true;
}

// Puts a serial flash behind the element's SFL. The flash comes from the serial flash database
// when the caller allows it and the entry is not a legacy one, otherwise from the device
// catalogue. Unlike the CFI setup, an unknown flash or an unreadable helper file returns false.
bool PGM_CHAIN_ELEMENT::setup_child_device(std::string* name, unsigned operation_mask, bool use_serial_flash_database)
{
    if (name == nullptr || name->empty() || m_device == nullptr)
        return false;
    GFPDB_QSPI_MGR database;
    // Owns a device made from a database entry and frees it on return. flash may point to it, so
    // nothing that outlives this call should keep that pointer. A catalogue device is not owned
    // here.
    std::unique_ptr<ZUR_UROICE> temporary;
    const ZUR_UROICE* flash = nullptr;
    const GFPDB_QSPI_FLASH* db_flash = nullptr;
    std::string flash_name = *name;
    if (use_serial_flash_database && database.device_exist_in_db(flash_name, true) &&
        !database.device_is_legacy(flash_name, true))
    {
        temporary.reset(ZUR_UROICE_INDEX::create_new_asc_device(flash_name));
        if (temporary == nullptr)
            PGMIO_INTERNAL_ERROR("device != NULL");
        flash = temporary.get();
        db_flash = database.get_flash(flash_name, true);
        if (db_flash == nullptr)
            PGMIO_INTERNAL_ERROR("flash != NULL");
    }
    else
    {
        // Only the catalogue lookup needs upper case; a name found in the database is kept as it
        // was given.
        flash_name = pgmio_upper(flash_name);
        flash = ZUR_UROICE_INDEX::lookup_device(flash_name);
        if (flash == nullptr)
            return false;
    }
    const PGMIO_PCF_FILE_INFO* pcf = nullptr;
    if (db_flash == nullptr)
    {
        pcf = pgmio_first_pcf_or_refuse(flash, flash_name);
        if (pcf == nullptr)
            return false;
    }
    FIO_PATH helper_path;
    bool found = false;
    get_helper_filename(m_device, &helper_path, false, &found);
    PGMIO_BITFIELD* helper = nullptr;
    const ZUR_UROICE* helper_device = nullptr;
    std::string helper_name;
    std::int64_t helper_time = 0;
    // The helper image is required even if the element has its own image, and it is read before
    // anything in the element is changed.
    if (helper_path.fullpath().empty() ||
        !PGMIO_DEVICE_FILE_READER::read_file(helper_path, &helper_time, &helper, &helper_device, FIO_PATH(),
                                             &helper_name, false, nullptr, false, nullptr, false, nullptr, nullptr) ||
        helper == nullptr)
    {
        delete helper;
        return false;
    }
    // The database gives the density in bytes, the catalogue a bit count. The size must fit in 32
    // bits, so 536870912 bytes, which is 4294967296 bits, is just too large and is refused.
    const std::uint64_t bits =
        db_flash != nullptr ? db_flash->get_density_in_bytes() * 8 : std::uint64_t(pcf->get_device_bit_count());
    if (bits == 0 || bits > 0xFFFFFFFFull)
    {
        delete helper;
        return false;
    }
    const std::uint32_t n_bits = static_cast<std::uint32_t>(bits);
    auto* mapping = pcf != nullptr ? new PGMIO_FLASH_MAPPING(pcf) : new PGMIO_FLASH_MAPPING();
    mapping->add_block(2, new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, n_bits, n_bits, flash_name, 2, 0, false,
                                                      false, false));
    auto* sec = new PGMIO_SEC_BITFIELD(n_bits, false);
    sec->set_device_name(flash_name);
    sec->set_flash_mapping(mapping);
    sec->set_sfl(true);
    // An element that has a file keeps its own image and only gains the flash; the helper image is
    // then dropped. Without a file the helper becomes the element's image and replaces one that
    // may be there.
    if (m_bitfield != nullptr && !m_path.fullpath().empty())
    {
        m_bitfield->set_sec_bitfield(sec);
        delete helper;
    }
    else
    {
        helper->set_sec_bitfield(sec);
        set_bitfield(helper);
    }
    pgmio_write_child_slot(m_children, 0).set_operation_mask(operation_mask);
    generate_bv_list(true);
    if (use_serial_flash_database)
        m_has_sfl_child = true;
    return true;
}

// Replaces the data of one child flash with that of a programming file. With raw unset, the file
// must describe a PFL flash whose contents lie in the file's main image; with raw set, the file's
// flash image itself is copied. The new flash image is complete before the element is touched, so
// a refused file leaves the element as it was.
bool PGM_CHAIN_ELEMENT::load_child_data(FIO_PATH& path, bool raw, unsigned flash_index)
{
    if (m_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("m_bitfield != NULL");
    if (m_device == nullptr)
        PGMIO_INTERNAL_ERROR("m_device != NULL");
    if (path.fullpath().size() <= 4)
        PGMIO_INTERNAL_ERROR("path.fullpath().size() > 4");
    PGMIO_BITFIELD* read = nullptr;
    const ZUR_UROICE* read_device = nullptr;
    std::string read_name;
    std::int64_t read_time = 0;
    if (!PGMIO_DEVICE_FILE_READER::read_file(path, &read_time, &read, &read_device, path, &read_name, false, nullptr,
                                             false, nullptr, false, nullptr, nullptr))
    {
        delete read;
        return false;
    }
    // Frees the file's image on the early returns below; old points into it.
    std::unique_ptr<PGMIO_BITFIELD> owned(read);
    if (read == nullptr)
        PGMIO_INTERNAL_ERROR("pgmio_bitfield != NULL");
    if (read_device == nullptr)
        PGMIO_INTERNAL_ERROR("zur_uroice != NULL");
    const PGMIO_SEC_BITFIELD* old = read->is_multiple_flash() ? read->get_sec_bitfield_list_element(flash_index)
                                                              : read->get_sec_bitfield();
    // An element with a single flash accepts the file whatever flash_index is; with several, the
    // index must lie inside the flash list.
    const bool fits_list = !m_bitfield->is_multiple_flash() ||
                           (m_bitfield->get_sec_bitfield_list() != nullptr &&
                            flash_index < m_bitfield->get_sec_bitfield_list()->size());
    // A PFL flash image carries its data in the file's main image, never in its own.
    if (old == nullptr || (!old->is_pfl() && !raw) || (old->is_pfl() && !raw && old->get_base_address() != nullptr) ||
        !fits_list)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CANT_LOAD_CHILD_FILE(path.fullpath()));
        msg->post();
        return false;
    }
    PGMIO_SEC_BITFIELD* fresh = nullptr;
    // After the check above, a load with raw unset is a PFL one, so this branch handles the raw
    // loads.
    if (!old->is_pfl() || raw)
    {
        fresh = new PGMIO_SEC_BITFIELD(old->get_bit_size(), true);
        if (old->get_base_address() != nullptr && fresh->get_base_address() != nullptr)
            std::memcpy(fresh->get_base_address(), old->get_base_address(),
                        std::min(fresh->get_byte_size(), old->get_byte_size()));
        fresh->set_device_name(old->get_device_name());
    }
    else
    {
        fresh = new PGMIO_SEC_BITFIELD(read->get_bit_size(), true);
        // Here the flash contents come from the file's main image, so both the size and the device
        // name are those of the file's device rather than of old.
        if (read->get_base_address() != nullptr && fresh->get_base_address() != nullptr)
            std::memcpy(fresh->get_base_address(), read->get_base_address(),
                        std::min(fresh->get_byte_size(), read->get_byte_size()));
        fresh->set_device_name(read_device->get_name());
    }
    fresh->set_pfl(old->is_pfl());
    fresh->set_sfl(old->is_sfl());
    fresh->set_fl_ver(old->get_fl_ver());
    if (old->get_flash_mapping() != nullptr)
    {
        fresh->copy_flash_mapping(old->get_flash_mapping());
        fresh->set_pfl_ip_version(old->get_pfl_ip_version());
    }
    fresh->set_asc_mode_info(old->get_asc_mode_info());
    fresh->set_nand_pof_file(old->get_nand_pof_file());
    fresh->set_checksum(old->get_checksum());
    fresh->set_pfl_dual_cfi(old->get_pfl_dual_cfi());
    fresh->set_pfl_dual_cfi_lower_word(old->get_pfl_dual_cfi_lower_word());
    // Nothing may use old or read from here on. read_name stays valid because it is a separate
    // string.
    owned.reset();
    if (m_bitfield->is_multiple_flash())
    {
        // set_sec_bitfield works on the current flash, so flash_index is selected for the call.
        // Index 0 is then selected before the child number is worked out, and the caller's
        // selection is put back at the end.
        const unsigned current = m_bitfield->get_flash_index();
        m_bitfield->set_flash_index(flash_index);
        m_bitfield->set_sec_bitfield(fresh);
        m_bitfield->set_flash_index(0);
        const unsigned child = get_n_page_before_flash_index(flash_index);
        m_bitfield->set_flash_index(current);
        set_child_filename(child, path);
    }
    else
    {
        m_bitfield->set_sec_bitfield(fresh);
        set_child_filename(flash_index, path);
    }
    // The name reported for the file decides the kind. NAND wins over QSPI when both words occur,
    // and a name with none of the three words leaves the flags alone.
    if (pgmio_contains(read_name, "NAND") || pgmio_contains(read_name, "QSPI"))
    {
        const bool nand = pgmio_contains(read_name, "NAND");
        m_has_pfl_child = true;
        m_has_npfl_child = nand;
        m_has_qpfl_child = !nand;
        m_pfl_ip_present = false;
        m_qpfl_ip_present = false;
        m_npfl_ip_present = false;
    }
    else if (pgmio_contains(read_name, "CFI"))
    {
        m_has_pfl_child = true;
        m_has_npfl_child = false;
        m_npfl_ip_present = false;
    }
    return true;
}

// Sets up a flash and loads its file in one go. Both steps replace the flash image, so the
// element's image is copied before each one and the earlier mapping is merged back in afterwards.
bool PGM_CHAIN_ELEMENT::setup_cfi_child_device(std::string name, FIO_PATH& path)
{
    std::unique_ptr<PGMIO_BITFIELD> kept;
    if (m_bitfield != nullptr)
        kept.reset(new PGMIO_BITFIELD(*m_bitfield, 0));
    std::string flash_name = pgmio_upper(name);
    // A flash that cannot be set up (its message posted) loads nothing.
    if (!setup_cfi_child_device(&flash_name, 0, false))
        return false;
    if (kept != nullptr && m_bitfield != nullptr && m_bitfield->get_flash_mapping() != nullptr)
        merge_flash_mapping(kept.get(), 0);
    // Without an image (a flash the catalogue does not know, behind an element of no file) the
    // file has nothing to be attached to.
    if (m_bitfield == nullptr)
    {
        std::unique_ptr<MSG_E> msg(msg_EPGMIO_CANT_LOAD_CHILD_FILE(path.fullpath()));
        msg->post();
        return false;
    }
    // This snapshot has the flash set up but no file data yet. The overload that takes a flash
    // index starts its merges from it.
    delete m_pre_merged_bitfield;
    m_pre_merged_bitfield = new PGMIO_BITFIELD(*m_bitfield, 0);
    kept.reset(new PGMIO_BITFIELD(*m_bitfield, 0));
    load_child_data(path, false, 0);
    if (m_bitfield->get_flash_mapping() != nullptr)
        merge_flash_mapping(kept.get(), 0);
    // Each child shown under this flash name gets the file, not just the first. Both sides are in
    // upper case, so the letters' case does not matter.
    for (unsigned i = 0; i < n_all_children(); ++i)
        if (pgmio_upper(get_child_user_display_name(i)) == flash_name)
            set_child_filename(i, path);
    return true;
}

// Loads the file for one flash of several. The snapshot is taken only if there is none yet, so
// calls for flash 0, 1 and so on merge from the same starting image and not from each other's
// results.
bool PGM_CHAIN_ELEMENT::setup_cfi_child_device(std::string name, FIO_PATH& path, unsigned flash_index)
{
    if (m_pre_merged_bitfield == nullptr && m_bitfield != nullptr)
        m_pre_merged_bitfield = new PGMIO_BITFIELD(*m_bitfield, 0);
    if (m_pre_merged_bitfield == nullptr)
        PGMIO_INTERNAL_ERROR("bit_field!= NULL");
    const std::string flash_name = pgmio_upper(name);
    {
        // A new copy for each call, because selecting flash_index changes it and the snapshot has
        // to stay as it was for the next flash.
        std::unique_ptr<PGMIO_BITFIELD> copy(new PGMIO_BITFIELD(*m_pre_merged_bitfield, 0));
        load_child_data(path, false, flash_index);
        copy->set_flash_index(flash_index);
        if (m_bitfield->get_flash_mapping() != nullptr)
            merge_flash_mapping(copy.get(), flash_index);
    }
    // The initial mapping is merged once, with flash 0, and from a copy so that the snapshot keeps
    // its own.
    if (flash_index == 0 && m_pre_merged_bitfield->get_flash_mapping_init() != nullptr &&
        m_bitfield->get_flash_mapping() != nullptr)
    {
        std::unique_ptr<PGMIO_BITFIELD> copy(new PGMIO_BITFIELD(*m_pre_merged_bitfield, 0));
        std::unique_ptr<PGMIO_FLASH_MAPPING> mapping(
            new PGMIO_FLASH_MAPPING(*m_pre_merged_bitfield->get_flash_mapping_init()));
        merge_flash_mapping_cdf(copy.get(), mapping.get(), 0);
    }
    // Flash number and child number can differ, so the child is looked up first. If its shown name
    // is another one, the file name is not recorded and only a debug message tells of it; the
    // loaded data stays.
    const unsigned child = get_n_page_before_flash_index(flash_index);
    const std::string child_name = get_child_user_display_name(child);
    if (pgmio_upper(child_name) == flash_name)
        set_child_filename(child, path);
    else
        msg_local_debug(PGMIO_MODULE_TAG, 1, "Device name mismatch (%s, %s) for element child index %d flash_index %d",
                        flash_name.c_str(), child_name.c_str(), int(child), int(flash_index));
    return true;
}

// ---- Predicates

bool PGM_CHAIN_ELEMENT::is_pfl() const
{
    if (m_bitfield == nullptr)
        return false;
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    return sec != nullptr && sec->is_pfl();
}

bool PGM_CHAIN_ELEMENT::is_sfl() const
{
    // The element's file must be a JIC. While no image has been read, the kind of the file alone
    // decides; afterwards the flash image must be marked as SFL too.
    if (!is_kind(FIO_JIC_EXT))
        return false;
    if (m_bitfield == nullptr)
        return true;
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    return sec != nullptr && sec->is_sfl();
}

bool PGM_CHAIN_ELEMENT::supports_pfl() const
{
    // Tells whether the image has the PFL flag, whereas is_pfl asks about the flash image behind
    // it.
    return m_device != nullptr && m_bitfield != nullptr && m_bitfield->get_pfl_flag();
}

void PGM_CHAIN_ELEMENT::set_sfl(bool value)
{
    // Without a flash image there is nothing to mark, and the call does nothing.
    if (m_bitfield != nullptr && m_bitfield->get_sec_bitfield() != nullptr)
        m_bitfield->get_sec_bitfield()->set_sfl(value);
}

bool PGM_CHAIN_ELEMENT::supports_sfl() const
{
    return m_device != nullptr && sfl_support_of(m_device);
}

bool PGM_CHAIN_ELEMENT::has_pfl_pof_child() const
{
    // True when a child has a POF attached and its flash is a PFL one. The child flag alone is not
    // enough, since a flash can be set up before a file is loaded for it.
    if (!m_has_pfl_child || m_bitfield == nullptr)
        return false;
    if (m_bitfield->is_multiple_flash())
    {
        const std::vector<PGMIO_SEC_BITFIELD*>* list = m_bitfield->get_sec_bitfield_list();
        const std::size_t n = list != nullptr ? list->size() : 0;
        // Slot i is paired with flash i of the list, so the loop stops at the shorter of the two;
        // a missing list counts as empty.
        for (std::size_t i = 0; i < n && i < N_CHILD_SLOTS; ++i)
            if (file_is(pgmio_read_child_slot(m_children, unsigned(i)).get_path(), FIO_POF_EXT) && (*list)[i] != nullptr && (*list)[i]->is_pfl())
                return true;
        return false;
    }
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    return file_is(pgmio_read_child_slot(m_children, 0).get_path(), FIO_POF_EXT) && sec != nullptr && sec->is_pfl();
}

bool PGM_CHAIN_ELEMENT::has_sfl_jic_child() const
{
    // Only slot 0 is looked at, the slot that setup_child_device fills. That method sets
    // m_has_sfl_child only when called with the serial flash database allowed.
    if (!m_has_sfl_child || m_bitfield == nullptr)
        return false;
    const PGMIO_SEC_BITFIELD* sec = m_bitfield->get_sec_bitfield();
    return file_is(pgmio_read_child_slot(m_children, 0).get_path(), FIO_JIC_EXT) && sec != nullptr && sec->is_sfl();
}

// Gives two separate answers. The families listed below return false and count as supporting SFL
// without a look at the device record, so they do so even if it is missing. Other families return
// true, and sfl_supported then follows the record and may still be false.
bool PGM_CHAIN_ELEMENT::is_pofid_jtagid_based_sfl_grammar(const ZUR_UROICE* device, bool& sfl_supported)
{
    if (device == nullptr)
        PGMIO_INTERNAL_ERROR("device != NULL");
    switch (static_cast<int>(device->get_user_family_type()))
    {
    case 6: case 7: case 14: case 16: case 17: case 45: case 47: case 49: case 50: case 53: case 54: case 55: case 56:
        sfl_supported = true;
        return false;
    default:
        sfl_supported = sfl_support_of(device);
        return true;
    }
}
