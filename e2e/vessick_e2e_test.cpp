// End-to-end conversions as a caller makes them: a catalogue device found by name, a
// deterministic compiled image written as a SOF by the library, the SOF read into a chain
// element, a conversion setup asking for the family's outputs, the files checked by tools that
// were not written here and read back through the library.  Nothing but the exported headers,
// the shared libraries and the data files of the build's default places; every file stays in
// e2e/out/<case>/ of the build folder for a user to look at.
#include "e2e_support.h"

#include "cfg.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_cdf.h"
#include "pgmio_command_line_interface.h"
#include "pgmio_f2p.h"
#include "pgmio_jbi_data.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "test_file_replace_failure.h"
#include "test_superuser_places.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the independent POF/SOF/JAM reader; the test is skipped when python3 or crcmod is
// missing.  Wrong arguments (its status 2) fail like a fault.
void pof_check(const std::vector<std::string>& arguments)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3_CRCMOD, arguments.back() + " is not checked by the independent reader"))
        return;
    std::vector<std::string> argv = {outside_tool_path(OUTSIDE_TOOL::PYTHON3_CRCMOD), E2E_POF_CHECK};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(run(argv), 0) << arguments.back();
}

// Runs the independent ISC reader (tools/isc_check.py, python3 alone), which must answer
// `status` (0: no fault, 1: faults); the test is skipped when python3 is missing.
void isc_check(const std::vector<std::string>& arguments, int status = 0)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, arguments.front() + " is not checked by the independent reader"))
        return;
    std::vector<std::string> argv = {outside_tool_path(OUTSIDE_TOOL::PYTHON3), E2E_ISC_CHECK};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(run(argv), status) << arguments.front();
}

// Plays an SVF file through openocd's SVF player on its dummy adapter (no device; nothing is
// sent anywhere); the player's log lands beside the file.  Every statement must be accepted;
// the values a missing device would return are not compared (-ignore_error).  The test is
// skipped when openocd is missing.
// The TAPs are declared in chain order, one instruction-register length each.
void svf_play(const std::string& svf, const std::vector<unsigned>& ir_lengths)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::OPENOCD, svf + " is not played"))
        return;
    std::string taps;
    for (std::size_t i = 0; i < ir_lengths.size(); ++i)
        taps += "jtag newtap e2e" + std::to_string(i) + " tap -irlen " + std::to_string(ir_lengths[i]) + "; ";
    EXPECT_EQ(run({"/bin/sh", "-c",
                   "exec \"$3\" -c 'adapter driver dummy' -c 'transport select jtag' -c \"$1\" -c init "
                   "-c \"svf -quiet -ignore_error $2\" -c shutdown > \"$2.openocd.log\" 2>&1",
                   "sh", taps, svf, outside_tool_path(OUTSIDE_TOOL::OPENOCD)}),
              0)
        << svf << " (see " << svf << ".openocd.log)";
}

// The bits of bytes as '0' and '1', each byte least significant bit first (the order in which
// a raw bitstream is shifted into a device).
std::string bit_string(const unsigned char* bytes, std::size_t n_bits)
{
    std::string bits(n_bits, '0');
    for (std::size_t i = 0; i < n_bits; ++i)
        bits[i] = (bytes[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return bits;
}

std::string bit_string(const std::string& bytes)
{
    return bit_string(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() * 8);
}

// The TDI bits of each SDR statement of an SVF text, in shift order (the last hexadecimal
// digit holds the first four bits).
std::vector<std::string> sdr_bits(const std::string& svf)
{
    std::vector<std::string> scans;
    for (std::size_t at = svf.find("SDR "); at != std::string::npos; at = svf.find("SDR ", at + 4))
    {
        if (at != 0 && svf[at - 1] != '\n')
            continue;
        const std::size_t length = std::strtoul(svf.c_str() + at + 4, nullptr, 10);
        const std::size_t open = svf.find("TDI (", at), close = svf.find(')', open);
        const std::size_t end = svf.find(';', at);
        if (open == std::string::npos || close == std::string::npos || open > end)
            continue;
        std::string bits;
        for (std::size_t i = close; i > open + 5 && bits.size() < length; --i)
        {
            const char c = svf[i - 1];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                continue;
            const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
            for (int b = 0; b < 4; ++b)
                bits += (v >> b) & 1 ? '1' : '0';
        }
        bits.resize(length, '0');
        scans.push_back(std::move(bits));
    }
    return scans;
}

// Whether one SDR statement of an SVF file shifts the given bits.
bool svf_shifts(const std::string& svf_path, const std::string& bits)
{
    for (const std::string& scan : sdr_bits(read_bytes(svf_path)))
        if (scan.find(bits) != std::string::npos)
            return true;
    return false;
}

// The names of the BOOLEAN arrays with values of a JAM text.
std::vector<std::string> jam_array_names(const std::string& jam)
{
    std::vector<std::string> names;
    for (std::size_t at = jam.find("BOOLEAN "); at != std::string::npos; at = jam.find("BOOLEAN ", at + 8))
    {
        const std::size_t open = jam.find('[', at), end = jam.find(';', at);
        if (open == std::string::npos || end == std::string::npos || open > end || jam.find('=', open) > end)
            continue;
        names.push_back(jam.substr(at + 8, open - at - 8));
    }
    return names;
}

// The bits of every Boolean array of the JAM text that the byte code holds, each as '0'/'1'
// from its first bit on; integer arrays are left out.
std::vector<std::string> jbc_boolean_arrays(const std::string& jbc, const std::string& jam)
{
    std::vector<std::string> arrays;
    PGMIO_JBI_JTAG reader;
    for (const std::string& name : jam_array_names(jam))
    {
        int is_integer = 0;
        unsigned long size = 0;
        unsigned long* values = nullptr;
        if (reader.jbi_get_data(jbc.data(), jbc.size(), nullptr, 0, name.c_str(), &is_integer, &size, &values) != 0)
            continue;
        std::string bits(size, '0');
        for (unsigned long i = 0; i < size; ++i)
            bits[i] = (values[i / 32] >> (i % 32)) & 1 ? '1' : '0';
        PGMIO_JBI_JTAG::jbi_free(values);
        if (!is_integer)
            arrays.push_back(std::move(bits));
    }
    return arrays;
}

// CRC-16/X-25 (reflected 0x1021, start and final xor 0xFFFF), the CRC of the tagged files.
std::uint16_t x25(const std::string& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0x8408 : crc >> 1);
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

// A tagged file (12-byte header, packets of a 16-bit tag, a 32-bit length and the payload,
// little-endian) with the payload of its device-name packet (tag 2) replaced by `name` and its
// terminator (tag 8) holding the CRC of everything before the CRC; empty when the file is not
// one.
std::string renamed_sof(const std::string& file, const std::string& name)
{
    auto u16 = [&](std::size_t at) { return unsigned(static_cast<unsigned char>(file[at])) |
                                            unsigned(static_cast<unsigned char>(file[at + 1])) << 8; };
    auto put32 = [](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    if (file.size() < 12)
        return std::string();
    std::string out = file.substr(0, 12);
    for (std::size_t at = 12; at + 6 <= file.size();)
    {
        const unsigned tag = u16(at);
        const std::uint32_t length = u16(at + 2) | std::uint32_t(u16(at + 4)) << 16;
        if (length > file.size() - at - 6)
            return std::string();
        std::string payload = file.substr(at + 6, length);
        if (tag == 2)
            payload = name + '\0';
        out += file.substr(at, 2);
        put32(out, static_cast<std::uint32_t>(payload.size()));
        if (tag == 8)
        {
            const std::uint16_t crc = x25(out);
            out += static_cast<char>(crc & 0xFF);
            out += static_cast<char>(crc >> 8);
            return out;
        }
        out += payload;
        at += 6 + length;
    }
    return std::string();
}

// An Ulvek HEX text of `bytes` at `address`: an extended linear address record for each 64 KiB
// segment, data records of 16 bytes, the end-of-file record.
std::string ulvek_hex(std::uint32_t address, const std::string& bytes)
{
    std::string text;
    auto record = [&](std::uint32_t offset, unsigned type, const std::string& data) {
        unsigned sum = static_cast<unsigned>(data.size()) + (offset >> 8) + (offset & 0xFF) + type;
        char line[16];
        std::snprintf(line, sizeof line, ":%02X%04X%02X", unsigned(data.size()), unsigned(offset & 0xFFFF), type);
        text += line;
        for (char c : data)
        {
            std::snprintf(line, sizeof line, "%02X", unsigned(static_cast<unsigned char>(c)));
            text += line;
            sum += static_cast<unsigned char>(c);
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    };
    std::uint32_t segment = 0xFFFFFFFFu;
    for (std::size_t at = 0; at < bytes.size(); at += 16)
    {
        const std::uint32_t a = address + static_cast<std::uint32_t>(at);
        if (a >> 16 != segment)
        {
            segment = a >> 16;
            record(0, 4, std::string{static_cast<char>(segment >> 8), static_cast<char>(segment & 0xFF)});
        }
        record(a & 0xFFFF, 0, bytes.substr(at, 16));
    }
    record(0, 1, std::string());
    return text;
}

// One family group of the converter: a catalogue device and the outputs it supports.
struct GROUP
{
    const char* group;
    const char* device;
    const char* configuration_device;  // the serial configuration device of its POF
    const char* ini;                   // the user's INI file, or null
    enum
    {
        ENCRYPTS,     // the family has bitstream encryption
        REFUSES_KEYS  // it has none and says so
    } encryption;
    // Bytes at the head of its RBF that JTAG configuration shifts in another form: the header
    // of the form with the CBI word, which JTAG configuration leaves out; the frame generator's
    // option block, which JTAG configuration gets as the generator made it (decryption bit and
    // AES counter).
    unsigned jtag_other_head;
    // Whether the serial configuration device configures it (POF and JIC in active serial) and
    // whether it decompresses a bitstream; the legacy families and those with the CRC flag in
    // option bit 9 do neither and say so.
    bool serial_configuration, compresses;
};

const GROUP k_groups[] = {
    {"28nm", "TK2ZVST25", "ZPDS64", nullptr, GROUP::ENCRYPTS, 0, true, true},
    {"lane_bit8", "TK3ZLGXB250", "ZPDS64", nullptr, GROUP::REFUSES_KEYS, 0, true, true},
    {"lane_no_crc", "TK1WKGX45", "ZPDS64", nullptr, GROUP::ENCRYPTS, 0, true, true},
    {"lane_bit9", "TK1WG9", "ZPDS64", nullptr, GROUP::REFUSES_KEYS, 0, false, false},
    {"lane_cbi", "TK1ZPGX35", "ZPDS64", nullptr, GROUP::REFUSES_KEYS, 44, true, true},
    {"legacy_reversed", "TK1YKGXM55", "ZPDS64", nullptr, GROUP::REFUSES_KEYS, 0, false, false},
    {"legacy_straight", "PLOV10K01bi", "ZPDS64", nullptr, GROUP::REFUSES_KEYS, 0, false, false},
    // A family that the frame generator serves when the INI asks for it.
    {"frame_generator", "TK2WV15", "ZPDS64", "PGM_FORCE_USE_FBGEN_FLOW=on\n", GROUP::ENCRYPTS, 256, true, true},
};

// A request that the group's family does not take: false, a message that names the device, no
// file written.
void expect_refused(bool converted, const std::string& messages, const std::string& message, const std::string& file)
{
    EXPECT_FALSE(converted);
    EXPECT_NE(messages.find(message), std::string::npos) << messages;
    EXPECT_FALSE(fs::exists(file)) << file;
}

void PrintTo(const GROUP& row, std::ostream* out)
{
    *out << row.group << " " << row.device;
}

// Where the frame generator's CRAM frames of an image stand in a stream, one after another:
// frame j holds column j of the image read as rows of 420 columns (row 0 first), then a 16-bit
// CRC.  Empty when they are all there, else what is missing.
std::string generator_frames_in(const PGMIO_BITFIELD& image, const std::string& stream)
{
    const std::uint32_t bits = image.get_bit_size();
    const unsigned n_frames = 420, rows = (bits + n_frames - 1) / n_frames, frame_bytes = (rows + 16 + 7) / 8;
    const unsigned char* data = image.get_base_address();
    std::string frames;
    for (unsigned j = 0; j < n_frames; ++j)
    {
        std::string frame((rows + 7) / 8, '\0');
        for (unsigned r = 0; r < rows; ++r)
        {
            const std::uint64_t k = std::uint64_t(r) * n_frames + j;
            if (k < bits && ((data[k / 8] >> (k % 8)) & 1) != 0)
                frame[r / 8] = static_cast<char>(frame[r / 8] | (1 << (r % 8)));
        }
        frames += frame;
    }
    const std::size_t first = stream.find(frames.substr(0, (rows + 7) / 8));
    if (first == std::string::npos)
        return "the stream holds no frame of the frame generator";
    for (unsigned j = 0; j < n_frames; ++j)
        if (stream.compare(first + std::size_t(j) * frame_bytes, (rows + 7) / 8, frames, std::size_t(j) * ((rows + 7) / 8),
                           (rows + 7) / 8) != 0)
            return "frame " + std::to_string(j) + " is not column " + std::to_string(j) + " of the image";
    return std::string();
}

// A design of one catalogue device: its compiled image written as a SOF by the library.
struct DESIGN
{
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::string folder;
    std::string sof;

    std::string image_bytes() const
    {
        return std::string(reinterpret_cast<const char*>(image->get_base_address()), (image->get_bit_size() + 7) / 8);
    }
};

// Whether a case of this process has read the catalogue, and the INI file text it was read under
// ("" for none): the switches are read once per process.
bool g_catalogue_read = false;
std::string g_ini_in_force;

void make_design(DESIGN& design, const std::string& device_name, const std::string& case_name, bool gzip = false)
{
    g_catalogue_read = true;
    design.folder = case_folder(case_name);
    design.device = ZUR_UROICE_INDEX::lookup_device(device_name);
    ASSERT_NE(design.device, nullptr);
    const PGMIO_PCF_FILE_INFO* set = constant_set(*design.device);
    ASSERT_TRUE(set != nullptr && set->get_f2p_constants() != nullptr);
    design.image = compiled_image(*set, 0x5EED0000u + design.device->get_die_type());
    design.sof = design.folder + "/design.sof";
    const PGMIO_POFIO sof_io(design.device, "sof");
    ASSERT_TRUE(sof_io.write_pof_file(FIO_PATH(design.sof), design.image.get(), design.device->get_name(), nullptr,
                                      nullptr, nullptr, nullptr, 0, false, gzip, 0));
}

// The part of an RBF that JTAG configuration of the same image shifts unchanged (all of it
// past the group's head of another form), written to `file` as well; empty when the RBF is
// missing.
std::string jtag_configuration_frames(const GROUP& row, const std::string& rbf_path, const std::string& file)
{
    std::string rbf = read_bytes(rbf_path);
    if (rbf.size() <= 1024)
        return std::string();
    rbf.erase(0, row.jtag_other_head);
    std::ofstream(file, std::ios::binary) << rbf;
    return rbf;
}

// Passive serial, no configuration-device POF; the RBF, and the TTF when asked.
void ask_raw_outputs(PGMIO_FILE_OPTIONS& options, bool ttf)
{
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(false);
    options.set_create_rbf_file(true);
    options.set_create_ttf_file(ttf);
}

// An element that carries a key stays the caller's when its setup goes: this clears the
// setup's first chain at the end of the scope, which deletes its elements, keys or not.
struct CHAIN_CLEARED_AT_END
{
    PGMIO_CCF& setup;
    ~CHAIN_CLEARED_AT_END() { setup.clear_chain(0, 0); }
};

// A setup of one chain element read from the design's SOF, writing `output` in the folder.
std::unique_ptr<PGMIO_CCF> make_setup(const DESIGN& design, PGMIO_FILE_OPTIONS& options, const std::string& output)
{
    auto setup = std::make_unique<PGMIO_CCF>(FIO_PATH(output), "NONE", &options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(design.sof));
    FIO_PATH search(design.folder);
    if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0), false, false))
    {
        delete element;
        return nullptr;
    }
    setup->add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    setup->set_page_number(0, 0);
    setup->set_page_user_name("Page_0", 0);
    return setup;
}

// What a case opens with: the message capture and the case's design.
class E2eCase : public ::testing::Test
{
protected:
    // The design of `device`, its SOF written in the case's folder `case_name`; false (the
    // failure recorded) when it could not be made.
    bool start(const std::string& device, const std::string& case_name)
    {
        make_design(design, device, case_name);
        return !HasFatalFailure();
    }

    // Puts the user's INI file `text` in the case's folder `name` and names it in TORVANE_INI,
    // before the catalogue is first read.  Under ctest each case runs in a process of its own;
    // when the whole program runs in one process and an earlier case read the catalogue under
    // other switches, the case is skipped (the switches are not read again).
    void use_ini(const std::string& name, const char* text)
    {
        if (g_catalogue_read && g_ini_in_force != text)
            GTEST_SKIP() << "the switches are read once per process and an earlier case read others: run this case "
                            "alone (ctest does)";
        const std::string ini = case_folder(name) + "/torvane.ini";
        std::ofstream(ini) << text;
        ASSERT_EQ(::setenv("TORVANE_INI", ini.c_str(), 1), 0);
        g_ini_in_force = text;
    }

    MSG_TEST_CAPTURE capture;
    DESIGN design;
};

class E2eConversion : public E2eCase, public ::testing::WithParamInterface<GROUP>
{
protected:
    void SetUp() override
    {
        if (GetParam().ini != nullptr)
            use_ini(std::string(GetParam().group) + "_ini", GetParam().ini);
    }
};

TEST_P(E2eConversion, SofWrittenReadBackAndCheckedByAnIndependentReader)
{
    const GROUP& row = GetParam();
    for (bool gzip : {false, true})
    {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        MSG_TEST_CAPTURE capture;
        DESIGN design;
        make_design(design, row.device, std::string(row.group) + (gzip ? "_sof_gz" : "_sof"), gzip);
        if (HasFatalFailure())
            return;
        PGMIO_BITFIELD* read = nullptr;
        ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").read_pof_file(FIO_PATH(design.sof), &read, nullptr, nullptr, nullptr))
            << joined(capture.messages());
        const std::unique_ptr<PGMIO_BITFIELD> read_back(read);
        ASSERT_EQ(read_back->get_bit_size(), design.image->get_bit_size());
        // Families whose embedded-RAM columns are mirrored in memory read the image mirrored
        // (the image says so); the independent reader below checks it in file order.
        if (read_back->get_tainted_flag() == design.image->get_tainted_flag())
        {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(read_back->get_base_address()),
                                  design.image_bytes().size()),
                      design.image_bytes());
        }
        EXPECT_EQ(read_back->get_jtag_user_code(), design.image->get_jtag_user_code());

        // The independent reader walks every packet and finds the image in it; a gzip SOF is
        // unpacked by zcat first.
        const std::string raw = design.folder + "/image.bin", plain = design.folder + "/unpacked.sof";
        std::ofstream(raw, std::ios::binary) << design.image_bytes();
        std::string checked_file = design.sof;
        if (gzip)
        {
            if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip SOF is not unpacked"))
                continue;
            ASSERT_EQ(run({"/bin/sh", "-c", "exec \"$3\" -- \"$1\" > \"$2\"", "sh", design.sof, plain,
                           outside_tool_path(OUTSIDE_TOOL::ZCAT)}),
                      0);
            checked_file = plain;
        }
        pof_check({checked_file, "--image", raw});
    }
}

