// Inputs that reach images and flash-map blocks from files and setups: clamp texts, frequency
// texts, clock divisors, and block operations with hostile sizes and offsets.  The first byte
// picks what the rest is: 0 a clamp text, 1 a frequency text, 2 a clock and a divisor (two
// doubles), 3 a block and a list of operations on it.  Block operations are called as a reader
// must call them, after bounding every size and offset against the block in 64 bits; the
// target checks each result against a plain bit-by-bit model.
#include "pgmio_bitfield.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Aborting is what libFuzzer records as a crash, and unlike assert this still works when NDEBUG is
// defined.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A cursor over the fuzz input, which it borrows and does not own. Reads past the end give zero
// instead of failing, so a short input still decodes to a full set of operands, and `at` never
// passes `size`.
struct INPUT
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    // Little-endian, taken byte by byte so that a partial tail still counts: with only 0x34 0x12
    // left the result is 0x1234.
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(at < size ? data[at++] : 0) << (8 * i);
        return v;
    }
    std::uint8_t u8() { return at < size ? data[at++] : 0; }
    bool done() const { return at >= size; }
};

// One trailing ';' ends the last entry and adds no empty one, so "a;b;" must come back as "a;b",
// while "a;;" must keep an empty second entry and join to "a;".
void clamp_text(const std::string& text)
{
    PGMIO_BITFIELD image("fuzz", 8);
    // The call consumes the string it is given, so it works on a copy and `text` stays whole for
    // the comparison below.
    std::string consumed = text;
    image.set_clamp_vector(&consumed);
    check(consumed.empty());
    std::string joined;
    for (std::size_t i = 0; i < image.get_clamp_vector()->size(); ++i)
        joined += (i != 0 ? ";" : "") + (*image.get_clamp_vector())[i];
    const std::string expected = !text.empty() && text.back() == ';' ? text.substr(0, text.size() - 1) : text;
    check(joined == expected);
}

void frequency_text(const std::string& text)
{
    PGMIO_FILE_OPTIONS options;
    // An empty text must leave the values below in place whatever the call returns, hence the
    // second condition.
    if (!options.set_clock_frequency(text) || text.empty())
    {
        check(options.get_clock_frequency() == 12.0 && options.get_clock_freq_string() == "10 MHz");
        return;
    }
    check(options.get_clock_freq_string() == text);
    check(std::isfinite(options.get_clock_frequency()));
}

void divisor(INPUT& in)
{
    double clock = 0;
    double d = 0;
    // Separate declarators are evaluated left to right, so the input order is fixed: clock low
    // word, clock high word, divisor low word, divisor high word.
    const std::uint32_t a = in.u32(), b = in.u32(), c = in.u32(), e = in.u32();
    const std::uint64_t clock_bits = (std::uint64_t(b) << 32) | a;
    const std::uint64_t divisor_bits = (std::uint64_t(e) << 32) | c;
    // Copying bit patterns lets the input reach NaN, infinities, negatives and denormals; a high
    // word of 0x3FF00000 with a low word of 0 is 1.0.
    std::memcpy(&clock, &clock_bits, sizeof clock);
    std::memcpy(&d, &divisor_bits, sizeof d);
    PGMIO_FILE_OPTIONS options;
    options.set_use_external_clock(true);
    options.set_clock_frequency(clock);
    if (!options.set_clock_divisor(d))
    {
        check(options.get_clock_divisor() == 1.0);
        check(options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(22)).get_option() == PGMIO_PCF_OPTIONS_ENUM(0));
        return;
    }
    // An accepted divisor is stored exactly, without rounding. NaN would fail the `d > 0` test.
    check(std::isfinite(d) && d > 0 && options.get_clock_divisor() == d);
}

// Bit 0 is the lowest bit of byte 0, so bit 10 is bit 2 of byte 1. The caller keeps `i` inside the
// vector.
bool model_bit(const std::vector<std::uint8_t>& bytes, std::uint64_t i)
{
    return (bytes[i / 8] >> (i % 8)) & 1u;
}

// A snapshot that later operations on the block cannot change. The size rounds up to whole bytes
// (12 bits give 2), with the addition done in 64 bits so that it cannot wrap.
std::vector<std::uint8_t> data_of(const PGMIO_LOGICAL_ADDR_DATA& block)
{
    if (block.get_data() == nullptr)
        return {};
    return std::vector<std::uint8_t>(block.get_data(), block.get_data() + (std::uint64_t(block.get_size()) + 7) / 8);
}

