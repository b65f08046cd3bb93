// Control-block emulator dumps of one chain element's frames, in the current folder: the data as
// 16-bit words ("cb_output_"), a size summary per frame kind ("cb_summary_") and a frame
// location table ("cb_location_").
//
// The file names carry the element's file base name and the device name; a name that would
// lead out of the current folder writes nothing.  Each file is written whole.
#include "pgmio_f2p.h"

#include "fio.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct KIND_INFO
{
    const char* label;     // summary label, null when not counted
    const char* location;  // location-table name
};

const KIND_INFO KINDS[] = {
    {"Option Bits Size: ", "OPTION"},    {"CBI Option  Size: ", "CBI OPTION"},
    {"CFF Bits Size: ", "IOCSR"},        {"Non-W4 Bits Size: ", "CORE"},
    {"W4 Bits Size: ", "W4"},            {"Postamble Bits Size: ", "POSTAMBLE"},
    {"Padding Bits Size: ", "PADDING"},  {"General Bits Size: ", "GENERAL BV"},
};

bool is_core(int type)
{
    return type == PGMIO_CORE_FRAME || type == PGMIO_CORE_W4_FRAME;
}

// A name of the current folder: no folder separator, no NUL.
bool stays_in_current_folder(const std::string& name)
{
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

void PGMIO_F2P::generate_cb_emulator_files(PGM_CHAIN_ELEMENT* element)
{
    PGMIO_ASSERT(element != nullptr);
    const std::deque<PGMIO_BIT_VECTOR*>* frames = element->get_bv_list();
    PGMIO_ASSERT(frames != nullptr);
    const ZUR_UROICE* device = element->get_device();
    PGMIO_ASSERT(device != nullptr);

    const std::string suffix = std::to_string(element->get_position() + 1) + "_" + element->get_path().base() + "_" +
                               device->get_name() + ".dat";
    if (!stays_in_current_folder(suffix))
        return;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr || ::access(cwd, W_OK) != 0)
        return;
    const std::string folder = std::string(cwd) == "/" ? std::string() : std::string(cwd);
    const std::string data_path = folder + "/cb_output_" + suffix;
    const std::string summary_path = folder + "/cb_summary_" + suffix;
    const std::string location_path = folder + "/cb_location_" + suffix;
    pgmio_post_message(msg_IPGMIO_CB_EMULATOR_FILE_NAME(data_path, summary_path));

    std::uint64_t sizes[8] = {};
    for (const PGMIO_BIT_VECTOR* frame : *frames)
    {
        const int type = frame->get_type();
        if (type >= 0 && type < 8)
            sizes[type] += frame->get_bit_size();
    }
    std::string summary;
    for (int type : {0, 1, 2})
        summary += std::string(KINDS[type].label) + std::to_string(sizes[type]) + "\n";
    summary += "Core Bits Size: " + std::to_string(sizes[3] + sizes[4]) + "\n";
    for (int type : {3, 4, 5, 6, 7})
        summary += std::string(KINDS[type].label) + std::to_string(sizes[type]) + "\n";

    std::string location =
        "ABS FRAME NUMBER:SECTION FRAME NUMBER:BEGIN BIT NUMBER:END BIT NUMBER:FRAME BITS:FRAME TYPE\n";
    std::vector<std::string> even;
    std::vector<std::string> odd;
    std::uint64_t byte_index = 0;
    std::uint64_t words = 0;
    std::uint64_t section = 0;
    int previous = PGMIO_GENERAL_BV_FRAME;
    std::uint64_t absolute = 0;
    for (const PGMIO_BIT_VECTOR* frame : *frames)
    {
        const int type = frame->get_type();
        // Core and W4 frames count on as one section.
        if (type != previous && !(is_core(type) && is_core(previous)))
            section = 0;
        else if (absolute > 0)
            ++section;
        previous = type;
        const std::uint64_t n_bytes = (std::uint64_t(frame->get_bit_size()) + 7) / 8;
        const std::int64_t begin = static_cast<std::int64_t>(words);
        const std::int64_t end = begin + static_cast<std::int64_t>(n_bytes / 2) - 1;
        words += n_bytes / 2;
        location += std::to_string(absolute) + ":" + std::to_string(section) + ":" + std::to_string(begin) + ":" +
                    std::to_string(end) + ":" + std::to_string(frame->get_bit_size()) + ":" +
                    (type >= 0 && type < 8 ? KINDS[type].location : "UNKNOWN") + "\n";
        ++absolute;
        for (std::uint64_t i = 0; i < n_bytes; ++i, ++byte_index)
        {
            char text[3];
            std::snprintf(text, sizeof text, "%02X", frame->get_base_address()[i]);
            (byte_index % 2 == 0 ? even : odd).emplace_back(text);
        }
    }
    std::string data;
    for (std::size_t j = 0; j < std::min(even.size(), odd.size()); ++j)
        data += odd[j] + even[j] + "\n";

    suite_replace_file(data_path, data.data(), data.size());
    suite_replace_file(summary_path, summary.data(), summary.size());
    suite_replace_file(location_path, location.data(), location.size());
}
