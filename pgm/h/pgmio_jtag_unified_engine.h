// PGMIO_JTAG_UNI_ENGINE: the part of a JTAG file write that belongs to devices driven by the
// suite's programming-algorithm library.  One engine per output file, on the writer's stack.
// It keeps the list of shared JAM 2.0 routines (APIs) that the algorithms asked for, writes
// the engine's sections of a JAM 2.0 program and filters the API template "jam2_api" beside
// the library into its two temporary files (data declarations, procedures).
//
// This build has no algorithm elements: no device is driven by the engine (as with the
// switch "pgm_xq_enable" off), so the sections describe an empty set of algorithms.
//
// copy_bits is the bit-run copy that the writers use on their own.
//
// Not copyable.  One thread per engine.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class VESSICK_EXPORT PGMIO_JTAG_UNI_ENGINE
{
public:
    PGMIO_JTAG_UNI_ENGINE();
    ~PGMIO_JTAG_UNI_ENGINE();
    PGMIO_JTAG_UNI_ENGINE(const PGMIO_JTAG_UNI_ENGINE&) = delete;
    PGMIO_JTAG_UNI_ENGINE& operator=(const PGMIO_JTAG_UNI_ENGINE&) = delete;

    bool is_action_mask_set(unsigned long mask) const { return (m_action_mask & mask) != 0; }
    // Stores the stream and mode and prepares the API files; false when they cannot be made.
    bool jam2_setup(std::ostream* out, std::uint32_t mode, bool compress);

    bool jam2_gen_act();
    bool jam2_gen_dev_data();
    bool jam2_gen_temp_data();
    bool jam2_gen_proc_list();
    bool jam2_gen_proc_main();
    bool jam2_gen_proc_sub();

    // Appends each name not yet in the API list.
    void add_apis(const std::vector<std::string>* apis);
    const std::vector<std::string>& get_apis() const { return m_apis; }

    // Copies n bits from `source` at *source_position to `destination` at
    // *destination_position (bit k is bit k mod 8 of byte k / 8), advances both positions by n
    // and returns n.  The buffers must not overlap.
    static unsigned long copy_bits(char* destination, unsigned long* destination_position, const char* source,
                                   unsigned long* source_position, unsigned long n);

    // Grows *buffer to `size` zeroed bytes keeping its content when *length is smaller;
    // false when the memory cannot be had (the buffer is then unchanged).
    static bool jam2_apl_alloc_buffer(char** buffer, unsigned* length, unsigned size);

    // One Boolean array literal of the engine's sections.
    bool jam2_apl_write_buffer(const std::string& name, const unsigned char* data, std::uint32_t n_bits);

    // The two API files, filled from the API template (empty paths until set up).
    const std::string& get_api_data_file() const { return m_api_data_file; }
    const std::string& get_api_proc_file() const { return m_api_proc_file; }
    // Filters the API template `in` into the two streams.  False when a line is not a known
    // statement (nothing is fatal: the template is outside input).
    bool jam2_filter_api(std::istream& in, std::ostream& data_out, std::ostream& procedure_out);
    bool match_api(const std::string& word, bool data) const;
    // The short name of an API ("" when the table has none).
    static std::string find_api_jstr(const std::string& api);

private:
    bool jam2_setup_files();
    bool jam2_process_api_if(const std::string& line, bool* data, bool* procedure) const;
    bool copy_and_remove_file(const std::string& path);

    std::ostream* m_out;
    bool m_compress;
    std::uint32_t m_conversion_mode;
    std::uint32_t m_action_mask;
    std::vector<std::string> m_apis;
    std::string m_api_data_file;
    std::string m_api_proc_file;
};