void block_operations(INPUT& in)
{
    // The block: up to 256 bytes of the input.
    const std::uint32_t n_bits = in.u32() % (256 * 8 + 1);
    std::vector<std::uint8_t> initial((n_bits + 7) / 8);
    for (std::uint8_t& b : initial)
        b = in.u8();
    PGMIO_LOGICAL_ADDR_DATA block(in.u32(), in.u32(), initial.data(), n_bits, n_bits, "fuzz", 0, 0, true, false,
                                  false);
    // Each pass consumes at least the operation byte, so the loop ends. The size is read again
    // each time because operations may grow the block.
    while (!in.done())
    {
        const std::uint64_t size = block.get_size();
        switch (in.u8() % 5)
        {
        case 0:  // set_data from the input
        {
            // 1 to 2400 bits, so the data can be longer than the initial block's 2048-bit limit
            // and force it to grow.
            const std::uint32_t bits = in.u32() % (300 * 8) + 1;
            std::vector<std::uint8_t> bytes((bits + 7) / 8);
            for (std::uint8_t& b : bytes)
                b = in.u8();
            block.set_data(bits, bytes.data());
            // Shorter data never shrinks the block: 100 bits set into 2048 leave 2048.
            check(block.get_size() == std::max<std::uint64_t>(size, bits));
            check(std::memcmp(block.get_data(), bytes.data(), bytes.size()) == 0);
            break;
        }
        case 1:  // write_bits
        {
            const std::uint32_t index = in.u32();
            const std::uint32_t n = in.u8() % 33;
            const std::uint32_t value = in.u32();
            // The operands are read before this test, so a skipped write consumes the same input
            // as a performed one. In 32 bits, index 0xFFFFFFF0 plus 32 would wrap to 0x10 and
            // pass.
            if (block.get_data() == nullptr || std::uint64_t(index) + n > size)
                break;
            block.write_bits(index, n, value);
            const std::vector<std::uint8_t> now = data_of(block);
            for (std::uint32_t k = 0; k < n; ++k)
                check(model_bit(now, std::uint64_t(index) + k) == (((value >> k) & 1u) != 0));
            break;
        }
        case 2:  // change_endian and back
        {
            // Modes run from -4 to 35, negative ones included.
            const int mode = static_cast<int>(in.u32() % 40) - 4;
            const std::uint32_t n_bytes = in.u8() & 1 ? PGMIO_LOGICAL_ADDR_DATA::ALL_BYTES : in.u32();
            const std::uint32_t offset = n_bytes == PGMIO_LOGICAL_ADDR_DATA::ALL_BYTES ? 0 : in.u32();
            if (size % 8 != 0 || block.get_data() == nullptr)
                break;
            if (n_bytes != PGMIO_LOGICAL_ADDR_DATA::ALL_BYTES && std::uint64_t(offset) + n_bytes > size / 8)
                break;
            const std::vector<std::uint8_t> before = data_of(block);
            const int before_mode = block.get_current_endian();
            if (!block.change_endian(mode, n_bytes, offset))
            {
                // A refused change must leave both the bytes and the recorded mode untouched.
                check(data_of(block) == before && block.get_current_endian() == before_mode);
                break;
            }
            check(block.get_size() % 8 == 0 && block.get_size() >= size);
            // Only a change away from mode 0 can be undone by asking for mode 0 again, with the
            // same range. The block may have grown, so just the original bytes are compared.
            if (block.get_current_endian() != before_mode && before_mode == 0)
            {
                check(block.change_endian(0, n_bytes, offset));
                const std::vector<std::uint8_t> back = data_of(block);
                check(std::equal(before.begin(), before.end(), back.begin()));
            }
            break;
        }
        case 3:  // used bits and offset inside the size
        {
            const std::uint32_t used = in.u32();
            if (std::uint64_t(block.get_offset()) + used <= size)
                block.set_n_bits_used(used);
            // This test uses the used-bit count as it now stands: with 100 bits in size and 60
            // used, offset 40 is taken and 41 is skipped.
            const std::uint32_t offset = in.u32();
            if (std::uint64_t(offset) + block.get_n_bits_used() <= size)
                block.set_offset(offset);
            check(std::uint64_t(block.get_offset()) + block.get_n_bits_used() <= block.get_size());
            break;
        }
        case 4:  // concatenate the block with itself and a piece of the input
        {
            const std::uint32_t bits = in.u8() + 1u;
            std::vector<std::uint8_t> bytes((bits + 7) / 8);
            for (std::uint8_t& b : bytes)
                b = in.u8();
            PGMIO_LOGICAL_ADDR_DATA piece(0, 0, bytes.data(), bits, bits, "piece", 0, 0, true, false, false);
            PGMIO_LOGICAL_ADDR_DATA whole(block);
            if (whole.get_data() == nullptr && whole.get_size() != 0)
                break;
            if (whole.get_n_bits_used() != whole.get_size())
            {
                // The offset goes first so that offset plus used bits never exceeds the size in
                // between: at offset 40 of 100 bits, setting 100 used bits first would reach 140.
                whole.set_offset(0);
                whole.set_n_bits_used(whole.get_size());
            }
            std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> joined(
                PGMIO_LOGICAL_ADDR_DATA::concatenate(std::vector<PGMIO_LOGICAL_ADDR_DATA*>{&whole, &piece}, "j"));
            // The pieces join without padding: 12 bits and 5 bits give 17, the second piece
            // starting in the middle of byte 1. That is why the loops below compare bits, not
            // bytes.
            check(joined->get_size() == whole.get_size() + bits);
            const std::vector<std::uint8_t> out = data_of(*joined);
            const std::vector<std::uint8_t> first = data_of(whole);
            for (std::uint64_t i = 0; i < whole.get_size(); ++i)
                check(model_bit(out, i) == model_bit(first, i));
            for (std::uint64_t i = 0; i < bits; ++i)
                check(model_bit(out, whole.get_size() + i) == model_bit(bytes, i));
            break;
        }
        }
    }
}
}  // namespace

// The modulo gives every first byte a target, so 7 runs the block operations just as 3 does.
// `text` copies the remaining bytes, while `in` reads them in place.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    INPUT in{data + 1, size - 1};
    switch (data[0] % 4)
    {
    case 0:
        clamp_text(text);
        break;
    case 1:
        frequency_text(text);
        break;
    case 2:
        divisor(in);
        break;
    default:
        block_operations(in);
        break;
    }
    return 0;
}
