// The STAPL array compressor and the array literal forms.
//
// Stream: the input length as 32 bits, then tokens until the input is covered; a
// back-reference is bit 1, the distance in as many bits as min(position, window) has
// significant bits, and the length in 8 bits; a literal is bit 0 and three bytes (0xFF past
// the end).  Fields go least significant bit first into consecutive bits of the output.
//
// Match search: each position is entered, by a hash of its six bytes (0xFF past the end), into one
// of 32768 chains (131072 for a long input) in position order; a chain drops the entries that fell
// out of the window when it gets a new one.  Positions are entered up to the one being encoded.  A
// candidate is used only when it grows by at least one step past its first three bytes, so only
// candidates whose six bytes equal the current position's can win, and they all share its chain;
// the chain of the current position is walked from its oldest entry.  A candidate inside the window
// with the same three bytes is grown three bytes at a time (while the candidate's steps stay before
// the current position and the current position's stay within the 255 bytes ahead of it), and it
// becomes the best match only when its grown length exceeds the best so far (so the oldest of equal
// lengths wins, and a three-byte match alone is never used).  The walk stops after a candidate that
// took the best length to 255.  Of a run of positions whose six bytes are all one byte (a stretch of
// padding, say) only two positions are tried: its first one in the window and the one whose run of
// that byte is as long as the current position's (see find_match_inside).  The best length is then
// cut to the distance and to 255.  The result is that of trying every earlier position of the window
// in order.
//
// A long input is parsed in chunks by the process's job service when its budget has three threads
// or more (see CHUNKED_PARSE): a token depends only on its position, so the parse from position 0
// is followed through what the chunks found, and the chunks' tokens are written side by side at
// their bits of the stream.  The output is the serial one byte for byte, the stream cut where it
// is too long included.
//
// The state lives in one call; the function may be called from several threads.
#include "par.h"
#include "pgmio_jam.h"
#include "pgmio_stapl_array.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// Chains of a long input: fewer positions of other bytes share a chain than with the 2^15
// chains of a short one, and the table still sits in a core's own cache.
constexpr unsigned LONG_CHAIN_BITS = 17;
constexpr unsigned SHORT_CHAIN_BITS = 15;
constexpr std::uint32_t LONG_INPUT = 1u << 16;
constexpr std::uint32_t LOOK_AHEAD = 255;
constexpr std::uint32_t MAX_LENGTH = 255;
constexpr std::uint32_t NONE = 0xFFFFFFFFu;
// Links of the chains by position modulo RING.  When a chain gets an entry its entries before
// the window are dropped, so a chain whose newest entry is inside the window holds nothing
// older than two windows, and a live link is never overwritten.
constexpr std::uint32_t RING = 32768;
constexpr std::uint32_t RING_MASK = RING - 1;
// Inputs from this length on are parsed in chunks of CHUNK bytes side by side.
constexpr std::uint32_t PARALLEL_INPUT = 1u << 20;
constexpr std::uint32_t CHUNK = 1u << 18;

// The bytes of a WORD (32 or 64 bits) from p as a number, the first in the low bits.
template <typename WORD>
WORD load_le(const unsigned char* p)
{
    static_assert(sizeof(WORD) == 4 || sizeof(WORD) == 8);
    WORD v = 0;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = sizeof v == 8 ? WORD(__builtin_bswap64(v)) : WORD(__builtin_bswap32(std::uint32_t(v)));
    return v;
}

class BIT_WRITER
{
public:
    BIT_WRITER(unsigned char* out, std::uint32_t limit) : m_out(out), m_limit_bits(std::uint64_t(limit) * 8) {}
    // The same going on after the first `bit` bits, which are in the output already.
    BIT_WRITER(unsigned char* out, std::uint32_t limit, std::uint64_t bit)
        : m_out(out), m_limit_bits(std::uint64_t(limit) * 8), m_bit(bit),
          m_pending(bit % 8 ? out[bit / 8] & ((1u << bit % 8) - 1u) : 0), m_n_pending(bit % 8),
          m_byte(static_cast<std::uint32_t>(bit / 8))
    {
    }

    // False (and nothing written) when the field would pass the output limit.  Whole bytes go
    // out four at a time as they fill; the rest with `close`.  At most 32 bits.
    [[gnu::always_inline]] bool put(std::uint32_t value, unsigned n_bits)
    {
        if (m_bit + n_bits > m_limit_bits)
        {
            m_overflow = true;
            return false;
        }
        const std::uint64_t v = n_bits < 32 ? (value & ((1u << n_bits) - 1u)) : value;
        m_pending |= v << m_n_pending;  // fewer than 32 bits wait, so 64 bits fit
        m_n_pending += n_bits;
        m_bit += n_bits;
        if (m_n_pending >= 32)
        {
            unsigned char* o = m_out + m_byte;
            o[0] = static_cast<unsigned char>(m_pending);
            o[1] = static_cast<unsigned char>(m_pending >> 8);
            o[2] = static_cast<unsigned char>(m_pending >> 16);
            o[3] = static_cast<unsigned char>(m_pending >> 24);
            m_byte += 4;
            m_pending >>= 32;
            m_n_pending -= 32;
        }
        return true;
    }
    // True when `n_bits` more bits fit.
    bool room(unsigned n_bits) const { return m_bit + n_bits <= m_limit_bits; }
    // Bits written from the start of the output.
    std::uint64_t bits() const { return m_bit; }
    // Ends the stream: the rest of the limit is cleared; the bytes used, or 0xFFFFFFFF when a
    // field did not fit.
    std::uint32_t close()
    {
        finish();
        if (m_byte < m_limit_bits / 8)
            std::memset(m_out + m_byte, 0, m_limit_bits / 8 - m_byte);
        return m_overflow ? 0xFFFFFFFFu : static_cast<std::uint32_t>((m_bit + 7) / 8);
    }

    // Stores the bits still pending; nothing may be put after.
    void finish()
    {
        for (; m_n_pending > 0; m_n_pending = m_n_pending > 8 ? m_n_pending - 8 : 0)
        {
            m_out[m_byte++] = static_cast<unsigned char>(m_pending);
            m_pending >>= 8;
        }
    }

private:
    unsigned char* m_out;
    std::uint64_t m_limit_bits;
    std::uint64_t m_bit = 0;
    std::uint64_t m_pending = 0;
    unsigned m_n_pending = 0;
    std::uint32_t m_byte = 0;
    bool m_overflow = false;
};

// Writes the literal at p: its three bytes, 0xFF past the end; false when the output limit
// stops it.
[[gnu::always_inline]] inline bool put_literal(BIT_WRITER& writer, const unsigned char* in, std::uint32_t length,
                                               std::uint32_t p)
{
    std::uint32_t bytes = 0;
    if (std::uint64_t(p) + 4 <= length)
        bytes = load_le<std::uint32_t>(in + p) & 0xFFFFFFu;
    else
        for (unsigned i = 0; i < 3; ++i)
            bytes |= (std::uint64_t(p) + i < length ? in[p + i] : 0xFFu) << (8 * i);
    if (writer.room(25))
        return writer.put(bytes << 1, 25);
    return writer.put(0, 1) && writer.put(bytes & 0xFFu, 8) && writer.put(bytes >> 8 & 0xFFu, 8) &&
           writer.put(bytes >> 16, 8);
}

