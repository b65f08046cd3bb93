/*
 * Supplies the product texts from the constants below, so that the short and the full version
 * share one number.
 */
#include "ver.h"

namespace {
constexpr const char* PRODUCT_NAME = "Torvane Ostra";
constexpr const char* VERSION = "25.1.0";
// Begins with a space because it is appended directly to the version number.
constexpr const char* BUILD = " Build 117 SJ Standard Edition";
constexpr const char* COPYRIGHT = "Copyright (C) 2025  Dovrel Corporation. All rights reserved.";
}  // namespace

std::string ver_get_dovrel_product_name() { return PRODUCT_NAME; }

std::string ver_get_version() { return VERSION; }

std::string ver_get_full_version(bool with_build)
{
    std::string text = std::string("Version ") + VERSION;
    if (with_build)
        text += BUILD;
    return text;
}

std::string ver_get_copyright_string() { return COPYRIGHT; }
