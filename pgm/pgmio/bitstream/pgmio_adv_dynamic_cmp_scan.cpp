// The run scan of the packet compressor (see pgmio_adv_dynamic_cmp_scan.h).
#include "pgmio_adv_dynamic_cmp_scan.h"

#include "vessick_internal_error.h"

#include <algorithm>

namespace
{
// Finds the first run of equal bytes from a position that is long enough to be coded as a run, in
// two ways that have to agree. The direct scan walks neighbouring byte pairs and keeps its
// thresholds in local state. The finder tests the run at the scan position first, then takes the
// earliest qualifying maximal run behind it from its cursors. Both use the same thresholds and
// nibble count rule, so a change to the tested span must be made in both. The finder carries state
// from scan to scan, so its positions must not go backwards.
constexpr std::uint32_t k_zero_threshold = 8;
constexpr std::uint32_t k_raised_zero_threshold = 9;
constexpr std::uint32_t k_look_ahead = 33;

std::uint32_t ff_threshold(bool four_byte_mode) { return four_byte_mode ? 4 : 2; }
std::uint32_t value_threshold(bool four_byte_mode) { return four_byte_mode ? 4 : 3; }

// The nibble test of a zero run whose eighth byte is at `eighth`, for a scan from s.
bool look_ahead_compressible(const unsigned char* in, std::uint32_t n, std::uint32_t eighth)
{
    // The eighth byte is in neither tested span: the span from s ends before it and this one
    // starts behind it. Near the end of the input fewer than 4 bytes may be left; the test then
    // fails and the run keeps its threshold of 8.
    const std::uint32_t ahead_start = eighth + 1;
    const std::uint32_t ahead = ahead_start < n ? std::min(k_look_ahead, n - ahead_start) : 0;
    return pgmio_nibble_compressible(in, ahead_start, ahead);
}

bool compressible_count(std::uint64_t zero_nibbles, std::uint32_t length)
{
    // The limit is rounded down: 33 bytes need 33 * 60 / 100 = 19 zero nibbles. The product is
    // formed in 64 bits, so a long span cannot overflow it.
    return length >= 4 && zero_nibbles >= std::uint64_t(length) * 60 / 100;
}
}  // namespace

bool pgmio_nibble_compressible(const unsigned char* in, std::uint32_t start, std::uint32_t length)
{
    if (length < 4)
        return false;
    std::uint64_t zero_nibbles = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        zero_nibbles += pgmio_zero_nibbles(in[start + i]);
    return compressible_count(zero_nibbles, length);
}