template <unsigned CHAIN_BITS>
class COMPRESSOR
{
public:
    COMPRESSOR(const unsigned char* in, std::uint32_t length, std::uint32_t window)
        : m_in(in), m_length(length), m_window(window), m_chains(new CHAIN[N_CHAINS]),
          m_next(new std::uint32_t[RING]), m_run_start(new std::uint32_t[RING]), m_run_last(new std::uint32_t[RING])
    {
        start_at(0);
    }

    // The stream into out[0 .. limit), the rest of it cleared; the bytes used or 0xFFFFFFFF.  The
    // writer and the hot members are kept in locals, which the stores of links and output do not
    // touch.
    std::uint32_t run(unsigned char* out, std::uint32_t limit)
    {
        BIT_WRITER writer(out, limit);
        const std::uint32_t length = m_length;
        const std::uint32_t window = m_window;
        if (writer.put(length, 32))
        {
            // Up to `inside_last`, every position entered has its eight bytes inside the input
            // and so have the match search's steps.
            const std::uint32_t inside_last = length >= LOOK_AHEAD + 3 ? length - (LOOK_AHEAD + 3) : 0;
            const bool any_inside = length >= LOOK_AHEAD + 3;
            std::uint32_t p = 0;
            while (p < length)
            {
                std::uint32_t distance = 0;
                const std::uint32_t best_len = match_at(p, window, any_inside, inside_last, &distance);
                if (best_len > 0)
                {
                    if (!put_match(writer, p, distance, best_len, window))
                        break;
                    p += best_len;
                }
                else
                {
                    if (!put_literal(writer, m_in, length, p))
                        break;
                    p += 3;
                }
            }
        }
        return writer.close();
    }

    // The next position looked at will be s, and the positions looked at so far are forgotten:
    // only s's window is entered before s.  The position before the window gets the first
    // position of its run as entering every earlier position would have given it, or, for a
    // run reaching RING or more before it, a position that far back (runs that long are never
    // shortened in the search, and a later run's first position stores its own last one).
    void start_at(std::uint32_t s)
    {
        std::fill_n(m_chains.get(), N_CHAINS, CHAIN{NONE, NONE});
        const std::uint32_t first = window_start(s);
        m_entered = first;
        if (first == 0)
            return;
        const unsigned char b = m_in[first - 1];
        std::uint32_t run_first = first - 1;
        while (run_first > 0 && m_in[run_first - 1] == b && first - run_first <= RING)
            --run_first;
        m_run_start[(first - 1) & RING_MASK] = run_first;
    }

    // The token at p: the length of the match (0 for a literal), its distance in *distance.
    // Positions are looked at in increasing order.
    [[gnu::always_inline]] std::uint32_t match_at(std::uint32_t p, std::uint32_t* distance)
    {
        const bool any_inside = m_length >= LOOK_AHEAD + 3;
        return match_at(p, m_window, any_inside, any_inside ? m_length - (LOOK_AHEAD + 3) : 0, distance);
    }

    // The next position looked at will be s: the compressor goes on where s's window starts
    // before the positions not entered yet and s is not before any looked at so far (as if it
    // had looked at every position), and starts afresh at s otherwise.
    void go_on_at(std::uint32_t s)
    {
        if (window_start(s) > m_entered || s < m_entered)
            start_at(s);
    }

    // The bits of a match's distance at p.
    static unsigned distance_bits(std::uint32_t p, std::uint32_t window)
    {
        const unsigned bits = static_cast<unsigned>(std::bit_width(std::min(p, window)));
        return bits ? bits : 1;
    }

    // Writes the match at p; false when the output limit stops it.
    [[gnu::always_inline]] static bool put_match(BIT_WRITER& writer, std::uint32_t p, std::uint32_t distance,
                                                 std::uint32_t len, std::uint32_t window)
    {
        const unsigned d_bits = distance_bits(p, window);
        if (writer.room(9 + d_bits))  // the token in one field: flag, distance, length
            return writer.put(1u | distance << 1 | len << (1 + d_bits), 9 + d_bits);
        return writer.put(1, 1) && writer.put(distance, d_bits) && writer.put(len, 8);
    }

private:
    static constexpr std::uint32_t N_CHAINS = 1u << CHAIN_BITS;

    // The same with the input's constants in the caller's locals: up to `inside_last`, every
    // position entered has its eight bytes inside the input and so have the match search's steps.
    [[gnu::always_inline]] std::uint32_t match_at(std::uint32_t p, std::uint32_t window, bool any_inside,
                                                  std::uint32_t inside_last, std::uint32_t* distance)
    {
        std::uint32_t best_pos = 0;
        std::uint32_t best_len = 0;
        if (any_inside && p <= inside_last)
        {
            const std::uint32_t chain = enter_inside(p, p > window ? p - window : 0);
            if (m_chains[chain].first != p)  // an earlier entry
                best_len = find_match_inside(p, chain, LOOK_AHEAD / 3, &best_pos);
        }
        else
            best_len = find_match(p, enter_up_to(p), &best_pos);
        if (best_len == 0)
            return 0;
        *distance = p - best_pos;
        return std::min({best_len, *distance, MAX_LENGTH});
    }

    struct CHAIN
    {
        std::uint32_t first;   // oldest entry, or NONE
        std::uint32_t newest;  // newest entry, or NONE
    };

    std::uint32_t byte_at(std::uint64_t pos) const { return pos < m_length ? m_in[pos] : 0xFFu; }

    // The three bytes from pos, the first in the low bits; pos + 3 <= the length.
    std::uint32_t load3(std::uint32_t pos) const
    {
        return std::uint32_t(m_in[pos]) | std::uint32_t(m_in[pos + 1]) << 8 | std::uint32_t(m_in[pos + 2]) << 16;
    }
    // The same with one load where pos + 4 <= the length.
    std::uint32_t load3_of4(std::uint32_t pos) const { return load_le<std::uint32_t>(m_in + pos) & 0xFFFFFFu; }

    // The six bytes from pos, the first in the low bits; pos + 8 <= the length.
    std::uint64_t load6(std::uint32_t pos) const { return load_le<std::uint64_t>(m_in + pos) & 0xFFFFFFFFFFFFull; }
    // The same anywhere, 0xFF past the end.
    std::uint64_t six_at(std::uint32_t pos) const
    {
        if (std::uint64_t(pos) + 8 <= m_length)
            return load6(pos);
        std::uint64_t six = 0;
        for (unsigned i = 0; i < 6; ++i)
            six |= std::uint64_t(byte_at(std::uint64_t(pos) + i)) << (8 * i);
        return six;
    }

