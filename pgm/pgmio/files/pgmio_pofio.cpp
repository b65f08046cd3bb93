// Selection of the constant tree that describes a programmer-object-file kind.
#include "pgmio_pofio.h"

#include "fio.h"

unsigned char pgmio_select_pcf_tree(DEV_FAMILY_ENUM family, const std::string& kind)
{
    const int f = static_cast<int>(family);
    const std::string extension = "." + kind;
    if ((f == 41 || f == 57) && extension == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_SOF_EXT))
        return 1;
    if (f == 61 && extension == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_POF_EXT))
        return 1;
    return 0;
}
