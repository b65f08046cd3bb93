// Forwarders of the chain element's services to the registered providers.
#include "pgmio_chain_services.h"

#include "vessick_internal_error.h"

namespace
{
// Each slot holds the registered provider of one service and is null until registration. They are
// plain pointers used without a lock, so a registration must not overlap a forwarded call on
// another thread. Nothing here deletes a provider; whoever registers one keeps it alive until it
// is replaced.
PGMIO_FILE_READER_SOURCE* g_reader = nullptr;
PGMIO_F2P_ENGINE* g_f2p = nullptr;
PGMIO_POFIO_ENGINE* g_pofio = nullptr;
PGMIO_HPS_IOCSR_ENGINE* g_hps_iocsr = nullptr;
}  // namespace

// Handing back the replaced reader lets a caller nest registrations: put B over A, keep the
// returned A, and register A again to restore it. Null is accepted and turns later reads into the
// fatal error.
PGMIO_FILE_READER_SOURCE* pgmio_register_file_reader(PGMIO_FILE_READER_SOURCE* reader)
{
    PGMIO_FILE_READER_SOURCE* old = g_reader;
    g_reader = reader;
    return old;
}

PGMIO_F2P_ENGINE* pgmio_register_f2p_engine(PGMIO_F2P_ENGINE* engine)
{
    PGMIO_F2P_ENGINE* old = g_f2p;
    g_f2p = engine;
    return old;
}

PGMIO_POFIO_ENGINE* pgmio_register_pofio_engine(PGMIO_POFIO_ENGINE* engine)
{
    PGMIO_POFIO_ENGINE* old = g_pofio;
    g_pofio = engine;
    return old;
}

// Replaces both directions at once, since the writer's write_file and read_file share this one
// slot.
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
    // The report does not return, so the call beneath never goes through a null provider. The
    // other forwarders rely on the same order.
    if (g_reader == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_DEVICE_FILE_READER::read_file");
    return g_reader->read_file(path, filetime, image, device, search_path, device_name, reader_flag, map, third_flag,
                               pr_mask, short_missing_message, region_mask, found_at);
}

// The two unnamed pointers are dropped. The engine gets the settings held by this object plus the
// element, so those members must be set before the call.
void PGMIO_F2P::create_bitstream(PGM_CHAIN_ELEMENT* element, void*, void*)
{
    if (g_f2p == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::create_bitstream");
    g_f2p->create_bitstream(m_device, m_name, m_create_pgm_bitstream, m_mode, element);
}

const std::vector<NPCF_OB_DATA*>* PGMIO_F2P::get_fbgen_option_bits()
{
    if (g_f2p == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::get_fbgen_option_bits");
    return g_f2p->option_bit_fields(m_device);
}

bool PGMIO_F2P::modify_fbgen_option_frame(PGMIO_BIT_VECTOR* frame, unsigned kind, unsigned char* data,
                                          unsigned n_bytes, std::uint32_t* n_bits, unsigned char* base)
{
    // Exactly one of the two targets must be given: both null or both set is fatal. These argument
    // checks come before the provider check, so a bad call is reported as such even when no engine
    // is registered.
    PGMIO_ASSERT((frame != nullptr && base == nullptr) || (frame == nullptr && base != nullptr));
    PGMIO_ASSERT(data != nullptr);
    PGMIO_ASSERT(n_bytes != 0);
    PGMIO_ASSERT(n_bits != nullptr);
    if (g_f2p == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::modify_fbgen_option_frame");
    // A null frame means that base is set, as asserted above, so the byte variant can use it
    // unchecked.
    if (frame == nullptr)
        return g_f2p->modify_fbgen_option_bytes(m_device, base, kind, data, n_bytes, n_bits);
    return g_f2p->modify_fbgen_option_frame(m_device, frame, kind, data, n_bytes, n_bits);
}

std::uint32_t PGMIO_F2P::get_option_data(PGMIO_BIT_VECTOR* frame, PGMIO_PCF_OPTIONS_ENUM option)
{
    if (g_f2p == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::get_option_data");
    return g_f2p->get_option_data(m_device, frame, option);
}

// Works on the caller's device, whereas get_option_data uses the device held by the object.
std::uint32_t PGMIO_F2P::get_pcf_option_value(const ZUR_UROICE* device, PGMIO_PCF_OPTIONS_ENUM option)
{
    if (g_f2p == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_F2P::get_pcf_option_value");
    return g_f2p->get_pcf_option_value(device, option);
}

// The name is taken by value and moved on, so the caller's string is unaffected.
bool PGMIO_HPS_IOCSR_WRITER::write_file(const FIO_PATH& path, std::string device_name,
                                        const std::vector<HPS_IOCSR_INFO*>& segments, std::uint32_t settings)
{
    if (g_hps_iocsr == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_HPS_IOCSR_WRITER::write_file");
    return g_hps_iocsr->write_file(path, std::move(device_name), segments, settings);
}

bool PGMIO_HPS_IOCSR_WRITER::read_file(FIO_PATH path, std::vector<HPS_IOCSR_INFO*>** segments,
                                       std::string* device_name, std::uint32_t* settings)
{
    if (g_hps_iocsr == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_HPS_IOCSR_WRITER::read_file");
    return g_hps_iocsr->read_file(std::move(path), segments, device_name, settings);
}

// The object's device and kind go ahead of the caller's arguments, so one engine can serve
// differently configured writers.
bool PGMIO_POFIO::write_pof_file(const FIO_PATH& target, const PGMIO_BITFIELD* image, const std::string& device_name,
                                 bool use_sec)
{
    if (g_pofio == nullptr)
        PGMIO_INTERNAL_ERROR("not available: PGMIO_POFIO::write_pof_file");
    return g_pofio->write_pof_file(m_device, m_kind, target, image, device_name, use_sec);
}