    // The number of equal bytes at the start of a and b, at most n.
    static std::uint64_t matching_bytes(const unsigned char* a, const unsigned char* b, std::uint64_t n)
    {
        std::uint64_t i = 0;
        for (; n - i >= 8; i += 8)
        {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
            {
                if constexpr (std::endian::native == std::endian::little)
                    return i + static_cast<std::uint64_t>(std::countr_zero(x ^ y) / 8);
                break;
            }
        }
        while (i < n && a[i] == b[i])
            ++i;
        return i;
    }

    std::uint32_t window_start(std::uint32_t p) const { return p > m_window ? p - m_window : 0; }

    // Enters positions up to p, each at the end of its chain after the chain's entries before
    // the window are dropped; returns p's chain.
    //
    // Consecutive positions whose six bytes are all the same byte form a run; they share a
    // chain and follow each other in it.  Each such position keeps the first position of its
    // run, and the first position keeps the last one entered so far; other positions keep
    // nothing (a reader tells them apart by their bytes).
    std::uint32_t enter_up_to(std::uint32_t p)
    {
        const std::uint32_t start = window_start(p);
        std::uint32_t pos = m_entered;
        std::uint32_t h = 0;
        if (m_length >= 8)
            for (const std::uint32_t last = std::min(p, m_length - 8); pos <= last; ++pos)
                h = enter(pos, load6(pos), start);
        for (; pos <= p; ++pos)
            h = enter(pos, six_at(pos), start);
        m_entered = pos;
        return h;
    }

    // The same where every position up to p has its eight bytes inside the input; `start` is
    // p's first position in the window.  Three positions at a time take their six bytes from one
    // load; a position's six bytes are all one byte only where bytes 2 to 5 of the eight are, so
    // that is looked at first.
    [[gnu::always_inline]] std::uint32_t enter_inside(std::uint32_t p, std::uint32_t start)
    {
        constexpr std::uint64_t SIX = 0xFFFFFFFFFFFFull;
        std::uint32_t h = 0;
        std::uint32_t pos = m_entered;  // never past p
        for (; pos + 2 <= p; pos += 3)
        {
            const std::uint64_t eight = load_le<std::uint64_t>(m_in + pos);
            link(pos, eight & SIX, start);
            link(pos + 1, eight >> 8 & SIX, start);
            h = link(pos + 2, eight >> 16, start);
            if (((eight ^ eight >> 8) & 0xFFFFFF0000ull) == 0) [[unlikely]]
                for (std::uint32_t k = pos; k < pos + 3; ++k)
                    note_run(k, load6(k));
        }
        for (; pos <= p; ++pos)
            h = enter(pos, load6(pos), start);
        m_entered = p + 1;
        return h;
    }

    // Enters pos, whose six bytes are `six`, and returns its chain.
    [[gnu::always_inline]] std::uint32_t enter(std::uint32_t pos, std::uint64_t six, std::uint32_t start)
    {
        const std::uint32_t h = link(pos, six, start);
        note_run(pos, six);
        return h;
    }

    // Puts pos at the end of its chain and returns the chain.  The newest entry's link is left
    // as it was: a walk ends at the newest entry, the position being encoded.
    [[gnu::always_inline]] std::uint32_t link(std::uint32_t pos, std::uint64_t six, std::uint32_t start)
    {
        const std::uint32_t h = static_cast<std::uint32_t>((six * 0x9E3779B97F4A7C15ull) >> (64 - CHAIN_BITS));
        CHAIN& chain = m_chains[h];
        if (chain.newest + 1u <= start) [[likely]]  // empty (NONE + 1 is 0) or all of it before the window
            chain.first = pos;
        else
        {
            while (chain.first < start)
                chain.first = m_next[chain.first & RING_MASK];
            m_next[chain.newest & RING_MASK] = pos;
        }
        chain.newest = pos;
        return h;
    }

    // Keeps the run of pos when its six bytes are all one byte; positions are noted in order.
    [[gnu::always_inline]] void note_run(std::uint32_t pos, std::uint64_t six)
    {
        const std::uint32_t b = static_cast<std::uint32_t>(six & 0xFFu);
        if (six == b * 0x010101010101ull) [[unlikely]]
        {
            // The position before is in the same run when its byte is b too.
            const std::uint32_t run_first =
                pos > 0 && byte_at(pos - 1ull) == b ? m_run_start[(pos - 1) & RING_MASK] : pos;
            m_run_start[pos & RING_MASK] = run_first;
            m_run_last[run_first & RING_MASK] = pos;
        }
    }

    // True when the six bytes from q (0xFF past the end) are all one byte, as they were when q
    // was entered.
    bool uniform(std::uint32_t q) const
    {
        const std::uint64_t six = six_at(q);
        return six == (six & 0xFFu) * 0x010101010101ull;
    }

    bool same3(std::uint32_t a, std::uint32_t b) const
    {
        return byte_at(a) == byte_at(b) && byte_at(a + 1ull) == byte_at(b + 1ull) && byte_at(a + 2ull) == byte_at(b + 2ull);
    }

    // A candidate wins only by growing more steps than the best so far (`best_grown`), so one
    // whose steps are fewer, or (away from the end) whose three bytes of the deciding step
    // differ, is passed over before it is grown; the walk order and the winner are those of
    // growing every candidate.  p was just entered into `chain`, which therefore holds nothing
    // before the window.
    std::uint32_t find_match(std::uint32_t p, std::uint32_t chain, std::uint32_t* best_pos) const
    {
        if (m_chains[chain].first == p)
            return 0;  // no earlier entry
        if (std::uint64_t(p) + LOOK_AHEAD + 3 <= m_length)
            return find_match_inside(p, chain, LOOK_AHEAD / 3, best_pos);
        const std::uint64_t newest = std::min<std::uint64_t>(std::uint64_t(p) + LOOK_AHEAD, m_length - 1ull);
        const std::uint64_t step_cap = (newest - p) / 3;
        // Every step up to the cap reads inside the input.
        if (p + 3 * step_cap + 2 < m_length)
            return find_match_inside(p, chain, step_cap, best_pos);
        std::uint32_t best = 0;
        std::uint64_t best_grown = 0;
        for (std::uint32_t q = m_chains[chain].first; q < p; q = m_next[q & RING_MASK])
        {
            if (p - q >= m_window)
                continue;
            // Grown three bytes at a time: step j compares the three bytes from q + 3j and p + 3j,
            // while q + 3(j - 1) < p and p + 3j <= newest.
            const std::uint64_t steps = std::min<std::uint64_t>((p - q + 2) / 3, step_cap);
            if (steps <= best_grown || !same3(q, p))
                continue;
            std::uint64_t grown = 0;
            while (grown < steps && same3(static_cast<std::uint32_t>(q + 3 * (grown + 1)),
                                          static_cast<std::uint32_t>(p + 3 * (grown + 1))))
                ++grown;
            if (grown > best_grown)
            {
                best_grown = grown;
                best = static_cast<std::uint32_t>(3 + 3 * grown);
                *best_pos = q;
            }
            if (best >= MAX_LENGTH)
                break;
        }
        return best;
    }

