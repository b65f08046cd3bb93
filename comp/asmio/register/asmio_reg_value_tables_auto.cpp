// The value tables of the register classes: the configuration value id that holds a static
// delay chain's setting, and the value a core data line multiplexer of the input register takes
// for the code of the output that reaches its line, by group type.  Generated from the tables of
// the delay-chain and input-register settings; do not edit by hand.
#include "asmio_reg_clock_delay.h"

#include "quessa_internal_error.h"

namespace
{

struct STATIC_DELAY_ROW
{
    int type;
    ASMIO_STATIC_DELAY_VALUE_ID ids;
};

// clang-format off
constexpr STATIC_DELAY_ROW static_delay_rows[] = {
    {201, {144, 144}},
    {204, {300, 300}},
    {211, {153, 153}},
    {212, {301, 301}},
    {215, {299, 153}},
    {216, {303, 303}},
    {219, {152, 152}},
    {220, {305, 305}},
    {226, {306, 306}},
    {2588, {299, 299}},
    {2617, {153, 153}},
    {2635, {151, 151}},
    {2636, {150, 150}},
};
// clang-format on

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

ASMIO_STATIC_DELAY_VALUE_ID asmio_static_delay_value_id(int type)
{
    for (const STATIC_DELAY_ROW& row : static_delay_rows)
        if (row.type == type)
            return row.ids;
    ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_STATIC_DELAY_CHAIN archgroup");
}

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