PGMIO_RUN_SCAN pgmio_scan_for_run_direct(const unsigned char* in, std::uint32_t n, std::uint32_t s,
                                         bool four_byte_mode)
{
    const std::uint32_t ff_run_threshold = ff_threshold(four_byte_mode);
    const std::uint32_t value_run_threshold = value_threshold(four_byte_mode);
    // Counts equal neighbouring pairs, so the current run is k + 1 bytes long.
    std::uint32_t k = 0;
    unsigned char v = 0;
    bool value_run = false;
    // Stays set for the rest of the scan once two adjacent 0xFF bytes are seen, which is how later
    // zero runs get the FF run threshold.
    bool ff_run = false;
    bool restarted = false;
    bool nibble_tested = false;
    bool first = true;
    std::uint32_t Z = k_zero_threshold;
    std::uint32_t L = 1;
    bool emit = false;
    bool stop = false;
    while (s + L < n && !stop)
    {
        const std::uint32_t j = s + L - 1;
        if (in[j] == in[j + 1])
        {
            ++k;
            v = in[j];
            value_run = v >= 1 && v <= 254;
            if (value_run)
            {
                // Equality marks the moment the threshold is reached; the loop then goes on to
                // measure the whole run.
                if (k + 1 == value_run_threshold)
                    emit = true;
            }
            else
            {
                if (v == 0xFF)
                    ff_run = true;
                if (ff_run)
                {
                    if (k + 1 == ff_run_threshold)
                        emit = true;
                }
                else if (k + 1 == Z)
                {
                    // The nibble test is made at most once a scan. A zero run at s, or one met
                    // after the test was made, is emitted as soon as it has Z bytes.
                    if (four_byte_mode || !restarted || nibble_tested)
                    {
                        emit = true;
                    }
                    else
                    {
                        if (pgmio_nibble_compressible(in, s, L) && look_ahead_compressible(in, n, s + L))
                            Z = k_raised_zero_threshold;
                        else
                            emit = true;
                        nibble_tested = true;
                    }
                }
            }
        }
        else
        {
            // The run that just ended is judged by its own kind. A single byte gives k + 1 = 1,
            // below the lowest threshold of 2, so flags left from an earlier run do no harm.
            const std::uint32_t threshold = value_run ? value_run_threshold : ff_run ? ff_run_threshold : Z;
            if (k + 1 >= threshold)
            {
                stop = true;
            }
            else
            {
                k = 0;
                restarted = true;
                // A raised limit holds only for the run that was tested. If that run ends at
                // exactly 8 bytes, the next zero run needs 8 again.
                if (!first)
                    Z = k_zero_threshold;
                first = false;
            }
        }
        ++L;
    }
    PGMIO_RUN_SCAN scan;
    if (!emit)
        return scan;
    scan.emit = true;
    scan.restarted = restarted;
    scan.stop = stop;
    scan.run_length = k + 1;
    scan.value = v;
    // The run ends before the differing byte, or at the end of the input.
    const std::uint32_t run_end = stop ? s + L - 2 : n - 1;
    // For bytes 5 5 5 7 with s = 0 and a value threshold of 3, the mismatch is met at L = 3 and L
    // leaves the loop as 4. So run_end is 2 and run_first is 2 + 1 - 3 = 0.
    scan.run_first = run_end + 1 - scan.run_length;
    return scan;
}

PGMIO_RUN_FINDER::PGMIO_RUN_FINDER(const unsigned char* in, std::uint32_t n, bool four_byte_mode)
    : m_in(in), m_n(n), m_four_byte_mode(four_byte_mode), m_value_threshold(value_threshold(four_byte_mode)),
      m_ff_threshold(ff_threshold(four_byte_mode))
{
}

bool PGMIO_RUN_FINDER::in_class(RUN_CLASS run_class, unsigned char value, std::uint32_t length) const
{
    switch (run_class)
    {
    case ANY_THRESHOLD:
        // Without four-byte mode a zero run of exactly 8 may be refused by the nibble test, so
        // only 9 or more qualify unconditionally.
        if (value == 0)
            return length >= (m_four_byte_mode ? k_zero_threshold : k_raised_zero_threshold);
        return length >= (value == 0xFF ? m_ff_threshold : m_value_threshold);
    case ZERO_EIGHT:
        return value == 0 && length == k_zero_threshold;
    case FF_SHORT:
        return value == 0xFF && length >= 2 && length < m_ff_threshold;
    default:  // ZERO_FOUR_TO_SEVEN
        return value == 0 && length >= m_ff_threshold && length < k_zero_threshold;
    }
}

PGMIO_RUN_FINDER::RUN PGMIO_RUN_FINDER::next(CURSOR& cursor, std::uint32_t from) const
{
    // A run found earlier is reused until the scan position passes its start, so its bytes are not
    // classified again.
    if (cursor.run.found && cursor.run.first >= from)
        return cursor.run;
    if (!cursor.run.found && cursor.scanned >= m_n && cursor.scanned != 0)
        return cursor.run;  // nothing of the class up to the end
    // If this lands inside a run, that run began before the requested position and is skipped to
    // its end.
    std::uint32_t a = std::max(cursor.scanned, from);
    // A maximal run starts where the byte differs from its predecessor.
    while (a < m_n && a > 0 && m_in[a] == m_in[a - 1])
        ++a;
    cursor.run = RUN{};
    while (a < m_n)
    {
        const unsigned char value = m_in[a];
        std::uint32_t b = a + 1;
        while (b < m_n && m_in[b] == value)
            ++b;
        if (in_class(cursor.run_class, value, b - a))
        {
            cursor.run = RUN{true, a, b - a};
            cursor.scanned = b;
            return cursor.run;
        }
        a = b;
    }
    cursor.scanned = m_n;
    return cursor.run;
}