    // The same walk where every step up to `step_cap` reads inside the input: the current
    // position's first three bytes and those of the deciding step are read once and compared
    // with a candidate's as values; the walk ends as soon as no later candidate can win.
    //
    // A run (consecutive positions whose six bytes are all one byte b, so consecutive entries
    // of one chain) is tried at two of its positions only.  Let z be the number of bytes equal
    // to b from p on, and R(q) the same from a position q of the run: R falls by one from each
    // position to the next, and a candidate q matches p for min(R(q), z) bytes when R(q) != z,
    // for at least z when R(q) == z.  A candidate's grown steps are the lesser of its matching
    // bytes' steps and its step limit, which falls as well from each position to the next.  So
    // from the first position of the run in the window on, the grown steps do not rise up to
    // the position q* where R(q*) == z, nor after it: only the first one and q* can win as the
    // first of the best among the run's positions, and a walk of those two ends with the same
    // best and stops where the full walk does.  Past the compared bytes only the cut-off of z
    // counts: when z reaches it, every R(q) at least as large matches as far, and the first
    // position alone can win.
    std::uint32_t find_match_inside(std::uint32_t p, std::uint32_t chain, std::uint64_t step_cap,
                                    std::uint32_t* best_pos) const
    {
        const std::uint32_t first3 = load3(p);
        std::uint32_t deciding3 = step_cap > 0 ? load3(p + 3) : 0;
        std::uint32_t best = 0;
        std::uint64_t best_grown = 0;
        const std::uint64_t compared = 3 + 3 * step_cap;  // bytes from p that can decide
        std::uint64_t z = NONE;                           // bytes equal to p's first from p on, up to `compared`
        // True when the walk ends at candidate q.
        const auto take = [&](std::uint32_t q) __attribute__((always_inline)) {
            const std::uint64_t steps = std::min<std::uint64_t>((p - q + 2) / 3, step_cap);
            // A candidate's bytes read here end before the last one that p's steps read.
            if (steps <= best_grown || load3_of4(q) != first3 ||
                load3_of4(static_cast<std::uint32_t>(q + 3 * (best_grown + 1))) != deciding3)
                return false;
            const std::uint64_t grown = matching_bytes(m_in + q + 3, m_in + p + 3, 3 * steps) / 3;
            if (grown <= best_grown)
                return false;
            best_grown = grown;
            best = static_cast<std::uint32_t>(3 + 3 * grown);
            *best_pos = q;
            if (best >= MAX_LENGTH || best_grown >= step_cap)
                return true;
            deciding3 = load3(static_cast<std::uint32_t>(p + 3 * (best_grown + 1)));
            return false;
        };
        for (std::uint32_t q = m_chains[chain].first; q < p;)
        {
            if (p - q >= m_window)
            {
                q = m_next[q & RING_MASK];
                continue;
            }
            const std::uint32_t start = uniform(q) ? m_run_start[q & RING_MASK] : NONE;
            if (start == NONE || p - start >= RING)
            {
                if (take(q))
                    break;
                q = m_next[q & RING_MASK];
                continue;
            }
            const std::uint32_t last = m_run_last[start & RING_MASK];
            // The run ended before p (when it reaches p, every R(q) exceeds z): its bytes end at
            // last + 6.
            std::uint32_t equal_end = NONE;
            if (last < p && last > q && m_in[q] == m_in[p])
            {
                if (z == NONE)
                    z = matching_run(p, compared);
                if (z < compared && last + 6 - z > q && last + 6 - z <= last)
                    equal_end = static_cast<std::uint32_t>(last + 6 - z);
            }
            if (take(q) || (equal_end != NONE && take(equal_end)) || last >= p)
                break;
            q = m_next[last & RING_MASK];
        }
        return best;
    }

    // The number of bytes equal to in[p] from p on, at most n; p + n <= the length.
    std::uint64_t matching_run(std::uint32_t p, std::uint64_t n) const
    {
        const unsigned char b = m_in[p];
        std::uint64_t i = 1;
        while (i < n && m_in[p + i] == b)
            ++i;
        return i;
    }

    const unsigned char* m_in;
    std::uint32_t m_length;
    std::uint32_t m_window;
    std::unique_ptr<CHAIN[]> m_chains;
    // By position modulo RING: the next entry of its chain (not set for the chain's newest).
    std::unique_ptr<std::uint32_t[]> m_next;
    // By position modulo RING: the first position of its run, for a position whose six bytes
    // are all one byte.
    std::unique_ptr<std::uint32_t[]> m_run_start;
    // By the first position of a run modulo RING: the run's last position entered so far.  Valid
    // while the first position is less than RING before the current one.
    std::unique_ptr<std::uint32_t[]> m_run_last;
    std::uint32_t m_entered = 0;              // the next position to enter
};

// Runs `task` on up to `n_items` threads of the process's job service, each task taking the
// items 0, 1, 2, ... in turn from the function it is handed (which gives `n_items` once all are
// taken); returns when every task has.
template <typename TASK>
void run_tasks(std::uint32_t n_items, TASK&& task)
{
    struct CONTEXT
    {
        TASK* task;
        std::uint32_t n_items;
        std::atomic<std::uint32_t> next{0};
    } context{&task, n_items};
    const int threads = PUT_PROCESSOR_MANAGER::get_max_threads(static_cast<int>(std::min(n_items, 1024u)));
    const std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
        [](void* item) {
            CONTEXT& c = *static_cast<CONTEXT*>(item);
            (*c.task)([&c] { return std::min(c.next.fetch_add(1, std::memory_order_relaxed), c.n_items); });
        },
        threads, PUT_THREAD_POLICY_DEFAULT, false, nullptr, nullptr));
    for (int t = 0; t < threads; ++t)
        job->add_work_item(&context);
    job->run();
}

// A match of a chunk's parses.
struct MATCH
{
    std::uint32_t pos;
    std::uint16_t length;
    std::uint16_t distance;
};

// What the parses of a chunk found: the positions they reached (a bit from the chunk's first
// position on) and, in position order, the matches among them; the others are literals.
struct CHUNK_PARSE
{
    std::vector<std::uint64_t> reached;
    std::vector<MATCH> matches;
    // Once the parse from the chunk's entry `from` is the one parsed (NONE before), the first
    // position from the chunk's end on that it reached, when it is done.
    std::uint32_t from = NONE;
    std::uint32_t exit = NONE;
};

