// The flash override reader on arbitrary files: a read succeeds or fails with its line printed,
// and every section it appended can be found and walked to its end; a file over 1 MiB is refused.
// The file is rewritten in the process's scratch folder for each input.
#include "kivo2_override.h"

#include "fuzz_repeated_lines.h"
#include "fuzz_scratch_folder.h"
#include "test_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz_scratch_folder("nandrel_override_fuzz") + "/override.ini";
    static const bool quiet = (std::freopen("/dev/null", "w", stdout) != nullptr);
    (void)quiet;
    // A seed can ask for a line many times, so that a file reaches the reader's bound of 1 MiB.
    const std::string expanded = fuzz_repeated_lines(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view text(expanded);
    if (!test_write_file(path, text))
        __builtin_trap();
    // Each input starts from the built-in sections alone: the reader appends to one list for
    // the process, whose older sections would answer the lookups below.
    kivo2_test_forget_override_sections();
    // A file longer than the bound is refused, whatever it holds.
    if (read_override_file(path.c_str()) && text.size() > 1048576)
        __builtin_trap();
    // The header lines of the input: each one that the reader took must be found again.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        if (line.size() < 2 || line.front() != '[' || line.back() != ']' || line.find('#') != std::string::npos ||
            line.find('\0') != std::string::npos)
            continue;
        OVERRIDE_CURSOR cursor;
        if (!find_override_section(cursor, line.substr(1, line.size() - 2).c_str()))
            continue;
        // A key that holds a NUL byte cannot be named through the lookup's C string; it is
        // walked past like the others.
        std::size_t keys = 0;
        for (const char* key = next_override_key(cursor, true); key != nullptr; key = next_override_key(cursor, false)) {
            if (++keys > text.size())
                __builtin_trap();
            if (cursor.get_section()->pairs[keys - 1].first.find('\0') == std::string::npos &&
                find_override_value(cursor, key) == nullptr)
                __builtin_trap();
        }
    }
    return 0;
}
