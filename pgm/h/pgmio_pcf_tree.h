// A device's constant tree: its constant sets (owned by the device's constant container), and
// for each set a model of the device's fuse array as columns of 32-bit words
// (PGMIO_PCF_MAPPED_DATA), with the JEDEC buffer through which programming data moves into
// the array (forward mapping) and back (backward mapping).
//
// The mapped tree is built from the sets' fields, exceptions and JEDEC records, which come
// from a database: generate_tree checks every cell they address against the columns and
// refuses, with EPGMIO_CRC_ERROR and a false result, a record kind it does not know, a
// device-specific packing it cannot map ("map_7000", "non JTAG devices are not supported")
// and a one-hot width above 32.  The JEDEC buffer holds the most bits that any set's
// records move.
//
// Not copyable.  One thread at a time.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// One column of the fuse array: `n_rows` words from row `first_row`.
struct VESSICK_EXPORT PGMIO_PCF_COLUMN
{
    std::uint32_t first_row = 0;
    std::uint32_t n_rows = 0;  // row span: the length of each word array
    std::uint32_t n_bits = 0;  // data bits (main columns); the column number (lists A, B, C)
    std::vector<std::uint32_t> data;
    std::vector<std::uint32_t> data2;  // zero; kept for the writers
    std::vector<std::uint32_t> mask1;
    std::vector<std::uint32_t> mask2;

    bool has_arrays() const { return !data.empty(); }
};

// The fuse array of one set.
class VESSICK_EXPORT PGMIO_PCF_MAPPED_DATA
{
public:
    explicit PGMIO_PCF_MAPPED_DATA(const PGMIO_PCF_FILE_INFO* info) : m_info(info) {}

    const PGMIO_PCF_FILE_INFO* m_info;
    DEV_DEVICE_ENUM m_part_type = DEV_DEVICE_ENUM(0);
    std::uint32_t m_tree_index = 0;
    std::vector<PGMIO_PCF_COLUMN> m_columns;  // 0 .. m_n_columns - 1
    std::vector<PGMIO_PCF_COLUMN> m_list_a;
    std::vector<PGMIO_PCF_COLUMN> m_list_b;
    std::vector<PGMIO_PCF_COLUMN> m_list_c;
    std::uint32_t m_total_a = 0;
    std::uint32_t m_total_b = 0;
    std::uint32_t m_total_c = 0;
    std::uint32_t m_n_columns = 0;  // the column extent
    std::uint32_t m_n_data_bits = 0;
    bool m_erased_one = false;      // erased fuses read as one
};

class VESSICK_EXPORT PGMIO_PCF_INFO
{
public:
    PGMIO_PCF_INFO();
    ~PGMIO_PCF_INFO();
    PGMIO_PCF_INFO(const PGMIO_PCF_INFO&) = delete;
    PGMIO_PCF_INFO& operator=(const PGMIO_PCF_INFO&) = delete;

    // The device's sets without image data.  A device without a constant container is the
    // fatal internal error "device->get_pcf_info() != NULL".  False when the sets cannot be
    // had or their mapped tree cannot be built (after a message).
    bool generate_tree(const ZUR_UROICE* device);
    // Builds the mapped tree and the JEDEC buffer from the tree of sets; false (after
    // EPGMIO_CRC_ERROR) when the sets' records do not fit their array.
    bool examine_control_file();
    bool load_control_file() { return examine_control_file(); }
    // Uses `tree` as the tree of sets (not owned); the device's container normally gives it.
    void set_tree(const std::vector<PGMIO_PCF_FILE_INFO*>* tree) { m_tree = tree; }
    // Copies ceil(n_bits / 8) bytes of `data` (at most what the buffer holds from byte
    // bit_offset / 8 on) into the JEDEC buffer and maps it into the first set's array.  False
    // without a buffer or a mapped tree.
    bool init_prog_data(const unsigned char* data, unsigned bit_offset, unsigned long n_bits);
    // Object `index` back into the buffer, then the buffer into every other object.
    void svf_update_tree(unsigned index);
    // Forward and backward mapping of one object (the buffer must have been built).
    void map_forward(PGMIO_PCF_MAPPED_DATA& mapped);
    void map_backward(PGMIO_PCF_MAPPED_DATA& mapped);
    void finalize(PGMIO_PCF_MAPPED_DATA& mapped);

    void set_format_word(std::int16_t format) { m_format = format; }
    std::int16_t get_format_word() const { return m_format; }
    void set_jed_bits_size(std::uint32_t bits);
    std::uint32_t get_jed_bits_size() const { return m_jed_bits; }
    std::uint32_t get_jed_bytes_size() const { return m_jed_bytes; }

    const std::vector<PGMIO_PCF_FILE_INFO*>* get_tree() const { return m_tree; }
    std::vector<PGMIO_PCF_MAPPED_DATA*>* get_mapped_tree() { return &m_mapped_tree; }
    unsigned char* get_jed_buf() { return m_jed_buf.empty() ? nullptr : m_jed_buf.data(); }
    std::uint32_t get_n_trees() const { return m_n_trees; }
    DEV_DEVICE_ENUM get_part_type() const { return m_part_type; }
    void set_part_type(DEV_DEVICE_ENUM part) { m_part_type = part; }
    std::uint32_t get_device_tree() const { return m_device_tree; }
    void set_device_tree(std::uint32_t index) { m_device_tree = index; }
    const std::string& get_jtag_device_name() const { return m_jtag_device_name; }
    void set_jtag_device_name(const std::string& name) { m_jtag_device_name = name; }
    FIO_PATH get_pof_filename() const;
    void set_pof_filename(const FIO_PATH& path);
    const std::string& get_pcf_name() const { return m_pcf_name; }
    bool is_pcf_available() const { return m_pcf_available; }
    void pcf_available(bool available) { m_pcf_available = available; }
    bool is_obj_security() const { return m_obj_security != 0; }
    void set_obj_security(std::uint16_t security) { m_obj_security = security; }
    bool is_obj_loaded() const { return m_obj_loaded; }
    void set_obj_loaded(bool loaded) { m_obj_loaded = loaded; }

private:
    void clear_mapped_tree();

    std::string m_pof_filename;
    std::string m_pcf_name;
    const std::vector<PGMIO_PCF_FILE_INFO*>* m_tree = nullptr;
    std::vector<PGMIO_PCF_MAPPED_DATA*> m_mapped_tree;
    std::vector<unsigned char> m_jed_buf;
    std::uint32_t m_jed_bits = 0;
    std::uint32_t m_jed_bytes = 0;
    std::int16_t m_format = 0;
    DEV_DEVICE_ENUM m_part_type = DEV_DEVICE_ENUM(0);
    std::uint32_t m_device_tree = 0;
    std::string m_jtag_device_name;
    std::uint32_t m_n_trees = 0;
    bool m_pcf_available = false;
    std::uint16_t m_obj_security = 0;
    bool m_obj_loaded = false;
};
