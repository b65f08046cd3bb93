// Product name, version and copyright texts of the suite.
#pragma once

#include <string>

#define CORRIBEL_EXPORT __attribute__((visibility("default")))

// "Torvane Ostra"
CORRIBEL_EXPORT std::string ver_get_dovrel_product_name();
// "25.1.0"
CORRIBEL_EXPORT std::string ver_get_version();
// "Version 25.1.0"; with_build adds " Build 117 SJ Standard Edition".
CORRIBEL_EXPORT std::string ver_get_full_version(bool with_build);
// "Copyright (C) 2025  Dovrel Corporation. All rights reserved."
CORRIBEL_EXPORT std::string ver_get_copyright_string();
