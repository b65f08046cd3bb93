/*
 * Raises an internal error whose text names the unavailable thing.
 */
#include "tis_family_classes.h"

#include <string>

#include "ombrel_internal_error.h"

void tis_not_available(const char* what)
{
    const std::string text = std::string("not available: ") + what;
    TIS_INTERNAL_ERROR(text.c_str());
}