TEST_P(E2eConversion, EveryOutputOfTheSetupCheckedAndReadBack)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_outputs"))
        return;
    const std::uint32_t bits = design.image->get_bit_size();
    const std::string& folder = design.folder;

    // RBF, TTF and HEX of the raw bitstream, the HEX from address 0x10000 up (over several
    // 64 KiB segments).
    PGMIO_FILE_OPTIONS options;
    ask_raw_outputs(options, true);
    options.set_create_hex_file(true);
    options.set_hex_start_address(0x10000u);
    options.set_hex_address_count_up(true);
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/design.hex");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    std::printf("files: %s\n", ::testing::PrintToString(files_in(folder)).c_str());

    // The raw bitstream holds every configuration bit of the image, and more (headers, CRCs,
    // padding); the TTF is its bytes as comma-separated decimal numbers.
    const std::string rbf = read_bytes(folder + "/design.rbf");
    EXPECT_GT(rbf.size() * 8, bits);
    EXPECT_EQ(design.device->get_fbgen_flow(), row.ini != nullptr);
    if (design.device->get_fbgen_flow())
    {
        EXPECT_EQ(generator_frames_in(*design.image, rbf), "");
    }
    const std::string ttf = read_bytes(folder + "/design.ttf");
    std::size_t numbers = ttf.empty() ? 0 : 1;
    for (char c : ttf)
        numbers += c == ',';
    EXPECT_EQ(numbers, rbf.size());

    // The HEX read back by srec_cat (its reader "-I" of this HEX format) holds the raw
    // bitstream's bytes at their addresses.
    if (outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the HEX is not checked"))
    {
        ASSERT_EQ(run({outside_tool_path(OUTSIDE_TOOL::SREC_CAT), folder + "/design.hex", "-I", "-offset", "-0x10000",
                       "-o", folder + "/design_from_hex.bin", "-Binary"}),
                  0);
        EXPECT_TRUE(read_bytes(folder + "/design_from_hex.bin") == rbf) << "the HEX does not hold the RBF's bytes";
    }

    // The setup as a COF: well-formed XML by xmllint, read back by the library into a setup
    // that writes the same file.
    ASSERT_TRUE(setup->write_cof(FIO_PATH(folder + "/design.cof"))) << joined(capture.messages());
    if (outside_tool_installed(OUTSIDE_TOOL::XMLLINT, "the COF is not checked"))
    {
        EXPECT_EQ(run({outside_tool_path(OUTSIDE_TOOL::XMLLINT), "--noout", "--nonet", folder + "/design.cof"}), 0);
    }
    PGMIO_FILE_OPTIONS read_options;
    read_options.set_create_hex_file(true);  // the outputs are the caller's choice, not the file's
    PGMIO_CCF read_setup(FIO_PATH(folder + "/unused.pof"), "NONE", &read_options, 1, 1);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(folder + "/design.cof"), &read_setup, nullptr, false))
        << joined(capture.messages());
    ASSERT_TRUE(read_setup.write_cof(FIO_PATH(folder + "/design_again.cof")));
    EXPECT_EQ(read_bytes(folder + "/design_again.cof"), read_bytes(folder + "/design.cof"));
    // Converted, it writes the same HEX: start address and counting come from the file.
    const std::string hex = read_bytes(folder + "/design.hex");
    ASSERT_TRUE(fs::remove(folder + "/design.hex"));
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(read_setup)) << joined(capture.messages());
    EXPECT_TRUE(read_bytes(folder + "/design.hex") == hex) << "the setup file's HEX differs";
}

// The JTAG files of the chain, each carrying the device's configuration data, the raw
// bitstream that the same setup writes as its RBF: the JAM (its CRC statement and data arrays
// checked by the independent reader), the JBC (its CRC and arrays read back through the
// library's byte-code reader) and the SVF (played by openocd; its configuration scan shifts
// the bitstream's bits).
TEST_P(E2eConversion, JtagFilesCarryTheConfigurationData)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_jtag"))
        return;
    const std::string& folder = design.folder;
    PGMIO_FILE_OPTIONS options;
    ask_raw_outputs(options, false);
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/design.pof");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    const std::string bitstream =
        bit_string(jtag_configuration_frames(row, folder + "/design.rbf", folder + "/configuration_frames.bin"));
    ASSERT_FALSE(bitstream.empty());

    std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/design.jam"))) << joined(capture.messages());
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/design.jbc"))) << joined(capture.messages());
    // These families have no ISC file: refused by name, nothing written.
    {
        MSG_TEST_CAPTURE isc_capture;
        EXPECT_FALSE(jtag.create_output_file(&chain, FIO_PATH(folder + "/design.isc")));
        // The message names the device in capitals, as the JTAG files do.
        std::string name = row.device;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_NE(joined(isc_capture.messages()).find(name + " is not IEEE-1532 compliant"), std::string::npos)
            << joined(isc_capture.messages());
        EXPECT_FALSE(fs::exists(folder + "/design.isc"));
    }
    pof_check({"--jam", folder + "/design.jam", "--bitstream", folder + "/configuration_frames.bin"});
    const std::string jam = read_bytes(folder + "/design.jam");
    EXPECT_EQ(jam.find("no programming file"), std::string::npos);

    // The byte code: its CRC holds, and one of the arrays that the JAM text fills carries the
    // bitstream.
    const std::string jbc = read_bytes(folder + "/design.jbc");
    PGMIO_JBI_JTAG reader;
    EXPECT_EQ(reader.jbi_check_crc(jbc.data(), jbc.size(), nullptr, nullptr), 0);
    bool carried = false;
    for (const std::string& bits : jbc_boolean_arrays(jbc, jam))
        carried = carried || bits.find(bitstream) != std::string::npos;
    EXPECT_TRUE(carried) << "no array of the JBC carries the bitstream";

    // SVF of the chain, played by openocd; one of its scans is the configuration data.
    ASSERT_TRUE(jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(folder + "/design.svf"), false, 0))
        << joined(capture.messages());
    svf_play(folder + "/design.svf", {design.device->ir_length()});
    EXPECT_TRUE(svf_shifts(folder + "/design.svf", bitstream)) << "no scan of the SVF carries the bitstream";
}

// A chain of two devices, one of each group (the first group's device first): the JAM, JBC
// and SVF of the chain carry both bitstreams, and openocd plays the SVF on a chain of two TAPs.
TEST(E2eChain, TwoDeviceJtagFilesCarryBothBitstreams)
{
    MSG_TEST_CAPTURE capture;
    DESIGN designs[2];
    std::string bitstreams[2];
    PGMIO_FILE_OPTIONS options;
    ask_raw_outputs(options, false);
    for (int k = 0; k < 2; ++k)
    {
        make_design(designs[k], k_groups[k].device, std::string("chain_") + k_groups[k].group);
        if (HasFatalFailure())
            return;
        std::unique_ptr<PGMIO_CCF> single = make_setup(designs[k], options, designs[k].folder + "/design.pof");
        ASSERT_NE(single, nullptr) << joined(capture.messages());
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*single)) << joined(capture.messages());
        bitstreams[k] = bit_string(read_bytes(designs[k].folder + "/design.rbf"));
        ASSERT_FALSE(bitstreams[k].empty());
    }
    const std::string folder = case_folder("chain");
    PGMIO_CCF setup(FIO_PATH(folder + "/chain.pof"), "NONE", &options, 1, 1);
    for (int k = 0; k < 2; ++k)
    {
        const DESIGN& design = designs[k];
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(design.sof));
        element->set_position(k);
        FIO_PATH search(design.folder);
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0),
                                                            false, false))
            << joined(capture.messages());
        setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    }
    std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
    ASSERT_EQ(chain.size(), 2u);
    PGMIO_CMD_LN_INTERFACE jtag;
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/chain.jam"))) << joined(capture.messages());
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/chain.jbc"))) << joined(capture.messages());
    ASSERT_TRUE(jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(folder + "/chain.svf"), false, 0))
        << joined(capture.messages());
    const std::string jam = read_bytes(folder + "/chain.jam");
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k_groups[k].group);
        pof_check({"--jam", folder + "/chain.jam", "--bitstream", designs[k].folder + "/design.rbf"});
        EXPECT_TRUE(svf_shifts(folder + "/chain.svf", bitstreams[k])) << "no scan of the SVF carries the bitstream";
    }
    EXPECT_NE(jam.find(designs[0].device->get_name()), std::string::npos);
    EXPECT_NE(jam.find(designs[1].device->get_name()), std::string::npos);
    svf_play(folder + "/chain.svf", {designs[0].device->ir_length(), designs[1].device->ir_length()});
}

// The POF of `folder` as HEX, asked for the way a user's tools ask for it: a conversion setup
// file (COF) of the POF alone with the POF-as-HEX option and a HEX start address.  The COF is
// well-formed XML by xmllint, the library reads it into a setup of its own, which writes the
// same COF again and converts; srec_cat turns the HEX back into the device's bytes, found from
// the start address on.
void pof_hex_through_cof(const std::string& folder, const char* configuration_device, int scheme,
                         const std::string& device_bytes)
{
    MSG_TEST_CAPTURE capture;
    const std::uint32_t hex_address = 0x20000u;
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(scheme));
    options.set_hex_start_address(hex_address);
    options.set_hex_address_count_up(true);
    PGMIO_CCF setup(FIO_PATH(folder + "/design_pof.hex"), configuration_device, &options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(folder + "/design.pof"));
    FIO_PATH search(folder);
    ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(scheme),
                                                        false, false))
        << joined(capture.messages());
    setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    setup.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(scheme));
    setup.set_page_number(0, 0);
    setup.set_page_user_name("Page_0", 0);
    setup.set_pof_hex(true);
    const std::string cof = folder + "/design_pof_hex.cof";
    ASSERT_TRUE(setup.write_cof(FIO_PATH(cof))) << joined(capture.messages());
    if (outside_tool_installed(OUTSIDE_TOOL::XMLLINT, cof + " is not checked"))
    {
        EXPECT_EQ(run({outside_tool_path(OUTSIDE_TOOL::XMLLINT), "--noout", "--nonet", cof}), 0);
    }

    // Nothing but the file decides: a setup of another output, with the options' defaults.
    PGMIO_FILE_OPTIONS read_options;
    PGMIO_CCF read_setup(FIO_PATH(folder + "/unused.pof"), "NONE", &read_options, 1, 1);
    ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(cof), &read_setup, nullptr, false)) << joined(capture.messages());
    EXPECT_TRUE(read_setup.get_pof_hex());
    EXPECT_EQ(read_setup.get_hex_start_address(), hex_address);
    EXPECT_EQ(int(read_options.get_mode()), scheme);
    ASSERT_TRUE(read_setup.write_cof(FIO_PATH(folder + "/design_pof_hex_again.cof")));
    EXPECT_EQ(read_bytes(folder + "/design_pof_hex_again.cof"), read_bytes(cof));
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(read_setup)) << joined(capture.messages());
    EXPECT_FALSE(fs::exists(folder + "/unused.pof"));
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the POF's HEX is not checked"))
        return;
    char offset[16];
    std::snprintf(offset, sizeof offset, "-0x%X", unsigned(hex_address));
    ASSERT_EQ(run({outside_tool_path(OUTSIDE_TOOL::SREC_CAT), folder + "/design_pof.hex", "-I", "-offset", offset, "-o",
                   folder + "/design_pof_from_hex.bin", "-Binary"}),
              0);
    EXPECT_TRUE(read_bytes(folder + "/design_pof_from_hex.bin") == device_bytes)
        << "the POF's HEX does not hold the device's bytes";
}

// The POF of the family's serial configuration device in active-serial mode, with a HEX data
// page, its raw programming data (RPD) and the POF's HEX: the independent reader walks the
// POF, the library reads it back, srec_cat turns the HEX back into the device's bytes.
TEST_P(E2eConversion, ConfigurationDevicePofWithHexPageRpdAndHex)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_pof"))
        return;
    const std::string& folder = design.folder;
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(row.configuration_device);
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/design.pof");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    setup->set_device(row.configuration_device);
    setup->set_auto_create_rpd(true);
    // A page of user data from a HEX file at 6 MiB, past the largest bitstream of the groups.
    std::string user_data;
    for (int i = 0; i < 300; ++i)
        user_data += static_cast<char>(i * 7 + 3);
    const std::uint32_t user_address = 0x600000u;
    std::ofstream(folder + "/user.hex", std::ios::binary) << ulvek_hex(user_address, user_data);
    HEX_FILE user_hex(FIO_PATH(folder + "/user.hex"), 0, true);  // the setup keeps a copy
    ASSERT_TRUE(setup->add_hex_file(&user_hex, 0, 0));
    const bool converted = PGMIO_F2P::convert_sram_files(*setup);
    if (!row.serial_configuration)
    {
        expect_refused(converted, joined(capture.messages()),
                       std::string("Configuration device ") + row.configuration_device + " cannot configure device " +
                           row.device,
                       folder + "/design.pof");
        return;
    }
    ASSERT_TRUE(converted) << joined(capture.messages());
    std::printf("files: %s\n", ::testing::PrintToString(files_in(folder)).c_str());

    // The POF holds the whole device: the RPD's bytes (the used part) first, the user data at
    // its address, the rest erased (0xFF).
    pof_check({folder + "/design.pof"});
    const std::string rpd = read_bytes(folder + "/design_auto.rpd");
    ASSERT_FALSE(rpd.empty());
    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(row.configuration_device);
    ASSERT_NE(flash, nullptr);
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(flash, "pof").read_pof_file(FIO_PATH(folder + "/design.pof"), &read, nullptr, nullptr,
                                                          nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> pof_image(read);
    const std::string flash_bytes(reinterpret_cast<const char*>(pof_image->get_base_address()),
                                  pof_image->get_byte_size());
    ASSERT_GE(flash_bytes.size(), rpd.size());
    EXPECT_TRUE(flash_bytes.compare(0, rpd.size(), rpd) == 0) << "the POF does not start with the RPD's bytes";
    ASSERT_GE(flash_bytes.size(), user_address + user_data.size());
    EXPECT_TRUE(flash_bytes.compare(user_address, user_data.size(), user_data) == 0)
        << "the POF does not hold the user data at its address";
    EXPECT_EQ(flash_bytes.find_first_not_of('\xFF', std::max(rpd.size(), user_address + user_data.size())),
              std::string::npos);

    pof_hex_through_cof(folder, row.configuration_device, 7, flash_bytes);
}

