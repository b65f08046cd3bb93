// The usage-report record and the configuration schemes' display names.
#include "pgmio_talkback_data.h"

#include "pgmio_ccf_internal.h"
#include "vessick_internal_error.h"

#include <cstring>

// Keeps one shared record of the configuration device name and scheme for the usage report, and
// turns scheme numbers into display names. The record is reached through get_instance. Its setters
// replace an empty name or an out-of-range scheme by the "none" constants on the way in, and the
// scheme getter turns the no-scheme value into an empty string.
const char* pgmio_config_scheme_name(long long scheme)
{
    static const char* const names[] = {"1-bit Passive Serial",
                                        "2-bit Passive Serial",
                                        "4-bit Passive Serial",
                                        "8-bit Passive Serial",
                                        "Passive Parallel Asynchronous",
                                        "Passive Parallel Synchronous",
                                        "Fast Passive Parallel",
                                        "Active Serial",
                                        "Active Parallel",
                                        "Active Parallel Cascade",
                                        "Passive Parallel x8",
                                        "Passive Parallel x16",
                                        "Passive Parallel x32",
                                        "Active Serial x4",
                                        "Internal Configuration",
                                        "Single Internal Image",
                                        "Single Internal Image With ERAM",
                                        "Single Internal Compressed Image",
                                        "Single Internal Compressed Image with ERAM",
                                        "Dual Compressed Internal Images",
                                        "BNST x8",
                                        "BNST x16",
                                        "BNST x32"};
    // The table is indexed by scheme number, so its order matters: 7 gives "Active Serial" and 13
    // "Active Serial x4". The bound comes from PGMIO_LAST_SCHEME, not from the table's length, so
    // the two must change together.
    if (scheme < 0 || scheme > static_cast<long long>(PGMIO_LAST_SCHEME))
        return "Illegal Configuration Scheme";
    return names[scheme];
}

PGMIO_TALKBACK_DATA& PGMIO_TALKBACK_DATA::get_instance()
{
    // Constructed on the first call and destroyed at program exit, which is when the listed
    // entries are freed.
    static PGMIO_TALKBACK_DATA instance;
    return instance;
}

PGMIO_TALKBACK_DATA::PGMIO_TALKBACK_DATA() : m_device_data_list(new std::deque<DEVICE_DATA*>()) {}

PGMIO_TALKBACK_DATA::~PGMIO_TALKBACK_DATA()
{
    PGMIO_ASSERT(m_device_data_list);
    // The record owns the entries as well as the deque, so an entry put in the list must come from
    // new and have no other owner.
    for (DEVICE_DATA* data : *m_device_data_list)
        delete data;
    delete m_device_data_list;
}

void PGMIO_TALKBACK_DATA::set_cfg_device_name(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        name = S_NONE_STR;
    // strncpy leaves no terminator when the source fills the buffer, so the last byte is set by
    // hand; longer names are cut.
    std::strncpy(m_cfg_device_name, name, sizeof(m_cfg_device_name) - 1);
    m_cfg_device_name[sizeof(m_cfg_device_name) - 1] = '\0';
}

void PGMIO_TALKBACK_DATA::set_config_scheme(PGMIO_CONFIG_SCHEME s)
{
    const int value = static_cast<int>(s);
    m_config_scheme = value >= 0 && value <= static_cast<int>(PGMIO_LAST_SCHEME) ? s
                                                                                   : PGMIO_CONFIG_SCHEME(PGMIO_NO_SCHEME);
}

std::string PGMIO_TALKBACK_DATA::get_config_scheme_str() const
{
    const int value = static_cast<int>(m_config_scheme);
    return value == static_cast<int>(PGMIO_NO_SCHEME) ? std::string() : std::string(pgmio_config_scheme_name(value));
}
