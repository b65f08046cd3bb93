/*
 * Keeps the smallest and largest delay seen for each routing element type in static arrays, and
 * writes them to a dump file and to the debug output. Call initialize before adding delays: the
 * arrays start as zeros, which would count as recorded delays.
 */
#include "tis_re_delay_tree_regtest.h"

#include "cdb_re_netlist.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "qtl.h"
#include "tis_common.h"
#include "tis_dump_file.h"

namespace
{
// Marks a bin without delays. The exact comparisons work because a double holds this integer
// exactly.
constexpr double EMPTY_BIN = -2147483647.0;
}

double TIS_RE_DELAY_TREE_REGTEST::m_min[TIS_RE_DELAY_TREE_REGTEST::NUM_BINS];
double TIS_RE_DELAY_TREE_REGTEST::m_max[TIS_RE_DELAY_TREE_REGTEST::NUM_BINS];
bool TIS_RE_DELAY_TREE_REGTEST::m_initialized = false;

void TIS_RE_DELAY_TREE_REGTEST::initialize()
{
    for (int i = 0; i < NUM_BINS; ++i)
    {
        m_min[i] = EMPTY_BIN;
        m_max[i] = EMPTY_BIN;
    }
    m_initialized = true;
}

void TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(CDB_RE_TYPE type, double delay)
{
    const int bin = type;
    if (!(bin < NUM_BINS && bin >= 0))
        TIS_INTERNAL_ERROR("bin<CDB_RE_ILLEGAL_TYPE && bin>=0");
    // The first delay replaces the marker in both arrays; without that test no ordinary delay
    // would get below the marker. Delays 3.0 and 1.0 leave 1.0 and 3.0.
    if (m_min[bin] == EMPTY_BIN || delay < m_min[bin])
        m_min[bin] = delay;
    if (m_max[bin] == EMPTY_BIN || delay > m_max[bin])
        m_max[bin] = delay;
}

void TIS_RE_DELAY_TREE_REGTEST::dump_regtest_info_to_file(const char* path)
{
    QTL_ZOFSTREAM file;
    tis_open_dump_file(file, path, false);
    for (int type = 0; type < NUM_BINS; ++type)
    {
        if (m_min[type] == EMPTY_BIN)
            continue;
        const std::string name = DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(type));
        if (file)
            file << name << " " << m_min[type] << " " << m_max[type] << "\n";
        tis_debug_printf("RE min and max delays %s %e %e", name.c_str(), m_min[type], m_max[type]);
    }
    if (file.is_open())
        tis_close_dump_file(file);
}

void TIS_RE_DELAY_TREE_REGTEST::report_zero_delay(const char* from, unsigned from_id, const char* to, unsigned to_id)
{
    tis_debug_printf("ZERO_DELAY %s to %s, %u to %u", from, to, from_id, to_id);
}