// The POFs of the older configuration devices: one POF a device when the bitstream needs
// several. Each is walked by the independent reader and
// read back by the library: the option register first (the passive-serial scheme in byte 0, on
// the ZPD2 the JTAG user code of the setup), then the device's slice of the bitstream (on the
// ZPD1 a byte of the low-voltage flag after it); the slices in turn hold the RBF's bytes.  The
// families that no serial configuration device configures (straight legacy form, lane form
// with the CRC flag in bit 9) have their POFs here.
TEST(E2eOlderConfigurationDevices, PofOfEachDeviceHoldsItsSliceOfTheBitstream)
{
    struct ROW
    {
        const char* case_name;
        const char* device;
        const char* fpga;
        std::size_t n_pofs;
        std::size_t option_bytes;
        bool flag_byte;  // the last byte holds the low-voltage flag (0xFF: off)
    } rows[] = {
        {"older_ZPD2", "ZPD2", "TK2ZVST25", 1, 10, false},
        {"older_ZPD1", "ZPD1", "TK2ZVST25", 2, 5, true},
        {"older_ZPD2_legacy_straight", "ZPD2", "PLOV10K01bi", 1, 10, false},
        {"older_ZPD2_lane_bit9", "ZPD2", "TK1WG9", 17, 10, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.case_name);
        MSG_TEST_CAPTURE capture;
        DESIGN design;
        make_design(design, row.fpga, row.case_name);
        if (HasFatalFailure())
            return;
        const std::string& folder = design.folder;
        PGMIO_FILE_OPTIONS options;
        options.set_mode(PGMIO_CONFIG_SCHEME(0));
        options.set_create_pof_file(true);
        options.set_configuration_eprom(row.device);
        const std::uint32_t user_code = 0x1234ABCDu;
        options.set_eprom_jtag_code(static_cast<unsigned long>(user_code));
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/design.pof");
        ASSERT_NE(setup, nullptr) << joined(capture.messages());
        setup->set_device(row.device);
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
        const std::vector<std::string> files = files_in(folder);
        std::printf("files: %s\n", ::testing::PrintToString(files).c_str());

        const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(row.device);
        ASSERT_NE(device, nullptr);
        // The devices' POFs in chain order: design.pof, then design_1.pof, design_2.pof, ...
        std::vector<std::string> pofs;
        for (const std::string& name : files)
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pof") == 0)
                pofs.push_back(folder + "/" + name);
        ASSERT_EQ(pofs.size(), row.n_pofs);
        for (std::size_t k = 1; k < pofs.size(); ++k)
            pofs[k] = folder + "/design_" + std::to_string(k) + ".pof";
        ASSERT_TRUE(std::all_of(pofs.begin(), pofs.end(), [](const std::string& pof) { return fs::exists(pof); }));
        std::vector<std::string> slices;
        for (std::size_t k = 0; k < pofs.size(); ++k)
        {
            SCOPED_TRACE(pofs[k]);
            pof_check({pofs[k]});
            PGMIO_BITFIELD* read = nullptr;
            ASSERT_TRUE(PGMIO_POFIO(device, "pof").read_pof_file(FIO_PATH(pofs[k]), &read, nullptr, nullptr, nullptr))
                << joined(capture.messages());
            const std::unique_ptr<PGMIO_BITFIELD> image(read);
            const std::string bytes(reinterpret_cast<const char*>(image->get_base_address()), image->get_byte_size());
            ASSERT_GT(bytes.size(), row.option_bytes + 1);
            if (k == 0)
            {
                EXPECT_EQ(bytes[0], '\0') << "the passive-serial scheme";
            }
            if (row.option_bytes == 10)
            {
                std::uint32_t code = 0;
                for (int i = 0; i < 4; ++i)
                    code |= std::uint32_t(static_cast<unsigned char>(bytes[5 + i])) << (8 * i);
                EXPECT_EQ(code, user_code);
            }
            if (row.flag_byte)
            {
                EXPECT_EQ(bytes.back(), '\xFF') << "the low-voltage flag";
            }
            slices.push_back(bytes.substr(row.option_bytes, bytes.size() - row.option_bytes - (row.flag_byte ? 1 : 0)));
        }
        // The same bitstream as an RBF of its own.
        PGMIO_FILE_OPTIONS raw_options;
        ask_raw_outputs(raw_options, false);
        std::unique_ptr<PGMIO_CCF> raw_setup = make_setup(design, raw_options, folder + "/raw.pof");
        ASSERT_NE(raw_setup, nullptr) << joined(capture.messages());
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*raw_setup)) << joined(capture.messages());
        const std::string rbf = read_bytes(folder + "/raw.rbf");
        ASSERT_FALSE(rbf.empty());
        // Each device holds the next part of the RBF, the rest of it erased.
        std::size_t at = 0;
        for (const std::string& slice : slices)
        {
            std::size_t n = 0;
            while (n < slice.size() && at + n < rbf.size() && slice[n] == rbf[at + n])
                ++n;
            EXPECT_EQ(slice.find_first_not_of('\xFF', n), std::string::npos)
                << "a device holds other bytes than the RBF's from byte " << at + n;
            at += n;
        }
        EXPECT_EQ(rbf.find_first_not_of('\xFF', at), std::string::npos)
            << "the POFs do not hold the RBF's bytes from byte " << at;
    }
}

class E2eConfigurationFlash : public E2eCase
{
};

// The POF of a configuration-flash device (ZPD4) in passive serial with a HEX data page: the
// independent reader walks it, the library reads it back: the option register after the boot
// area (the scheme, the setup's JTAG user code, slot 0 enabled with the page's start and length
// in the page table), the RBF's bytes right after it, the user data at its address, the rest
// erased; the POF's HEX read back by srec_cat holds the device's bytes.
TEST_F(E2eConfigurationFlash, PofHoldsOptionRegisterPageTableAndBitstream)
{
    if (!start("TK2ZVST25", "configuration_flash"))
        return;
    const std::string& folder = design.folder;
    PGMIO_FILE_OPTIONS raw_options;
    ask_raw_outputs(raw_options, false);
    std::unique_ptr<PGMIO_CCF> raw_setup = make_setup(design, raw_options, folder + "/raw.pof");
    ASSERT_NE(raw_setup, nullptr) << joined(capture.messages());
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*raw_setup)) << joined(capture.messages());
    const std::string rbf = read_bytes(folder + "/raw.rbf");
    ASSERT_FALSE(rbf.empty());

    // The configuration-flash devices of the older names count as discontinued unless an INI
    // switch allows them: the user's INI file says so (each case runs in a process of its own).
    std::ofstream(folder + "/torvane.ini") << "PGM_ALLOW_BRANNOW_DEVICE=on\n";
    ASSERT_EQ(::setenv("TORVANE_INI", (folder + "/torvane.ini").c_str(), 1), 0);
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(true);
    options.set_configuration_eprom("ZPD4");
    const std::uint32_t user_code = 0x0BADC0DEu;
    options.set_eprom_jtag_code(static_cast<unsigned long>(user_code));
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/design.pof");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    setup->set_device("ZPD4");
    // A page of user data from a HEX file at 384 KiB.
    std::string user_data;
    for (int i = 0; i < 200; ++i)
        user_data += static_cast<char>(i * 13 + 5);
    const std::uint32_t user_address = 0x60000u;
    std::ofstream(folder + "/user.hex", std::ios::binary) << ulvek_hex(user_address, user_data);
    HEX_FILE user_hex(FIO_PATH(folder + "/user.hex"), 0, true);
    ASSERT_TRUE(setup->add_hex_file(&user_hex, 0, 0));
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    std::printf("files: %s\n", ::testing::PrintToString(files_in(folder)).c_str());
    pof_check({folder + "/design.pof"});

    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device("ZPD4");
    ASSERT_NE(flash, nullptr);
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(flash, "pof").read_pof_file(FIO_PATH(folder + "/design.pof"), &read, nullptr, nullptr,
                                                          nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    const std::string bytes(reinterpret_cast<const char*>(image->get_base_address()), image->get_byte_size());
    ASSERT_EQ(bytes.size(), 4u << 17);
    const std::size_t option_at = 0x2000, option_bytes = 60;
    auto bits_at = [&](std::size_t bit, unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v |= std::uint64_t((static_cast<unsigned char>(bytes[option_at + (bit + i) / 8]) >> ((bit + i) % 8)) & 1)
                 << i;
        return v;
    };
    EXPECT_EQ(bytes.find_first_not_of('\xFF'), option_at) << "the boot area is not erased";
    EXPECT_EQ(bits_at(0, 8), 0u) << "the passive-serial scheme";
    EXPECT_EQ(bits_at(8, 32), user_code);
    EXPECT_EQ(bits_at(40, 8), 0xFEu) << "only slot 0 is enabled";
    const std::size_t page_at = option_at + option_bytes;
    EXPECT_EQ(bits_at(96, 23), page_at / 2) << "the page's start in the page table";
    // The page's length in 4-bit units, without the 16-bit postamble, whole 16-bit words.
    EXPECT_EQ(bits_at(96 + 23, 25), (rbf.size() * 8 - 16 + 15) / 16 * 4);
    EXPECT_EQ(bits_at(96 + 48, 48), 0xFFFFFFFFFFFFull) << "slot 1 stays empty";
    ASSERT_GE(bytes.size(), page_at + rbf.size());
    EXPECT_TRUE(bytes.compare(page_at, rbf.size(), rbf) == 0) << "the page does not hold the RBF's bytes";
    ASSERT_GE(bytes.size(), user_address + user_data.size());
    EXPECT_TRUE(bytes.compare(user_address, user_data.size(), user_data) == 0)
        << "the device does not hold the user data at its address";
    EXPECT_EQ(bytes.find_first_not_of('\xFF', page_at + rbf.size()), user_address);
    EXPECT_EQ(bytes.find_first_not_of('\xFF', user_address + user_data.size()), std::string::npos);

    pof_hex_through_cof(folder, "ZPD4", 0, bytes);
}

// A remote-update image of a configuration-flash device (ZPD8): the factory design on page 0
// (slot 0) and an application design on page 1 (slot 1), both compiled for remote update. The
// POF is walked by the independent reader and read back: a remote-update image whose page
// table names both pages, each holding its own RBF at the address the table gives.
TEST_F(E2eConfigurationFlash, RemoteUpdateImageHoldsFactoryAndApplicationPages)
{
    DESIGN designs[2];
    std::string rbfs[2];
    const char* names[2] = {"remote_update_factory", "remote_update_application"};
    for (int k = 0; k < 2; ++k)
    {
        make_design(designs[k], "TK2ZVST25", names[k]);
        if (HasFatalFailure())
            return;
        // A design of its own: another pseudo-random sequence, compiled for remote update.
        DESIGN& design = designs[k];
        design.image = compiled_image(*constant_set(*design.device), 0xFAC70000u + unsigned(k));
        design.image->set_remote_update(true);
        ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").write_pof_file(FIO_PATH(design.sof), design.image.get(),
                                                                     design.device->get_name(), nullptr, nullptr,
                                                                     nullptr, nullptr, 0, false, false, 0));
        PGMIO_FILE_OPTIONS raw_options;
        ask_raw_outputs(raw_options, false);
        std::unique_ptr<PGMIO_CCF> raw_setup = make_setup(design, raw_options, design.folder + "/raw.pof");
        ASSERT_NE(raw_setup, nullptr) << joined(capture.messages());
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*raw_setup)) << joined(capture.messages());
        rbfs[k] = read_bytes(design.folder + "/raw.rbf");
        ASSERT_FALSE(rbfs[k].empty());
    }
    ASSERT_NE(rbfs[0], rbfs[1]);

    const std::string folder = case_folder("remote_update");
    std::ofstream(folder + "/torvane.ini") << "PGM_ALLOW_BRANNOW_DEVICE=on\n";
    ASSERT_EQ(::setenv("TORVANE_INI", (folder + "/torvane.ini").c_str(), 1), 0);
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(true);
    options.set_configuration_eprom("ZPD8");
    PGMIO_CCF setup(FIO_PATH(folder + "/update.pof"), "ZPD8", &options, 1, 2);
    // Pages are placed in the order they join the setup, from the end of the option register
    // on: the last page (the one that starts right after the register) first.
    for (unsigned page : {1u, 0u})
    {
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(designs[page].sof));
        FIO_PATH search(designs[page].folder);
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0),
                                                            false, false))
            << joined(capture.messages());
        setup.add_chain_element(element, 0xFFFFFFFFu, 0, page);
        setup.set_page_number(page, page);
        setup.set_page_user_name("Page_" + std::to_string(page), page);
    }
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(setup)) << joined(capture.messages());
    EXPECT_TRUE(setup.is_base_remote_update());
    std::printf("files: %s\n", ::testing::PrintToString(files_in(folder)).c_str());
    pof_check({folder + "/update.pof"});

    const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device("ZPD8");
    ASSERT_NE(flash, nullptr);
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(flash, "pof").read_pof_file(FIO_PATH(folder + "/update.pof"), &read, nullptr, nullptr,
                                                          nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    EXPECT_TRUE(image->is_remote_update());
    const std::string bytes(reinterpret_cast<const char*>(image->get_base_address()), image->get_byte_size());
    ASSERT_EQ(bytes.size(), 8u << 17);
    const std::size_t option_at = 0x2000;
    auto bits_at = [&](std::size_t bit, unsigned n) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v |= std::uint64_t((static_cast<unsigned char>(bytes[option_at + (bit + i) / 8]) >> ((bit + i) % 8)) & 1)
                 << i;
        return v;
    };
    EXPECT_EQ(bits_at(40, 8), 0xFCu) << "slots 0 and 1 are enabled";
    for (unsigned slot = 0; slot < 2; ++slot)
    {
        SCOPED_TRACE(names[slot]);
        const std::size_t start = 2 * bits_at(96 + 48 * slot, 23);
        EXPECT_EQ(bits_at(96 + 48 * slot + 23, 25), (rbfs[slot].size() * 8 - 16 + 15) / 16 * 4);
        ASSERT_GE(bytes.size(), start + rbfs[slot].size());
        EXPECT_TRUE(bytes.compare(start, rbfs[slot].size(), rbfs[slot]) == 0)
            << "the page does not hold its RBF at " << start;
    }
    EXPECT_EQ(bits_at(96 + 96, 48), 0xFFFFFFFFFFFFull) << "slot 2 stays empty";
}

// A setup of the chain of the given programming files, first to last, from one folder; each
// element knows its position in the chain.
std::unique_ptr<PGMIO_CCF> make_chain_setup(const std::vector<std::string>& files, const std::string& folder,
                                            PGMIO_FILE_OPTIONS& options)
{
    auto setup = std::make_unique<PGMIO_CCF>(FIO_PATH(folder + "/chain.pof"), "NONE", &options, 1, 1);
    for (std::size_t k = 0; k < files.size(); ++k)
    {
        const std::string& file = files[k];
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(file));
        element->set_position(static_cast<int>(k));
        FIO_PATH search(folder);
        if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0), false,
                                                     false))
        {
            delete element;
            return nullptr;
        }
        setup->add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    }
    return setup;
}

// One device's bits of a run of chain data scans of `scan_length` bits each: `count` bits from
// bit `first` of every scan, in order.
std::string device_bits_of_scans(const std::string& scans, std::size_t scan_length, std::size_t first,
                                 std::size_t count)
{
    std::string bits;
    for (std::size_t at = 0; at + scan_length <= scans.size(); at += scan_length)
        bits.append(scans, at + first, count);
    return bits;
}

// A configuration device programmed through JTAG, in a chain before the FPGA it configures.
struct CONFIGURATION_DEVICE_CHAIN
{
    const char* name;
    const char* device;
    const char* ini;                // the user's INI file, or null
    std::size_t word_line_bytes;    // the device's bytes on one word line
    bool skips_erased_word_lines;   // word lines left erased are not programmed
    std::size_t jam_header_bits;    // bits of the JAM program array before its first scan
};

const CONFIGURATION_DEVICE_CHAIN k_configuration_device_chains[] = {
    {"ZPD2", "ZPD2", nullptr, 128, false, 0},
    // The configuration-flash devices of the older names count as discontinued unless an INI
    // switch allows them.  Their JAM program array starts with the count of its bits and a
    // block header (the first word line's address and the block's bit count).
    {"ZPD4", "ZPD4", "PGM_ALLOW_BRANNOW_DEVICE=on\n", 4096, true, 96},
    // The same device reached through a virtual instruction register (the chain position of the
    // hollerd kind named by the user's INI file).
    {"ZPD4_bridged", "ZPD4", "PGM_ALLOW_BRANNOW_DEVICE=on\npgm_hlr_brannow_position=1\n", 4096, true, 96},
};

void PrintTo(const CONFIGURATION_DEVICE_CHAIN& row, std::ostream* out)
{
    *out << row.name;
}

class E2eConfigurationDeviceChain : public E2eCase, public ::testing::WithParamInterface<CONFIGURATION_DEVICE_CHAIN>
{
protected:
    void SetUp() override
    {
        if (GetParam().ini != nullptr)
            use_ini(std::string("chain_") + GetParam().name + "_ini", GetParam().ini);
    }
};

