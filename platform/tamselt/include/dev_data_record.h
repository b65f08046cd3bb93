// Numbered data of the device database: a record of integer, boolean and string items, each
// with its validity, and the values that stand for "no item".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The value of an integer item that is not valid.
constexpr int DEV_ILLEGAL_INT_DATA = static_cast<int>(0x80000001u);
// A pin id that names no package pin.
constexpr int DEV_ILLEGAL_PIN_ID = -1;
// No global id / no pad.
constexpr int DEV_ILLEGAL_GLOBAL_ID = -1;
constexpr int DEV_ILLEGAL_PAD_ID = -1;

// Numbered integer, boolean and string items with their validity (one record of
// basic information, pad information, a pad or a pin).
class DEV_DATA_RECORD
{
public:
    bool is_valid_int(int item) const
    {
        return in_range(item, m_int_valid.size()) && m_int_valid[static_cast<size_t>(item)];
    }
    int get_int(int item) const
    {
        return is_valid_int(item) ? m_ints[static_cast<size_t>(item)] : DEV_ILLEGAL_INT_DATA;
    }
    bool is_valid_bool(int item) const
    {
        return in_range(item, m_bools.size()) && (m_bools[static_cast<size_t>(item)] & BOOL_VALID) != 0;
    }
    bool get_bool(int item) const
    {
        return in_range(item, m_bools.size()) && m_bools[static_cast<size_t>(item)] == (BOOL_VALID | BOOL_TRUE);
    }
    bool is_valid_string(int item) const
    {
        return in_range(item, m_string_valid.size()) && m_string_valid[static_cast<size_t>(item)];
    }
    const std::string& get_string(int item) const
    {
        static const std::string empty;
        return is_valid_string(item) ? m_strings[static_cast<size_t>(item)] : empty;
    }

    // Used while a device is made; `item` lies in 0 .. the enumeration's _MAX - 1.
    void set_int(int item, int value);
    void set_bool(int item, bool value);
    void set_string(int item, std::string value);
    void clear_int(int item);
    void clear_bool(int item);
    void clear_string(int item);

private:
    enum : uint8_t
    {
        BOOL_VALID = 1,
        BOOL_TRUE = 2
    };
    static bool in_range(int item, size_t size) { return item >= 0 && static_cast<size_t>(item) < size; }

    std::vector<int> m_ints;
    std::vector<uint8_t> m_int_valid;
    std::vector<uint8_t> m_bools;
    std::vector<std::string> m_strings;
    std::vector<uint8_t> m_string_valid;
};

