// The analyser's words as the group-B logic-element utils take them (push_string_set): the
// refusals quote the rejected word, and a node the model lacks is refused, not trusted.
#pragma once

#include <string>
#include <vector>

#include "dtm.h"
#include "tis_hulm_util_common.h"

// Status 3 and "<what>\"<word>\"\n"; false.
inline bool tis_gorse_refuse_word(DTM_TCL_REPORT* report, const char* what, const std::string& word)
{
    return tis_hulm_refuse(report, std::string(what) + "\"" + word + "\"\n");
}

// Status 3 and the text of a node the model lacks; false.
inline bool tis_gorse_refuse_missing_node(DTM_TCL_REPORT* report)
{
    return tis_hulm_refuse(report, "m_dtm_node != 0\n");
}

// 161 for "HIGH_SPEED", 162 for "LOW_SPEED", else DTM_NODE_NONE.
inline DTM_NODE_ENUM tis_gorse_speed_of_word(const std::string& word)
{
    if (word == "HIGH_SPEED")
        return tis_node_enum(161);
    if (word == "LOW_SPEED")
        return tis_node_enum(162);
    return DTM_NODE_NONE;
}

// The dump text of a speed: "HIGH_SPEED\n", "LOW_SPEED\n" or "Unknown\n".
inline const char* tis_gorse_speed_text(DTM_NODE_ENUM speed)
{
    if (speed == 161)
        return "HIGH_SPEED\n";
    if (speed == 162)
        return "LOW_SPEED\n";
    return "Unknown\n";
}
