// The group-C input and output buffer utils.
#include "tis_wolmerkv_util.h"

#include "tis_family_classes.h"

TIS_WOLMERKV_IO_IBUF_UTIL::TIS_WOLMERKV_IO_IBUF_UTIL()
{
    tis_not_available("TIS_WOLMERKV_IO_IBUF_UTIL::TIS_WOLMERKV_IO_IBUF_UTIL");
}

TIS_WOLMERKV_IO_OBUF_UTIL::TIS_WOLMERKV_IO_OBUF_UTIL()
{
    tis_not_available("TIS_WOLMERKV_IO_OBUF_UTIL::TIS_WOLMERKV_IO_OBUF_UTIL");
}