// The position where the parse from p leaves what a chunk's parses found before `known`: the
// first one from `known` on, or the first one they did not reach.  p is in the chunk.
std::uint32_t follow(const CHUNK_PARSE& parse, std::uint32_t begin, std::uint32_t known, std::uint32_t p)
{
    auto m = std::lower_bound(parse.matches.begin(), parse.matches.end(), p,
                              [](const MATCH& match, std::uint32_t pos) { return match.pos < pos; });
    while (p < known && (parse.reached[(p - begin) / 64] >> ((p - begin) % 64) & 1u))
    {
        while (m != parse.matches.end() && m->pos < p)
            ++m;
        p += m != parse.matches.end() && m->pos == p ? m->length : 3;
    }
    return p;
}

// The chunks of one call and where the parse from position 0 enters each of them, as far as
// that is known.
//
// A literal moves a parse three positions on and a match almost always a multiple of three (its
// length grows three bytes at a time; only the cut to its distance makes another length), so the
// parse from position 0 keeps one phase, its positions modulo 3, over long stretches, and parses
// of one phase meet where both come to a literal or to the end of a run or copy (their matches
// end there alike), while parses of different phases meet only where a cut match takes one of
// them over.  A chunk whose entry is not known when its task starts is therefore parsed from the
// first position of the phase that the parse from position 0 had where it was last known (the
// guess; guessed anew, twice at most, when that phase changes while the chunk is parsed).  A
// chunk whose own parse meets a cut match, where the phase may just as well have changed before
// the chunk, is parsed afresh from its first three positions, every phase at once.  Parses that
// reach one position go on as one, since the next position of a token is the same whichever
// parse reached it.
//
// Where the parse from an entry leaves what its chunk's parses found, it is parsed token by token
// until it comes back to a position found (`follow_through`): while the chunk is parsed, by its
// task, once the entry is known; after the pass, serially, for the chunks whose entry became
// known only after they were done.  A stretch that does not come back soon (a guess of the wrong
// phase) ends the serial follow: a second pass parses that chunk on from there, side by side with
// the chunks after it that were parsed from a guess, now from every phase, and the serial follow
// then goes on to the end.
//
// When a chunk's parse is done and its entry known, the next chunk's entry is the position
// where the parse from the entry leaves the chunk, if it stays on what was found.
template <unsigned CHAIN_BITS>
class CHUNKED_PARSE
{
public:
    CHUNKED_PARSE(const unsigned char* in, std::uint32_t length, std::uint32_t window, std::uint32_t chunk)
        : m_in(in), m_length(length), m_window(window), m_chunk(chunk),
          m_first(std::min(chunk, std::max(chunk / 8, 4096u))),
          m_n_chunks(length <= m_first
                         ? 1
                         : 1 + static_cast<std::uint32_t>((std::uint64_t(length - m_first) + chunk - 1) / chunk)),
          m_parses(m_n_chunks), m_entry(m_n_chunks), m_done(m_n_chunks, 0), m_phase(m_n_chunks, NOT_GUESSED)
    {
        for (auto& entry : m_entry)
            entry.store(NONE, std::memory_order_relaxed);
        m_entry[0].store(0, std::memory_order_relaxed);
    }

    // Finds the parse from position 0 through every chunk: a pass whose chunks the threads of the
    // process take in order, from a guessed phase, and the serial follow; where that stops at a
    // long stretch not found, a second pass from every phase, and the serial follow to the end.
    void run()
    {
        std::vector<std::uint32_t> to_parse(m_n_chunks);
        for (std::uint32_t k = 0; k < m_n_chunks; ++k)
            to_parse[k] = k;
        run_pass(to_parse, true);
        std::uint32_t at = 0;
        const std::uint32_t k = settle(LONG_GAP, &at);
        if (k == NONE)
            return;
        // Chunk k goes on from there; the chunks after it that were parsed from a guessed phase
        // are parsed again.
        to_parse.assign(1, k);
        m_done[k] = 0;
        for (std::uint32_t j = k + 1; j < m_n_chunks; ++j)
            if (m_phase[j] != NOT_GUESSED)
            {
                to_parse.push_back(j);
                m_done[j] = 0;
            }
        run_pass(to_parse, false);
        settle(NONE, &at);
    }

    std::uint32_t n_chunks() const { return m_n_chunks; }
    std::uint32_t begin(std::uint32_t k) const { return k == 0 ? 0 : m_first + (k - 1) * m_chunk; }
    std::uint32_t end(std::uint32_t k) const
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(m_first + std::uint64_t(k) * m_chunk, m_length));
    }
    // Where the parse from position 0 enters chunk k; valid after `run`.
    std::uint32_t entry(std::uint32_t k) const { return m_entry[k].load(std::memory_order_relaxed); }

    // Calls token(p, length, distance) for each token of the parse from position 0 that starts
    // in chunk k (length 0 for a literal) until `token` returns false; valid after `run`.
    template <typename TOKEN_FN>
    void tokens(std::uint32_t k, TOKEN_FN&& token) const
    {
        const CHUNK_PARSE& parse = m_parses[k];
        auto m = parse.matches.begin();
        for (std::uint32_t p = entry(k), end = this->end(k); p < end;)
        {
            while (m != parse.matches.end() && m->pos < p)
                ++m;
            const bool match = m != parse.matches.end() && m->pos == p;
            if (!token(p, match ? m->length : 0u, match ? m->distance : 0u))
                return;
            p += match ? m->length : 3;
        }
    }

