// Maintained by hand.
//
// The value tables of the register classes: the value a core data line multiplexer of the
// input register takes for the code of the output that reaches its line, by group type.
#include "asmio_reg_clock_delay.h"

#include "quessa_internal_error.h"

#include <iterator>

namespace
{

constexpr int CDATAIN_CODES = 17;
constexpr int UNLISTED = -1;

struct CDATAIN_ROW
{
    int type;
    const char* unknown;
    int values[CDATAIN_CODES];  // by code 0 to 16
};

// clang-format off
constexpr CDATAIN_ROW cdatain_rows[] = {
    {240, "unknown setting for CDATA0IN mux on input register",
     {17, 18, 18, 19, 19, 20, 17, 17, -1, -1, 20, 20, -1, -1, -1, -1, -1}},
    {241, "unknown setting for CDATA1IN mux on input register",
     {21, 22, 22, 23, -1, 5, -1, -1, 21, 21, -1, -1, 23, 23, -1, -1, -1}},
    {242, "unknown setting for CDATA2IN mux on input register",
     {-1, -1, 2, 3, -1, 5, -1, -1, -1, -1, 24, 24, 25, 25, 14, 15, 16}},
    {243, "unknown setting for CDATA3IN mux on input register",
     {-1, 1, 2, 3, -1, 5, -1, -1, -1, -1, 24, 24, 25, 25, -1, 15, 16}},
    {244, "unknown setting for CDATA0IN mux on input register",
     {0, 0, 1, 0, 1, 1, 1, 1, -1, -1, 0, 0, -1, -1, -1, -1, -1}},
    {245, "unknown setting for CDATA1IN mux on input register",
     {0, 0, 1, 0, -1, 0, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, -1}},
};
// clang-format on

}  // namespace

int asmio_cdatain_value(int type, int code)
{
    for (const CDATAIN_ROW& row : cdatain_rows)
    {
        if (row.type != type)
            continue;
        if (code < 0 || code >= CDATAIN_CODES || row.values[code] == UNLISTED)
            ASMIO_INTERNAL_ERROR(row.unknown);
        return row.values[code];
    }
    ASMIO_INTERNAL_ERROR("unknown arch type on cdatain mux of input register");
}