// The device's POF made for a design, in a chain before the FPGA's SOF: the JAM, JBC and SVF
// of the chain program the device's word lines with the POF's data and configure the FPGA with
// its bitstream.  A word line goes through the device's column data register in scans of its
// length; with the FPGA after the device in the chain (nearer TDO) each scan starts with the
// FPGA's bypass bit.  The independent reader finds the device's data in the scans of a JAM
// array and the FPGA's bitstream in another; the JBC's arrays read back through the library
// carry the same; openocd plays the SVF on two TAPs, whose first word-line scans shift the
// device's data in order.  An ISC file is for one device only.
TEST_P(E2eConfigurationDeviceChain, JtagFilesProgramTheDeviceAndConfigureTheFpga)
{
    const CONFIGURATION_DEVICE_CHAIN& row = GetParam();
    if (!start("TK2ZVST25", std::string("configuration_device_chain_") + row.name))
        return;
    const std::string& folder = design.folder;
    PGMIO_FILE_OPTIONS raw_options;
    ask_raw_outputs(raw_options, false);
    std::unique_ptr<PGMIO_CCF> raw_setup = make_setup(design, raw_options, folder + "/raw.pof");
    ASSERT_NE(raw_setup, nullptr) << joined(capture.messages());
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*raw_setup)) << joined(capture.messages());
    const std::string bitstream = bit_string(read_bytes(folder + "/raw.rbf"));
    ASSERT_FALSE(bitstream.empty());

    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(row.device);
    options.set_eprom_jtag_code(0x600DC0DEul);
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/device.pof");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    setup->set_device(row.device);
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(row.device);
    ASSERT_NE(device, nullptr);
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(device, "pof").read_pof_file(FIO_PATH(folder + "/device.pof"), &read, nullptr, nullptr,
                                                           nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    // The data of the word lines that are programmed, in order.
    const std::string device_data(reinterpret_cast<const char*>(image->get_base_address()), image->get_byte_size());
    std::string programmed;
    for (std::size_t at = 0; at < device_data.size(); at += row.word_line_bytes)
    {
        const std::string word_line = device_data.substr(at, row.word_line_bytes);
        if (!row.skips_erased_word_lines || word_line.find_first_not_of('\xFF') != std::string::npos)
            programmed += word_line;
    }
    std::ofstream(folder + "/programmed.bin", std::ios::binary) << programmed;
    const std::string programmed_bits = bit_string(programmed);
    ASSERT_GT(programmed.size(), read_bytes(folder + "/raw.rbf").size());

    PGMIO_FILE_OPTIONS chain_options;
    ask_raw_outputs(chain_options, false);
    std::unique_ptr<PGMIO_CCF> chain_setup = make_chain_setup({folder + "/device.pof", design.sof}, folder, chain_options);
    ASSERT_NE(chain_setup, nullptr) << joined(capture.messages());
    std::vector<PGM_CHAIN_ELEMENT*> chain = chain_setup->get_device_chain(0, 0);
    ASSERT_EQ(chain.size(), 2u);
    PGMIO_CMD_LN_INTERFACE jtag;
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/chain.jam"))) << joined(capture.messages());
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(folder + "/chain.jbc"))) << joined(capture.messages());
    ASSERT_TRUE(jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(folder + "/chain.svf"), false, 0))
        << joined(capture.messages());
    {
        MSG_TEST_CAPTURE isc_capture;
        EXPECT_FALSE(jtag.create_output_file(&chain, FIO_PATH(folder + "/chain.isc")));
        EXPECT_NE(joined(isc_capture.messages()).find("more than one programming file"), std::string::npos)
            << joined(isc_capture.messages());
        EXPECT_FALSE(fs::exists(folder + "/chain.isc"));
    }

    // The word-line scans: the FPGA's bypass bit, then the device's column data register.
    const PGMIO_PCF_FILE_INFO* set = constant_set(*device);
    ASSERT_TRUE(set != nullptr && set->get_device_constants() != nullptr);
    const std::size_t column_bits = std::size_t(set->get_device_constants()->m_n_mcsc_bits);
    ASSERT_GT(column_bits, 1u);
    const std::size_t scan_bits = column_bits + 1;
    pof_check({"--jam", folder + "/chain.jam", "--bitstream", folder + "/raw.rbf"});
    pof_check({"--jam", folder + "/chain.jam", "--bitstream", folder + "/programmed.bin", "--scans",
               std::to_string(scan_bits) + ":1:" + std::to_string(column_bits) + ":" +
                   std::to_string(row.jam_header_bits)});
    const std::string jam = read_bytes(folder + "/chain.jam");
    EXPECT_NE(jam.find(row.device), std::string::npos);

    const std::string jbc = read_bytes(folder + "/chain.jbc");
    PGMIO_JBI_JTAG reader;
    EXPECT_EQ(reader.jbi_check_crc(jbc.data(), jbc.size(), nullptr, nullptr), 0);
    bool configures = false, programs = false;
    for (const std::string& bits : jbc_boolean_arrays(jbc, jam))
    {
        configures = configures || bits.find(bitstream) != std::string::npos;
        if (bits.size() > row.jam_header_bits)
            programs = programs ||
                       device_bits_of_scans(bits.substr(row.jam_header_bits), scan_bits, 1, column_bits) == programmed_bits;
    }
    EXPECT_TRUE(configures) << "no array of the JBC carries the FPGA's bitstream";
    EXPECT_TRUE(programs) << "no array of the JBC programs the device's word lines";

    svf_play(folder + "/chain.svf", {device->ir_length(), design.device->ir_length()});
    EXPECT_TRUE(svf_shifts(folder + "/chain.svf", bitstream)) << "no scan of the SVF carries the FPGA's bitstream";
    // Programming comes before verification: the first word-line scans shift the data.
    std::string word_lines;
    for (const std::string& scan : sdr_bits(read_bytes(folder + "/chain.svf")))
        if (scan.size() == scan_bits && word_lines.size() < programmed_bits.size() / column_bits * scan_bits)
            word_lines += scan;
    EXPECT_TRUE(device_bits_of_scans(word_lines, scan_bits, 1, column_bits) == programmed_bits)
        << "the SVF's word-line scans do not shift the device's data";
}

INSTANTIATE_TEST_SUITE_P(Devices, E2eConfigurationDeviceChain, ::testing::ValuesIn(k_configuration_device_chains),
                         [](const ::testing::TestParamInfo<CONFIGURATION_DEVICE_CHAIN>& info) {
                             return std::string(info.param.name);
                         });

class E2eConfigurationDeviceChainRefused : public E2eCase
{
};

// A configuration device that has no JTAG programming (ZPD1) in a chain: every JTAG file is
// refused with the device's name, and none is left behind.
TEST_F(E2eConfigurationDeviceChainRefused, DeviceWithoutJtagProgrammingIsRefusedByName)
{
    if (!start("TK2ZVST25", "configuration_device_chain_refused"))
        return;
    const std::string& folder = design.folder;
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(true);
    options.set_configuration_eprom("ZPD1");
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + "/device.pof");
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    setup->set_device("ZPD1");
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    PGMIO_FILE_OPTIONS chain_options;
    ask_raw_outputs(chain_options, false);
    std::unique_ptr<PGMIO_CCF> chain_setup = make_chain_setup({folder + "/device.pof", design.sof}, folder, chain_options);
    ASSERT_NE(chain_setup, nullptr) << joined(capture.messages());
    std::vector<PGM_CHAIN_ELEMENT*> chain = chain_setup->get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    for (const char* file : {"chain.jam", "chain.jbc", "chain.svf"})
    {
        SCOPED_TRACE(file);
        MSG_TEST_CAPTURE refused;
        const FIO_PATH path(folder + "/" + file);
        const bool written = std::string(file) == "chain.svf"
                                 ? jtag.create_output_file(&chain, "10MHz", "3.3v", path, false, 0)
                                 : jtag.create_output_file(&chain, path);
        EXPECT_FALSE(written);
        EXPECT_NE(joined(refused.messages()).find("ZPD1"), std::string::npos)
            << joined(refused.messages());
    }
    for (const std::string& name : files_in(folder))
        EXPECT_EQ(name.find("chain"), std::string::npos) << name << " is left behind";
}

// A design of a product-term CPLD: its compiled bits (the device's bit count of its constant
// set, whole word lines of the set's word-line length; a fixed pseudo-random sequence, then the
// JTAG-enable bit and the user code 0x1532C0DE in the last 33 bits, where these families keep
// them), written as its POF by the library.
struct CPLD_DESIGN
{
    const ZUR_UROICE* device = nullptr;
    const PGMIO_PCF_FILE_INFO* set = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::string folder, pof, bits_file;
    std::uint32_t word_line_bits = 0;
};

void make_cpld_design(CPLD_DESIGN& design, const std::string& device_name, const std::string& case_name)
{
    g_catalogue_read = true;
    design.folder = case_folder(case_name);
    design.device = ZUR_UROICE_INDEX::lookup_device(device_name);
    ASSERT_NE(design.device, nullptr);
    design.set = constant_set(*design.device);
    ASSERT_TRUE(design.set != nullptr && design.set->get_device_constants() != nullptr);
    design.word_line_bits = static_cast<std::uint32_t>(design.set->get_device_constants()->m_n_mcsc_bits);
    const std::uint32_t bits = design.set->get_device_bit_count();
    ASSERT_EQ(bits % design.word_line_bits, 0u);
    ASSERT_GT(bits, 0u);
    design.image = std::make_unique<PGMIO_BITFIELD>("e2e", bits);
    unsigned char* data = design.image->get_base_address();
    pseudo_random_fill(data, design.image->get_byte_size(), 0x15C00000u + design.device->get_die_type());
    if (bits % 8 != 0)
        data[bits / 8] &= static_cast<unsigned char>((1u << (bits % 8)) - 1);
    // The user code in the last 32 bits, and the bit before them set: JTAG left enabled.
    auto set_bit = [&](std::uint32_t bit, bool value) {
        data[bit / 8] = static_cast<unsigned char>(value ? data[bit / 8] | (1u << (bit % 8))
                                                         : data[bit / 8] & ~(1u << (bit % 8)));
    };
    for (std::uint32_t k = 0; k < 32; ++k)
        set_bit(bits - 32 + k, ((0x1532C0DEu >> k) & 1u) != 0);
    set_bit(bits - 33, true);
    design.image->set_jtag_user_code(0x1532C0DEu);
    design.pof = design.folder + "/design.pof";
    design.bits_file = design.folder + "/design_bits.bin";
    std::ofstream(design.bits_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(design.image->get_byte_size()));
    ASSERT_TRUE(PGMIO_POFIO(design.device, "pof")
                    .write_pof_file(FIO_PATH(design.pof), design.image.get(), design.device->get_name(), nullptr,
                                    nullptr, nullptr, nullptr, 0, false, false, 0));
}

// A CPLD of each family that has IEEE 1532 data.
struct ISC_DEVICE
{
    const char* family;
    const char* device;
};

const ISC_DEVICE k_isc_devices[] = {
    {"QEV3000A", "TKQ3032A"},
    {"QEV7000AE", "TKQ7064AE"},
    {"QEV7000B", "TKQ7512W"},  // 32 LABs: every bit of a LAB row word
};

void PrintTo(const ISC_DEVICE& row, std::ostream* out)
{
    *out << row.family << " " << row.device;
}

class E2eIsc : public ::testing::TestWithParam<ISC_DEVICE>
{
};

// The CPLD's POF, read into a one-device chain, written as an ISC file: the independent reader
// finds the POF's bits in the ISC's word lines in order, with both CRCs and the image's user
// code.  The device keeps its user code also in the first 32 interconnect bits of its first word
// line (which the word line shifts after the LAB slots of its first half, the last interconnect
// bit first): the ISC has them as a field of their own, left out of the data CRC, that holds
// the user code.
TEST_P(E2eIsc, IscFileCarriesTheProgrammingData)
{
    const ISC_DEVICE& row = GetParam();
    MSG_TEST_CAPTURE capture;
    CPLD_DESIGN design;
    make_cpld_design(design, row.device, std::string("isc_") + row.family);
    if (HasFatalFailure())
        return;
    pof_check({design.pof, "--image", design.bits_file});
    PGMIO_FILE_OPTIONS options;
    ask_raw_outputs(options, false);
    std::unique_ptr<PGMIO_CCF> setup = make_chain_setup({design.pof}, design.folder, options);
    ASSERT_NE(setup, nullptr) << joined(capture.messages());
    std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
    ASSERT_EQ(chain.size(), 1u);
    PGMIO_CMD_LN_INTERFACE jtag;
    const std::string isc = design.folder + "/design.isc";
    ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(isc))) << joined(capture.messages());
    // The chain summary belongs to JAM and byte-code files, not to an ISC file.
    EXPECT_EQ(joined(capture.messages()).find("Created JAM or JBC file"), std::string::npos);
    const PGMIO_DEVICE_CONSTANTS& constants = *design.set->get_device_constants();
    const std::uint32_t interconnect_end = 80 * (constants.m_n_labs_in_device / 2) + std::uint32_t(constants.m_n_gia_bits);
    const std::vector<std::string> layout = {"--word-line", std::to_string(design.word_line_bits), "--user-code-bits",
                                             "0:" + std::to_string(interconnect_end - 32) + ":32"};
    std::vector<std::string> arguments = {isc, "--data", design.bits_file, "--user-code", "1532C0DE"};
    arguments.insert(arguments.end(), layout.begin(), layout.end());
    isc_check(arguments);
    // The reader does see a difference: one bit of the data flipped is a fault.
    std::string flipped = read_bytes(design.bits_file);
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    std::ofstream(design.folder + "/design_bits_flipped.bin", std::ios::binary) << flipped;
    arguments[2] = design.folder + "/design_bits_flipped.bin";
    isc_check(arguments, 1);
    const std::string text = read_bytes(isc);
    EXPECT_NE(text.find("POF file name  : " + design.pof), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Families, E2eIsc, ::testing::ValuesIn(k_isc_devices),
                         [](const ::testing::TestParamInfo<ISC_DEVICE>& info) {
                             return std::string(info.param.family);
                         });

// The JIC of the family's serial configuration device (programmed through the FPGA): the
// independent reader finds in it the flash data that the POF of the same setup holds, and the
// library reads it back with that flash image.
TEST_P(E2eConversion, JicCarriesTheConfigurationDeviceImage)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_jic"))
        return;
    const std::string& folder = design.folder;
    std::string flash_bytes;
    for (bool jic : {false, true})
    {
        PGMIO_FILE_OPTIONS options;
        options.set_mode(PGMIO_CONFIG_SCHEME(7));
        options.set_create_pof_file(!jic);
        options.set_create_pfl_file(jic);
        options.set_configuration_eprom(row.configuration_device);
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, folder + (jic ? "/design.jic" : "/design.pof"));
        ASSERT_NE(setup, nullptr) << joined(capture.messages());
        setup->set_device(row.configuration_device);
        if (jic)
            setup->set_hlpr_device(row.device);
        const bool converted = PGMIO_F2P::convert_sram_files(*setup);
        if (!row.serial_configuration)
        {
            expect_refused(converted, joined(capture.messages()),
                           std::string("Configuration device ") + row.configuration_device +
                               " cannot configure device " + row.device,
                           folder + (jic ? "/design.jic" : "/design.pof"));
            continue;
        }
        ASSERT_TRUE(converted) << joined(capture.messages());
        if (jic)
            break;
        const ZUR_UROICE* flash = ZUR_UROICE_INDEX::lookup_device(row.configuration_device);
        ASSERT_NE(flash, nullptr);
        PGMIO_BITFIELD* read = nullptr;
        ASSERT_TRUE(PGMIO_POFIO(flash, "pof").read_pof_file(FIO_PATH(folder + "/design.pof"), &read, nullptr, nullptr,
                                                              nullptr))
            << joined(capture.messages());
        const std::unique_ptr<PGMIO_BITFIELD> image(read);
        flash_bytes.assign(reinterpret_cast<const char*>(image->get_base_address()), image->get_byte_size());
        std::ofstream(folder + "/flash.bin", std::ios::binary) << flash_bytes;
    }
    if (!row.serial_configuration)
        return;
    std::printf("files: %s\n", ::testing::PrintToString(files_in(folder)).c_str());
    pof_check({folder + "/design.jic", "--flash", folder + "/flash.bin"});

    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(design.device, "jic").read_pof_file(FIO_PATH(folder + "/design.jic"), &read, nullptr,
                                                                 nullptr, nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    const PGMIO_SEC_BITFIELD* sec = image->get_sec_bitfield();
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(sec->get_device_name(), row.configuration_device);
    ASSERT_EQ(sec->get_byte_size(), flash_bytes.size());
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(sec->get_base_address()), sec->get_byte_size()) ==
                flash_bytes)
        << "the JIC read back does not hold the POF's flash image";
}

// A compressed bitstream is smaller than the plain one; a gzip RBF unpacks to the plain RBF.
TEST_P(E2eConversion, CompressedBitstreamIsSmallerAndGzipRbfUnpacks)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_compressed"))
        return;
    // A compiled image with long runs compresses: half of it cleared.
    std::memset(design.image->get_base_address(), 0, design.image->get_byte_size() / 2);
    ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").write_pof_file(FIO_PATH(design.sof), design.image.get(),
                                                                 design.device->get_name(), nullptr, nullptr, nullptr,
                                                                 nullptr, 0, false, false, 0));
    std::string sizes[2];
    for (bool compressed : {false, true})
    {
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, false);
        const std::string name = compressed ? "/compressed.pof" : "/plain.pof";
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, design.folder + name);
        ASSERT_NE(setup, nullptr);
        setup->get_device_chain(0, 0).front()->set_compress_bitstream(compressed);
        const bool converted = PGMIO_F2P::convert_sram_files(*setup);
        if (compressed && !row.compresses)
        {
            expect_refused(converted, joined(capture.messages()), std::string("Device ") + row.device + " is not supported",
                           design.folder + "/compressed.rbf");
            continue;
        }
        ASSERT_TRUE(converted) << joined(capture.messages());
        sizes[compressed] = read_bytes(design.folder + (compressed ? "/compressed.rbf" : "/plain.rbf"));
    }
    ASSERT_FALSE(sizes[0].empty());
    if (row.compresses)
    {
        EXPECT_LT(sizes[1].size(), sizes[0].size());
    }

    // The plain RBF again, gzip-compressed; zcat gives back the same bytes.
    PGMIO_FILE_OPTIONS options;
    ask_raw_outputs(options, false);
    options.set_use_gz_compression(true);
    std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, design.folder + "/packed.pof");
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    EXPECT_NE(read_bytes(design.folder + "/packed.rbf"), sizes[0]);
    if (!outside_tool_installed(OUTSIDE_TOOL::ZCAT, "the gzip RBF is not unpacked"))
        return;
    const std::string packed = design.folder + "/packed.rbf", unpacked = design.folder + "/unpacked.rbf";
    ASSERT_EQ(run({"/bin/sh", "-c", "exec \"$3\" -- \"$1\" > \"$2\"", "sh", packed, unpacked,
                   outside_tool_path(OUTSIDE_TOOL::ZCAT)}),
              0);
    EXPECT_TRUE(read_bytes(unpacked) == sizes[0]) << "the gzip RBF does not unpack to the plain one";
}