private:
    // m_phase of a chunk parsed from its entry or from every phase.
    static constexpr std::uint8_t NOT_GUESSED = 3;
    // Tokens that the serial follow parses in one chunk before it leaves the chunk to a pass.
    static constexpr std::uint32_t LONG_GAP = 1024;

    // The chunks of `to_parse` parsed side by side, from a guessed phase (`guess`) or every phase
    // where the entry is not known.
    void run_pass(const std::vector<std::uint32_t>& to_parse, bool guess)
    {
        run_tasks(static_cast<std::uint32_t>(to_parse.size()), [&](const auto& take) {
            // Chunks are taken in increasing order, so one compressor serves most of them.
            COMPRESSOR<CHAIN_BITS> compressor(m_in, m_length, m_window);
            for (std::uint32_t i; (i = take()) < to_parse.size();)
                parse_chunk(to_parse[i], guess, compressor);
        });
    }

    void mark(CHUNK_PARSE& parse, std::uint32_t begin, std::uint32_t pos)
    {
        parse.reached[(pos - begin) / 64] |= std::uint64_t(1) << ((pos - begin) % 64);
    }

    // Parses chunk k: along the parse from its entry where that is known, otherwise from the
    // guessed phase (`guess`) or from every phase, until the entry becomes known.
    void parse_chunk(std::uint32_t k, bool guess, COMPRESSOR<CHAIN_BITS>& compressor)
    {
        const std::uint32_t begin = this->begin(k);
        const std::uint32_t end = this->end(k);
        CHUNK_PARSE& parse = m_parses[k];
        // A position's bit is set when a parse reaches it: those before p are looked at, and
        // their matches listed; those from p on are the parses' next positions (at most 255 on).
        std::vector<std::uint64_t>& reached = parse.reached;
        if (reached.empty())
            reached.assign((end - begin + 63) / 64, 0);
        std::uint32_t entry = m_entry[k].load(std::memory_order_acquire);
        if (entry != NONE)
        {
            m_phase[k] = NOT_GUESSED;
            parse.exit = follow_through(k, entry, end, compressor, NONE);
            parse.from = entry;
            return finish(k);
        }
        // Where more chunks than not had to be parsed afresh from every phase, the phase changes
        // too often for a guess.
        if (m_n_cut.load(std::memory_order_relaxed) > m_n_guessed.load(std::memory_order_relaxed))
            guess = false;
        std::uint32_t p = start_afresh(k, guess ? m_hint.load(std::memory_order_relaxed) : NOT_GUESSED);
        unsigned guesses = 1;
        // What became known since the parse started, at p, the next position a parse reached
        // (or `end` when there is none): where the chunk's entry is known, only the parse from it
        // goes on; where the phase of the parse from position 0 became another than the one
        // guessed, the chunk is parsed afresh from that one.  Returns the next position to look
        // at, or `end` when the parse from the entry is followed through.
        const auto learn = [&](std::uint32_t p) {
            if (entry == NONE && (entry = m_entry[k].load(std::memory_order_acquire)) == NONE)
            {
                const std::uint32_t phase = m_hint.load(std::memory_order_relaxed);
                if (m_phase[k] != NOT_GUESSED && phase != m_phase[k] && guesses++ < 3)
                    return start_afresh(k, phase);
                return p;
            }
            if (parse.from != NONE)
                return p;
            const std::uint32_t x = follow_through(k, entry, std::min(p, end), compressor, NONE);
            parse.from = entry;
            parse.exit = x;
            if (x >= end)
                return end;
            // The other parses' next positions are dropped.
            const std::size_t w = (p - begin) / 64;
            reached[w] &= (std::uint64_t(1) << ((p - begin) % 64)) - 1u;
            std::fill(reached.begin() + static_cast<std::ptrdiff_t>(w) + 1, reached.end(), 0);
            mark(parse, begin, x);
            return x;
        };
        compressor.go_on_at(p);
        for (std::uint32_t looked = 0;; ++looked)
        {
            // The next position a parse reached, from p on.
            if (p < end)
            {
                std::size_t w = (p - begin) / 64;
                const std::uint64_t bits = reached[w] >> ((p - begin) % 64);
                if (bits != 0)
                    p += static_cast<std::uint32_t>(std::countr_zero(bits));
                else
                {
                    while (++w < reached.size() && reached[w] == 0)
                    {
                    }
                    p = w < reached.size()
                            ? begin + static_cast<std::uint32_t>(64 * w + std::countr_zero(reached[w]))
                            : end;
                }
            }
            if (p >= end || looked % 64 == 0)
            {
                const std::uint32_t at = learn(p);
                if (at >= end)
                    break;
                if (at != p)
                    compressor.go_on_at(at);
                p = at;
            }
            std::uint32_t distance = 0;
            const std::uint32_t len = compressor.match_at(p, &distance);
            if (len > 0)
                parse.matches.push_back({p, static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(distance)});
            const std::uint64_t next = std::uint64_t(p) + (len > 0 ? len : 3);
            if (next < end)
                mark(parse, begin, static_cast<std::uint32_t>(next));
            else if (parse.from != NONE)
                parse.exit = static_cast<std::uint32_t>(next);
            if (len % 3 != 0 && m_phase[k] != NOT_GUESSED && parse.from == NONE)
            {
                m_n_cut.fetch_add(1, std::memory_order_relaxed);
                // The phase changes here, so it may well have changed before the chunk: the
                // chunk is parsed afresh from every phase.
                p = start_afresh(k, NOT_GUESSED);
                compressor.go_on_at(p);
                continue;
            }
            ++p;
        }
        if (m_phase[k] != NOT_GUESSED)
            m_n_guessed.fetch_add(1, std::memory_order_relaxed);
        finish(k);
    }

    // A parse of chunk k from nothing found: from the first position of `phase`, or from the
    // first three positions for NOT_GUESSED.  Returns the first position to look at.
    std::uint32_t start_afresh(std::uint32_t k, std::uint32_t phase)
    {
        const std::uint32_t begin = this->begin(k);
        const std::uint32_t end = this->end(k);
        CHUNK_PARSE& parse = m_parses[k];
        std::fill(parse.reached.begin(), parse.reached.end(), 0);
        parse.matches.clear();
        m_phase[k] = static_cast<std::uint8_t>(phase);
        const std::uint32_t first = phase == NOT_GUESSED ? begin : begin + (phase + 3 - begin % 3) % 3;
        for (std::uint32_t pos = first; pos < end && pos < (phase == NOT_GUESSED ? begin + 3 : first + 1); ++pos)
            mark(parse, begin, pos);
        return first;
    }

    // The parse from p in chunk k, along what was found before `known` and token by token where
    // it leaves that, until it comes to `known` or has parsed `limit` tokens: returns where it
    // stops.  The positions parsed are marked reached and their matches listed.
    std::uint32_t follow_through(std::uint32_t k, std::uint32_t p, std::uint32_t known,
                                 COMPRESSOR<CHAIN_BITS>& compressor, std::uint32_t limit)
    {
        const std::uint32_t begin = this->begin(k);
        CHUNK_PARSE& parse = m_parses[k];
        std::vector<MATCH> found;
        for (std::uint32_t parsed = 0; (p = follow(parse, begin, known, p)) < known && parsed < limit; ++parsed)
        {
            compressor.go_on_at(p);
            std::uint32_t distance = 0;
            const std::uint32_t len = compressor.match_at(p, &distance);
            mark(parse, begin, p);
            if (len > 0)
                found.push_back({p, static_cast<std::uint16_t>(len), static_cast<std::uint16_t>(distance)});
            p += len > 0 ? len : 3;
        }
        if (!found.empty())
        {
            const auto by_pos = [](const MATCH& a, const MATCH& b) { return a.pos < b.pos; };
            const auto before = static_cast<std::ptrdiff_t>(parse.matches.size());
            parse.matches.insert(parse.matches.end(), found.begin(), found.end());
            std::inplace_merge(parse.matches.begin(), parse.matches.begin() + before, parse.matches.end(), by_pos);
        }
        return p;
    }

    // Chunk k is done: the entries of the chunks from k on, while the chunks are parsed and the
    // parse from each entry stays on what was found.
    void finish(std::uint32_t k)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_done[k] = 1;
        for (std::uint32_t j = k; j + 1 < m_n_chunks && m_done[j]; ++j)
        {
            const std::uint32_t e = m_entry[j].load(std::memory_order_relaxed);
            if (e == NONE || m_entry[j + 1].load(std::memory_order_relaxed) != NONE)
                break;
            const CHUNK_PARSE& found = m_parses[j];
            const std::uint32_t x = found.from == e ? found.exit : follow(found, this->begin(j), this->end(j), e);
            if (x < this->end(j))
                break;  // left to the serial follow
            m_hint.store(x % 3, std::memory_order_relaxed);
            m_entry[j + 1].store(x, std::memory_order_release);
        }
    }

    // After a pass: the parse from position 0 followed through the chunks, each from its entry,
    // parsed token by token where it leaves what was found.  Returns the first chunk where that
    // takes more than `limit` tokens, with the position reached in *at; NONE when every chunk is
    // followed through.
    std::uint32_t settle(std::uint32_t limit, std::uint32_t* at)
    {
        for (std::uint32_t k = 0; k < m_n_chunks; ++k)
        {
            if (k + 1 < m_n_chunks && m_entry[k + 1].load(std::memory_order_relaxed) != NONE)
                continue;
            CHUNK_PARSE& parse = m_parses[k];
            const std::uint32_t e = m_entry[k].load(std::memory_order_relaxed);
            if (parse.from != e)
            {
                if (!m_own)
                    m_own = std::make_unique<COMPRESSOR<CHAIN_BITS>>(m_in, m_length, m_window);
                const std::uint32_t x = follow_through(k, e, end(k), *m_own, limit);
                if (x < end(k))
                {
                    *at = x;
                    return k;
                }
                parse.from = e;
                parse.exit = x;
            }
            if (k + 1 < m_n_chunks)
                m_entry[k + 1].store(parse.exit, std::memory_order_relaxed);
        }
        return NONE;
    }

    const unsigned char* m_in;
    std::uint32_t m_length;
    std::uint32_t m_window;
    std::uint32_t m_chunk;
    std::uint32_t m_first;  // the first chunk's length: short, so that the phase after it is known soon
    std::uint32_t m_n_chunks;
    std::vector<CHUNK_PARSE> m_parses;
    std::vector<std::atomic<std::uint32_t>> m_entry;  // NONE while not known
    std::mutex m_lock;
    std::vector<char> m_done;  // under m_lock
    // Each chunk's phase that its parse was started from, or NOT_GUESSED; written by the
    // chunk's task, read between passes.
    std::vector<std::uint8_t> m_phase;
    // Chunks parsed through from their guess, and chunks parsed afresh from every phase after a
    // cut match.
    std::atomic<std::uint32_t> m_n_guessed{0};
    std::atomic<std::uint32_t> m_n_cut{0};
    // The phase of the parse from position 0 where it was last known.
    std::atomic<std::uint32_t> m_hint{0};
    std::unique_ptr<COMPRESSOR<CHAIN_BITS>> m_own;  // the serial follow's
};

