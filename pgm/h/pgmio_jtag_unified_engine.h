// PGMIO_JTAG_UNI_ENGINE: the part of a JTAG file write that belongs to devices driven by the
// suite's programming-algorithm library.  One engine per output file, on the writer's stack.
// It keeps the list of shared JAM 2.0 routines (APIs) that the algorithms asked for, writes
// the engine's sections of a JAM 2.0 program and filters the API template "jam2_api" beside
// the library into its two texts (data declarations, procedures).
//
// Every chain device gets an algorithm element, in chain order; a device is driven by the
// engine when its element has operation keys, which never happens while the INI switch
// "pgm_xq_enable" is off.  For a JAM 2.0 program each key's algorithm object writes its
// procedure body into a text the engine keeps (no file); the sections splice them in with their
// declarations.  Objects that share a key share one procedure.  For SVF the objects write their
// vectors directly.
//
// The algorithm library reaches the engine from the chain pointer it is given: the vector of
// algorithm elements is the engine's first member.
//
// copy_bits is the bit-run copy that the writers use on their own.
//
// Not copyable.  One thread per engine.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

class PGM_CHAIN_ELEMENT;
class PGMALGO_ELEMENT;
class PGMIO_BIT_VECTOR;

// One JAM procedure of the generated program.
struct VESSICK_EXPORT PGMIO_JTAG_UNI_ENGINE_ELEMENT
{
    explicit PGMIO_JTAG_UNI_ENGINE_ELEMENT(PGMALGO_ELEMENT* element) : m_algo_element(element) {}

    PGMALGO_ELEMENT* m_algo_element;  // not owned
    std::string m_object_name;        // empty for an element that reuses another's object
    std::string m_object_short_name;
    std::string m_action_name;
    std::string m_algorithm_text;     // the object's JAM text, until it is written
    std::uint32_t m_configure = 0;    // 1 for the action "CONFIGURE"
    std::vector<std::size_t> m_children;  // indices of the elements that reuse this one's object
    bool m_child = false;
};

class VESSICK_EXPORT PGMIO_JTAG_UNI_ENGINE
{
public:
    PGMIO_JTAG_UNI_ENGINE();
    ~PGMIO_JTAG_UNI_ENGINE();
    PGMIO_JTAG_UNI_ENGINE(const PGMIO_JTAG_UNI_ENGINE&) = delete;
    PGMIO_JTAG_UNI_ENGINE& operator=(const PGMIO_JTAG_UNI_ENGINE&) = delete;

    // The algorithm element of the next chain device (null `element` is a fatal internal
    // error); with `no_keys`, or with "pgm_xq_enable" off, it gets no operation keys.
    PGMALGO_ELEMENT* create_pgmalgo_element(PGM_CHAIN_ELEMENT* element, unsigned mask, bool no_keys);
    bool is_action_mask_set(unsigned long mask) const { return (m_action_mask & mask) != 0; }
    // Writes the SVF vectors of every engine-driven device; `value` is the TCK frequency.
    bool svf_create_vectors(std::ostream* out, long value);
    const std::vector<PGMIO_JTAG_UNI_ENGINE_ELEMENT>& get_jam_elements() const { return m_jam_elements; }
    // Stores the stream and mode and prepares the API texts; false when they cannot be made.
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

    // The two API texts, filled from the API template (empty until set up, and once written).
    const std::string& get_api_data_text() const { return m_api_data_text; }
    const std::string& get_api_proc_text() const { return m_api_proc_text; }
    // Filters the API template `in` into the two streams.  False when a line is not a known
    // statement (nothing is fatal: the template is outside input).
    bool jam2_filter_api(std::istream& in, std::ostream& data_out, std::ostream& procedure_out);
    bool match_api(const std::string& word, bool data) const;
    // The short name of an API ("" when the table has none).
    static std::string find_api_jstr(const std::string& api);

private:
    bool get_operation_keys(PGMALGO_ELEMENT* algo_element, PGM_CHAIN_ELEMENT* element, unsigned mask);
    bool attach_bitstream(PGMALGO_ELEMENT* algo_element, PGM_CHAIN_ELEMENT* element, std::uint32_t flags);
    void trace_bitstream(const PGMALGO_ELEMENT* algo_element) const;
    void trace_element(std::size_t index) const;
    void add_jam_element(std::size_t parent, bool has_parent, PGMALGO_ELEMENT* algo_element,
                         const std::string& object_name, const std::string& short_name, const std::string& action,
                         std::string algorithm_text);
    std::size_t find_jam_element(const std::string& name) const;  // npos when none
    bool jam2_gen_dev_config_data(std::uint64_t n_bytes);
    bool jam2_setup_files();
    bool jam2_process_api_if(const std::string& line, bool* data, bool* procedure) const;
    // Writes the text line by line (each ended by a line feed) to the output, then drops it.
    bool copy_lines(std::string& text);

    std::vector<PGMALGO_ELEMENT*> m_algo_elements;  // first member: the library's chain
    std::ostream* m_out;
    bool m_compress;
    std::uint32_t m_conversion_mode;
    std::vector<PGMIO_JTAG_UNI_ENGINE_ELEMENT> m_jam_elements;
    std::deque<PGMIO_BIT_VECTOR*> m_bitstreams;
    std::uint32_t m_action_mask;
    std::vector<std::string> m_apis;
    std::string m_api_data_text;
    std::string m_api_proc_text;
    std::vector<unsigned char*> m_emulation_buffers;
};