// An encrypted bitstream (a 256-bit key typed into the chain element): where the family
// encrypts, the RBF is written, also compressed, and no stretch of the plain RBF's
// configuration data is left in either; JTAG configuration of the same chain shifts the plain
// configuration data.  A family without bitstream encryption refuses the key by name and
// writes nothing.
TEST_P(E2eConversion, EncryptedBitstreamHidesTheConfigurationData)
{
    const GROUP& row = GetParam();
    if (!start(row.device, std::string(row.group) + "_encrypted"))
        return;
    // Its first half cleared, so that the compressor has runs to pack in every form (the lane
    // forms spread a frame over its data lines).
    std::memset(design.image->get_base_address(), 0, design.image->get_byte_size() / 2);
    ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").write_pof_file(FIO_PATH(design.sof), design.image.get(),
                                                                 design.device->get_name(), nullptr, nullptr, nullptr,
                                                                 nullptr, 0, false, false, 0));
    const char* const names[] = {"plain", "encrypted", "compressed_encrypted"};
    std::string rbfs[3];
    for (int variant = 0; variant < 3; ++variant)
    {
        SCOPED_TRACE(names[variant]);
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, false);
        const std::string name = names[variant];
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, design.folder + "/" + name + ".pof");
        ASSERT_NE(setup, nullptr) << joined(capture.messages());
        const CHAIN_CLEARED_AT_END cleared{*setup};
        PGM_CHAIN_ELEMENT* element = setup->get_device_chain(0, 0).front();
        if (variant > 0)
        {
            const char* key = "0123456789abcdef0f1e2d3c4b5a69788796a5b4c3d2e1f0fedcba9876543210";
            // Typed digit by digit, the first at position 1.
            for (unsigned i = 0; key[i] != '\0'; ++i)
                ASSERT_TRUE(element->set_key_char(PGM_AES_KEY_TYPE(0), i + 1, static_cast<unsigned char>(key[i])));
            ASSERT_TRUE(element->encrypt_bitstream());
        }
        element->set_compress_bitstream(variant == 2);
        const bool ok = PGMIO_F2P::convert_sram_files(*setup);
        if (variant > 0 && row.encryption == GROUP::REFUSES_KEYS)
        {
            EXPECT_FALSE(ok);
            EXPECT_NE(joined(capture.messages()).find(std::string("Device ") + row.device +
                                                      " does not support using bitstream encryption"),
                      std::string::npos)
                << joined(capture.messages());
            EXPECT_FALSE(fs::exists(design.folder + "/encrypted.rbf"));
            return;
        }
        ASSERT_TRUE(ok) << joined(capture.messages());
        rbfs[variant] = read_bytes(design.folder + "/" + name + ".rbf");
        ASSERT_FALSE(rbfs[variant].empty());
        if (variant == 1)
        {
            // The key is for the programming files: the JAM of this chain carries the plain
            // configuration data.
            std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
            PGMIO_CMD_LN_INTERFACE jtag;
            ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(design.folder + "/encrypted.jam")))
                << joined(capture.messages());
            ASSERT_FALSE(jtag_configuration_frames(row, design.folder + "/plain.rbf",
                                                   design.folder + "/plain_frames.bin")
                             .empty());
            pof_check({"--jam", design.folder + "/encrypted.jam", "--bitstream", design.folder + "/plain_frames.bin"});
        }
    }
    EXPECT_LT(rbfs[2].size(), rbfs[1].size()) << "the compressed bitstream is not smaller";
    for (int variant = 1; variant < 3; ++variant)
    {
        SCOPED_TRACE(names[variant]);
        EXPECT_NE(rbfs[variant], rbfs[0]);
        // Stretches of 32 bytes of the plain bitstream that are not one byte repeated.
        bool compared = false;
        for (std::size_t at = rbfs[0].size() / 8; at < rbfs[0].size() * 7 / 8; at += rbfs[0].size() / 16)
        {
            const std::string stretch = rbfs[0].substr(at, 32);
            if (stretch.find_first_not_of(stretch[0]) == std::string::npos)
                continue;
            compared = true;
            EXPECT_EQ(rbfs[variant].find(stretch), std::string::npos)
                << "the encrypted RBF holds the plain bytes from " << at;
        }
        EXPECT_TRUE(compared);
    }
}

// The SOF of an on-chip flash design, with user flash data (defined with the on-chip flash
// cases below); empty when it could not be made.
std::string flash_design_sof(const std::string& case_name);

// Every file under a folder, by its path in the folder, with its bytes.
std::map<std::string, std::string> folder_contents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        contents[fs::relative(entry.path(), folder).string()] =
            entry.is_regular_file() ? read_bytes(entry.path().string()) : std::string("(folder)");
    return contents;
}

// The files of a folder that are new, gone or changed since `before`, one name a line.
std::string folder_changes(const std::map<std::string, std::string>& before, const std::string& folder)
{
    const std::map<std::string, std::string> after = folder_contents(folder);
    std::string changes;
    for (const auto& [name, bytes] : after)
        if (before.count(name) == 0)
            changes += "new " + name + "\n";
        else if (before.at(name) != bytes)
            changes += "changed " + name + "\n";
    for (const auto& entry : before)
        if (after.count(entry.first) == 0)
            changes += "gone " + entry.first + "\n";
    return changes;
}

// Bad input: each row gives false and one error message or prompt (naming what the row says it names),
// no internal error, and leaves the case's folder as it was: no new file, an output file that
// existed before kept byte for byte.  Most rows convert a SOF of TK2ZVST25 to an RBF and a TTF
// in out/; the others write the JTAG file, the SOF or the JIC named, or read a setup file.
TEST(E2eBadInput, OneMessageNothingWrittenExistingOutputKept)
{
    enum KIND
    {
        TRUNCATED_SOF,
        SOF_OF_ANOTHER_DEVICE,
        UNKNOWN_CONFIGURATION_DEVICE,
        CONFIGURATION_DEVICE_WITHOUT_CONSTANT_SET,
        CONFIGURATION_DEVICE_WITHOUT_CHECK,  // a serial device with a constant set that no check serves
        MISSING_OUTPUT_FOLDER,
        READ_ONLY_OUTPUT_FOLDER,
        RBF_TARGET_IS_A_FOLDER,       // design.ttf from an earlier run beside it
        HEX_ADDRESS_PAST_THE_DEVICE,  // 0xFFFFFF00 counting up
        HEX_COUNTING_DOWN_FROM_ZERO,
        OPTION_REGISTER_ZERO,           // CRC error detection on by the register, off by the image
        JIC_WITH_ON_CHIP_FLASH_LOADER,  // a flash loader without a JIC form
        JIC_OF_ZPD2,
        JIC_OF_ZPD4,                    // the discontinued device allowed by the switch
        NO_INTERNAL_CONFIGURATION_OPTION,
        SOF_WITHOUT_USER_FLASH,
        EMPTY_SETUP_FILE,
        GARBAGE_SETUP_FILE,
        NO_CHAIN_ELEMENT,  // the page's chain without a programming file
        NO_CHAIN_ELEMENT_HEX,
        UNREAD_CHAIN_ELEMENT,           // a device and its SOF named, the SOF never read
        CHAIN_ELEMENT_WITHOUT_DEVICE,
        POF_WITHOUT_CONFIGURATION_DEVICE,  // the options name none, the setup ZPDS64
        POF_FOR_TWO_CONFIGURATION_DEVICES, // the options name ZPDS64, the setup NONE
        OUTPUT_FOLDER_OF_ANOTHER_USER  // for a run as the superuser: the last row
    };
    enum CALL
    {
        CONVERT,
        JAM,
        JBC,
        SVF,
        WRITE_SOF,
        READ_SETUP
    };
    struct ROW
    {
        KIND kind;
        CALL call;
        const char* name;
        const char* message;  // a text of the error or prompt, "%s" standing for the folder
    } rows[] = {
        {TRUNCATED_SOF, CONVERT, "truncated_sof", nullptr},
        {SOF_OF_ANOTHER_DEVICE, CONVERT, "sof_of_another_device", nullptr},
        {UNKNOWN_CONFIGURATION_DEVICE, CONVERT, "unknown_configuration_device", nullptr},
        {CONFIGURATION_DEVICE_WITHOUT_CONSTANT_SET, CONVERT, "configuration_device_without_constant_set",
         "Device ZPDS128 has no constant set"},
        {CONFIGURATION_DEVICE_WITHOUT_CHECK, CONVERT, "configuration_device_without_check",
         "Device ZPDS8 is not supported"},
        {MISSING_OUTPUT_FOLDER, CONVERT, "missing_output_folder", nullptr},
        {READ_ONLY_OUTPUT_FOLDER, CONVERT, "read_only_output_folder", nullptr},
        {RBF_TARGET_IS_A_FOLDER, CONVERT, "rbf_target_is_a_folder", "Can't save or open file"},
        {HEX_ADDRESS_PAST_THE_DEVICE, CONVERT, "hex_address_past_the_device",
         "Start and/or end address exceeds memory size"},
        {HEX_COUNTING_DOWN_FROM_ZERO, CONVERT, "hex_counting_down_from_zero",
         "Start and/or end address exceeds memory size"},
        {OPTION_REGISTER_ZERO, CONVERT, "option_register_zero",
         "option register of device TK2ZVST25 in %s/design.sof: bit 8"},
        {OPTION_REGISTER_ZERO, JAM, "option_register_zero_jam",
         "option register of device TK2ZVST25 in %s/design.sof: bit 8"},
        {OPTION_REGISTER_ZERO, JBC, "option_register_zero_jbc",
         "option register of device TK2ZVST25 in %s/design.sof: bit 8"},
        {OPTION_REGISTER_ZERO, SVF, "option_register_zero_svf",
         "option register of device TK2ZVST25 in %s/design.sof: bit 8"},
        {JIC_WITH_ON_CHIP_FLASH_LOADER, CONVERT, "jic_with_on_chip_flash_loader",
         "device TK3QX8DA cannot be a flash loader"},
        {JIC_OF_ZPD2, CONVERT, "jic_of_zpd2", "configuration device ZPD2 is not programmed through a flash loader"},
        {JIC_OF_ZPD4, CONVERT, "jic_of_zpd4", "configuration device ZPD4 is not programmed through a flash loader"},
        {NO_INTERNAL_CONFIGURATION_OPTION, CONVERT, "no_internal_configuration_option",
         "no internal configuration options for device TK3QX8DA"},
        {SOF_WITHOUT_USER_FLASH, WRITE_SOF, "sof_without_user_flash",
         "the image of device TK3QX8DA has no user flash (UFM) section"},
        {EMPTY_SETUP_FILE, READ_SETUP, "empty_setup_file", nullptr},
        {GARBAGE_SETUP_FILE, READ_SETUP, "garbage_setup_file", "%s/design.cof is not a conversion setup file"},
        {NO_CHAIN_ELEMENT, CONVERT, "no_chain_element",
         "Device index 1 is not associated with a specified programming file"},
        {NO_CHAIN_ELEMENT_HEX, CONVERT, "no_chain_element_hex",
         "Device index 1 is not associated with a specified programming file"},
        {UNREAD_CHAIN_ELEMENT, JAM, "unread_chain_element_jam",
         "Device index 1 is not associated with a specified programming file"},
        {UNREAD_CHAIN_ELEMENT, SVF, "unread_chain_element_svf",
         "Device index 1 is not associated with a specified programming file"},
        {CHAIN_ELEMENT_WITHOUT_DEVICE, JAM, "chain_element_without_device_jam",
         "Device index 1 is not associated with a specified programming file"},
        {CHAIN_ELEMENT_WITHOUT_DEVICE, SVF, "chain_element_without_device_svf",
         "Device index 1 is not associated with a specified programming file"},
        {POF_WITHOUT_CONFIGURATION_DEVICE, CONVERT, "pof_without_configuration_device",
         "no configuration device is set for %s/out/design.pof"},
        {POF_FOR_TWO_CONFIGURATION_DEVICES, CONVERT, "pof_for_two_configuration_devices",
         "the setup names configuration device NONE and its options ZPDS64 for %s/out/design.pof"},
        {OUTPUT_FOLDER_OF_ANOTHER_USER, CONVERT, "output_folder_of_another_user",
         "Can't save or open file %s/out/design.ttf: the folder %s/out belongs to nobody: a run as the superuser "
         "acts only in places no other user controls; run as nobody instead"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (row.kind == OUTPUT_FOLDER_OF_ANOTHER_USER && ::geteuid() != 0)
            GTEST_SKIP() << "not the superuser: no folder of another user to be refused (the other rows ran)";
        DESIGN design;
        if (row.kind == NO_INTERNAL_CONFIGURATION_OPTION || row.kind == SOF_WITHOUT_USER_FLASH)
        {
            // The on-chip flash device: its SOF with user flash data, or its image without.
            design.device = ZUR_UROICE_INDEX::lookup_device("TK3QX8DA");
            ASSERT_NE(design.device, nullptr);
            if (row.kind == NO_INTERNAL_CONFIGURATION_OPTION)
            {
                design.sof = flash_design_sof(std::string("bad_") + row.name);
                ASSERT_FALSE(design.sof.empty());
                design.folder = fs::path(design.sof).parent_path().string();
                fs::remove(design.folder + "/design.pof");
            }
            else
            {
                design.folder = case_folder(std::string("bad_") + row.name);
                design.sof = design.folder + "/design.sof";
                const PGMIO_PCF_FILE_INFO* set = constant_set(*design.device);
                ASSERT_NE(set, nullptr);
                design.image = compiled_image(*set, 1);
            }
        }
        else
            make_design(design, "TK2ZVST25", std::string("bad_") + row.name);
        if (HasFatalFailure())
            return;
        // Root writes into a read-only folder: for root, a file where the output folder should be
        // refuses the outputs instead.
        std::string output_folder = design.folder + "/out";
        if (row.kind == READ_ONLY_OUTPUT_FOLDER && ::geteuid() == 0)
            std::ofstream(output_folder) << "a file where the output folder should be";
        else
            fs::create_directories(output_folder);
        if (row.kind == OUTPUT_FOLDER_OF_ANOTHER_USER)
        {
            ASSERT_EQ(::chown(output_folder.c_str(), 65534, 65534), 0);
        }
        if (row.kind == RBF_TARGET_IS_A_FOLDER)
        {
            fs::create_directories(output_folder + "/design.rbf");
            std::ofstream(output_folder + "/design.ttf") << "kept ttf";
        }
        else
            std::ofstream(output_folder + "/design.rbf") << "kept";
        if (row.kind == TRUNCATED_SOF)
        {
            const std::string bytes = read_bytes(design.sof);
            std::ofstream(design.sof, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
        }
        if (row.kind == SOF_OF_ANOTHER_DEVICE)
        {
            // The SOF of another device, its device-name packet saying this one (CRC intact).
            DESIGN other;
            make_design(other, "TK3ZLGXB250", "bad_other_device");
            if (HasFatalFailure())
                return;
            const std::string renamed = renamed_sof(read_bytes(other.sof), design.device->get_name());
            ASSERT_FALSE(renamed.empty());
            std::ofstream(design.sof, std::ios::binary | std::ios::trunc) << renamed;
        }
        if (row.kind == OPTION_REGISTER_ZERO)
        {
            design.image->set_option_reg(0u);
            ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").write_pof_file(FIO_PATH(design.sof), design.image.get(),
                                                                         design.device->get_name(), nullptr, nullptr,
                                                                         nullptr, nullptr, 0, false, false, 0));
        }
        if (row.kind == EMPTY_SETUP_FILE || row.kind == GARBAGE_SETUP_FILE)
            std::ofstream(design.folder + "/design.cof")
                << (row.kind == EMPTY_SETUP_FILE ? "" : "\x89PNG\r\n\x1a\n not a setup\n");
        if (row.kind == MISSING_OUTPUT_FOLDER)
            output_folder = design.folder + "/no_such_folder";
        const std::map<std::string, std::string> before = folder_contents(design.folder);

        MSG_TEST_CAPTURE capture;
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, true);
        const bool jic = row.kind == JIC_WITH_ON_CHIP_FLASH_LOADER || row.kind == JIC_OF_ZPD2 || row.kind == JIC_OF_ZPD4;
        const char* configuration_device = "NONE";
        if (row.kind == UNKNOWN_CONFIGURATION_DEVICE || row.kind == CONFIGURATION_DEVICE_WITHOUT_CONSTANT_SET ||
            row.kind == CONFIGURATION_DEVICE_WITHOUT_CHECK)
        {
            configuration_device = row.kind == UNKNOWN_CONFIGURATION_DEVICE                ? "ZPDS999"
                                   : row.kind == CONFIGURATION_DEVICE_WITHOUT_CONSTANT_SET ? "ZPDS128"
                                                                                           : "ZPDS8";
            options.set_mode(PGMIO_CONFIG_SCHEME(7));
            options.set_create_pof_file(true);
            options.set_configuration_eprom(configuration_device);
        }
        if (row.kind == POF_WITHOUT_CONFIGURATION_DEVICE || row.kind == POF_FOR_TWO_CONFIGURATION_DEVICES)
        {
            options.set_mode(PGMIO_CONFIG_SCHEME(7));
            options.set_create_pof_file(true);
            if (row.kind == POF_WITHOUT_CONFIGURATION_DEVICE)
                configuration_device = "ZPDS64";
            else
                options.set_configuration_eprom("ZPDS64");
        }
        if (row.kind == NO_CHAIN_ELEMENT_HEX)
        {
            options.set_create_hex_file(true);
            options.set_hex_address_count_up(true);
        }
        if (row.kind == HEX_ADDRESS_PAST_THE_DEVICE || row.kind == HEX_COUNTING_DOWN_FROM_ZERO)
        {
            options.set_create_hex_file(true);
            options.set_hex_start_address(row.kind == HEX_ADDRESS_PAST_THE_DEVICE ? 0xFFFFFF00u : 0u);
            options.set_hex_address_count_up(row.kind == HEX_ADDRESS_PAST_THE_DEVICE);
        }
        if (jic)
        {
            configuration_device = row.kind == JIC_OF_ZPD2 ? "ZPD2" : row.kind == JIC_OF_ZPD4 ? "ZPD4" : "ZPDS64";
            options.set_mode(PGMIO_CONFIG_SCHEME(row.kind == JIC_WITH_ON_CHIP_FLASH_LOADER ? 7 : 0));
            options.set_create_pfl_file(true);
            options.set_configuration_eprom(configuration_device);
            if (row.kind == JIC_OF_ZPD4)
            {
                // The switch comes from the user's INI file, read again (as the library itself
                // reads it again when it is done with the advanced options).
                const std::string ini = case_folder("bad_jic_of_zpd4_ini") + "/torvane.ini";
                std::ofstream(ini) << "PGM_ALLOW_BRANNOW_DEVICE=on\n";
                ASSERT_EQ(::setenv("TORVANE_INI", ini.c_str(), 1), 0);
                cfg_reload();
            }
        }
        if (row.kind == NO_INTERNAL_CONFIGURATION_OPTION)
        {
            configuration_device = "TK3QX8DA";
            options.set_mode(PGMIO_CONFIG_SCHEME(14));
            options.set_create_pof_file(true);
            options.set_configuration_eprom(configuration_device);
        }
        PGMIO_CCF setup(FIO_PATH(output_folder + (jic ? "/design.jic" : "/design.pof")), configuration_device, &options,
                        1, 1);
        if (jic)
            setup.set_hlpr_device(row.kind == JIC_WITH_ON_CHIP_FLASH_LOADER ? "TK3QX8DA" : "TK2ZVST25");
        bool ok = false;
        if (row.call == WRITE_SOF)
            ok = PGMIO_POFIO(design.device, "sof").write_pof_file(FIO_PATH(design.sof), design.image.get(),
                                                                  design.device->get_name(), nullptr, nullptr, nullptr,
                                                                  nullptr, 0, false, false, 0);
        else if (row.call == READ_SETUP)
            ok = PGMIO_CCF::read_cof(FIO_PATH(design.folder + "/design.cof"), &setup, nullptr, false);
        else if (row.kind == NO_CHAIN_ELEMENT || row.kind == NO_CHAIN_ELEMENT_HEX)
        {
            // The caller's path with the element step left out.
            setup.set_page_number(0, 0);
            setup.set_page_user_name("Page_0", 0);
            ok = PGMIO_F2P::convert_sram_files(setup);
        }
        else
        {
            // An element left unread, or one without a device, reaches the JTAG writers as it is.
            auto* element = row.kind == UNREAD_CHAIN_ELEMENT ? new PGM_CHAIN_ELEMENT(design.device)
                                                             : new PGM_CHAIN_ELEMENT();
            if (row.kind != CHAIN_ELEMENT_WITHOUT_DEVICE)
                element->set_path(FIO_PATH(design.sof));
            FIO_PATH search(design.folder);
            ok = row.kind == UNREAD_CHAIN_ELEMENT || row.kind == CHAIN_ELEMENT_WITHOUT_DEVICE ||
                 PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, options.get_mode(), false,
                                                         false);
            if (!ok)
                delete element;
            else
            {
                setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
                setup.set_page_number(0, 0);
                setup.set_page_user_name("Page_0", 0);
                std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
                PGMIO_CMD_LN_INTERFACE jtag;
                if (row.kind == READ_ONLY_OUTPUT_FOLDER)
                    ::chmod(output_folder.c_str(), 0555);
                switch (row.call)
                {
                case JAM: ok = jtag.create_output_file(&chain, FIO_PATH(output_folder + "/design.jam")); break;
                case JBC: ok = jtag.create_output_file(&chain, FIO_PATH(output_folder + "/design.jbc")); break;
                case SVF:
                    ok = jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(output_folder + "/design.svf"),
                                                 false, 0);
                    break;
                default: ok = PGMIO_F2P::convert_sram_files(setup); break;
                }
                ::chmod(output_folder.c_str(), 0755);
            }
        }
        if (row.kind == JIC_OF_ZPD4)
        {
            ::unsetenv("TORVANE_INI");
            cfg_reload();
        }
        std::size_t refusals = 0, internal = 0;
        for (const MSG_TEST_RECORD& m : capture.messages())
        {
            refusals += m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_PROMPT;
            internal += m.kind == MSG_TEST_INTERNAL_ERROR;
        }
        if (row.kind == EMPTY_SETUP_FILE)
        {
            // An empty setup file is an empty setup: read, nothing changed.
            EXPECT_TRUE(ok);
            EXPECT_EQ(refusals, 0u) << joined(capture.messages());
            EXPECT_EQ(setup.get_n_pages(), 1u);
            EXPECT_EQ(*setup.get_device(), "NONE");
        }
        else
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(refusals, 1u) << joined(capture.messages());
        }
        if (row.message != nullptr)
        {
            char message[1024];
            std::snprintf(message, sizeof message, row.message, design.folder.c_str(), design.folder.c_str());
            EXPECT_NE(joined(capture.messages()).find(message), std::string::npos) << joined(capture.messages());
        }
        EXPECT_EQ(internal, 0u) << joined(capture.messages());
        EXPECT_EQ(folder_changes(before, design.folder), "");
    }
}