// The stream of pgmio_stapl_compress from the chunks' parses: each chunk's tokens are written
// side by side into a stream of their own that starts at the chunk's bit of the output, and the
// streams are copied into place.  Where the output is too short, the stream is written on from
// the chunk that does not fit, as the serial compressor writes it, up to the token it stops at.
template <unsigned CHAIN_BITS>
std::uint32_t compress_in_chunks(const unsigned char* in, std::uint32_t length, std::uint32_t window,
                                 unsigned char* out, std::uint32_t limit, std::uint32_t chunk)
{
    BIT_WRITER header(out, limit);
    if (!header.put(length, 32))
        return header.close();
    CHUNKED_PARSE<CHAIN_BITS> chunks(in, length, window, chunk);
    chunks.run();
    const std::uint32_t n = chunks.n_chunks();
    const auto put = [&](BIT_WRITER& writer, std::uint32_t p, std::uint32_t len,
                         std::uint32_t distance) __attribute__((always_inline)) {
        return len > 0 ? COMPRESSOR<CHAIN_BITS>::put_match(writer, p, distance, len, window)
                       : put_literal(writer, in, length, p);
    };

    // Bit offsets of the chunks' tokens; offset[n] is the stream's end.
    std::vector<std::uint64_t> offset(n + 1, 0);
    run_tasks(n, [&](const auto& take) {
        for (std::uint32_t k; (k = take()) < n;)
            chunks.tokens(k, [&](std::uint32_t p, std::uint32_t len, std::uint32_t) {
                offset[k + 1] += len > 0 ? 9 + COMPRESSOR<CHAIN_BITS>::distance_bits(p, window) : 25;
                return true;
            });
    });
    offset[0] = 32;
    for (std::uint32_t k = 0; k < n; ++k)
        offset[k + 1] += offset[k];
    const std::uint64_t limit_bits = std::uint64_t(limit) * 8;
    const std::uint32_t fit = static_cast<std::uint32_t>(
        std::upper_bound(offset.begin() + 1, offset.end(), limit_bits) - offset.begin() - 1);  // chunks that fit

    // Each chunk's stream from the bit of its first byte; the bytes after the first are its own,
    // the first one it may share with the chunks before.
    std::vector<unsigned char> first(fit, 0);
    run_tasks(fit, [&](const auto& take) {
        for (std::uint32_t k; (k = take()) < fit;)
        {
            const unsigned shift = static_cast<unsigned>(offset[k] % 8);
            const std::uint64_t n_bytes = (shift + offset[k + 1] - offset[k] + 7) / 8;
            if (n_bytes == 0)
                continue;
            std::unique_ptr<unsigned char[]> stream(new unsigned char[n_bytes]);
            stream[0] = 0;
            BIT_WRITER writer(stream.get(), static_cast<std::uint32_t>(n_bytes), shift);
            chunks.tokens(k, [&](std::uint32_t p, std::uint32_t len, std::uint32_t distance) {
                return put(writer, p, len, distance);
            });
            writer.finish();
            first[k] = stream[0];
            std::memcpy(out + offset[k] / 8 + 1, stream.get() + 1, n_bytes - 1);
        }
    });
    for (std::uint32_t k = 0; k < fit; ++k)
        if (offset[k + 1] > offset[k])
            out[offset[k] / 8] = static_cast<unsigned char>((offset[k] % 8 ? out[offset[k] / 8] : 0) | first[k]);

    BIT_WRITER writer(out, limit, offset[fit]);
    if (fit < n)
        chunks.tokens(fit, [&](std::uint32_t p, std::uint32_t len, std::uint32_t distance) {
            return put(writer, p, len, distance);
        });
    return writer.close();
}

constexpr char SIX_BIT_CHARS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@";

// The two characters of every twelve bits, the low six bits' first.
struct SIX_BIT_PAIRS
{
    char of[4096][2] = {};
    constexpr SIX_BIT_PAIRS()
    {
        for (unsigned v = 0; v < 4096; ++v)
        {
            of[v][0] = SIX_BIT_CHARS[v & 63u];
            of[v][1] = SIX_BIT_CHARS[v >> 6];
        }
    }
};
constexpr SIX_BIT_PAIRS k_six_bit_pairs;

}  // namespace

