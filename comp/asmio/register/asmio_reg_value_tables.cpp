// Maintained by hand.
//
// The value tables of the register classes: the value a core data line multiplexer of the
// input register takes for the code of the output that reaches its line, by group type.
#include "asmio_reg_clock_delay.h"

#include "quessa_internal_error.h"

namespace
{

struct CDATAIN_ROW
{
    int type;
    const char* unknown;
    std::initializer_list<std::pair<std::initializer_list<int>, int>> values;  // codes, value (-1: the code)
};

}  // namespace

int asmio_cdatain_value(int type, int code)
{
    static const CDATAIN_ROW rows[] = {
        {240, "unknown setting for CDATA0IN mux on input register", {{{0, 6, 7}, 17}, {{1, 2}, 18}, {{3, 4}, 19}, {{5, 10, 11}, 20}}},
        {241, "unknown setting for CDATA1IN mux on input register", {{{0, 8, 9}, 21}, {{1, 2}, 22}, {{3, 12, 13}, 23}, {{5}, 5}}},
        {242, "unknown setting for CDATA2IN mux on input register", {{{2, 3, 5, 14, 15, 16}, -1}, {{10, 11}, 24}, {{12, 13}, 25}}},
        {243, "unknown setting for CDATA3IN mux on input register", {{{1, 2, 3, 5, 15, 16}, -1}, {{10, 11}, 24}, {{12, 13}, 25}}},
        {244, "unknown setting for CDATA0IN mux on input register", {{{0, 1, 3, 10, 11}, 0}, {{2, 4, 5, 6, 7}, 1}}},
        {245, "unknown setting for CDATA1IN mux on input register", {{{0, 1, 3, 5}, 0}, {{2, 8, 9, 12, 13}, 1}}},
    };
    for (const CDATAIN_ROW& row : rows)
    {
        if (row.type != type)
            continue;
        for (const auto& [codes, value] : row.values)
            for (int listed : codes)
                if (listed == code)
                    return value == -1 ? code : value;
        ASMIO_INTERNAL_ERROR(row.unknown);
    }
    ASMIO_INTERNAL_ERROR("unknown arch type on cdatain mux of input register");
}