// Every kind of output, written where a file of its name already is, while the whole-file write
// fails at its sync or at its rename: the call answers false with an error, and the folder holds
// what it held before, byte for byte (the earlier file, no temporary).  An output that is not
// written the one durable way keeps answering true, or replaces the file, and fails here.  As the
// superuser, a writer refused in another user's folder says in its file error whose folder it is.
TEST(E2eInjectedFailures, EveryOutputKeepsTheFileThatWasThere)
{
    MSG_TEST_CAPTURE setup_capture;
    DESIGN design;
    make_design(design, "TK2ZVST25", "injected_failures");
    if (HasFatalFailure())
        return;
    PGMIO_FILE_OPTIONS chain_options;
    ask_raw_outputs(chain_options, false);
    std::unique_ptr<PGMIO_CCF> chain_setup = make_setup(design, chain_options, design.folder + "/unused.pof");
    ASSERT_NE(chain_setup, nullptr) << joined(setup_capture.messages());
    std::vector<PGM_CHAIN_ELEMENT*> chain = chain_setup->get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    // A CPLD's POF in a chain of its own, for its ISC file.
    CPLD_DESIGN cpld;
    make_cpld_design(cpld, "TKQ7064AE", "injected_failures_cpld");
    if (HasFatalFailure())
        return;
    PGMIO_FILE_OPTIONS cpld_options;
    ask_raw_outputs(cpld_options, false);
    std::unique_ptr<PGMIO_CCF> cpld_setup = make_chain_setup({cpld.pof}, cpld.folder, cpld_options);
    ASSERT_NE(cpld_setup, nullptr) << joined(setup_capture.messages());
    std::vector<PGM_CHAIN_ELEMENT*> cpld_chain = cpld_setup->get_device_chain(0, 0);

    // A conversion of the design's SOF writing `file` with the options `ask` sets.
    auto convert = [&](const std::string& file, const std::function<void(PGMIO_FILE_OPTIONS&, PGMIO_CCF&)>& ask) {
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, false);
        options.set_create_rbf_file(false);
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, file);
        if (setup == nullptr)
            return false;
        ask(options, *setup);
        return PGMIO_F2P::convert_sram_files(*setup);
    };
    struct ROW
    {
        const char* kind;
        const char* file;
        std::function<bool(const std::string&)> write;
    } rows[] = {
        {"SOF", "design.sof",
         [&](const std::string& file) {
             return PGMIO_POFIO(design.device, "sof")
                 .write_pof_file(FIO_PATH(file), design.image.get(), design.device->get_name(), nullptr, nullptr,
                                 nullptr, nullptr, 0, false, false, 0);
         }},
        {"POF", "design.pof",
         [&](const std::string& file) {
             return convert(file, [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF& setup) {
                 options.set_mode(PGMIO_CONFIG_SCHEME(7));
                 options.set_create_pof_file(true);
                 options.set_configuration_eprom("ZPDS64");
                 setup.set_device("ZPDS64");
             });
         }},
        {"MAP", "design.map",
         [&](const std::string& file) {
             // The memory map file beside the POF of a conversion that asks for one.
             return convert(file.substr(0, file.size() - 4) + ".pof", [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF& setup) {
                 options.set_mode(PGMIO_CONFIG_SCHEME(7));
                 options.set_create_pof_file(true);
                 options.set_configuration_eprom("ZPDS64");
                 setup.set_device("ZPDS64");
                 setup.set_mem_map_file(true);
             });
         }},
        {"JIC", "design.jic",
         [&](const std::string& file) {
             return convert(file, [&](PGMIO_FILE_OPTIONS& options, PGMIO_CCF& setup) {
                 options.set_mode(PGMIO_CONFIG_SCHEME(7));
                 options.set_create_pfl_file(true);
                 options.set_configuration_eprom("ZPDS64");
                 setup.set_device("ZPDS64");
                 setup.set_hlpr_device(design.device->get_name());
             });
         }},
        {"RBF", "design.rbf",
         [&](const std::string& file) {
             return convert(file, [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF&) { options.set_create_rbf_file(true); });
         }},
        {"RBF gzip", "design.rbf",
         [&](const std::string& file) {
             return convert(file, [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF&) {
                 options.set_create_rbf_file(true);
                 options.set_use_gz_compression(true);
             });
         }},
        {"TTF", "design.ttf",
         [&](const std::string& file) {
             return convert(file, [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF&) { options.set_create_ttf_file(true); });
         }},
        {"HEX", "design.hex",
         [&](const std::string& file) {
             return convert(file, [](PGMIO_FILE_OPTIONS& options, PGMIO_CCF&) {
                 options.set_create_hex_file(true);
                 options.set_hex_start_address(0);
                 options.set_hex_address_count_up(true);
             });
         }},
        {"JAM", "design.jam", [&](const std::string& file) { return jtag.create_output_file(&chain, FIO_PATH(file)); }},
        {"JBC", "design.jbc", [&](const std::string& file) { return jtag.create_output_file(&chain, FIO_PATH(file)); }},
        {"SVF", "design.svf",
         [&](const std::string& file) {
             return jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(file), false, 0);
         }},
        {"ISC", "design.isc",
         [&](const std::string& file) { return jtag.create_output_file(&cpld_chain, FIO_PATH(file)); }},
        {"COF", "design.cof", [&](const std::string& file) { return chain_setup->write_cof(FIO_PATH(file)); }},
        {"CDF", "design.cdf",
         [&](const std::string& file) { return PGMIO_CDF::write(FIO_PATH(file), PGM_PROGRAMMING_MODE_JTAG, chain); }},
    };
    for (const ROW& row : rows)
        for (const char* step : {"sync", "rename"})
        {
            SCOPED_TRACE(std::string(row.kind) + ", failing at the " + step);
            std::string name = std::string("injected_") + row.kind + "_" + step;
            std::replace(name.begin(), name.end(), ' ', '_');
            const std::string folder = case_folder(name), file = folder + "/" + row.file;
            std::ofstream(file, std::ios::binary) << "the " << row.kind << " of an earlier run\n";
            const auto before = folder_contents(folder);
            MSG_TEST_CAPTURE capture;
            bool written = false;
            {
                const TEST_FILE_REPLACE_FAILURE failure(step);
                written = row.write(file);
            }
            EXPECT_FALSE(written);
            std::size_t errors = 0, internal = 0;
            for (const MSG_TEST_RECORD& m : capture.messages())
            {
                errors += m.kind == MSG_TEST_ERROR;
                internal += m.kind == MSG_TEST_INTERNAL_ERROR;
            }
            EXPECT_GE(errors, 1u) << joined(capture.messages());
            EXPECT_EQ(internal, 0u) << joined(capture.messages());
            EXPECT_TRUE(folder_contents(folder) == before) << ::testing::PrintToString(files_in(folder));
        }
    // Without the failure the same calls write: the rows do reach their files.
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.kind);
        std::string name = std::string("injected_") + row.kind + "_none";
        std::replace(name.begin(), name.end(), ' ', '_');
        const std::string folder = case_folder(name), file = folder + "/" + row.file;
        EXPECT_TRUE(row.write(file)) << joined(setup_capture.messages());
        EXPECT_TRUE(fs::exists(file));
    }

    // As the superuser into another user's folder: refused, nothing made, and the file error says
    // whose folder it is and what to do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no folder of another user to be refused (the other checks ran)";
    TEST_SUPERUSER_PLACES places("e2e_refused_outputs_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    for (const ROW& row : rows)
    {
        const std::string kind = row.kind;
        if (kind != "JAM" && kind != "JBC" && kind != "SVF" && kind != "ISC" && kind != "COF" && kind != "CDF")
            continue;
        SCOPED_TRACE(kind + " in another user's folder");
        const std::string file = places.user + "/" + row.file;
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(row.write(file));
        EXPECT_TRUE(files_in(places.user).empty()) << ::testing::PrintToString(files_in(places.user));
        const std::string expected = "Can't save or open file " + file + ": the folder " + places.user +
                                     " belongs to nobody: a run as the superuser acts only in places no other "
                                     "user controls; run as nobody instead";
        bool said = false;
        for (const MSG_TEST_RECORD& m : capture.messages())
            said = said || (m.id == 210006u && m.text == expected);
        EXPECT_TRUE(said) << joined(capture.messages());
    }
}

// TORVANE_INI naming a file that is not there: the conversion runs on the switches' defaults
// and says so once, naming the file, however often switches are read.
TEST(E2eBadInput, MissingIniFileIsNamedOnce)
{
    if (g_catalogue_read)
        GTEST_SKIP() << "the switches are read once per process: run this case alone (ctest does)";
    const std::string ini = case_folder("bad_missing_ini") + "/no_such.ini";
    ASSERT_EQ(::setenv("TORVANE_INI", ini.c_str(), 1), 0);
    MSG_TEST_CAPTURE capture;
    for (const char* name : {"first", "second"})
    {
        SCOPED_TRACE(name);
        DESIGN design;
        make_design(design, "TK2ZVST25", std::string("bad_missing_ini_") + name);
        if (HasFatalFailure())
            return;
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, false);
        std::unique_ptr<PGMIO_CCF> setup = make_setup(design, options, design.folder + "/design.pof");
        ASSERT_NE(setup, nullptr) << joined(capture.messages());
        EXPECT_TRUE(PGMIO_F2P::convert_sram_files(*setup)) << joined(capture.messages());
    }
    ::unsetenv("TORVANE_INI");
    std::vector<std::string> warnings;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_WARNING && m.text.find("INI") != std::string::npos)
            warnings.push_back(m.text);
    ASSERT_EQ(warnings.size(), 1u) << joined(capture.messages());
    EXPECT_NE(warnings[0].find(ini), std::string::npos) << warnings[0];
}