unsigned pgmio_stapl_compress(const unsigned char* in, unsigned in_length, unsigned char* out, unsigned out_limit,
                              SVFE_CONVERSION_MODE mode)
{
    // Where the phase changes often, a chunk whose entry is not known yet is parsed from a guess
    // and then from every phase, which takes more than two threads to pay off: the budget of the
    // process is asked what it has now.
    bool parallel = false;
    if (in_length >= PARALLEL_INPUT)
    {
        const PUT_SCOPED_PARALLEL_CLAIM probe(false, PUT_PROCESSOR_MANAGER::get_num_processors());
        parallel = probe.get_num_threads() >= 3;
    }
    return pgmio_stapl_compress_chunked(in, in_length, out, out_limit, mode, parallel ? PARALLEL_INPUT : NONE, CHUNK);
}

unsigned pgmio_stapl_compress_chunked(const unsigned char* in, unsigned in_length, unsigned char* out,
                                      unsigned out_limit, std::uint32_t mode, std::uint32_t threshold,
                                      std::uint32_t chunk)
{
    const std::uint32_t window = (mode == SVF_JAM_2 || mode == SVF_JBC_2) ? 8191u : 8192u;
    if (in_length >= threshold && chunk > 0 && in_length > chunk)
    {
        if (in_length >= LONG_INPUT)
            return compress_in_chunks<LONG_CHAIN_BITS>(in, in_length, window, out, out_limit, chunk);
        return compress_in_chunks<SHORT_CHAIN_BITS>(in, in_length, window, out, out_limit, chunk);
    }
    if (in_length >= LONG_INPUT)
        return COMPRESSOR<LONG_CHAIN_BITS>(in, in_length, window).run(out, out_limit);
    return COMPRESSOR<SHORT_CHAIN_BITS>(in, in_length, window).run(out, out_limit);
}

void pgmio_stapl_write_hex_digits(std::ostream& out, const unsigned char* data, std::uint32_t n_bits)
{
    static const char HEX[] = "0123456789ABCDEF";
    unsigned digit = 0;
    std::uint32_t taken = 0;
    for (std::uint32_t k = n_bits; k-- > 0;)
    {
        if ((data[k >> 3] >> (k & 7)) & 1u)
            digit |= 1u << (k & 3);
        if ((k & 3) == 0)
        {
            out.put(HEX[digit]);
            digit = 0;
        }
        if ((taken++ & 255u) == 255u)
            out.put('\n');
    }
}

void pgmio_stapl_write_six_bit(std::ostream& out, const unsigned char* data, std::uint32_t n_bytes)
{
    // Bits in order, least significant first, six to a character: four characters for every
    // three bytes, so a full line of 64 characters holds 48 bytes.  Written a block of lines at
    // a time.
    constexpr std::size_t LINES = 1024;
    constexpr std::size_t LINE = 65;
    std::unique_ptr<char[]> block(new char[LINES * LINE]);
    std::size_t used = 0;
    unsigned column = 0;
    const auto flush = [&] {
        out.write(block.get(), static_cast<std::streamsize>(used));
        used = 0;
    };
    std::uint32_t i = 0;
    while (n_bytes - i >= 48)
    {
        char* line = block.get() + used;
        if (n_bytes - i >= 50)
        {
            // Six bytes (eight characters) from each load of eight; the last load of the line
            // ends two bytes past it, inside the data.
            for (unsigned k = 0; k < 8; ++k, i += 6)
            {
                const std::uint64_t v = load_le<std::uint64_t>(data + i);
                std::memcpy(line + 8 * k, k_six_bit_pairs.of[v & 4095u], 2);
                std::memcpy(line + 8 * k + 2, k_six_bit_pairs.of[v >> 12 & 4095u], 2);
                std::memcpy(line + 8 * k + 4, k_six_bit_pairs.of[v >> 24 & 4095u], 2);
                std::memcpy(line + 8 * k + 6, k_six_bit_pairs.of[v >> 36 & 4095u], 2);
            }
        }
        else
            for (unsigned k = 0; k < 16; ++k, i += 3)
            {
                const unsigned v = unsigned(data[i]) | unsigned(data[i + 1]) << 8 | unsigned(data[i + 2]) << 16;
                std::memcpy(line + 4 * k, k_six_bit_pairs.of[v & 4095u], 2);
                std::memcpy(line + 4 * k + 2, k_six_bit_pairs.of[v >> 12], 2);
            }
        line[64] = '\n';
        used += LINE;
        if (used == LINES * LINE)
            flush();
    }
    // The last part line: whole groups of three bytes, then the last one or two bytes as many
    // characters as their bits begin.
    const auto emit = [&](unsigned v) {
        block[used++] = SIX_BIT_CHARS[v & 63u];
        if (++column == 64)
        {
            block[used++] = '\n';
            column = 0;
        }
    };
    for (; n_bytes - i >= 3; i += 3)
    {
        const unsigned v = unsigned(data[i]) | unsigned(data[i + 1]) << 8 | unsigned(data[i + 2]) << 16;
        emit(v);
        emit(v >> 6);
        emit(v >> 12);
        emit(v >> 18);
    }
    const unsigned rest = n_bytes - i;
    if (rest > 0)
    {
        const unsigned v = unsigned(data[i]) | (rest > 1 ? unsigned(data[i + 1]) << 8 : 0u);
        for (unsigned bit = 0; bit < rest * 8; bit += 6)
            emit(v >> bit);
    }
    flush();
}

bool pgmio_stapl_write_array(std::ostream& out, const std::string& name, const unsigned char* data,
                             std::uint32_t n_bits, bool compress, std::uint32_t conversion_mode)
{
    const std::uint32_t n_bytes = static_cast<std::uint32_t>((std::uint64_t(n_bits) + 7) / 8);
    const bool stapl = conversion_mode == SVF_JAM_2 || conversion_mode == SVF_JBC_2;
    if (compress && n_bytes >= 128)
    {
        const std::size_t work_size = std::size_t(n_bytes) + 100 + n_bytes / 10;
        std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[work_size]);
        if (!work)
            return false;
        const unsigned c = pgmio_stapl_compress(data, n_bytes, work.get(), n_bytes,
                                                static_cast<SVFE_CONVERSION_MODE>(conversion_mode));
        if (c != 0 && c < n_bytes)
        {
            out << "BOOLEAN " << name << "[" << n_bits << "] = " << (stapl ? "@" : "ACA") << "\n";
            pgmio_stapl_write_six_bit(out, work.get(), c);
            out << ";\n\n";
            return true;
        }
    }
    out << "BOOLEAN " << name << "[" << n_bits << "] = $\n";
    pgmio_stapl_write_hex_digits(out, data, n_bits);
    out << ((compress && n_bytes < 128) ? ";\n" : ";\n\n");
    return true;
}
