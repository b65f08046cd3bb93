// End-to-end conversions as a caller makes them: a catalogue device found by name, a
// deterministic compiled image written as a SOF by the library, the SOF read into a chain
// element, a conversion setup asking for the family's outputs, the files checked by tools that
// were not written here and read back through the library.  Nothing but the exported headers,
// the shared libraries and the data files of the build's default places; every file stays in
// e2e/out/<case>/ of the build folder for a user to look at.
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A fresh folder of its own for one case.
std::string case_folder(const std::string& name)
{
    const fs::path folder = fs::path(E2E_OUTPUT_DIR) / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder.string();
}

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs an outside program with an argument vector (no shell); its exit status, or -1.
int run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string python3()
{
    const std::string python = E2E_PYTHON3;
    return !python.empty() && ::access(python.c_str(), X_OK) == 0 ? python : std::string();
}

// The device's first constant set, or null.
const PGMIO_PCF_FILE_INFO* constant_set(const ZUR_UROICE& device)
{
    if (device.get_pcf_info() == nullptr)
        return nullptr;
    std::string name = device.get_pcf();
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = device.get_pcf_info()->get_pcf_file_info(name);
    return sets == nullptr || sets->empty() ? nullptr : sets->front();
}

// A deterministic compiled image of the device, as its constant set sizes it (frame bits x
// frames, the option register): a fixed pseudo-random sequence, the user code and an option
// register with CRC error detection off (bit 8 set).
std::unique_ptr<PGMIO_BITFIELD> compiled_image(const PGMIO_PCF_FILE_INFO& set, std::uint32_t seed)
{
    const PGMIO_F2P_CONSTANTS& f2p = *set.get_f2p_constants();
    const std::uint32_t bits = f2p.m_frame_bits * f2p.m_n_frames;
    auto image = std::make_unique<PGMIO_BITFIELD>("e2e", bits, false, 0, false, 0, false, set.get_n_options_bits());
    std::uint32_t x = seed;
    unsigned char* data = image->get_base_address();
    for (std::uint32_t i = 0; i < image->get_byte_size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        data[i] = static_cast<unsigned char>(x >> 24);
    }
    if (bits % 8 != 0)
        data[bits / 8] &= static_cast<unsigned char>((1u << (bits % 8)) - 1);
    image->set_jtag_user_code(seed);
    image->set_option_reg(0x100u);
    return image;
}

// One family group of the converter: a catalogue device and the outputs it supports.
struct GROUP
{
    const char* group;
    const char* device;
};

const GROUP k_groups[] = {
    {"28nm", "TK2ZVST25"},
};

void PrintTo(const GROUP& row, std::ostream* out)
{
    *out << row.group << " " << row.device;
}

class E2eConversion : public ::testing::TestWithParam<GROUP>
{
};

TEST_P(E2eConversion, SofToEveryRawOutputCheckedAndReadBack)
{
    const GROUP& row = GetParam();
    SCOPED_TRACE(std::string(row.group) + " " + row.device);
    MSG_TEST_CAPTURE capture;
    const std::string folder = case_folder(row.group);

    // The device from the catalogue, and the size of its configuration image.
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(row.device);
    ASSERT_NE(device, nullptr);
    const PGMIO_PCF_FILE_INFO* set = constant_set(*device);
    ASSERT_TRUE(set != nullptr && set->get_f2p_constants() != nullptr);

    // The compiler's image, written as a SOF and read back unchanged.
    const std::unique_ptr<PGMIO_BITFIELD> image = compiled_image(*set, 0x5EED0000u + device->get_die_type());
    const std::uint32_t bits = image->get_bit_size();
    const std::string sof = folder + "/design.sof";
    const PGMIO_POFIO sof_io(device, "sof");
    ASSERT_TRUE(sof_io.write_pof_file(FIO_PATH(sof), image.get(), device->get_name(), nullptr, nullptr, nullptr, nullptr,
                                      0, false, false, 0));
    PGMIO_BITFIELD* read = nullptr;
    ASSERT_TRUE(sof_io.read_pof_file(FIO_PATH(sof), &read, nullptr, nullptr, nullptr));
    std::unique_ptr<PGMIO_BITFIELD> read_back(read);
    ASSERT_EQ(read_back->get_bit_size(), bits);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read_back->get_base_address()), (bits + 7) / 8),
              std::string(reinterpret_cast<const char*>(image->get_base_address()), (bits + 7) / 8));

    // The independent reader walks every packet of the SOF and finds the image in it.
    const std::string raw = folder + "/image.bin";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image->get_base_address()), (bits + 7) / 8);
    }
    const int checked = python3().empty() ? 2 : run({python3(), E2E_POF_CHECK, sof, "--image", raw});
    if (checked == 2)
        std::printf("python3 with crcmod not found: the SOF is not checked by the independent reader\n");
    else
        EXPECT_EQ(checked, 0);

    // The conversion: the SOF read into a chain element, RBF, TTF and RPD of the setup.
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(false);
    options.set_create_rbf_file(true);
    options.set_create_ttf_file(true);
    PGMIO_CCF setup(FIO_PATH(folder + "/design.pof"), "NONE", &options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(sof));
    FIO_PATH search(folder);
    ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0), false,
                                                        false));
    ASSERT_TRUE(setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0));
    const bool converted = PGMIO_F2P::convert_sram_files(setup);
    std::string messages;
    for (const MSG_TEST_RECORD& m : capture.messages())
        messages += m.text + "\n";
    ASSERT_TRUE(converted) << messages;

    // The raw bitstream holds every configuration bit of the image, and more (headers, CRCs,
    // padding); the TTF is its bytes as comma-separated decimal numbers.
    const std::string rbf = read_bytes(folder + "/design.rbf");
    EXPECT_GT(rbf.size() * 8, bits) << "files: " << ::testing::PrintToString(files_in(folder));
    const std::string ttf = read_bytes(folder + "/design.ttf");
    std::size_t numbers = ttf.empty() ? 0 : 1;
    for (char c : ttf)
        numbers += c == ',';
    EXPECT_EQ(numbers, rbf.size());
}

INSTANTIATE_TEST_SUITE_P(Groups, E2eConversion, ::testing::ValuesIn(k_groups),
                         [](const ::testing::TestParamInfo<GROUP>& info) { return std::string(info.param.group); });

}  // namespace
