// Feeds arbitrary text to the text readers of the base libraries: the INI switch file, the
// message placeholder formatter, the tokenizer, the number readers of garrowy and the
// record reader of fennock (lengths and counts taken from the data itself).
#include "cfg.h"
#include "cfg_test.h"
#include "fio.h"
#include "gen.h"
#include "msg.h"
#include "qtl.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

void ini_file(const std::string& text)
{
    char name[] = "/tmp/base_text_fuzz_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written)
    {
        cfg_test_set_ini_file(name);
        // The first key of the text, whatever it is, and a few fixed ones.
        const std::string key = text.substr(0, text.find('='));
        (void)cfg_get_value(key);
        (void)cfg_is_on(key, true);
        (void)cfg_get_int_value(key, -1);
        (void)cfg_get_user_ini_int_value(92, 0);
        (void)cfg_is_on("PGMIO_REGTEST", false);
    }
    unlink(name);
}

void message(const std::string& text)
{
    MSG_E msg(nullptr);
    msg.fill_args(text.c_str(), std::string("arg"), -7, 0xFFFFFFFFu, static_cast<const char*>(nullptr),
                  static_cast<unsigned long long>(1) << 63, 'c');
    const MSG_ARG none[1] = {};
    (void)msg_format_text(text, none, 0);
}

void tokens(const std::string& text)
{
    std::vector<std::string> out;
    QTL_TOKENIZER(",", true, std::string(), std::string(), std::string(), false).tokenize(text, out);
    QTL_TOKENIZER(" \t\n,", false, "\"'", "\\", ",", true).tokenize(text, out);
}

void numbers(const std::string& text)
{
    char* end = nullptr;
    for (int base : {0, 2, 10, 16, 36, 37, -1})
        (void)gen_local_strtoQWORD(text.c_str(), &end, base);
    (void)gen_local_atoi(text.c_str());
    (void)gen_local_atof(text.c_str());
    (void)gen_remove_leading_and_trailing_white_spaces(text);
}

// Packets of a u16 tag and a u32 length, as the packet files are laid out.
void records(const std::string& bytes)
{
    std::istringstream stream(bytes);
    FIO_BIN_IFILE in(stream);
    std::string payload;
    for (int i = 0; i < 64 && in.good(); ++i)
    {
        std::uint16_t tag = 0;
        std::uint32_t length = 0;
        in >> tag >> length;
        if (tag & 1)
            in.read_string(payload, length);
        else
            in.seek(static_cast<std::uint64_t>(in.tell()) + (length & 0xFFFF));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5)
    {
    case 0: ini_file(text); break;
    case 1: message(text); break;
    case 2: tokens(text); break;
    case 3: numbers(text); break;
    default: records(text); break;
    }
    return 0;
}
