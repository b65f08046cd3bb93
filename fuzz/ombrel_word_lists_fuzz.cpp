// Feeds arbitrary bytes, split into words at blanks and line ends, to the DELAYCHAIN and SIDE
// commands of the util bases, and each word to the number readers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dtm.h"
#include "tis_export_util.h"
#include "tis_util.h"
#include "tis_word.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> storage;
    std::string word;
    for (std::size_t i = 0; i < size; ++i)
    {
        const char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\n')
        {
            storage.push_back(word);
            word.clear();
        }
        else
            word.push_back(c);
    }
    storage.push_back(word);
    std::vector<std::string*> words;
    for (std::string& w : storage)
        words.push_back(&w);

    DTM_TCL_REPORT report;
    DTM_NODE node;
    TIS_UTIL_WITH_DELAY_CHAIN_INFO chains;
    chains.push_string_set(&report, &words, &node);
    TIS_UTIL_WITH_IO_TYPE io;
    io.push_string_set(&report, &words, &node);

    const TIS_EXPORT_UTIL util;
    for (const std::string& w : storage)
    {
        int value = 0;
        tis_read_decimal_word(w.c_str(), &value);
        util.my_atoi(w.c_str());
    }
    return 0;
}