// A catalogue device without a programming file is refused by name when its SOF or POF is
// written, with nothing left behind: its constant set is "NONE", or the frame generator serves
// it without a description of its family, or its constant set holds its JTAG identity only (a
// family whose programming data is not built here).
TEST(E2eBadInput, DeviceWithoutProgrammingFileIsRefusedByName)
{
    const struct
    {
        const char* name;
        const char* kind;
        std::string message;
    } rows[] = {
        {"TK1WKGXM90", "sof", "Device TK1WKGXM90 is not supported"},
        {"TK3QX8SA", "sof", "Device TK3QX8SA is not supported"},
        {"TK2ZV15", "sof", "device TK2ZV15 has no SOF file"},
        {"TKQ7032S", "pof", "device TKQ7032S has no POF file"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string folder = case_folder(std::string("bad_device_without_programming_file_") + row.name);
        const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(row.name);
        ASSERT_NE(device, nullptr);
        MSG_TEST_CAPTURE capture;
        PGMIO_BITFIELD image("e2e", 4096);
        EXPECT_FALSE(PGMIO_POFIO(device, row.kind)
                         .write_pof_file(FIO_PATH(folder + "/design." + row.kind), &image, device->get_name(), nullptr,
                                         nullptr, nullptr, nullptr, 0, false, false, 0));
        EXPECT_NE(joined(capture.messages()).find(row.message), std::string::npos) << joined(capture.messages());
        EXPECT_TRUE(files_in(folder).empty());
    }
}

// A chain description whose device line names a serial flash behind the flash loader that the
// package cannot set up (a flash no list knows, a catalogue flash or a serial-flash database's
// flash with no loader image for the FPGA in the package) is refused with why, the chain empty.
TEST(E2eBadInput, ChainDescriptionWithAFlashThatCannotBeSetUpIsRefused)
{
    const struct
    {
        const char* flash;
        const char* message;
    } rows[] = {
        {"NOSUCH16", "Device NOSUCH16 is not supported"},
        {"ZPDS16", "Device ZPDS16 is not supported"},  // its constant set is "NONE"
        {"MT25QU512", "Can not locate the SFL sof file"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.flash);
        const std::string folder = case_folder(std::string("bad_chain_flash_") + row.flash);
        const std::string cdf = folder + "/chain.cdf";
        std::ofstream(cdf) << (std::string("JedecChain;\n\tFileRevision(JESD32A);\n\tDefaultMfr(6E);\n\n"
                                    "\tP ActionCode(Ign)\n\t\tDevice PartName(TK2ZVST25) MfrSpec(OpMask(0) SEC_Device(") +
                               row.flash + ") SFLPath(\"" + folder + "/flash.jic\"));\nChainEnd;\n");
        MSG_TEST_CAPTURE capture;
        std::vector<PGM_CHAIN_ELEMENT*> chain;
        PGM_PROGRAMMING_MODE mode = PGM_PROGRAMMING_MODE_JTAG;
        EXPECT_FALSE(PGMIO_CDF::read(FIO_PATH(cdf), mode, chain, nullptr, false));
        EXPECT_TRUE(chain.empty());
        EXPECT_NE(joined(capture.messages()).find(row.message), std::string::npos) << joined(capture.messages());
    }
}

// An ordering code finds its own device with that device's constant set, whether its
// programming name is the device's name, the name with a package digit or kept ending, or the
// name of an older family's device; a cascade of serial flashes finds the device of the whole
// cascade.  (The generator's validator checks every code.)
TEST(E2eCatalogue, OrderingCodeFindsItsDeviceAndItsConstantSet)
{
    const struct
    {
        const char* code;
        const char* device;
        bool has_set;
    } rows[] = {
        {"TK2ZVST25E22E1LG", "TK2ZVST25", true},
        {"TK3ZLGXB2502F19C2", "TK3ZLGXB250", true},
        {"TK2WQZ605NF40E3SG", "TK2WQZ60", false},
        {"YRN20KE02LC68-3V", "YRN20KE02", false},
        // Cascaded serial flashes: the device of the whole cascade, which has no constant set.
        {"ZPDQ256*2", "ZPDQ512", false},
        {"ZPDQL512*2", "ZPDQL1024", false},
        {"MT25QU512*2", "MT25QU01G", false},
        {"MX66L1G*2", "MX66L2G", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.code);
        const ZUR_UROICE* named = ZUR_UROICE_INDEX::lookup_device(row.device);
        const ZUR_UROICE* found = ZUR_UROICE_INDEX::lookup_device(row.code);
        ASSERT_NE(named, nullptr);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->get_die_type(), named->get_die_type());
        EXPECT_EQ(found->get_pcf(), named->get_pcf());
        if (row.has_set)
        {
            EXPECT_NE(constant_set(*found), nullptr) << found->get_pcf();
        }
    }
}

// A walk over the catalogue found nothing wrong (the first ten faults shown) and posted no error.
void expect_no_catalogue_faults(const std::vector<std::string>& faults, const MSG_TEST_CAPTURE& capture)
{
    std::string listed;
    for (std::size_t i = 0; i < faults.size() && i < 10; ++i)
        listed += faults[i] + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first:\n" << listed;
    for (const MSG_TEST_RECORD& m : capture.messages())
        EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.text;
}

// Every constant set of every catalogue device answers each of its getters without stopping on
// a broken invariant: the option fields add up to whole bytes (and to the register's size where
// the set gives one), the bitstream constants have their frames, size and width, the record
// lookups find the first record of the lists the set holds.  A device that names a set has it.
TEST(E2eCatalogue, EveryConstantSetAnswersEveryGetter)
{
    MSG_TEST_CAPTURE capture;
    std::vector<std::string> faults;
    std::size_t n_sets = 0;
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX::get_device_list())
    {
        std::string pcf = device->get_pcf();
        std::transform(pcf.begin(), pcf.end(), pcf.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (pcf.empty() || pcf == "none")
            continue;
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets = constant_sets(*device);
        if (sets == nullptr)
        {
            faults.push_back(device->get_name() + ": no constant set " + pcf);
            continue;
        }
        for (std::size_t i = 0; i < sets->size(); ++i)
        {
            const PGMIO_PCF_FILE_INFO& set = *(*sets)[i];
            const std::string where = device->get_name() + " (" + pcf + " set " + std::to_string(i) + "): ";
            ++n_sets;
            try
            {
                const std::uint32_t option_register = set.get_size_of_option_register();
                if (set.get_n_options_bits() != 0 && option_register != set.get_n_options_bits())
                    faults.push_back(where + "option fields of " + std::to_string(option_register) + " bits in a " +
                                     std::to_string(set.get_n_options_bits()) + "-bit register");
                set.get_device_bit_count();
                if (const PGMIO_F2P_CONSTANTS* f2p = set.get_f2p_constants())
                {
                    f2p->get_cb_data_width();
                    f2p->get_n_frames();
                    f2p->get_cram_size();
                    f2p->get_default_cfg_dev();
                }
                if (set.get_cfi_constants_list() != nullptr && !set.get_cfi_constants_list()->empty())
                    set.get_cfi_constants(0xFFFFFFFFu);
                if (set.get_brannow_constants_list() != nullptr && !set.get_brannow_constants_list()->empty())
                {
                    set.get_brannow_constants(0xFFFF);
                    set.get_local_upd_page1_top_addr(false, 0, 0xFFFFFFFFu);
                }
                const PGMIO_DEVICE_CONSTANTS* constants = set.get_device_constants();
                if (constants != nullptr && constants->m_gia_mask_list != nullptr && !constants->m_gia_mask_list->empty())
                    set.get_gia_mask(0);
                std::string cfg_dev;
                set.get_default_cfg_dev(device->get_family_type(), PGMIO_CONFIG_SCHEME(7), &cfg_dev);
                set.check_for_flash_boundry(device->get_family_type(), 0);
                set.get_next_physical_flash_block(0);
                set.get_data_position(1, 1);
                set.get_ptag_list("POF");
            }
            catch (const MSG_FATAL_INTERNAL_ERROR& error)
            {
                faults.push_back(where + error.what());
            }
        }
    }
    EXPECT_GT(n_sets, 0u) << "no catalogue device has a constant set";
    expect_no_catalogue_faults(faults, capture);
}

// Every catalogue device answers its identity getters as the header states, whatever constants
// it has: the schemes of its first set's mask (none without a set), its SWID (0 when no SWID is
// known), BYPASS always and every instruction when its first set has JTAG constants.
TEST(E2eCatalogue, EveryDeviceAnswersItsIdentityGetters)
{
    MSG_TEST_CAPTURE capture;
    std::vector<std::string> faults;
    std::size_t n_without_set = 0, n_without_jtag = 0;
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX::get_device_list())
    {
        std::string pcf = device->get_pcf();
        std::transform(pcf.begin(), pcf.end(), pcf.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets = pcf == "none" ? nullptr : constant_sets(*device);
        const PGMIO_PCF_FILE_INFO* set = sets != nullptr && !sets->empty() ? sets->front() : nullptr;
        n_without_set += set == nullptr;
        const bool jtag = set != nullptr && set->get_jtag_constants() != nullptr;
        n_without_jtag += set != nullptr && !jtag;
        const std::string where = device->get_name() + " (" + pcf + "): ";
        try
        {
            for (int scheme = 0; scheme < 32; ++scheme)
            {
                const bool in_mask = set != nullptr && (set->get_prog_mode_mask() >> scheme & 1u) != 0;
                if (device->is_config_scheme_supported(PGMIO_CONFIG_SCHEME(scheme)) !=
                    (device->is_dovrel_provided() && in_mask))
                    faults.push_back(where + "scheme " + std::to_string(scheme));
            }
            const std::uint32_t swid = device->get_swid(0);
            if (device->get_n_swids() == 0 && !device->get_fbgen_flow())
            {
                const PGMIO_F2P_CONSTANTS* f2p = set != nullptr ? set->get_f2p_constants() : nullptr;
                if (swid != (f2p != nullptr ? f2p->m_device_id : 0u))
                    faults.push_back(where + "SWID " + std::to_string(swid));
            }
            if (device->instr(PGM_INSTR_NAME(0)) == nullptr)
                faults.push_back(where + "no BYPASS");
            if ((jtag || !device->is_dovrel_provided()) && device->instr(PGM_INSTR_NAME(1)) == nullptr)
                faults.push_back(where + "no instruction 1");
        }
        catch (const MSG_FATAL_INTERNAL_ERROR& error)
        {
            faults.push_back(where + error.what());
        }
    }
    EXPECT_GT(n_without_set, 0u) << "the catalogue has no device without constant set";
    EXPECT_GT(n_without_jtag, 0u) << "the catalogue has no constant set without JTAG constants";
    expect_no_catalogue_faults(faults, capture);
}

// The words of an on-chip flash region read back into the data written there: data bit k
// stands at bit width - 1 - (k mod width) of the little-endian word k / width.
std::string flash_words_read(const unsigned char* region, std::size_t n_bytes, unsigned width)
{
    std::string data(n_bytes, '\0');
    for (std::size_t k = 0; k < n_bytes * 8; ++k)
    {
        const std::size_t bit = (k / width) * width + (width - 1 - (k % width));
        if ((region[bit / 8] >> (bit % 8)) & 1)
            data[k / 8] = static_cast<char>(data[k / 8] | (1 << (k % 8)));
    }
    return data;
}

// CRC-16 of the on-chip flash image headers: reflected 0xA001, from 0xFFFF, no final xor.
std::uint16_t image_header_crc(const unsigned char* header)
{
    std::uint16_t crc = 0xFFFF;
    for (unsigned i = 0; i < 16; ++i)
    {
        if (i == 12 || i == 14)
            continue;
        crc ^= header[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// A design of a device with on-chip flash, configured from it (internal configuration, one
// uncompressed image): its compiled image with user flash data filling both user sectors, its
// SOF, and the POF of its flash written by the library from that SOF.
struct FLASH_DESIGN
{
    struct SECTOR
    {
        unsigned bits = 0, address = 0;
    };
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::string user_flash;
    SECTOR ufm1, ufm0, cfm2, cfm1, cfm0, width;
    std::string folder, sof, pof;
};

void make_flash_design(FLASH_DESIGN& design, const std::string& case_name)
{
    MSG_TEST_CAPTURE capture;
    design.folder = case_folder(case_name);
    design.device = ZUR_UROICE_INDEX::lookup_device("TK3QX8DA");
    ASSERT_NE(design.device, nullptr);
    ASSERT_TRUE(design.device->get_fbgen_flow());
    const PGMIO_PCF_FILE_INFO* set = constant_set(*design.device);
    ASSERT_TRUE(set != nullptr && set->get_f2p_constants() != nullptr) << joined(capture.messages());
    std::string set_name = design.device->get_pcf();
    std::transform(set_name.begin(), set_name.end(), set_name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = design.device->get_pcf_info()->get_pcf_file_info(set_name);
    ASSERT_TRUE(sets != nullptr && sets->size() == 2 && (*sets)[1]->get_internal_flash_constants() != nullptr);
    const PGMIO_INTERNAL_FLASH_CONSTANTS& flash = *(*sets)[1]->get_internal_flash_constants();
    flash.get_block_info(1, design.ufm1.bits, design.ufm1.address);
    flash.get_block_info(2, design.ufm0.bits, design.ufm0.address);
    flash.get_block_info(3, design.cfm2.bits, design.cfm2.address);
    flash.get_block_info(4, design.cfm1.bits, design.cfm1.address);
    flash.get_block_info(5, design.cfm0.bits, design.cfm0.address);
    flash.get_block_info(8, design.width.bits, design.width.address);
    ASSERT_TRUE(design.ufm1.bits != 0 && design.ufm0.address == design.ufm1.address + design.ufm1.bits / 8 &&
                design.cfm1.bits != 0 && design.cfm1.address == design.cfm2.address + design.cfm2.bits / 8 &&
                design.cfm0.address == design.cfm1.address + design.cfm1.bits / 8 &&
                (design.width.bits == 64 || design.width.bits == 128));

    const std::uint32_t ufm_bits = design.ufm1.bits + design.ufm0.bits;
    const std::unique_ptr<PGMIO_BITFIELD> plain = compiled_image(*set, 0x5EED0000u + design.device->get_die_type());
    design.image = std::make_unique<PGMIO_BITFIELD>("e2e", plain->get_bit_size(), false, 0, false, ufm_bits, false,
                                                    set->get_n_options_bits());
    std::copy(plain->get_base_address(), plain->get_base_address() + plain->get_byte_size(),
              design.image->get_base_address());
    design.user_flash.assign(ufm_bits / 8, '\0');
    for (std::size_t i = 0; i < design.user_flash.size(); ++i)
        design.user_flash[i] = static_cast<char>(i * 7 + i / 251);
    std::copy(design.user_flash.begin(), design.user_flash.end(), design.image->get_unvm_base_address());
    design.image->set_unvm_available_bit_size(ufm_bits);
    design.image->set_prog_mode(PGMIO_CONFIG_SCHEME(15));
    design.image->set_jtag_user_code(0x0C0FFEE0u);
    design.image->set_option_reg(0x100u);
    design.sof = design.folder + "/design.sof";
    ASSERT_TRUE(PGMIO_POFIO(design.device, "sof")
                    .write_pof_file(FIO_PATH(design.sof), design.image.get(), design.device->get_name(), nullptr,
                                    nullptr, nullptr, nullptr, 0, false, false, 0))
        << joined(capture.messages());

    // Internal configuration: the POF of the device itself.
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(14));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(design.device->get_name());
    design.pof = design.folder + "/design.pof";
    PGMIO_CCF setup(FIO_PATH(design.pof), design.device->get_name(), &options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(design.sof));
    FIO_PATH search(design.folder);
    ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(14), false,
                                                        false))
        << joined(capture.messages());
    setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    setup.set_page_number(0, 0);
    setup.set_page_user_name("Page_0", 0);
    setup.set_internal_configuration_option(options.get_internal_configuration_option());
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(setup)) << joined(capture.messages());
    for (const MSG_TEST_RECORD& m : capture.messages())
        EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.text;
}

std::string flash_design_sof(const std::string& case_name)
{
    FLASH_DESIGN design;
    make_flash_design(design, case_name);
    return ::testing::Test::HasFatalFailure() ? std::string() : design.sof;
}

// The flash design's SOF is read back whole; its POF holds the whole flash, walked by the
// independent reader and read back through the library: the configuration image in the
// configuration sectors CFM1 and CFM0 (a header with its CRC, then the frame generator's frames
// of the image), the SOF's user flash data in the user sectors.
TEST(E2eOnChipFlash, InternalConfigurationPofHoldsImageAndUserFlash)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash");
    if (HasFatalFailure())
        return;
    MSG_TEST_CAPTURE capture;
    const std::uint32_t ufm_bits = design.ufm1.bits + design.ufm0.bits;
    pof_check({design.sof});
    {
        PGMIO_BITFIELD* read = nullptr;
        ASSERT_TRUE(PGMIO_POFIO(design.device, "sof").read_pof_file(FIO_PATH(design.sof), &read, nullptr, nullptr,
                                                                    nullptr))
            << joined(capture.messages());
        const std::unique_ptr<PGMIO_BITFIELD> back(read);
        ASSERT_EQ(back->get_unvm_bit_size(), ufm_bits);
        EXPECT_EQ(back->get_unvm_available_bit_size(), ufm_bits);
        EXPECT_EQ(static_cast<int>(back->get_prog_mode()), 15);
        EXPECT_TRUE(std::equal(design.user_flash.begin(), design.user_flash.end(),
                               reinterpret_cast<const char*>(back->get_unvm_base_address())));
        EXPECT_TRUE(std::equal(design.image->get_base_address(),
                               design.image->get_base_address() + design.image->get_byte_size(),
                               back->get_base_address()));
    }

    pof_check({design.pof});
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(PGMIO_POFIO(design.device, "pof").read_pof_file(FIO_PATH(design.pof), &read, nullptr, nullptr, nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> pof(read);
    ASSERT_GE(pof->get_byte_size(), design.cfm0.address + design.cfm0.bits / 8);
    EXPECT_EQ(pof->get_jtag_user_code(), 0x0C0FFEE0u);
    const unsigned char* bytes = pof->get_base_address();

    // The configuration image: the header ("P", "G", "M", "I", "C", "B" at the even offsets,
    // the CRC at 12 and 14) over its first 16 bytes, then the generator's frames.
    const unsigned char* header = bytes + design.cfm1.address;
    EXPECT_EQ(std::string({char(header[0]), char(header[2]), char(header[4]), char(header[6]), char(header[8]),
                           char(header[10])}),
              "PGMICB");
    EXPECT_EQ(header[12] | header[14] << 8, image_header_crc(header));
    const std::string configuration = flash_words_read(bytes + design.cfm1.address,
                                                       (design.cfm1.bits + design.cfm0.bits) / 8, design.width.bits);
    EXPECT_EQ(generator_frames_in(*design.image, configuration.substr(16)), "");

    // The user flash: the SOF's data, in 32-bit words.
    EXPECT_TRUE(flash_words_read(bytes + design.ufm1.address, ufm_bits / 8, 32) == design.user_flash)
        << "the user sectors do not hold the SOF's user flash data";

    // The POF as HEX (a setup of the POF alone), read back by srec_cat: the flash's bytes at
    // their addresses.
    PGMIO_FILE_OPTIONS hex_options;
    hex_options.set_hex_address_count_up(true);
    PGMIO_CCF hex_setup(FIO_PATH(design.folder + "/design_pof.hex"), design.device->get_name(), &hex_options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(design.pof));
    FIO_PATH search(design.folder);
    ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(14), false,
                                                        false))
        << joined(capture.messages());
    hex_setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    hex_setup.set_pof_hex(true);
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(hex_setup)) << joined(capture.messages());
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the POF's HEX is not checked"))
        return;
    ASSERT_EQ(run({outside_tool_path(OUTSIDE_TOOL::SREC_CAT), design.folder + "/design_pof.hex", "-I", "-o",
                   design.folder + "/design_pof_from_hex.bin", "-Binary"}),
              0);
    EXPECT_TRUE(read_bytes(design.folder + "/design_pof_from_hex.bin") ==
                std::string(reinterpret_cast<const char*>(bytes), pof->get_byte_size()))
        << "the POF's HEX does not hold the flash's bytes";
}