std::uint64_t PGMIO_RUN_FINDER::zero_nibbles(std::uint32_t first, std::uint32_t last)
{
    PGMIO_ASSERT(first >= m_window_first && last >= m_window_last && first <= last);
    // The new span does not overlap the old one, so the sum restarts empty instead of subtracting
    // the bytes in between.
    if (first >= m_window_last)
    {
        m_window_first = m_window_last = first;
        m_window_zero_nibbles = 0;
    }
    for (; m_window_first < first; ++m_window_first)
        m_window_zero_nibbles -= pgmio_zero_nibbles(m_in[m_window_first]);
    for (; m_window_last < last; ++m_window_last)
        m_window_zero_nibbles += pgmio_zero_nibbles(m_in[m_window_last]);
    return m_window_zero_nibbles;
}

PGMIO_RUN_SCAN PGMIO_RUN_FINDER::scan(std::uint32_t s)
{
    PGMIO_ASSERT(s < m_n);
    PGMIO_RUN_SCAN result;
    auto take = [&](std::uint32_t first, std::uint32_t length) {
        result.emit = true;
        result.restarted = first != s;
        result.run_first = first;
        result.run_length = length;
        result.stop = first + length < m_n;
        result.value = m_in[first];
        return result;
    };

    // The scan's first run starts at s and needs only its own threshold (8 for zeros).
    const unsigned char head = m_in[s];
    std::uint32_t head_length = 1;
    while (s + head_length < m_n && m_in[s + head_length] == head)
        ++head_length;
    const std::uint32_t head_threshold =
        head == 0 ? k_zero_threshold : head == 0xFF ? m_ff_threshold : m_value_threshold;
    if (head_length >= head_threshold)
        return take(s, head_length);

    // Later runs are whole maximal runs starting after s.
    const std::uint32_t from = s + 1;
    const RUN any = next(m_any, from);
    // Two distinct maximal runs cannot share a start, so the strict comparison leaves no tie.
    const auto before_any = [&](const RUN& run) { return run.found && (!any.found || run.first < any.first); };
    if (m_four_byte_mode)
    {
        // After two adjacent 0xFF bytes a zero run needs only the FF run threshold.
        RUN short_zero;
        if (head == 0xFF && head_length >= 2)
        {
            // The head run is 2 or 3 bytes of 0xFF here, since 4 would have been taken above.
            short_zero = next(m_short_zero_from_start, from);
        }
        else
        {
            const RUN ff = next(m_ff_short, from);
            if (before_any(ff))
                short_zero = next(m_short_zero_after_ff, ff.first + 1);
        }
        if (before_any(short_zero))
            return take(short_zero.first, short_zero.length);
    }
    else
    {
        const RUN tested = next(m_zero_eight, from);
        if (before_any(tested))
        {
            // The nibble test of the span s .. tested.first + 6 and of the bytes behind the run.
            const std::uint32_t span_end = tested.first + k_zero_threshold - 1;
            const bool raised = compressible_count(zero_nibbles(s, span_end), span_end - s) &&
                                look_ahead_compressible(m_in, m_n, span_end);
            if (!raised)
                return take(tested.first, tested.length);
            // A separate cursor is needed because this search runs ahead of the scan position; the
            // first cursor must still be able to return the tested run to a later scan.
            const RUN second = next(m_second_zero_eight, tested.first + 1);
            if (before_any(second))
                return take(second.first, second.length);
        }
    }
    if (any.found)
        return take(any.first, any.length);
    return result;
}
