// Option-bit library: how a device family's configuration data is laid out for the frame
// generator.  A family description (NPCF_DEVICE_INFO) holds its configuration data width,
// its blocks (NPCF_BLOCK) in stream order, its scalar parameters and its argument data
// (tables and maps).  A block holds groups of dynamic data (NPCF_DYN_DATA), and a group
// holds option-bit fields (NPCF_OB_DATA).  The kinds are numbered by npcf_enums_auto.h.
//
// Objects own what they hold; copies are deep.
#ifndef NPCF_H
#define NPCF_H

#include "npcf_enums_auto.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#define NEWHOLME_EXPORT __attribute__((visibility("default")))

enum NPCF_ENUM_TYPE : unsigned
{
    NPCF_ENUM_TYPE_INVALID = 0,
    NPCF_ENUM_TYPE_BLOCK = 1,
    NPCF_ENUM_TYPE_PARAMETER = 2,
    NPCF_ENUM_TYPE_DYN_DATA = 3,
    NPCF_ENUM_TYPE_OB_DATA = 4,
    NPCF_ENUM_TYPE_ARG = 5,
    NPCF_ENUM_TYPE_MAX = 6
};

// One option-bit field: `data_length` bits at bit `bit_index` (+ `bit_offset`) of its
// group's option bits.
class NEWHOLME_EXPORT NPCF_OB_DATA
{
public:
    NPCF_OB_DATA(NPCF_OB_DATA_TYPE type, unsigned data_length, unsigned bit_index, unsigned bit_offset = 0);

    NPCF_OB_DATA_TYPE get_ob_data_type() const { return m_type; }
    unsigned get_data_length() const { return m_data_length; }
    unsigned get_bit_index() const { return m_bit_index; }
    unsigned get_bit_offset() const { return m_bit_offset; }

private:
    NPCF_OB_DATA_TYPE m_type;
    unsigned m_data_length;
    unsigned m_bit_index;
    unsigned m_bit_offset;
};

// A group of dynamic data: its kind, its total bit count, whether its bits are stored
// flipped (most significant first in the stream), and its option-bit fields in order.
class NEWHOLME_EXPORT NPCF_DYN_DATA
{
public:
    NPCF_DYN_DATA(NPCF_DYN_DATA_TYPE type, unsigned length, bool xflip);
    ~NPCF_DYN_DATA();
    NPCF_DYN_DATA(const NPCF_DYN_DATA& other);
    NPCF_DYN_DATA& operator=(const NPCF_DYN_DATA& other);

    NPCF_DYN_DATA_TYPE get_dyn_data_type() const { return m_type; }
    unsigned get_length() const { return m_length; }
    bool get_xflip() const { return m_xflip; }
    // The fields, or null when the group has none.
    const std::vector<NPCF_OB_DATA*>* get_ob_datas() const { return m_ob_datas.empty() ? nullptr : &m_ob_datas; }

    // Adds a field (copied).
    void add_ob_data(const NPCF_OB_DATA& field);

private:
    NPCF_DYN_DATA_TYPE m_type;
    unsigned m_length;
    bool m_xflip;
    std::vector<NPCF_OB_DATA*> m_ob_datas;
};

// A block of the configuration stream: its kind, its length in configuration data words,
// and its groups of dynamic data in order.
class NEWHOLME_EXPORT NPCF_BLOCK
{
public:
    NPCF_BLOCK(NPCF_BLOCK_TYPE type, unsigned length);
    ~NPCF_BLOCK();
    NPCF_BLOCK(const NPCF_BLOCK& other);
    NPCF_BLOCK& operator=(const NPCF_BLOCK& other);

    NPCF_BLOCK_TYPE get_block_type() const { return m_type; }
    unsigned get_length() const { return m_length; }
    // The groups, or null when the block has none.
    const std::vector<NPCF_DYN_DATA*>* get_dyn_datas() const { return m_dyn_datas.empty() ? nullptr : &m_dyn_datas; }

    void add_dyn_data(const NPCF_DYN_DATA& group);

private:
    NPCF_BLOCK_TYPE m_type;
    unsigned m_length;
    std::vector<NPCF_DYN_DATA*> m_dyn_datas;
};