// The setup of the device's own flash as a caller makes it (the scheme set on the setup, a page
// number given or not), saved as a COF and read back: the same device and page, and the read setup
// converts to the same POF.
TEST(E2eOnChipFlash, SetupFileReadsBackAndConvertsAlike)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash_cof");
    if (HasFatalFailure())
        return;
    for (const bool numbered : {false, true})
    {
        SCOPED_TRACE(numbered ? "page number given" : "no page number");
        MSG_TEST_CAPTURE capture;
        const std::string stem = design.folder + (numbered ? "/numbered" : "/unnumbered");
        PGMIO_FILE_OPTIONS options;
        options.set_create_pof_file(true);
        options.set_configuration_eprom(design.device->get_name());
        PGMIO_CCF setup(FIO_PATH(stem + ".pof"), design.device->get_name(), &options, 1, 1);
        setup.set_passive_prog_mode(PGMIO_CONFIG_SCHEME(14));
        setup.set_internal_configuration_option(options.get_internal_configuration_option());
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(design.sof));
        FIO_PATH search(design.folder);
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(14),
                                                            false, false))
            << joined(capture.messages());
        setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
        if (numbered)
            setup.set_page_number(0, 0);
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(setup)) << joined(capture.messages());
        ASSERT_TRUE(setup.write_cof(FIO_PATH(stem + ".cof")));

        PGMIO_FILE_OPTIONS read_options;
        read_options.set_create_pof_file(true);
        PGMIO_CCF read_setup(FIO_PATH(design.folder + "/unused.pof"), "NONE", &read_options, 1, 1);
        read_setup.set_internal_configuration_option(read_options.get_internal_configuration_option());
        ASSERT_TRUE(PGMIO_CCF::read_cof(FIO_PATH(stem + ".cof"), &read_setup, nullptr, false))
            << joined(capture.messages());
        EXPECT_EQ(*read_setup.get_device(), design.device->get_name());
        EXPECT_EQ(read_setup.get_page_flags(0), 1u);
        EXPECT_EQ(read_setup.get_page_user_name(0), numbered ? "Page_0" : "");
        const std::string pof = read_bytes(stem + ".pof");
        ASSERT_TRUE(fs::remove(stem + ".pof"));
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(read_setup)) << joined(capture.messages());
        EXPECT_TRUE(read_bytes(stem + ".pof") == pof) << "the read setup writes another POF";
    }
}

// The JTAG files of the flash design: of its SOF (configuring the device) and of its POF
// (programming the flash). Each JAM's CRC is checked by the independent reader, each JBC's by
// the library's byte-code reader, each SVF is played by openocd. The SOF's SVF shifts the frame
// generator's frames of the image; the POF's programs the flash word by word, its 32-bit scans
// carrying the user sectors' words as the POF holds them.
TEST(E2eOnChipFlash, JtagFilesConfigureTheDeviceAndProgramTheFlash)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash_jtag");
    if (HasFatalFailure())
        return;
    MSG_TEST_CAPTURE capture;
    for (const std::string& file : {design.sof, design.pof})
    {
        SCOPED_TRACE(file);
        PGMIO_FILE_OPTIONS options;
        ask_raw_outputs(options, false);
        PGMIO_CCF setup(FIO_PATH(design.folder + "/unused.pof"), "NONE", &options, 1, 1);
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(file));
        FIO_PATH search(design.folder);
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0),
                                                            false, false))
            << joined(capture.messages());
        setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
        std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
        const std::string base = file.substr(0, file.size() - 4) + "_" + file.substr(file.size() - 3);
        PGMIO_CMD_LN_INTERFACE jtag;
        ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(base + ".jam"))) << joined(capture.messages());
        ASSERT_TRUE(jtag.create_output_file(&chain, FIO_PATH(base + ".jbc"))) << joined(capture.messages());
        ASSERT_TRUE(jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(base + ".svf"), false, 0))
            << joined(capture.messages());
        {
            // The family has no ISC file: refused by name, nothing written.
            MSG_TEST_CAPTURE isc_capture;
            EXPECT_FALSE(jtag.create_output_file(&chain, FIO_PATH(base + ".isc")));
            EXPECT_NE(joined(isc_capture.messages()).find(design.device->get_name() + " is not IEEE-1532 compliant"),
                      std::string::npos)
                << joined(isc_capture.messages());
            EXPECT_FALSE(fs::exists(base + ".isc"));
        }
        pof_check({"--jam", base + ".jam"});
        const std::string jbc = read_bytes(base + ".jbc");
        PGMIO_JBI_JTAG reader;
        EXPECT_EQ(reader.jbi_check_crc(jbc.data(), jbc.size(), nullptr, nullptr), 0);
        svf_play(base + ".svf", {design.device->ir_length()});

        const std::vector<std::string> scans = sdr_bits(read_bytes(base + ".svf"));
        if (file == design.sof)
        {
            std::string longest;
            for (const std::string& scan : scans)
                if (scan.size() > longest.size())
                    longest = scan;
            std::string shifted(longest.size() / 8, '\0');
            for (std::size_t i = 0; i < shifted.size() * 8; ++i)
                if (longest[i] == '1')
                    shifted[i / 8] = static_cast<char>(shifted[i / 8] | (1 << (i % 8)));
            EXPECT_EQ(generator_frames_in(*design.image, shifted), "");
            continue;
        }
        std::string words;
        for (const std::string& scan : scans)
            if (scan.size() == 32)
                words += scan;
        PGMIO_BITFIELD* read = nullptr;
        ASSERT_TRUE(PGMIO_POFIO(design.device, "pof").read_pof_file(FIO_PATH(design.pof), &read, nullptr, nullptr,
                                                                    nullptr));
        const std::unique_ptr<PGMIO_BITFIELD> pof(read);
        const std::size_t ufm_bytes = (design.ufm1.bits + design.ufm0.bits) / 8;
        EXPECT_NE(words.find(bit_string(pof->get_base_address() + design.ufm1.address, ufm_bytes * 8)),
                  std::string::npos)
            << "the SVF's words do not program the user sectors";
    }
}

// The SOF of the flash design as one image of a dual-boot design (programming mode 19, with
// its update flag), told apart from the others by its byte 7.
void write_dual_image_sof(FLASH_DESIGN& design, const std::string& sof, unsigned char tell)
{
    MSG_TEST_CAPTURE capture;
    design.image->set_prog_mode(PGMIO_CONFIG_SCHEME(19));
    design.image->set_remote_update(true);
    design.image->get_base_address()[7] = tell;
    ASSERT_TRUE(PGMIO_POFIO(design.device, "sof")
                    .write_pof_file(FIO_PATH(sof), design.image.get(), design.device->get_name(), nullptr, nullptr,
                                    nullptr, nullptr, 0, false, false, 0))
        << joined(capture.messages());
}

// A setup of the flash device in internal configuration writing `pof`, one element a page,
// each compressing its bitstream when asked and encrypting it with `key` when given.
// `update` makes it the update of the POF on page 0 with the SOF on page 1.
void convert_flash_pages(const FLASH_DESIGN& design, const std::vector<std::string>& files, const std::string& pof,
                         bool update, bool compress = true, const char* key = nullptr)
{
    MSG_TEST_CAPTURE capture;
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(14));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(design.device->get_name());
    PGMIO_CCF setup(FIO_PATH(pof), design.device->get_name(), &options, 1, unsigned(files.size()));
    for (unsigned k = 0; k < files.size(); ++k)
    {
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(files[k]));
        FIO_PATH search(design.folder);
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(14),
                                                            false, false))
            << joined(capture.messages());
        element->set_compress_bitstream(compress);
        // Typed digit by digit, the first at position 1.
        for (unsigned i = 0; key != nullptr && key[i] != '\0'; ++i)
            ASSERT_TRUE(element->set_key_char(PGM_AES_KEY_TYPE(0), i + 1, static_cast<unsigned char>(key[i])));
        setup.add_chain_element(element, 0xFFFFFFFFu, 0, k);
        setup.set_page_number(k, k);
        setup.set_page_user_name("Page_" + std::to_string(k), k);
    }
    setup.set_apnd_remote_update(update);
    setup.set_internal_configuration_option(options.get_internal_configuration_option());
    EXPECT_TRUE(PGMIO_F2P::convert_sram_files(setup)) << joined(capture.messages());
    // An element that carries a key stays the caller's when the setup goes: clearing its chain
    // deletes it, as every caller does.
    for (unsigned k = 0; k < files.size(); ++k)
        setup.clear_chain(0, k);
}

std::string flash_pof_bytes(const FLASH_DESIGN& design, const std::string& pof)
{
    MSG_TEST_CAPTURE capture;
    PGMIO_BITFIELD* read = nullptr;
    EXPECT_TRUE(PGMIO_POFIO(design.device, "pof").read_pof_file(FIO_PATH(pof), &read, nullptr, nullptr, nullptr))
        << joined(capture.messages());
    const std::unique_ptr<PGMIO_BITFIELD> image(read);
    return image == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(image->get_base_address()),
                                          image->get_byte_size());
}

// Two compressed images of a dual-boot design: the first image goes to CFM0, the second to CFM2
// and CFM1, each behind its own header with a good CRC; the user flash data of the first SOF to
// the user sectors.
TEST(E2eOnChipFlash, DualImagesTakeTheirOwnSectors)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash_dual");
    if (HasFatalFailure())
        return;
    const std::string sofs[2] = {design.folder + "/factory.sof", design.folder + "/application.sof"};
    for (int k = 0; k < 2; ++k)
        write_dual_image_sof(design, sofs[k], static_cast<unsigned char>(0xA0 + k));
    const std::string pof_path = design.folder + "/dual.pof";
    convert_flash_pages(design, {sofs[0], sofs[1]}, pof_path, false);
    if (HasFatalFailure())
        return;
    pof_check({pof_path});

    const std::string pof = flash_pof_bytes(design, pof_path);
    ASSERT_GE(pof.size(), design.cfm0.address + design.cfm0.bits / 8);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(pof.data());
    for (const unsigned address : {design.cfm0.address, design.cfm2.address})
    {
        SCOPED_TRACE(address);
        const unsigned char* header = bytes + address;
        EXPECT_EQ(std::string({char(header[0]), char(header[2]), char(header[4]), char(header[6]), char(header[8]),
                               char(header[10])}),
                  "PGMICB");
        EXPECT_EQ(header[12] | header[14] << 8, image_header_crc(header));
        EXPECT_NE(std::string(reinterpret_cast<const char*>(header) + 16, 4096).find_first_not_of('\xFF'),
                  std::string::npos)
            << "no configuration data behind the header";
    }
    EXPECT_FALSE(std::equal(bytes + design.cfm0.address, bytes + design.cfm0.address + design.cfm0.bits / 8,
                            bytes + design.cfm2.address))
        << "the two images are the same";
    EXPECT_TRUE(flash_words_read(bytes + design.ufm1.address, (design.ufm1.bits + design.ufm0.bits) / 8, 32) ==
                design.user_flash)
        << "the user sectors do not hold the first SOF's user flash data";
}

// The update image of a dual-boot device: the device's POF (factory and first application) on
// page 0, a new application's SOF on page 1.  Walked by the independent reader and read back,
// it is the flash that a dual POF of the factory and the new application would program: the
// factory image, the ICB settings and the user flash kept, the new application in CFM2 and
// CFM1; the old application is gone.
TEST(E2eOnChipFlash, UpdateImageReplacesTheSecondImage)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash_update");
    if (HasFatalFailure())
        return;
    const std::string factory = design.folder + "/factory.sof", first = design.folder + "/application.sof",
                      second = design.folder + "/new_application.sof";
    write_dual_image_sof(design, factory, 0xA0);
    write_dual_image_sof(design, first, 0xA1);
    write_dual_image_sof(design, second, 0xA2);
    convert_flash_pages(design, {factory, first}, design.folder + "/device.pof", false);
    convert_flash_pages(design, {factory, second}, design.folder + "/expected.pof", false);
    convert_flash_pages(design, {design.folder + "/device.pof", second}, design.folder + "/update.pof", true);
    if (HasFatalFailure())
        return;
    pof_check({design.folder + "/update.pof"});

    const std::string device = flash_pof_bytes(design, design.folder + "/device.pof");
    const std::string expected = flash_pof_bytes(design, design.folder + "/expected.pof");
    const std::string update = flash_pof_bytes(design, design.folder + "/update.pof");
    ASSERT_GE(update.size(), design.cfm0.address + design.cfm0.bits / 8);
    ASSERT_EQ(update.size(), expected.size());
    const std::size_t second_image = design.cfm2.address, second_bytes = (design.cfm2.bits + design.cfm1.bits) / 8;
    EXPECT_NE(device.compare(second_image, second_bytes, expected, second_image, second_bytes), 0)
        << "the two applications are the same";
    EXPECT_TRUE(update == expected) << "the update does not program the flash of the new dual image";
}

// A single image, plain, compressed (programming mode 17), encrypted with a 128-bit key and
// both, of a design whose first half compresses.  Each POF is walked by the independent
// reader and read back: a header with a good CRC in front of each image; the compressed images
// take less of the configuration sectors than the plain one, the encrypted ones hold none of
// the generator's frames of the image and no stretch of the plain image's flash.
TEST(E2eOnChipFlash, CompressedAndEncryptedImages)
{
    FLASH_DESIGN design;
    make_flash_design(design, "on_chip_flash_secure");
    if (HasFatalFailure())
        return;
    MSG_TEST_CAPTURE capture;
    std::memset(design.image->get_base_address(), 0, design.image->get_byte_size() / 2);
    const char* key = "00112233445566778899aabbccddeeff";
    struct VARIANT
    {
        const char* name;
        int mode;
        bool compress, encrypt;
    } variants[] = {{"plain", 15, false, false},
                    {"compressed", 17, true, false},
                    {"encrypted", 15, false, true},
                    {"compressed_encrypted", 17, true, true}};
    std::string configuration[4];
    std::size_t used[4] = {};
    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE(variants[v].name);
        const std::string sof = design.folder + "/" + variants[v].name + ".sof",
                          pof = design.folder + "/" + variants[v].name + ".pof";
        design.image->set_prog_mode(PGMIO_CONFIG_SCHEME(variants[v].mode));
        ASSERT_TRUE(PGMIO_POFIO(design.device, "sof")
                        .write_pof_file(FIO_PATH(sof), design.image.get(), design.device->get_name(), nullptr,
                                        nullptr, nullptr, nullptr, 0, false, false, 0))
            << joined(capture.messages());
        convert_flash_pages(design, {sof}, pof, false, variants[v].compress, variants[v].encrypt ? key : nullptr);
        if (HasFatalFailure())
            return;
        pof_check({pof});
        const std::string bytes = flash_pof_bytes(design, pof);
        const unsigned start = variants[v].mode == 17 ? design.cfm0.address : design.cfm1.address;
        ASSERT_GE(bytes.size(), design.cfm0.address + design.cfm0.bits / 8);
        const unsigned char* header = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
        EXPECT_EQ(std::string({char(header[0]), char(header[2]), char(header[4]), char(header[6]), char(header[8]),
                               char(header[10])}),
                  "PGMICB");
        EXPECT_EQ(header[12] | header[14] << 8, image_header_crc(header));
        configuration[v] = bytes.substr(start, design.cfm0.address + design.cfm0.bits / 8 - start);
        used[v] = configuration[v].find_last_not_of('\xFF') + 1;
        const std::string frames_found = generator_frames_in(
            *design.image, flash_words_read(header, configuration[v].size(), design.width.bits).substr(16));
        if (v == 0)
        {
            EXPECT_EQ(frames_found, "");
        }
        else if (variants[v].encrypt)
        {
            EXPECT_NE(frames_found, "");
        }
    }
    EXPECT_LT(used[1], used[0]) << "the compressed image is not smaller";
    EXPECT_LT(used[3], used[2]) << "the compressed encrypted image is not smaller";
    for (int v : {2, 3})
    {
        SCOPED_TRACE(variants[v].name);
        // Stretches of 32 bytes of the plain image's flash that are not one byte repeated (its
        // frames hold a run of zeros each).
        bool compared = false;
        for (std::size_t at = used[0] / 8; at < used[0] * 7 / 8; at += used[0] / 16)
        {
            const std::string stretch = configuration[0].substr(at, 32);
            if (stretch.find_first_not_of(stretch[0]) == std::string::npos)
                continue;
            compared = true;
            EXPECT_EQ(configuration[v].find(stretch), std::string::npos)
                << "the encrypted image holds the plain image's flash from " << at;
        }
        EXPECT_TRUE(compared);
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, E2eConversion, ::testing::ValuesIn(k_groups),
                         [](const ::testing::TestParamInfo<GROUP>& info) { return std::string(info.param.group); });

}  // namespace
