// Facts about the last conversion that the suite's usage reporting reads
// (PGMIO_TALKBACK_DATA): one process-wide record, created on first use and destroyed at
// unload.  The conversion writes it on the caller's thread; nothing in the library reads it.
// No lock: one conversion at a time.
#pragma once

#include "pgmio_pcf_enums.h"
#include "vessick_export.h"

#include <deque>
#include <string>

class VESSICK_EXPORT PGMIO_TALKBACK_DATA
{
public:
    // One device of the conversion; the library adds none.
    struct DEVICE_DATA
    {
        std::string name;
    };

    static constexpr const char* S_NONE_STR = "None";

    static PGMIO_TALKBACK_DATA& get_instance();

    void set_successful_conversion(bool v) { m_successful_conversion = v; }
    bool get_successful_conversion() const { return m_successful_conversion; }
    void set_advanced_options(bool v) { m_advanced_options = v; }
    bool get_advanced_options() const { return m_advanced_options; }
    // Copies at most 31 characters; null or empty records "None".
    void set_cfg_device_name(const char* name);
    const char* get_cfg_device_name() const { return m_cfg_device_name; }
    void set_page_number(int n) { m_page_number = n; }
    int get_page_number() const { return m_page_number; }
    // Records a scheme above 22 (or below 0) as 23 (none).
    void set_config_scheme(PGMIO_CONFIG_SCHEME s);
    PGMIO_CONFIG_SCHEME get_config_scheme() const { return m_config_scheme; }
    // Empty for none, else the scheme's display name.
    std::string get_config_scheme_str() const;
    std::deque<DEVICE_DATA*>* get_device_data_list() const { return m_device_data_list; }
    unsigned get_n_devices() const { return static_cast<unsigned>(m_device_data_list->size()); }

private:
    PGMIO_TALKBACK_DATA();
    ~PGMIO_TALKBACK_DATA();
    PGMIO_TALKBACK_DATA(const PGMIO_TALKBACK_DATA&) = delete;
    PGMIO_TALKBACK_DATA& operator=(const PGMIO_TALKBACK_DATA&) = delete;

    bool m_successful_conversion = false;
    bool m_advanced_options = false;
    char m_cfg_device_name[32] = {};
    int m_page_number = 0;
    PGMIO_CONFIG_SCHEME m_config_scheme = PGMIO_CONFIG_SCHEME(23);
    std::deque<DEVICE_DATA*>* m_device_data_list;
};
