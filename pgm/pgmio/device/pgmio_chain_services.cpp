// Forwarders of the chain element's services to the registered providers.
#include "pgmio_chain_services.h"

#include "pgmio_device_file_reader.h"
#include "pgmio_hps_iocsr_file.h"
#include "vessick_internal_error.h"

namespace
{
// Each service has one provider slot, and null is the state at start-up. The slots are plain
// globals with no lock, so changing one while another thread is inside a service call would be a
// data race.
PGMIO_FILE_READER_SOURCE* g_reader = nullptr;
PGMIO_F2P_ENGINE* g_f2p = nullptr;
PGMIO_HPS_IOCSR_ENGINE* g_hps_iocsr = nullptr;
}  // namespace

// Swaps the pointer only: the old provider is not deleted and the new one is not owned here, so it
// must outlive its registration. Keeping the result lets the caller put the former provider back.
PGMIO_FILE_READER_SOURCE* pgmio_register_file_reader(PGMIO_FILE_READER_SOURCE* reader)
{
    PGMIO_FILE_READER_SOURCE* old = g_reader;
    g_reader = reader;
    return old;
}

// This service has no forwarder in this file, so callers take the pointer itself and must handle
// null.
PGMIO_F2P_ENGINE* pgmio_f2p_engine()
{
    return g_f2p;
}

PGMIO_F2P_ENGINE* pgmio_register_f2p_engine(PGMIO_F2P_ENGINE* engine)
{
    PGMIO_F2P_ENGINE* old = g_f2p;
    g_f2p = engine;
    return old;
}

PGMIO_HPS_IOCSR_ENGINE* pgmio_register_hps_iocsr_engine(PGMIO_HPS_IOCSR_ENGINE* engine)
{
    PGMIO_HPS_IOCSR_ENGINE* old = g_hps_iocsr;
    g_hps_iocsr = engine;
    return old;
}

bool PGMIO_DEVICE_FILE_READER::read_file(const FIO_PATH& path, std::int64_t* filetime, PGMIO_BITFIELD** image,
                                         const ZUR_UROICE** device, const FIO_PATH& search_path,
                                         std::string* device_name, bool reader_flag, PGMIO_SENSITIVITY_MAP** map,
                                         bool third_flag, PGMIO_PR_MASK** pr_mask, bool short_missing_message,
                                         PGMIO_REGION_MASK** region_mask, FIO_PATH* found_at)
{
    // The slot is read on each call, so a change of provider takes effect with the next read. Both
    // branches pass the same arguments on, so a provider must keep the ownership rules of the
    // built-in reader.
    if (g_reader == nullptr)
        return pgmio_read_device_file(path, filetime, image, device, search_path, device_name, reader_flag, map,
                                      third_flag, pr_mask, short_missing_message, region_mask, found_at);
    return g_reader->read_file(path, filetime, image, device, search_path, device_name, reader_flag, map, third_flag,
                               pr_mask, short_missing_message, region_mask, found_at);
}

bool PGMIO_HPS_IOCSR_WRITER::write_file(const FIO_PATH& path, std::string device_name,
                                        const std::vector<HPS_IOCSR_INFO*>& segments, std::uint32_t settings)
{
    if (g_hps_iocsr == nullptr)
        return pgmio_write_hps_iocsr_file(path, device_name, segments, settings);
    // `device_name` is this function's own copy and is not used again, so it can be moved on.
    return g_hps_iocsr->write_file(path, std::move(device_name), segments, settings);
}

bool PGMIO_HPS_IOCSR_WRITER::read_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** segments,
                                       std::string* device_name, std::uint32_t* settings)
{
    // The writer object itself plays no part in the choice; a writer built before a registration
    // uses the new provider too.
    if (g_hps_iocsr == nullptr)
        return pgmio_read_hps_iocsr_file(path, segments, device_name, settings);
    return g_hps_iocsr->read_file(std::move(path), segments, device_name, settings);
}
