// The run scan of the packet compressor (internal to vessick).
//
// From a position s the compressor looks for the first run of equal bytes that reaches its
// threshold.  The thresholds depend on the scan: a value run (1 to 254) needs the value run
// threshold and a 0xFF run the FF run threshold; a zero run needs 8 bytes, or the FF run
// threshold once the scan has passed two adjacent 0xFF bytes, and the first zero run of 8 that
// is not the scan's first run is weighed by a nibble test of the span from s and of the 33
// bytes behind it: when both are nibble-compressible the run needs 9 bytes.
//
// pgmio_scan_for_run_direct walks the bytes from s and is the plain reference of that rule.
// Its cost grows with the distance to the run found, so scanning again from every position the
// coder reaches is quadratic on input without runs.  PGMIO_RUN_FINDER gives the same answers
// for non-decreasing positions in linear total time: it keeps forward-only cursors over the
// maximal runs of the input (the runs that qualify whatever the scan, the zero runs of exactly
// 8, and in four-byte mode the short 0xFF runs and the zero runs of 4 to 7) and a sliding sum
// of zero nibbles for the nibble test.
//
// Threading: a finder belongs to one compression on one thread.
#pragma once

#include <cstdint>

struct PGMIO_RUN_SCAN
{
    bool emit = false;          // a run reached its threshold
    bool restarted = false;     // the run does not start at s
    bool stop = false;          // the run ends before the end of the input
    std::uint32_t run_first = 0;
    std::uint32_t run_length = 0;
    unsigned char value = 0;
    bool operator==(const PGMIO_RUN_SCAN&) const = default;
};

// Zero nibbles (0, 1 or 2) of a byte.
inline unsigned pgmio_zero_nibbles(unsigned char b)
{
    return static_cast<unsigned>(((b & 0x0F) == 0) + ((b >> 4) == 0));
}

// Whether t bytes at start are nibble-compressible: t >= 4 and at least t * 60 / 100 zero nibbles.
bool pgmio_nibble_compressible(const unsigned char* in, std::uint32_t start, std::uint32_t length);

PGMIO_RUN_SCAN pgmio_scan_for_run_direct(const unsigned char* in, std::uint32_t n, std::uint32_t s,
                                         bool four_byte_mode);

class PGMIO_RUN_FINDER
{
public:
    PGMIO_RUN_FINDER(const unsigned char* in, std::uint32_t n, bool four_byte_mode);
    // The scan from s; s must not be smaller than at the previous call, and below n.
    PGMIO_RUN_SCAN scan(std::uint32_t s);

    struct RUN
    {
        bool found = false;
        std::uint32_t first = 0;
        std::uint32_t length = 0;
    };
    enum RUN_CLASS
    {
        ANY_THRESHOLD,     // qualifies in every scan that reaches it after its first run
        ZERO_EIGHT,        // zero run of exactly 8 bytes
        FF_SHORT,          // four-byte mode: 0xFF run of 2 or 3 bytes
        ZERO_FOUR_TO_SEVEN // four-byte mode: zero run of 4 to 7 bytes
    };

private:
    // The first maximal run of a class starting at or after a position; the positions asked of
    // one cursor never decrease.
    struct CURSOR
    {
        RUN_CLASS run_class;
        std::uint32_t scanned = 0;  // run boundary up to which runs were classified
        RUN run;
    };
    RUN next(CURSOR& cursor, std::uint32_t from) const;
    bool in_class(RUN_CLASS run_class, unsigned char value, std::uint32_t length) const;
    // Zero nibbles of bytes [first, last) with first and last never decreasing.
    std::uint64_t zero_nibbles(std::uint32_t first, std::uint32_t last);

    const unsigned char* m_in;
    std::uint32_t m_n;
    bool m_four_byte_mode;
    std::uint32_t m_value_threshold;
    std::uint32_t m_ff_threshold;
    CURSOR m_any{ANY_THRESHOLD, 0, {}};
    CURSOR m_zero_eight{ZERO_EIGHT, 0, {}};
    CURSOR m_second_zero_eight{ZERO_EIGHT, 0, {}};
    CURSOR m_ff_short{FF_SHORT, 0, {}};
    CURSOR m_short_zero_from_start{ZERO_FOUR_TO_SEVEN, 0, {}};
    CURSOR m_short_zero_after_ff{ZERO_FOUR_TO_SEVEN, 0, {}};
    std::uint32_t m_window_first = 0;
    std::uint32_t m_window_last = 0;
    std::uint64_t m_window_zero_nibbles = 0;
};
