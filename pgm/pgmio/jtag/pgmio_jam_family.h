// Helpers shared by the JAM writer's family data generators.  Internal to vessick; one writer
// at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PGMIO_JAM;
class PGMIO_PCF_INFO;
class PGMIO_PCF_FILE_INFO;
class PGMIO_PCF_MAPPED_DATA;
class PGMIO_DEVICE_CONSTANTS;

// The name of device j (writer index) for messages.
std::string pgmio_jam_device_name(PGMIO_JAM& jam, std::uint32_t j);
// The device constants of the first constant set (and that set), or null.
const PGMIO_DEVICE_CONSTANTS* pgmio_jam_constants(PGMIO_PCF_INFO* info, const PGMIO_PCF_FILE_INFO** file_info = nullptr);
// The current mapped-data entry of a device, or null.
PGMIO_PCF_MAPPED_DATA* pgmio_jam_mapped_entry(PGMIO_PCF_INFO* info);
// The mask of the first GIA entry above `index`; false when the list has none.
bool pgmio_jam_gia_mask(const PGMIO_DEVICE_CONSTANTS* constants, std::uint32_t index, std::uint32_t* mask);

// APL buffer: grows it to hold n_bits (by at least 1 MiB at a time; false when memory cannot
// be had); replaces it by an empty one of n_bits; frees it.
bool pgmio_jam_grow_apl(PGMIO_JAM& jam, std::uint64_t n_bits);
bool pgmio_jam_new_apl(PGMIO_JAM& jam, std::uint64_t n_bits);
void pgmio_jam_free_apl(PGMIO_JAM& jam);
// Appends n_bits of `source` from first_bit on at the APL index (dropped when the buffer cannot grow).
void pgmio_jam_append_bits(PGMIO_JAM& jam, const unsigned char* source, std::uint64_t first_bit, std::uint32_t n_bits);
// Appends the low n_bits of value, most or least significant bit first.
void pgmio_jam_append_value(PGMIO_JAM& jam, std::uint64_t value, unsigned n_bits, bool msb_first);

// The flash-loader data (modes 128 and 512).
bool pgmio_jam_generate_sfl_sector_erase(PGMIO_JAM& jam);
bool pgmio_jam_generate_sfl(PGMIO_JAM& jam);
bool pgmio_jam_generate_pfl(PGMIO_JAM& jam);

// One shift of every device: device j's bits with its length; a bit written past the length
// marks the shift bad instead.
class PGMIO_JAM_SHIFT
{
public:
    explicit PGMIO_JAM_SHIFT(std::uint32_t n_devices);
    // Device j's buffer of `length` bits, all zero or all one.
    void reset(std::uint32_t j, std::uint32_t length, bool ones);
    void set(std::uint32_t j, std::uint64_t bit, bool value);
    bool bad() const { return m_bad; }
    const std::uint32_t* lengths() const { return m_lengths.data(); }
    unsigned char** buffers() { return m_pointers.data(); }

private:
    std::vector<std::vector<unsigned char>> m_bytes;
    std::vector<unsigned char*> m_pointers;
    std::vector<std::uint32_t> m_lengths;
    bool m_bad = false;
};

// The words of one device's column; a word or bit outside them reads 0 and marks it bad.
struct PGMIO_JAM_COLUMN_BITS
{
    const std::uint32_t* words;
    std::size_t n_words;
    bool bad = false;
    bool bit(std::uint64_t word, unsigned bit_index);
};

// The QEV7000AE word-line layout: for every row bit, the data word and the word mask whose
// bits set it (LAB slots, GIA bits, LAB slots; slot orders by part type).  False when the GIA
// list does not cover the GIA bits or the layout leaves the row.
bool pgmio_jam_7kae_layout(const PGMIO_DEVICE_CONSTANTS* constants, std::uint64_t half, std::uint32_t n_gia_bits,
                           int part, const std::function<void(std::uint64_t, std::uint64_t, std::uint32_t)>& bit);

// CRC-16 of an ISC text: every line followed by a terminator, without it; complemented.
unsigned short pgmio_isc_text_crc(const std::string& text);