// Table or map data of a device: its kind, a selector (a block number, or NPCF_BLOCK_MAX
// for data of the whole device), and one or more arrays of unsigned values of one width.
class NEWHOLME_EXPORT NPCF_ARGUMENT
{
public:
    NPCF_ARGUMENT(NPCF_ARG_TYPE type, unsigned selector, std::vector<std::vector<std::uint32_t>> arrays);

    NPCF_ARG_TYPE get_arg_type() const { return m_type; }
    unsigned get_selector() const { return m_selector; }
    const std::vector<std::vector<std::uint32_t>>& get_arrays() const { return m_arrays; }

private:
    NPCF_ARG_TYPE m_type;
    unsigned m_selector;
    std::vector<std::vector<std::uint32_t>> m_arrays;
};

class NEWHOLME_EXPORT NPCF_DEVICE_INFO
{
public:
    NPCF_DEVICE_INFO(std::string family_pcf_name, unsigned cb_data_width);
    ~NPCF_DEVICE_INFO();
    NPCF_DEVICE_INFO(const NPCF_DEVICE_INFO& other);
    NPCF_DEVICE_INFO& operator=(const NPCF_DEVICE_INFO& other);

    const std::string& get_name() const { return m_name; }
    // Width of the configuration data bus in bits.
    unsigned get_cb_data_width() const { return m_cb_data_width; }
    // The blocks in stream order, or null when there are none.
    const std::vector<NPCF_BLOCK*>* get_block_list() const { return m_blocks.empty() ? nullptr : &m_blocks; }
    // The argument data, or null when there is none.
    const std::vector<NPCF_ARGUMENT*>* get_argument_list() const { return m_arguments.empty() ? nullptr : &m_arguments; }

    // Scalar parameters; an unset parameter (or one outside the enumeration) gives 0 / false.
    unsigned get_const_uint(NPCF_PARAMETER_TYPE parameter) const;
    bool get_const_boolean(NPCF_PARAMETER_TYPE parameter) const;

    void set_const(NPCF_PARAMETER_TYPE parameter, unsigned value);
    void add_block(const NPCF_BLOCK& block);
    void add_argument(const NPCF_ARGUMENT& argument);
    void clear_arguments();

private:
    std::string m_name;
    unsigned m_cb_data_width;
    std::vector<NPCF_BLOCK*> m_blocks;
    std::vector<NPCF_ARGUMENT*> m_arguments;
    std::map<unsigned, unsigned> m_constants;
};

class NEWHOLME_EXPORT NPCF_MANAGER
{
public:
    // The name of value `value` of an enumeration (the enumerator without its prefix; the
    // empty name for value 0).  False for an unknown enumeration or a value out of range;
    // `name` is then unchanged.  `reserved` is not used.
    static bool check_type_enum_supported(NPCF_ENUM_TYPE type, unsigned value, std::string* name,
                                          void* reserved = nullptr);
    // The first argument of this kind and selector in a list, or null.
    static const NPCF_ARGUMENT* search_argument_from_list(const std::vector<NPCF_ARGUMENT*>* list, NPCF_ARG_TYPE type,
                                                          unsigned selector);
    // The arrays of an argument and their common width; false (nothing filled) for a null
    // argument, no arrays, or arrays of different lengths.
    static bool get_uint_arg_list(const NPCF_ARGUMENT* argument, std::vector<std::vector<std::uint32_t>>* arrays,
                                  unsigned* width);
};

// The family descriptions of the device database: those registered in the process (through
// newholme_test.h), else those of the database's data file "<device database>/npcf/
// npcf_families.txt" (read once for each database folder; a corrupted file gives none).
class NEWHOLME_EXPORT NPCF_DATA_SERVER
{
public:
    // A new copy of the description of a family constant-set name (compared without regard
    // to case), owned by the caller; null when there is none (an error is posted with
    // `report_missing`).  `skip_arguments` leaves the argument data out, `with_blocks`
    // false the blocks.
    static NPCF_DEVICE_INFO* torvane_get_npcf_info(const std::string& family_pcf_name, bool report_missing,
                                                   bool skip_arguments, bool with_blocks);
};

#endif
