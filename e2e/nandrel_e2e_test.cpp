// The flash programmer end to end, as a caller runs it: the options a user types turned into
// one call of the engine's argument parser, the input files read, execute on a simulated board
// that the cable name chooses.  The images are the programming library's own (a POF of a
// serial configuration device or of an FPGA's on-chip flash, as HEX, turned into an S-record by
// srec_cat), the flash read back through the engine and compared with the image's bytes at
// their addresses.  Nothing but the exported headers, the shared libraries and the data files
// of the build's default places (the committed boards among them); every file stays in
// e2e/out/nandrel_<case>/ of the build folder.
#include "e2e_support.h"

#include "kivo2_programmer_engine.h"
#include "memarea.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgm_user_flash.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "kivo2oci.h"
#include "runcorrel_test.h"
#include "test_superuser_places.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The case's folder, beside the other end-to-end cases.
std::string nandrel_case_folder(const std::string& name)
{
    // Since case_folder() goes through fresh_folder(), a call empties whatever an earlier run left
    // under the same name. Two cases that share a name would therefore wipe each other's files.
    // The name "by_name" gives the folder nandrel_by_name under E2E_OUTPUT_DIR.
    return case_folder("nandrel_" + name);
}

// Used for descriptions, override files, hand-made S-records and contents files alike. An existing
// file is truncated and rewritten in place, so it keeps its mode and owner, and a symbolic link is
// written through to its target. A failed write is not reported here; it shows in the checks that
// follow.
void write_text(const std::string& path, const std::string& text)
{
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before the caller starts a run that reads it. Binary mode keeps the bytes as
    // given, which the contents files written here depend on.
    std::ofstream(path, std::ios::binary) << text;
}

// ---------------------------------------------------------------------------------------------
// The front end: a command line of the flash programmer, as a user types it, handed to the
// engine in one call of its argument parser; the files named without an option are its input.
struct RUN
{
    // The starting value for a RUN that nothing has filled in yet. program() replaces it with 0
    // before the first input file, and open_as_another_user() relies on it to tell "no child ran"
    // from an errno.
    int result = -1;
    std::string messages;  // every line the run posted, one a line, then what it printed
};

// Turns the argument list into local variables, passes them in one arguments_parser() call, feeds
// the input files in order and then calls execute(). Each call has an engine of its own, so what
// one run hands to the next lies in files and environment variables on disk or in the process, not
// in the engine. An option that cannot be decoded records a test failure but does not stop the
// run.
RUN program(const std::vector<std::string>& command_line)
{
    // Made before the engine, so that lines posted while the arguments are taken in are collected
    // too, and kept alive until the messages are joined at the end.
    MSG_TEST_CAPTURE capture;
    // Stays null when the command line has no --cable. Otherwise it points into cable_text, which
    // is declared in the same scope and so outlives the engine's use of the pointer.
    const char* cable = nullptr;
    std::string cable_text, read_file, override_file;
    // The defaults of base and csr lie outside what number() asks the decoder to accept, whose
    // upper bound is 0x7FFFFFFF. A typed address therefore cannot coincide with the value that
    // stands for an option left out. The two ranges start at 0 with length 0.
    unsigned long base = 0xFFFFFFFFul, csr = 0xFFFFFFFFul, erase_start = 0, erase_length = 0, read_start = 0,
                  read_length = 0;
    // The -1 of device and instance is outside the ranges accepted below (1 to 255 and 0 to 255),
    // so it marks an option that was not typed. For width the default 0 is itself an accepted
    // value.
    int device = -1, instance = -1, width = 0;
    // All switches start off except preserve, which is on until --no-keep-previous clears it.
    bool zpds = false, onchip = false, zpdq = false, erase_all = false, do_program = false, verify = false,
         preserve = true, go = false, debug = false;
    std::vector<std::string> inputs;
    for (const std::string& argument : command_line)
    {
        // Splits at the first '=' only, so a value may hold further ones. "--base=0x01000000"
        // gives the name "--base" and the value "0x01000000". Without an '=' the position is npos,
        // the name is the whole argument and the value is empty. An input file is stored from
        // `argument`, so a path containing '=' still arrives whole.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
        // The decoder works on an int, so the value goes through `decoded` before it is widened.
        // When decoding fails the expectation records the argument as typed, and the run goes on
        // with what `decoded` then holds.
        const auto number = [&](unsigned long& out) {
            int decoded = 0;
            EXPECT_TRUE(KIVO2_PROGRAMMER_ENGINE::decode_int_option(decoded, value.c_str(), 0, 0x7FFFFFFF)) << argument;
            out = static_cast<unsigned long>(decoded);
        };
        // Like number(), but decodes straight into the int option and takes its bounds from the
        // option being parsed, for example 1 to 255 for --device and 0 to 32 for --width.
        const auto small = [&](int& out, int min, int max) {
            EXPECT_TRUE(KIVO2_PROGRAMMER_ENGINE::decode_int_option(out, value.c_str(), min, max)) << argument;
        };
        // The comma makes one statement of two steps whose order matters: the text is stored
        // first, then the pointer is taken. A pointer taken before the assignment could be left
        // dangling when the string reallocates.
        if (name == "--cable")
            cable_text = value, cable = cable_text.c_str();
        else if (name == "--base")
            number(base);
        else if (name == "--csr")
            number(csr);
        else if (name == "--device")
            small(device, 1, 255);
        else if (name == "--instance")
            small(instance, 0, 255);
        else if (name == "--width")
            small(width, 0, 32);
        else if (name == "--zpds")
            zpds = true;
        else if (name == "--onchip")
            onchip = true;
        else if (name == "--zpdq")
            zpdq = true;
        else if (name == "--erase")
            EXPECT_TRUE(KIVO2_PROGRAMMER_ENGINE::decode_range(erase_start, erase_length, value.c_str())) << argument;
        else if (name == "--erase-all")
            erase_all = true;
        else if (name == "--program")
            do_program = true;
        else if (name == "--verify")
            verify = true;
        else if (name == "--no-keep-previous")
            preserve = false;
        else if (name == "--go")
            go = true;
        else if (name == "--debug")
            debug = true;
        else if (name == "--read")
            read_file = value;
        else if (name == "--read-area")
            EXPECT_TRUE(KIVO2_PROGRAMMER_ENGINE::decode_range(read_start, read_length, value.c_str())) << argument;
        else if (name == "--override")
            override_file = value;
        else if (name.compare(0, 2, "--") == 0)
            ADD_FAILURE() << "unknown option " << argument;
        else
            inputs.push_back(argument);
    }
    // A new engine for each call, so options and input files of an earlier program() call cannot
    // leak into this one.
    KIVO2_PROGRAMMER_ENGINE engine;
    // The parameters are positional and mostly bool or integer, so two swapped arguments still
    // compile; check the order against the engine's declaration when changing this call. A file
    // option that was not typed is passed as null rather than as an empty string. The bare false
    // and 0 arguments are engine options that this front end has no switch for.
    engine.arguments_parser(cable, read_file.empty() ? nullptr : read_file.c_str(),
                            override_file.empty() ? nullptr : override_file.c_str(), base, csr, erase_start,
                            erase_length, read_start, read_length, 0xFFFFFFFFul, 0, 0, device, instance, width, false,
                            zpds, onchip, zpdq, false, false, erase_all, do_program, verify, preserve, go, false, false,
                            false, false, false, debug, false, false, false);
    RUN out;
    // Replaces the -1 default so that a command line without input files, such as a plain --read,
    // passes the test below and reaches execute().
    out.result = 0;
    ::testing::internal::CaptureStdout();
    // Files are taken in command-line order and the first nonzero answer ends the loop, becoming
    // the run's result. In the cases below that is 2 for a file that cannot be opened and 3 for
    // one whose contents are refused; neither the later files nor execute() then run.
    for (const std::string& input : inputs)
        if ((out.result = engine.process_file_input(input.c_str())) != 0)
            break;
    if (out.result == 0)
        out.result = engine.execute();
    // Has to be reached on every path after CaptureStdout(), because googletest allows one stdout
    // capture at a time and a second one started while the first is open aborts. That is why
    // nothing between the two calls returns early.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // Posted messages come first and printed text after them, so the order of the combined text is
    // not the order in which the run produced it. Checks should look for lines, not for one line
    // preceding another across the two sources.
    out.messages = joined(capture.messages()) + printed;
    return out;
}

// A plain, case-sensitive substring search over the whole text, so `line` may be just part of a
// line. Short fragments such as "Line " match wherever they occur, which makes them useful mainly
// in checks that something was not said.
bool has(const RUN& run, const std::string& line)
{
    return run.messages.find(line) != std::string::npos;
}

// The permission bits of `path` (its links followed).
mode_t mode_of(const std::string& path)
{
    // Zeroed first, so that when stat() fails the expectation is recorded and the function returns
    // 0, which none of the callers expects as a mode.
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the setuid, setgid and sticky bits along with the
    // nine permission bits. A regular file with st_mode 0100640 gives 0640, and a sticky folder
    // would give 01777 rather than 0777.
    return st.st_mode & 07777;
}

// ---------------------------------------------------------------------------------------------
// The programming library's images.

// A setup of one chain element read from `file`, writing `output`; null (the failure recorded)
// when the element cannot be made.
std::unique_ptr<PGMIO_CCF> setup_of(const std::string& folder, const std::string& file, const std::string& output,
                                    const std::string& device, PGMIO_FILE_OPTIONS& options, int scheme)
{
    // The setup receives the address of `options`, not a value. Both image makers declare their
    // options before the setup, so the options are destroyed after it; keep that order when adding
    // another conversion.
    auto setup = std::make_unique<PGMIO_CCF>(FIO_PATH(output), device, &options, 1, 1);
    // A raw allocation because create_chain_element() and add_chain_element() work with plain
    // pointers. On the failure path below this function deletes it; after add_chain_element() it
    // is no longer touched here.
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(file));
    FIO_PATH search(folder);
    if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(scheme), false,
                                                 false))
    {
        delete element;
        ADD_FAILURE() << "no chain element of " << file;
        return nullptr;
    }
    // From here on the element belongs to the setup as far as this function is concerned, so it
    // must not be deleted again. The page number and name that follow describe the one page that
    // the element is placed on.
    setup->add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    setup->set_page_number(0, 0);
    setup->set_page_user_name("Page_0", 0);
    return setup;
}

// An image for the engine: its S-record file, and the bytes it puts at `address` of the flash.
struct IMAGE
{
    // The two forms of one image: the engine programs `srec`, while the tests compare against
    // `bytes`, whose first byte belongs at flash offset `address`. Both have to come from the same
    // source, or a correct run would be judged against the wrong reference.
    std::string srec;
    std::uint32_t address = 0;
    std::string bytes;
};

// The HEX that the library wrote, from its address `hex_from` on, as the engine's S-record input
// and as the reference bytes, both by srec_cat, moved to the flash's offset `flash_offset`.
bool from_hex(const std::string& folder, const std::string& hex, std::uint32_t hex_from, std::uint32_t flash_offset,
              IMAGE& image)
{
    // Sized for the longest text each can hold: "0x" with 8 digits and the terminator is 11
    // characters, "-0x" with 16 digits and the terminator is 20, and "-0x" with 8 digits and the
    // terminator is 12.
    char from[16], shift[24], down[16];
    std::snprintf(from, sizeof from, "0x%X", hex_from);
    // Both operands are 32-bit unsigned, and the difference is negative when the image has to move
    // down, as for the on-chip flash whose window starts at UFM1. Widening before the subtraction
    // keeps the sign instead of wrapping around.
    const long long by = static_cast<long long>(flash_offset) - static_cast<long long>(hex_from);
    // The sign is written separately because %llX prints an unsigned magnitude. A move by -0x8000
    // becomes "-0x8000", and equal addresses give "0x0".
    std::snprintf(shift, sizeof shift, "%s0x%llX", by < 0 ? "-" : "", static_cast<unsigned long long>(by < 0 ? -by : by));
    // The reference file is moved down by hex_from rather than to the flash offset, so that the
    // first byte of image.bin is the first byte of the image and no leading gap has to be skipped
    // when it is read.
    std::snprintf(down, sizeof down, "-0x%X", hex_from);
    image.srec = folder + "/image.srec";
    image.address = flash_offset;
    const std::string srec_cat = outside_tool_path(OUTSIDE_TOOL::SREC_CAT);
    // srec_cat applies its filters from left to right, so the crop range is in the addresses of
    // the HEX file and the offset is added afterwards. Swapping the two would crop by flash
    // addresses and cut a different part. The crop end is exclusive.
    EXPECT_EQ(run({srec_cat, hex, "-I", "-crop", from, "0xFFFFFFFF", "-offset", shift, "-o", image.srec, "-Motorola",
                   "-Output_Block_Size", "32"}),
              0);
    // The same crop as above, so the reference covers exactly the bytes that the S-record carries,
    // but placed at 0.
    EXPECT_EQ(run({srec_cat, hex, "-I", "-crop", from, "0xFFFFFFFF", "-offset", down, "-o", folder + "/image.bin",
                   "-Binary"}),
              0);
    image.bytes = read_bytes(folder + "/image.bin");
    // The expectations above record a failing srec_cat but do not return, so the outcome is judged
    // again here from the files. As the case folder was emptied beforehand, a leftover of an
    // earlier run cannot stand in for a file that was not written.
    return !image.bytes.empty() && fs::exists(image.srec);
}

// The POF of a serial configuration device (active serial) configuring a design of TK2ZVST25,
// written as HEX from `hex_address` by a setup of the POF alone.
bool serial_configuration_image(const std::string& folder, const char* configuration_device,
                                std::uint32_t hex_address, IMAGE& image)
{
    // Collects what the library posts during the conversions, so that a step that fails can be
    // reported with the library's own words. The chain is: compiled image to SOF, SOF to POF, POF
    // to HEX, and from_hex() for the last step; each one reads the file that the one before wrote.
    MSG_TEST_CAPTURE capture;
    const ZUR_UROICE* fpga = ZUR_UROICE_INDEX::lookup_device("TK2ZVST25");
    // The return statements of this function use the comma operator: the failure and its text are
    // recorded first, then false is the value returned. It lets one statement do both in a
    // function that is not void, where ASSERT macros cannot be used.
    if (fpga == nullptr || constant_set(*fpga) == nullptr)
        return ADD_FAILURE() << "no TK2ZVST25 in the catalogue", false;
    // The seed is a constant, so the design's bytes are the same in every run and a failure can be
    // repeated. The constant set gives the size; the contents carry no meaning beyond being
    // uneven.
    const std::unique_ptr<PGMIO_BITFIELD> compiled = compiled_image(*constant_set(*fpga), 0x5EED0119u);
    const std::string sof = folder + "/design.sof";
    if (!PGMIO_POFIO(fpga, "sof").write_pof_file(FIO_PATH(sof), compiled.get(), fpga->get_name(), nullptr, nullptr,
                                                 nullptr, nullptr, 0, false, false, 0))
        return ADD_FAILURE() << joined(capture.messages()), false;

    // The first conversion: the SOF becomes a POF for the configuration device. setup_of() is
    // called with the device "NONE" here and the real one is set on the returned setup.
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    options.set_create_pof_file(true);
    options.set_configuration_eprom(configuration_device);
    std::unique_ptr<PGMIO_CCF> setup = setup_of(folder, sof, folder + "/design.pof", "NONE", options, 0);
    // setup_of() has already recorded why it failed, so only the result is passed on.
    if (!setup)
        return false;
    // Has to come before the conversion, since the setup was created for "NONE" and would
    // otherwise name no configuration device.
    setup->set_device(configuration_device);
    if (!PGMIO_F2P::convert_sram_files(*setup))
        return ADD_FAILURE() << joined(capture.messages()), false;

    // The second conversion reads the POF that the first one wrote, so it cannot be moved up. It
    // gets options of its own, leaving those of the first conversion as they were used.
    PGMIO_FILE_OPTIONS hex_options;
    hex_options.set_mode(PGMIO_CONFIG_SCHEME(7));
    // The address at which the HEX begins. For the 32 MiB board it is 0x1000000, which puts the
    // whole image above the first 16 MiB of the flash; the other serial boards use 0.
    hex_options.set_hex_start_address(hex_address);
    hex_options.set_hex_address_count_up(true);
    std::unique_ptr<PGMIO_CCF> hex_setup =
        setup_of(folder, folder + "/design.pof", folder + "/design_pof.hex", configuration_device, hex_options, 7);
    if (!hex_setup)
        return false;
    hex_setup->set_passive_prog_mode(PGMIO_CONFIG_SCHEME(7));
    hex_setup->set_pof_hex(true);
    if (!PGMIO_F2P::convert_sram_files(*hex_setup))
        return ADD_FAILURE() << joined(capture.messages()), false;
    // The same address serves as the start in the HEX and as the offset in the flash, so the
    // S-record keeps its addresses while the reference bytes still start at 0. With 0x1000000 the
    // crop begins at 0x1000000, the shift is "0x0" and the reference is moved by "-0x1000000".
    return from_hex(folder, folder + "/design_pof.hex", hex_address, hex_address, image);
}

// The POF of TK3QX8DA's on-chip flash (internal configuration) with user flash data, as HEX; its
// sectors from UFM1 on, where the flash's memory window starts.
bool onchip_image(const std::string& folder, IMAGE& image)
{
    MSG_TEST_CAPTURE capture;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device("TK3QX8DA");
    // Guards the lookup: without the device, constant_sets() would be handed a null reference. An
    // unknown device then fails in the same check as a device without constants.
    const std::vector<PGMIO_PCF_FILE_INFO*>* sets = device ? constant_sets(*device) : nullptr;
    // Two sets are required because both are used: the first sizes the compiled image, the second
    // holds the on-chip flash's block table. The size is tested before the second element is
    // touched, and the order of the conditions keeps it so.
    if (sets == nullptr || sets->size() != 2 || (*sets)[1]->get_internal_flash_constants() == nullptr)
        return ADD_FAILURE() << "no on-chip flash constants of TK3QX8DA", false;
    // get_block_info() fills in a size and an address for the block asked for. The sizes count
    // bits, as the division by 8 below shows. Of the two addresses only that of block 1 is used
    // later, as the point where the image for the engine begins.
    unsigned ufm1 = 0, ufm0 = 0, ufm1_address = 0, address = 0;
    (*sets)[1]->get_internal_flash_constants()->get_block_info(1, ufm1, ufm1_address);
    (*sets)[1]->get_internal_flash_constants()->get_block_info(2, ufm0, address);
    const std::uint32_t user_bits = ufm1 + ufm0;
    // compiled_image() builds an image with no user flash, since it passes 0 for that size. It
    // serves here as the source of the configuration bytes for the second image, which is created
    // with the user flash size included.
    const std::unique_ptr<PGMIO_BITFIELD> plain = compiled_image(*sets->front(), 0x5EED0119u);
    auto compiled = std::make_unique<PGMIO_BITFIELD>("e2e", plain->get_bit_size(), false, 0, false, user_bits, false,
                                                     sets->front()->get_n_options_bits());
    // Both images are created with the same bit size, so copying the first one's byte count fills
    // the second exactly. Only the configuration bytes are carried over; the user code and option
    // register are set on the new image further down.
    std::copy(plain->get_base_address(), plain->get_base_address() + plain->get_byte_size(),
              compiled->get_base_address());
    unsigned char* user = compiled->get_unvm_base_address();
    // A pattern in which neighbouring 256-byte pages differ. The term i * 7 alone would repeat
    // every 256 bytes; i / 251 adds a slow drift. Byte 0 is 0, byte 1 is 7, byte 251 is (1757 + 1)
    // mod 256 = 222, and byte 256 is 1 where the plain product would give 0 again. Data put one
    // page off is thereby noticed.
    for (std::uint32_t i = 0; i < user_bits / 8; ++i)
        user[i] = static_cast<unsigned char>(i * 7 + i / 251);
    compiled->set_unvm_available_bit_size(user_bits);
    compiled->set_prog_mode(PGMIO_CONFIG_SCHEME(15));
    // These two are registers of the image object and not part of the bytes copied above, so they
    // have to be set again for this image. The option value keeps bit 8 and leaves out bit 9,
    // unlike the 0x300 of compiled_image().
    compiled->set_jtag_user_code(0x0C0FFEE0u);
    compiled->set_option_reg(0x100u);
    const std::string sof = folder + "/design.sof";
    if (!PGMIO_POFIO(device, "sof").write_pof_file(FIO_PATH(sof), compiled.get(), device->get_name(), nullptr, nullptr,
                                                   nullptr, nullptr, 0, false, false, 0))
        return ADD_FAILURE() << joined(capture.messages()), false;

    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(14));
    options.set_create_pof_file(true);
    // The configuration memory named here is the device itself, because its flash is on the chip.
    // In the serial case this is the name of a separate configuration device.
    options.set_configuration_eprom(device->get_name());
    std::unique_ptr<PGMIO_CCF> setup = setup_of(folder, sof, folder + "/design.pof", device->get_name(), options, 14);
    if (!setup)
        return false;
    // Carries the internal configuration setting from the options to the setup before the
    // conversion reads it.
    setup->set_internal_configuration_option(options.get_internal_configuration_option());
    if (!PGMIO_F2P::convert_sram_files(*setup))
        return ADD_FAILURE() << joined(capture.messages()), false;

    // Unlike the serial case, neither a mode nor a start address is set, so the HEX carries the
    // addresses the library gives the on-chip sectors. from_hex() therefore has to be told where
    // UFM1 begins.
    PGMIO_FILE_OPTIONS hex_options;
    hex_options.set_hex_address_count_up(true);
    std::unique_ptr<PGMIO_CCF> hex_setup =
        setup_of(folder, folder + "/design.pof", folder + "/design_pof.hex", device->get_name(), hex_options, 14);
    if (!hex_setup)
        return false;
    hex_setup->set_pof_hex(true);
    if (!PGMIO_F2P::convert_sram_files(*hex_setup))
        return ADD_FAILURE() << joined(capture.messages()), false;
    // Starts at UFM1's address and moves it to flash offset 0, so anything the HEX holds below
    // that address is cropped away. This is the call for which the shift in from_hex() is negative
    // whenever UFM1 does not start at 0.
    return from_hex(folder, folder + "/design_pof.hex", ufm1_address, 0, image);
}

// A data file for a parallel flash: a program's bytes from offset 0x100, written as the
// debug link's S-record file.
bool data_image(const std::string& folder, std::uint32_t bytes, IMAGE& image)
{
    // Leaves the first 0x100 bytes of the flash outside the image. Cases further down depend on
    // that: held_while() programs a byte at 0x10, which the image never covers, so the byte tells
    // which of two runs was kept.
    image.address = 0x100;
    image.bytes.resize(bytes);
    // A fixed linear congruential sequence, taken from bits 16 to 23 because the low bits of such
    // a generator repeat after a few steps. From the seed 0x119 the first step gives x =
    // 0x32AC45DE, so the first byte is 0xAC.
    std::uint32_t x = 0x119u;
    for (char& c : image.bytes)
    {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    // MEMAREA writes the S-record here and the same class reads the flash back in the checks. The
    // bytes themselves stay in image.bytes, so the comparison does not rest on this file. A result
    // of 0 from write_file() means it was written.
    MEMAREA area;
    area.insert_data(image.address, image.bytes.data(), bytes);
    image.srec = folder + "/image.srec";
    return area.write_file(image.srec.c_str()) == 0;
}

// ---------------------------------------------------------------------------------------------
// The committed boards and how a user addresses their flash.
struct BOARD
{
    // The name serves three purposes: the .board file of that name is read, the case folder is
    // named after it, and googletest appends it to the test name. The last one limits it to
    // letters, digits and underscores, and two rows may not share one.
    const char* name;
    // The first entry also tells the tests what kind of flash it is: the slow-flash case looks for
    // "--zpds" at the front, so a kind switch has to stay ahead of the addresses.
    std::vector<std::string> flash;  // the kind switch, --base and --csr
    // In bytes. The read-back must have exactly this length, the size message is built from it,
    // and the contents file must be its header plus this many bytes.
    std::uint32_t device_size;
    // Selects the function that start() calls to make the image. The values say nothing about the
    // board itself.
    enum
    {
        DATA,
        ZPDS64_POF,
        ZPDS64_POF_HIGH,  // a ZPDS64's POF from 16 MiB up: 4-byte addresses
        ZPDS64_POF_ON_ZPDQ,
        ONCHIP_POF
    } image;
    // The same board with a flash identifier that the override data does not describe: the
    // description's changed lines, the override file's text, and the line the run posts.
    std::vector<std::pair<std::string, std::string>> foreign_flash;
    const char* override_text;
    const char* not_identified;
    // What a run on a cable that stops answering ends with: the failed step's result and line.
    int timed_out_result;
    // Only part of the message is given, since it is searched for as a substring; the offset that
    // follows "Erase failed at offset" need not be known here.
    const char* timed_out_line;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of BOARD.
// Without it a failing case would show the raw bytes of the row instead of its name.
void PrintTo(const BOARD& board, std::ostream* out)
{
    *out << board.name;
}

// Rows are aggregates, so values follow the order of the fields. Each override describes the
// original identifier while foreign_flash changes it, so the lookup finds nothing; the CFI rows
// also turn the query off. The sizes agree with device_size: CFI entry 0x27 is a power of two, so
// 0x13 means 0x80000 and 0x14 means 0x100000, doubled for the paired parts; 65536 x 256 is
// 0x1000000 and 65536 x 512 is 0x2000000.
const BOARD k_boards[] = {
    {"kivo2_cfi_x8", {"--base=0x01000000"}, 0x80000, BOARD::DATA,
     {{"device = 0x22C4", "device = 0x22C5\nquery = no"}}, "[FLASH-01-C4]\nCFI[0x27]=0x13\n",
     "No CFI table found at address 0x01000000", 4, "Program failed"},
    {"kivo2_cfi_x16", {"--base=0x01000000"}, 0x100000, BOARD::DATA,
     {{"device = 0x227E", "device = 0x2201\nquery = no"}}, "[FLASH-0001-227E]\nCFI[0x27]=0x14\n",
     "No CFI table found at address 0x01000000", 4, "Program failed"},
    {"kivo2_cfi_paired", {"--base=0x01000000"}, 0x200000, BOARD::DATA,
     {{"device = 0x8918", "device = 0x8919\nquery = no"}}, "[FLASH-00890089-89188918]\nCFI[0x27]=0x14\n",
     "No CFI table found at address 0x01000000", 4, "Program failed"},
    {"kivo2_zpds16", {"--zpds", "--base=0x00030000"}, 0x1000000, BOARD::ZPDS64_POF,
     {{"identifier = 0x20BA18", "identifier = 0xC22018"}}, "[ZPDS-20BA18]\nsector_size=65536\nsector_count=256\n",
     "No ZPDS layout data - looking for section [ZPDS-C22018]", -1, "Erase failed at offset"},
    {"kivo2_zpds32", {"--zpds", "--base=0x00030000"}, 0x2000000, BOARD::ZPDS64_POF_HIGH,
     {{"identifier = 0x20BA19", "identifier = 0xC22019"}}, "[ZPDS-20BA19]\nsector_size=65536\nsector_count=512\n",
     "No ZPDS layout data - looking for section [ZPDS-C22019]", -1, "Erase failed at offset"},
    {"kivo2_zpdq", {"--zpdq", "--base=0x04000000", "--csr=0x00030000"}, 0x800000, BOARD::ZPDS64_POF_ON_ZPDQ,
     {{"identifier = 0x20BB17", "identifier = 0x20BB37"}}, "[ZPDQ-17]\nsector_count=128\n",
     "No ZPDQ layout data - looking for section [ZPDQ-37]", 4, "Program failed"},
    {"kivo2_onchip", {"--onchip", "--base=0x00100000", "--csr=0x00030000"}, 901120, BOARD::ONCHIP_POF,
     {{"chain = 0x002B00DD", "chain = 0x0FFFF0FF"}}, "", "Failed to identify device", 4,
     "Erase failed at offset"},
};

// One instance is made per test and board. start() has to succeed before anything else is used,
// since it fills the folder, the description and the image that command(), describe() and
// expect_flash_holds_image() work with. The tests return at once when it answers false.
class E2eFlashProgrammer : public ::testing::TestWithParam<BOARD>
{
protected:
    // The case's folder with its own copy of the committed board (so that what it programs
    // stays with the case), and the image for the board's flash.
    bool start(const std::string& case_name)
    {
        // The images go through srec_cat, so without the tool there is nothing to program and the
        // caller returns without having run the engine.
        if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the images cannot be made"))
            return false;
        const BOARD& board = GetParam();
        folder = nandrel_case_folder(std::string(board.name) + "_" + case_name);
        // Kept in memory unchanged for the whole test. Every altered description is built from
        // this copy and not from the file, so that changes of one step do not pile up in the next.
        committed = read_bytes(std::string(E2E_BOARD_DIR) + "/" + board.name + ".board");
        EXPECT_FALSE(committed.empty()) << "the build did not place board " << board.name;
        description = folder + "/" + board.name + ".board";
        write_text(description, committed);
        bool made = false;
        switch (board.image)
        {
        // A little more than half the flash, and no round number, so the image ends in the middle
        // of a block. For the 0x80000 board that is 0x41234 bytes, from 0x100 up to 0x41334.
        case BOARD::DATA: made = data_image(folder, board.device_size / 2 + 0x1234, image); break;
        case BOARD::ZPDS64_POF: made = serial_configuration_image(folder, "ZPDS64", 0, image); break;
        // The one image that starts at 16 MiB, in a part of 32 MiB. The part's lower half stays
        // outside the image.
        case BOARD::ZPDS64_POF_HIGH: made = serial_configuration_image(folder, "ZPDS64", 0x1000000, image); break;
        case BOARD::ZPDS64_POF_ON_ZPDQ: made = serial_configuration_image(folder, "ZPDS64", 0, image); break;
        case BOARD::ONCHIP_POF: made = onchip_image(folder, image); break;
        }
        EXPECT_TRUE(made);
        // The makers can record failures through EXPECT and still return true, so HasFailure() is
        // asked as well. A test body therefore does not run on an image that was only partly made.
        return made && !HasFailure();
    }

    // A command line on this case's copy of the board: the flash's switches, then `more`.
    std::vector<std::string> command(const std::vector<std::string>& more) const
    {
        // Options come before input files only by habit of the callers; program() takes arguments
        // in any order. The cable is the path of the case's own description, which is why the
        // contents file appears in the case's folder.
        std::vector<std::string> line = {"--cable=" + description};
        line.insert(line.end(), GetParam().flash.begin(), GetParam().flash.end());
        line.insert(line.end(), more.begin(), more.end());
        return line;
    }

    // The board's description with `fault` added to its [board] section.
    void describe(const std::string& fault)
    {
        // Starts from the committed text each time, so a call replaces the fault of the previous
        // one, and describe("") restores the board.
        std::string text = committed;
        // "[board]" and its line end are 8 characters, so the fault lands on the first line after
        // the heading. It has to end with a line end of its own, or it would run into the entry
        // that follows.
        text.insert(text.find("[board]\n") + 8, fault);
        write_text(description, text);
    }

    // The whole flash read back through the engine, compared with the image at its address.
    void expect_flash_holds_image()
    {
        // Checks the flash in two independent ways: through an engine read, then in the contents
        // file directly. An error that the engine makes alike when writing and when reading is
        // caught by the second. The ASSERT macros leave this function only, and the calling test
        // goes on.
        const std::string back = folder + "/read_back.srec";
        // No --read-area is given, and the size check below expects such a read to cover the whole
        // device.
        const RUN read = program(command({"--read=" + back}));
        ASSERT_EQ(read.result, 0) << read.messages;
        MEMAREA area;
        ASSERT_EQ(area.read_file(back.c_str()), 0);
        std::string flash;
        for (const MEMAREA::RUN& r : area)
        {
            // Each run of data must begin where the bytes collected so far end, and the first one
            // at 0. If 0x100 bytes are collected, the next address must be 0x100. Without this
            // check a hole would shift everything after it and the comparison would look at the
            // wrong places.
            ASSERT_EQ(r.get_address(), flash.size()) << "the read-back file has a gap";
            flash.append(reinterpret_cast<const char*>(r.get_data()), r.get_length());
        }
        ASSERT_EQ(flash.size(), GetParam().device_size);
        // Guards the comparison: std::string::compare() throws when its start lies past the end,
        // and cuts the length short when the range runs over.
        ASSERT_LE(image.address + image.bytes.size(), flash.size());
        // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so that a mismatch does not
        // print megabytes of binary data.
        EXPECT_TRUE(flash.compare(image.address, image.bytes.size(), image.bytes) == 0)
            << "the flash does not hold the image at 0x" << std::hex << image.address;

        // What the board keeps, read here as its format says, apart from the engine's way back:
        // a header that names the board's description, then the flash.
        const std::string identity = fs::canonical(description).string();
        // The path is preceded by its length, so its end is known without relying on the
        // characters in it. A description at /tmp/x.board gives "board 12 /tmp/x.board". The path
        // is the canonical one, with links resolved, so the test has to resolve it in the same
        // way.
        const std::string header =
            "RUNCORREL BOARD CONTENTS 2\nboard " + std::to_string(identity.size()) + " " + identity + "\n";
        const std::string kept = read_bytes(folder + "/" + GetParam().name + ".contents");
        // An exact size: header and flash with nothing between or after them. It also makes the
        // two comparisons below stay within the file.
        ASSERT_EQ(kept.size(), header.size() + GetParam().device_size);
        ASSERT_EQ(kept.compare(0, header.size(), header), 0);
        // Flash offsets in this file are shifted by the header's length, so the image is looked
        // for at header.size() + image.address.
        EXPECT_TRUE(kept.compare(header.size() + image.address, image.bytes.size(), image.bytes) == 0)
            << "the board's contents file does not hold the image at 0x" << std::hex << image.address;
    }

    std::string folder, committed, description;
    // Filled in by start() and read-only from then on; the failure cases also borrow some of its
    // bytes for a file of their own.
    IMAGE image;
};

// The image programmed and verified, read back whole; a second run finds nothing to change and
// touches no block; the board keeps what was programmed in its contents file.
TEST_P(E2eFlashProgrammer, ProgramsVerifiesReadsBackAndSkipsWhatIsDone)
{
    // False means either that srec_cat is not there or that start() has recorded a failure; in
    // both cases there is nothing left to check.
    if (!start("program"))
        return;
    const RUN first = program(command({"--program", "--verify", image.srec}));
    ASSERT_EQ(first.result, 0) << first.messages;
    // The command line names neither device nor instance, so this line shows what the engine chose
    // for itself.
    EXPECT_TRUE(has(first, "Using cable \"" + description + "\", device 1, instance 0x00")) << first.messages;
    // Which of the two lines appears depends on how the run verified, and both count as a
    // verification that succeeded.
    EXPECT_TRUE(has(first, "Device contents checksummed OK") || has(first, "Verified ")) << first.messages;
    EXPECT_TRUE(fs::exists(folder + "/" + GetParam().name + ".contents"));
    expect_flash_holds_image();

    // Names the device that the first run picked by default, so the two runs must land on the same
    // flash for it to find nothing to do.
    const RUN second = program(command({"--device=1", "--program", "--verify", image.srec}));
    ASSERT_EQ(second.result, 0) << second.messages;
    EXPECT_TRUE(has(second, "Erase not required")) << second.messages;
    EXPECT_TRUE(has(second, "No change to device contents")) << second.messages;
    // The verify asked for runs on an unchanged flash too.
    EXPECT_TRUE(has(second, "Verifying ")) << second.messages;
    EXPECT_TRUE(has(second, "Verified ")) << second.messages;
    // The first run erased and programmed in this same process, so a count of 0 can only hold if
    // it speaks of the latest run. Read it before another program() call.
    EXPECT_EQ(runcorrel_test_flash_operations(), 0u) << "the second run erased or programmed";

    // With the whole flash to erase, the blocks that already hold their bytes stay as they are.
    const RUN again = program(command({"--erase-all", "--program", "--verify", image.srec}));
    ASSERT_EQ(again.result, 0) << again.messages;
    // Rewriting with --erase-all must leave the same contents as the first run, both through the
    // engine and in the contents file.
    expect_flash_holds_image();
}

// Runs that fail, each with its line and code, and then a complete run: the flash holds the
// whole image, also where the stopped run left it half done.
TEST_P(E2eFlashProgrammer, FailuresThenACompleteRun)
{
    if (!start("failures"))
        return;
    const BOARD& board = GetParam();
    char size_line[96];
    // %X prints upper-case digits without padding, so the on-chip flash of 901120 bytes is
    // expected as "device size = 0xDC000" and the smallest parallel one as "device size =
    // 0x80000".
    std::snprintf(size_line, sizeof size_line, "Input file is too large to fit (device size = 0x%X)", board.device_size);

    // An image one byte larger than the flash.
    {
        // The last of these bytes has the address device_size, which is the first one past the
        // end, so this is the smallest image starting at 0 that cannot fit.
        MEMAREA big;
        const std::string bytes(board.device_size + 1, '\x5A');
        big.insert_data(0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_EQ(big.write_file((folder + "/too_large.srec").c_str()), 0);
        const RUN run = program(command({"--program", folder + "/too_large.srec"}));
        EXPECT_EQ(run.result, 8) << run.messages;
        EXPECT_TRUE(has(run, size_line)) << run.messages;
    }
    // A file for the flash after this one in the processor's address space.
    {
        MEMAREA other;
        // Only 0x100 bytes, but the first already lies past the end of the flash. Together with
        // the file above this shows that the limit applies to the end address and not to the
        // amount of data.
        other.insert_data(board.device_size, image.bytes.data(), 0x100);
        ASSERT_EQ(other.write_file((folder + "/other_flash.srec").c_str()), 0);
        const RUN run = program(command({"--program", "--verify", folder + "/other_flash.srec"}));
        EXPECT_EQ(run.result, 8) << run.messages;
        EXPECT_TRUE(has(run, size_line)) << run.messages;
    }
    // A flash whose identifier the override data does not describe.
    {
        std::string text = committed;
        // Each `from` has to occur in the committed description. If find() returned npos,
        // replace() would throw std::out_of_range, so a changed board file shows up here rather
        // than as a run on an unaltered board.
        for (const auto& [from, to] : board.foreign_flash)
            text.replace(text.find(from), from.size(), to);
        write_text(description, text);
        // The override describes the identifier the board had before the replacement, so it is
        // read and yet holds nothing for the part found. For the on-chip board the text is empty,
        // since there the device itself is not recognised.
        write_text(folder + "/override.ini", board.override_text);
        const RUN run = program(command({"--override=" + folder + "/override.ini", "--program", image.srec}));
        EXPECT_EQ(run.result, 8) << run.messages;
        EXPECT_TRUE(has(run, board.not_identified)) << run.messages;
    }
    // A cable that stops answering: from the fifth monitor command on nothing finishes.
    {
        // describe() works from the committed text, so this also takes back the foreign identifier
        // written just before.
        describe("stall_command = 5\n");
        const RUN run = program(command({"--program", image.srec}));
        // The code depends on the step that meets the silence: the serial boards expect -1 at the
        // erase, the others 4. Both values and the lines come from the row.
        EXPECT_EQ(run.result, board.timed_out_result) << run.messages;
        EXPECT_TRUE(has(run, board.timed_out_line)) << run.messages;
    }
    // The user stops the run halfway: at the third flash operation.
    {
        // Replaces the stalled cable by an interruption, so the run gets as far as two flash
        // operations and is stopped at the third.
        describe("interrupt_at_operation = 3\n");
        const RUN run = program(command({"--program", "--verify", image.srec}));
        EXPECT_EQ(run.result, 127) << run.messages;
        EXPECT_TRUE(has(run, "cancelled")) << run.messages;
    }
    // Then a complete run.
    describe("");
    // The contents file still holds what the interrupted run left, so this run starts from a
    // partly changed flash and must not take a half-done block for a finished one.
    const RUN run = program(command({"--program", "--verify", image.srec}));
    ASSERT_EQ(run.result, 0) << run.messages;
    expect_flash_holds_image();
}

// A flash that takes longer than the debug link waits for one command: an erase of 30 s, and
// on a serial flash a page of 11 s.  A run over a flash of zeros fails at the erase or the program, as the failed
// step (never as a System ID mismatch, a verify mismatch or a success), and a later run on the
// same flash at its own pace completes.
TEST_P(E2eFlashProgrammer, FlashSlowerThanTheCommandTimeoutFailsWhereItHappens)
{
    if (!start("slow_flash"))
        return;
    // The flash holds zeros: every block of the image needs erasing.
    const std::string identity = fs::canonical(description).string();
    // Written by hand in the board's own format, so the header has to match what the engine
    // expects: the same identity text and its length, then exactly device_size bytes. Zeros are
    // the hard case for a flash, as programming clears bits and only an erase sets them again.
    write_text(folder + "/" + GetParam().name + ".contents",
               "RUNCORREL BOARD CONTENTS 2\nboard " + std::to_string(identity.size()) + " " + identity + "\n" +
                   std::string(GetParam().device_size, '\0'));
    // Selected by the first switch of the row, so it holds for the two "--zpds" boards and not for
    // the "--zpdq" one.
    const bool serial = GetParam().flash.front() == "--zpds";
    struct ROW
    {
        const char* line;
        int result;
        const char* failure;
    };
    // The times are in microseconds: 30000000 is 30 s and 11000000 is 11 s. The erase row applies
    // to all boards, the program row is added for the serial ones only.
    std::vector<ROW> rows = {{"erase_us = 30000000", serial ? -1 : 4, "Erase failed at offset"}};
    if (serial)
        rows.push_back({"program_us = 11000000", 4, "Program failed"});
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.line);
        // Again from the committed text, so one row slows one operation and the other keeps its
        // usual time.
        std::string text = committed;
        // The key is what stands before the first space: "erase_us = 30000000" gives "erase_us".
        const std::string key = std::string(row.line).substr(0, std::string(row.line).find(' '));
        // Searching from the preceding line end finds the key only at the start of a line, and the
        // + 1 steps over that line end to the key itself.
        const std::size_t at = text.find("\n" + key + " = ") + 1;
        // When find() fails, npos + 1 wraps around to 0, so that is the value to compare with. A
        // genuine hit cannot be 0, because at least the line end lies before it.
        ASSERT_NE(at, std::string::npos + 1);
        // Replaces up to the line end without including it, so the following entry stays on a line
        // of its own.
        text.replace(at, text.find('\n', at) - at, row.line);
        write_text(description, text);
        const RUN run = program(command({"--program", "--verify", image.srec}));
        EXPECT_EQ(run.result, row.result) << run.messages;
        EXPECT_TRUE(has(run, row.failure)) << run.messages;
        // A slow flash must not be reported as wrong contents; the failure has to name the step
        // that ran out of time.
        EXPECT_FALSE(has(run, "Failed to verify")) << run.messages;
    }
    describe("");
    // The contents file now holds whatever the failed runs left of the zeros, and the same flash
    // must take the image once the delays are gone.
    const RUN run = program(command({"--program", "--verify", image.srec}));
    ASSERT_EQ(run.result, 0) << run.messages;
    expect_flash_holds_image();
}

// The generator gives each case the board's name as its suffix, so a single board can be picked
// with a test filter such as one ending in kivo2_zpdq.
INSTANTIATE_TEST_SUITE_P(Boards, E2eFlashProgrammer, ::testing::ValuesIn(k_boards),
                         [](const ::testing::TestParamInfo<BOARD>& info) { return std::string(info.param.name); });

// A committed board chosen by its name alone: the engine reaches it in the build's data places.
TEST(E2eFlashProgrammerBoards, CommittedBoardIsChosenByItsName)
{
    const std::string folder = nandrel_case_folder("by_name");
    // Only the parent folder exists; the run has to make the state folder itself. Pointing the
    // variable into the case folder keeps the state of a board chosen by name out of the user's
    // own places.
    ASSERT_EQ(::setenv("TORVANE_BOARD_STATE", (folder + "/state").c_str(), 1), 0);
    // The cable is a bare name without a slash or extension, so the engine has to look the
    // description up. Reading 0x100 bytes is enough to show that the board was opened.
    const RUN run = program({"--cable=kivo2_cfi_x8", "--base=0x01000000", "--read=" + folder + "/head.srec",
                             "--read-area=0+0x100"});
    ASSERT_EQ(run.result, 0) << run.messages;
    EXPECT_TRUE(has(run, "Using cable \"kivo2_cfi_x8\", device 1, instance 0x00")) << run.messages;
    // An unknown name must end with the engine's ordinary message about cables and the code 8, not
    // with a file error.
    const RUN unknown = program({"--cable=kivo2_no_such_board", "--base=0x01000000", "--read=" + folder + "/x.srec"});
    EXPECT_EQ(unknown.result, 8);
    EXPECT_TRUE(has(unknown, "There are no JTAG cables available which match the values specified.")) << unknown.messages;
}

// A run's result and lines, sent by a child process through a pipe, and read back by its parent.
void send_run(int fd, const RUN& run)
{
    // The number goes first and the messages after the first line end, because digits cannot
    // contain a line end while the messages have many. received_run() undoes exactly this form.
    const std::string text = std::to_string(run.result) + "\n" + run.messages;
    // A write to a pipe may take fewer bytes than asked for, so the loop continues from what was
    // accepted. An error or a result of 0 ends it, and the parent then receives a shortened text.
    for (std::size_t done = 0; done < text.size();)
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
}

RUN received_run(const std::string& text)
{
    // Splits at the first line end: "4\nProgram failed\n" becomes the result 4 with the text
    // "Program failed\n". A text without a line end means the child ended before it sent its
    // result, and comes back as -1 with whatever did arrive.
    const std::size_t eol = text.find('\n');
    return {eol == std::string::npos ? -1 : std::atoi(text.substr(0, eol).c_str()),
            eol == std::string::npos ? text : text.substr(eol + 1)};
}

// Runs the command line in a child process given `seconds` to end, and hands back its result and
// what it posted and printed (standard error too).  A run still going by then is killed and
// comes back as result -2: a run that waits for ever fails its check instead of hanging the test.
RUN program_within(unsigned seconds, const std::vector<std::string>& command_line)
{
    // The child sends one message when its run is over, and the parent waits for it up to the
    // deadline. Running in a child is what makes the limit possible, since a call blocked in this
    // process could not be stopped from outside.
    int channel[2];
    if (::pipe(channel) != 0)
        return {-1, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        ::testing::internal::CaptureStderr();
        // Standard error is captured around program() because program() itself collects only
        // posted messages and standard output. The child leaves through _exit(), which skips the
        // exit handlers and buffered output it inherited from the test process.
        RUN run = program(command_line);
        run.messages += ::testing::internal::GetCapturedStderr();
        send_run(channel[1], run);
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent has just closed its own copy of the writing end. While any copy is open, read()
    // does not report the end of the data, so without that close a finished child would look like
    // one still running.
    std::string text;
    // The steady clock is not moved by changes of the system time, so the limit stays the number
    // of seconds asked for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ended = false;
    // When fork() fails the loop is skipped, `ended` stays false and the call returns -2 like a
    // run that took too long.
    while (child > 0 && std::chrono::steady_clock::now() < deadline)
    {
        // Waits at most 100 ms at a time, so that the deadline is looked at about ten times a
        // second even while the child sends nothing.
        pollfd wait = {channel[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        // The end of the data means the child closed its end, normally by exiting. The data are
        // read as they come rather than after the exit, because a child with more text than the
        // pipe holds would wait for a reader.
        if (n <= 0)
        {
            ended = true;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    // Only a child that has not ended is killed. SIGKILL cannot be caught or ignored, so the wait
    // below returns even for a run that is stuck.
    if (child > 0 && !ended)
        ::kill(child, SIGKILL);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    // Returns -2, a value distinct from the -1 of an unreadable answer and from the engine's codes
    // expected in these tests, so a check against any real code fails with this text.
    if (!ended)
        return {-2, "the run did not end within " + std::to_string(seconds) + " s"};
    return received_run(text);
}

// One row of a table of runs: what it shows, and the runs that show it.
struct CHECK
{
    const char* what;
    // A std::function, since the checks are lambdas that capture the test's folder, image and
    // helpers by reference. They must run while those variables exist, which the loop at the end
    // of the same test ensures.
    std::function<void()> check;
};

// A process that holds the board through `cable` while `meanwhile` runs; with `change`, it
// programs a byte first (the x8 part's command set 2).  What its session's close answered: '0',
// or '-' for a failure.
char held_while(const std::string& cable, bool change, const std::function<void()>& meanwhile)
{
    // Three pipes, one per signal: `held` carries 'y' or 'n' once the child has tried to open the
    // board, `done` tells the child to let go by being closed, and `closed` brings back what
    // closing the session answered. The order of these signals guarantees that `meanwhile` runs
    // strictly between opening and closing.
    int held[2], done[2], closed[2];
    // The bitwise operator has no short circuit, so all three pipes are made before the test, and
    // the combined value is 0 only when each call succeeded.
    EXPECT_EQ(::pipe(held) | ::pipe(done) | ::pipe(closed), 0);
    const pid_t child = ::fork();
    if (child == 0)
    {
        KIVO2DEBUG session(cable.c_str(), -1, -1);
        int detail = 0;
        // Entering debug mode is tried only when the open succeeded. The result travels through
        // `ok`, since an expectation failing in the child would not reach the parent's test.
        bool ok = session.open_internal("other front end", detail, false) == 0 &&
                  session.reset_and_enter_debug_mode() == 0;
        // Command set 2 on the x8 part: unlock, program, then the byte at offset 0x10.
        for (const auto& [address, byte] : std::vector<std::pair<std::uint32_t, std::uint8_t>>{
                 {0xAAA, 0xAA}, {0x555, 0x55}, {0xAAA, 0xA0}, {0x10, 0x5A}})
            ok = ok && (!change || session.write_memory(0x01000000 + address, &byte, 1, 0) == 0);
        // Sent in the failing case as well, so that the parent does not wait for a child that
        // never got the board.
        const char opened = ok ? 'y' : 'n';
        char ignored = 0;
        const bool told = ::write(held[1], &opened, 1) == 1;
        ::close(done[1]);
        // Waits for the end of the data on `done`, which comes when the parent closes its end. The
        // child closed its own inherited copy of the writing end just above; had it kept that, it
        // would hold the pipe open itself and wait for ever. For the same reason `meanwhile` must
        // not leave a process behind that inherited it.
        while (told && ::read(done[0], &ignored, 1) > 0)
        {
        }
        // The answer of close() is what the callers are interested in: '0' when the board's
        // contents were kept, '-' when saving was refused. An explicit call is needed, as a
        // destructor could not report it.
        const char result = session.close() == 0 ? '0' : '-';
        ::_exit(::write(closed[1], &result, 1) == 1 ? 0 : 1);
    }
    ::close(held[1]);
    ::close(done[0]);
    ::close(closed[1]);
    char opened = 0;
    // Blocks until the child holds the board. The parent closed its copy of the writing end, so a
    // child that dies early makes read() return 0 and the expectation fail instead of hanging.
    EXPECT_EQ(::read(held[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'y');
    meanwhile();
    ::close(done[1]);
    // Closing `done` on the line above released the child, so the answer arrives only after its
    // session was closed. If the child sends nothing, `result` stays 0 and matches neither of the
    // two expected characters.
    char result = 0;
    EXPECT_EQ(::read(closed[0], &result, 1), 1);
    ::close(held[0]);
    ::close(closed[0]);
    int status = 0;
    // Reaps the child, which also makes sure that its lock is gone when the function returns;
    // callers start the next run on the same board right away.
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return result;
}

// Runs that must not report what did not happen, nor do work twice, each on a committed board
// chosen by name with its state in the case's folder.
TEST(E2eFlashProgrammerBoards, RunsEndAsTheyReport)
{
    const std::string folder = nandrel_case_folder("ends");
    IMAGE image;
    // 0x3000 bytes from 0x100, so the image ends before 0x3100. It is kept small because it is
    // programmed many times.
    ASSERT_TRUE(data_image(folder, 0x3000, image));
    const std::vector<std::string> board = {"--cable=kivo2_cfi_x8", "--base=0x01000000"};
    // Captures `board` alone by reference and copies it for every command line, so the base
    // arguments are never changed.
    const auto with = [&board](const std::vector<std::string>& more) {
        std::vector<std::string> line = board;
        line.insert(line.end(), more.begin(), more.end());
        return line;
    };
    // Sets the folder by name without making it, because several rows are about how the engine
    // makes it. ASSERT returns from this lambda only, so the row that called it continues.
    const auto state = [&folder](const std::string& name) {
        ASSERT_EQ(::setenv("TORVANE_BOARD_STATE", (folder + "/" + name).c_str(), 1), 0);
    };
    const auto mode = mode_of;
    // Each row sets a state folder of its own and so starts from an untouched board, although all
    // of them use the same committed one.
    const CHECK rows[] = {
        {"a board whose state cannot be written is refused before anything is touched",
         [&] {
             // A regular file where a folder is needed makes the path impossible for any user, the
             // superuser included. A folder without write permission would not stop a test run as
             // root.
             write_text(folder + "/a_file", "");
             state("a_file/state");
             const RUN run = program(with({"--program", "--verify", image.srec}));
             EXPECT_EQ(run.result, 8) << run.messages;
             EXPECT_TRUE(has(run, "Can't write board contents")) << run.messages;
             EXPECT_FALSE(has(run, "There is a problem with the JTAG chain")) << "the cause is told already";
             // The refusal has to come before the first flash operation, so that the user is not
             // left with work that cannot be kept.
             EXPECT_EQ(runcorrel_test_flash_operations(), 0u);
         }},
        {"a run whose contents could not be saved fails, and so does the next verification",
         [&] {
             state("unsaved");
             // Makes the replacement of the contents file fail at its rename, and is unset right
             // after the one run it is meant for. The verification below then runs under normal
             // conditions.
             ASSERT_EQ(::setenv("TORVANE_FILE_REPLACE_FAIL", "rename", 1), 0);
             const RUN run = program(with({"--program", "--verify", image.srec}));
             ::unsetenv("TORVANE_FILE_REPLACE_FAIL");
             // The flash was programmed, yet the run must fail: its work is not on disk and a
             // caller must not be told otherwise.
             EXPECT_EQ(run.result, 4) << run.messages;
             EXPECT_TRUE(has(run, "Can't write board contents")) << run.messages;
             // Reads the board as it was saved, that is without the image, so it has to find a
             // difference and answer 4.
             const RUN verify = program(with({"--verify", image.srec}));
             EXPECT_EQ(verify.result, 4) << verify.messages;
         }},
        {"a board that another process holds is refused like a held processor",
         [&] {
             state("shared");
             // The holder changes nothing, so what its close answers is of no interest here and
             // the return value is dropped.
             held_while("kivo2_cfi_x8", false, [&] {
                 const RUN run = program(with({"--program", "--verify", image.srec}));
                 EXPECT_EQ(run.result, 4) << run.messages;
                 EXPECT_TRUE(has(run, "Another application is using the target processor")) << run.messages;
             });
             // The same command succeeds once the holder is gone, which shows that the refusal
             // came from the lock and left nothing behind.
             const RUN after = program(with({"--program", "--verify", image.srec}));
             EXPECT_EQ(after.result, 0) << after.messages;
         }},
        {"a state folder is made private however its path names it",
         [&] {
             // Three spellings of a state path: with a slash at the end, with "/." at the end, and
             // plain. In the first two the last component is empty or a dot, so code that acts on
             // the last component as written would miss the folder.
             for (const std::string& named : {std::string("slash/"), std::string("dot/."), std::string("plain")})
             {
                 SCOPED_TRACE(named);
                 state(named);
                 const RUN run = program(with({"--program", image.srec}));
                 EXPECT_EQ(run.result, 0) << run.messages;
                 EXPECT_EQ(mode(folder + "/" + named), 0700u);
             }
             ::unsetenv("TORVANE_BOARD_STATE");
         }},
        {"a device that never ends, as input, is refused without being read",
         [&] {
             state("endless");
             // /dev/zero can be opened and read without end, so a reader that waits for the end of
             // the file would not return. The run gets 60 s; were it to read, the result would be
             // -2 instead of the expected 2.
             ASSERT_EQ(::symlink("/dev/zero", (folder + "/endless.srec").c_str()), 0);
             const RUN run = program_within(60, with({"--program", folder + "/endless.srec"}));
             EXPECT_EQ(run.result, 2) << run.messages;
             EXPECT_TRUE(has(run, "S-record file " + folder + "/endless.srec: it is not a regular file")) << run.messages;
         }},
        {"input files with data at one address are refused as one file's would be",
         [&] {
             state("overlap");
             MEMAREA other;
             // Two bytes at 0x110, inside the image's range from 0x100 to 0x3100. Each file is
             // valid by itself, so the refusal can only come from seeing both.
             other.insert_data(image.address + 0x10, "\x01\x02", 2);
             ASSERT_EQ(other.write_file((folder + "/other.srec").c_str()), 0);
             const RUN run = program(with({"--program", image.srec, folder + "/other.srec"}));
             // The first file is accepted and the second one refused while the inputs are taken
             // in, so execute() is not reached.
             EXPECT_EQ(run.result, 3) << run.messages;
             EXPECT_TRUE(has(run, "repeats an address of an earlier file")) << run.messages;
         }},
        {"a read-back file takes its mode from the umask, or keeps the one of the file it replaces",
         [&] {
             state("modes");
             // With 027 a new file gets 0666 & ~027 = 0640, a value that the modes given to the
             // other two files differ from. The previous mask is put back before the modes are
             // checked, since the umask belongs to the whole process.
             const mode_t old_mask = ::umask(027);
             const std::string fresh = folder + "/fresh.srec", kept = folder + "/kept.srec",
                               target = folder + "/target.srec", link = folder + "/link.srec";
             // The two existing files get their modes through chmod() after being written, because
             // chmod() is not affected by the umask while creation is.
             write_text(kept, "");
             write_text(target, "");
             ::chmod(kept.c_str(), 0664);
             ::chmod(target.c_str(), 0604);
             // The target is given relative to the link's own folder, not to the working folder of
             // the process.
             ASSERT_EQ(::symlink("target.srec", link.c_str()), 0);
             for (const std::string& file : {fresh, kept, link})
             {
                 const RUN run = program(with({"--read=" + file, "--read-area=0+0x100"}));
                 EXPECT_EQ(run.result, 0) << run.messages;
             }
             ::umask(old_mask);
             EXPECT_EQ(mode(fresh), 0640u);
             EXPECT_EQ(mode(kept), 0664u);
             // Reading back through the link must rewrite the file behind it with its mode 0604
             // intact; the next checks make sure that the link is still a link and that the data
             // went to its target.
             EXPECT_EQ(mode(target), 0604u);
             EXPECT_TRUE(fs::is_symlink(link));
             EXPECT_FALSE(read_bytes(target).empty());
         }},
        {"a rerun that changed nothing still verifies the image when asked to",
         [&] {
             state("rerun");
             const RUN first = program(with({"--program", "--verify", image.srec}));
             ASSERT_EQ(first.result, 0) << first.messages;
             const RUN again = program(with({"--program", "--verify", image.srec}));
             ASSERT_EQ(again.result, 0) << again.messages;
             EXPECT_TRUE(has(again, "No change to device contents")) << again.messages;
             // The address is the image's 0x100 in eight digits. Both runs must show it, so the
             // second one did verify although it programmed nothing.
             EXPECT_TRUE(has(again, "Verifying 00000100")) << again.messages;
             EXPECT_TRUE(has(first, "Verifying 00000100")) << first.messages;
             // What the runs programmed is kept in the state folder, not in the build's data.
             EXPECT_TRUE(fs::exists(folder + "/rerun/kivo2_cfi_x8.contents"));
             // The board was chosen by name from the build's data folder, and its contents must
             // not appear beside the committed description, where they would carry over into other
             // tests.
             EXPECT_FALSE(fs::exists(std::string(E2E_BOARD_DIR) + "/kivo2_cfi_x8.contents"));
         }},
    };
    for (const CHECK& row : rows)
    {
        // Adds the row's sentence to every failure below it. An ASSERT that fails in a row leaves
        // only that row's lambda, so the rows after it still run.
        SCOPED_TRACE(row.what);
        row.check();
    }
}
// The other user whose runs and files the superuser's cases make: nobody.
constexpr uid_t k_other_user = 65534;

// Runs `run` in a child process of its own, as another user (nobody) with `other_user`, else as
// this process's user; its result and what it posted come back through a pipe, and an
// expectation that failed in the child (in `run` or in program()) fails the test here.  False
// when the child cannot be made, or cannot be another user because this process is not the
// superuser.
bool in_a_child(bool other_user, const std::function<RUN()>& run, RUN& out, uid_t uid = k_other_user,
                gid_t gid = k_other_user, mode_t umask_of_child = static_cast<mode_t>(-1))
{
    // Used for every run that needs another identity, umask or environment. These are properties
    // of the whole process and an identity given up cannot be regained, so the changes have to
    // happen in a child.
    int channel[2];
    // The user is checked first, so that no pipe is opened when the function is going to answer
    // false for lack of privilege.
    if ((other_user && ::geteuid() != 0) || ::pipe(channel) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(channel[0]);
        // fork() copies the test's state, including failures recorded before it. Remembering them
        // keeps an old failure of the parent from being counted as one of the child's.
        const bool failed_before = ::testing::Test::HasFailure();
        RUN result;
        bool became = !other_user;
        // The order is necessary: the groups can be changed only while the process is still the
        // superuser, so setuid() comes last. Setting the uid first would make the other two calls
        // fail and leave the superuser's groups in place.
        if (other_user && ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0)
            became = true;
        // The default -1 means that the child keeps the umask it inherited.
        if (umask_of_child != static_cast<mode_t>(-1))
            ::umask(umask_of_child);
        // The run is left out when the identity could not be changed. Otherwise it would be
        // carried out as the superuser and show nothing about the user it was meant for.
        if (became)
            result = run();
        else
            result.messages = "could not become another user";
        // The result goes through the pipe and the exit status adds what the pipe cannot say: 2
        // when the identity was not taken on, 1 when an expectation failed during the run, 0
        // otherwise.
        send_run(channel[1], result);
        ::_exit(!became ? 2 : !failed_before && ::testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(channel[1]);
    // Without a child there is nothing to read. Both ends are closed before returning, the writing
    // one just above.
    if (child < 0)
    {
        ::close(channel[0]);
        return false;
    }
    std::string text;
    char buffer[4096];
    // Read to the end before waiting for the exit: a child with more text than the pipe holds
    // would block in its write while the parent blocked in waitpid(). There is no time limit here,
    // unlike in program_within().
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    out = received_run(text);
    // Turns the child's exit status into a failure of this test, with the child's messages
    // attached. A child killed by a signal is told apart from one whose expectation failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run in a child " << (WIFEXITED(status) ? "failed an expectation" : "did not end normally") << ": "
        << out.messages;
    // True says that a child was run, not that its run succeeded; callers look at `out.result` for
    // that.
    return true;
}

// Runs `run` in a child process of another user (nobody) when this process is the superuser
// (see in_a_child); false when this process cannot be another user.
bool as_another_user(const std::function<RUN()>& run, RUN& out)
{
    // Leaves the last three arguments at their defaults: nobody's uid and gid, and the umask of
    // the test process.
    return in_a_child(true, run, out);
}

// What another user (nobody) meets opening `path` to read it: 0, or the errno; -1 when this
// process cannot be another user.
int open_as_another_user(const std::string& path)
{
    // A RUN serves here as the carrier for a number: `result` takes the errno through the pipe.
    // The -1 set below stays when as_another_user() answers false without touching it.
    RUN tried;
    tried.result = -1;
    as_another_user(
        [&] {
            RUN opened;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // errno is read directly after open(), before any other call could change it. Failing
            // to open is the expected outcome in the callers, so it is returned and not recorded
            // as a failure.
            opened.result = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            return opened;
        },
        tried);
    return tried.result;
}

// Two members of one group (no other group of theirs), who share boards in a group folder.
constexpr gid_t k_group = 61000;
// Plain numbers are enough, because setuid() and chown() as the superuser take ids that no account
// exists for.
constexpr uid_t k_member_a = 61001;
constexpr uid_t k_member_b = 61002;

// Runs `run` in a child process of the group member `uid` under umask 002 (see in_a_child).
bool as_group_member(uid_t uid, const std::function<RUN()>& run, RUN& out)
{
    // Under umask 002 a new file is writable by its group (0666 & ~002 = 0664), the usual setting
    // for people who share folders through a group.
    return in_a_child(true, run, out, uid, k_group, 002);
}

// A folder of the other user's at `path`, made with what leads to it.
std::string users_folder(const std::string& path)
{
    // Needs the superuser, since only it may give a folder away. Folders made on the way to `path`
    // stay the superuser's; only the last one changes hands. Calling it on an existing folder just
    // changes the owner.
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), k_other_user, k_other_user), 0) << path;
    return path;
}

// A folder of the superuser's at `path` that only the superuser may enter.
std::string root_only_folder(const std::string& path)
{
    // The mode is set explicitly, so the result does not depend on the umask in force when the
    // folder was made.
    fs::create_directories(path);
    EXPECT_EQ(::chmod(path.c_str(), 0700), 0) << path;
    return path;
}

// A link of the other user's at `at`, naming `target`.
void users_link(const std::string& target, const std::string& at)
{
    EXPECT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    // lchown() changes the link itself. chown() would follow it and give away the target, which in
    // these cases is a file or folder of the superuser's.
    EXPECT_EQ(::lchown(at.c_str(), k_other_user, k_other_user), 0) << at;
}

// Everything below `folder`, links not followed: each entry's path, owner, mode and size, so
// that a file made, given away or rewritten there shows.
std::vector<std::string> tree(const std::string& folder)
{
    // Snapshots are taken before and after a run and compared as a whole. The folder itself has no
    // entry, only what lies below it, so take the snapshot of a parent to watch the folder's own
    // mode or owner.
    std::vector<std::string> entries;
    std::error_code error;
    // The overloads with an error code end the walk instead of throwing, so a folder that does not
    // exist gives an empty list.
    for (fs::recursive_directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
    {
        struct stat st = {};
        ::lstat(at->path().c_str(), &st);
        // The nanoseconds of the modification time are included so that a file rewritten with the
        // same size still changes its entry. Take the snapshot after the case has finished
        // arranging its files, or the arranging itself shows as a difference.
        entries.push_back(at->path().string() + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) +
                          " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec));
    }
    // Directory order is unspecified and may change between two walks, so the entries are sorted
    // to make equal trees compare equal.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Whether `run` was refused at `place`, a folder of another user's, the refusal saying whose it is
// and as whom to run instead.
bool refused_at(const RUN& run, const std::string& place)
{
    // Looks for the two fixed parts of the sentence and leaves out what lies between them, the
    // user's name or number, which depends on the system.
    return has(run, "the folder " + place + " belongs to ") && has(run, "; run as ");
}

// Sets the environment variable `name` to `value`, or unsets it when `value` is null.
void set_environment(const char* name, const char* value)
{
    // The change lasts for the rest of the process and is inherited by children forked later. A
    // child that calls it changes only its own environment.
    if (value != nullptr)
        EXPECT_EQ(::setenv(name, value, 1), 0) << name;
    else
        EXPECT_EQ(::unsetenv(name), 0) << name;
}

// A writer that fills the FIFO `path` for ever with what `next` answers, one chunk after the
// other, until its reader goes; killed by the caller.
pid_t endless_writer(const std::string& path, const std::function<std::string()>& next)
{
    // The FIFO must not exist yet. When it cannot be made, the function returns -1, which
    // fed_for_ever() records as a failure.
    if (::mkfifo(path.c_str(), 0600) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::signal(SIGPIPE, SIG_IGN);
        // Opening a FIFO for writing blocks until someone opens it for reading. With an engine
        // that refuses the pipe without opening it, the child stays here, which is why the caller
        // has to kill it.
        const int fd = ::open(path.c_str(), O_WRONLY);
        // SIGPIPE is ignored above, so once the reader has gone write() returns an error and the
        // loop ends in the ordinary way. `next` runs in the child, so any state it keeps advances
        // in the child's copy only.
        for (std::string chunk = next(); fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0; chunk = next())
        {
        }
        ::_exit(0);
    }
    return child;
}

// The same line again and again, in chunks of 64 KiB.
std::function<std::string()> repeated(const std::string& line)
{
    std::string chunk;
    // Needs a line that is not empty, or the chunk would never grow. With "\n" the chunk is 65536
    // line ends.
    while (chunk.size() < 65536)
        chunk += line;
    // The finished chunk is captured by value, so the returned function does not depend on this
    // call's local variables.
    return [chunk] { return chunk; };
}

// S3 records of 250 bytes at rising addresses from 0, for ever, in chunks of 256 records.
std::function<std::string()> rising_records()
{
    // The address lives in the closure and goes on from one chunk to the next, which is why the
    // lambda is mutable. The records are valid S3 records, so a reader that took them would find
    // nothing to object to and would have to stop for some other reason.
    return [address = std::uint32_t(0)]() mutable {
        static const char digits[] = "0123456789ABCDEF";
        // 500 digits are 250 bytes of zero. With 4 address bytes and 1 checksum byte the record
        // counts 255, the "FF" after "S3", which is the largest count a record can state.
        const std::string data(500, '0');
        std::string chunk;
        // One chunk covers 256 x 250 = 64000 bytes of address space.
        for (int n = 0; n < 256; ++n, address += 250)
        {
            // The checksum includes the count byte, so the sum starts at 0xFF. The data bytes are
            // zero and add nothing, which leaves the address bytes to be added below.
            unsigned sum = 0xFF;
            std::string record = "S3FF";
            for (int shift = 24; shift >= 0; shift -= 8)
            {
                const unsigned byte = (address >> shift) & 0xFF;
                sum += byte;
                record += digits[byte >> 4];
                record += digits[byte & 15];
            }
            record += data;
            // The checksum is the complement of the sum's low byte. At address 0 the sum is 0xFF
            // and the digits are "00"; at 250, which is 0xFA, the sum is 0x1F9 and the digits are
            // "06".
            record += digits[(~sum >> 4) & 15];
            record += digits[~sum & 15];
            chunk += record + "\n";
        }
        return chunk;
    };
}

// One case of the board-files table: a folder of its own, the committed x8 board's description,
// a data image, and the ways its rows address the board.  A row's board is the committed one
// chosen by name, its state in the case's folder, unless the row says otherwise.
struct BOARD_CASE
{
    // The size of the committed x8 board, the same as in its row of k_boards. flash() has to
    // return exactly this many bytes for holds_image() to be true.
    static constexpr std::uint32_t flash_size = 0x80000;
    std::string folder, committed;
    IMAGE image;

    // The command line of a run on `cable` (a board's name or its description's path), then `more`.
    static std::vector<std::string> with(const std::vector<std::string>& more, const std::string& cable = "kivo2_cfi_x8")
    {
        // Static, since it needs nothing of the case. `cable` is either a board's name, whose
        // state goes where TORVANE_BOARD_STATE says, or the path of a description, whose contents
        // file lies beside it.
        std::vector<std::string> line = {"--cable=" + cable, "--base=0x01000000"};
        line.insert(line.end(), more.begin(), more.end());
        return line;
    }

    // Boards chosen by name keep their state in the case's folder `name`; its path.
    std::string state(const std::string& name) const
    {
        // The folder is not created, only named; a row that needs it beforehand creates it itself.
        // Returning the path lets the row look for the contents and lock files in it.
        const std::string path = folder + "/" + name;
        EXPECT_EQ(::setenv("TORVANE_BOARD_STATE", path.c_str(), 1), 0);
        return path;
    }

    // The whole flash, read back through the engine.
    std::string flash(const std::string& cable = "kivo2_cfi_x8") const
    {
        // The same file is overwritten by every call, so the bytes have to be used from the
        // returned string and not from the file later.
        const std::string back = folder + "/flash.srec";
        const RUN read = program(with({"--read=" + back}, cable));
        EXPECT_EQ(read.result, 0) << read.messages;
        MEMAREA area;
        EXPECT_EQ(area.read_file(back.c_str()), 0);
        // The runs are joined without looking at their addresses. A gap makes the result shorter
        // than the flash, which the size test in holds_image() catches.
        std::string bytes;
        for (const MEMAREA::RUN& r : area)
            bytes.append(reinterpret_cast<const char*>(r.get_data()), r.get_length());
        return bytes;
    }

    bool holds_image(const std::string& bytes) const
    {
        // The size is tested first, so that compare() is not asked for a range outside the string
        // when a read-back failed or came back short.
        return bytes.size() == flash_size && bytes.compare(image.address, image.bytes.size(), image.bytes) == 0;
    }

    // A run whose `more` names `fifo`, which a writer fills for ever with what `next` answers, or
    // nobody writes when there is no `next`; given a minute.
    static RUN fed_for_ever(const std::string& fifo, const std::function<std::string()>& next,
                            const std::vector<std::string>& more)
    {
        // With a `next` this is the writer's process id; without one it is the answer of mkfifo(),
        // 0 on success. In either case a negative value means that the FIFO or the process could
        // not be made, and 0 means there is no process to end.
        const pid_t writer = next ? endless_writer(fifo, next) : ::mkfifo(fifo.c_str(), 0600);
        EXPECT_GE(writer, 0);
        // Goes through program_within() because a run that opened the FIFO could wait for ever. A
        // run that does so comes back as -2.
        const RUN run = program_within(60, with(more));
        // The writer may still be blocked in opening the FIFO or in writing to it, so it is killed
        // and then reaped. The FIFO itself stays in the case's folder.
        if (writer > 0)
        {
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        }
        return run;
    }
};

// A row of the board-files table: its name in the test list, what it shows, and its runs.
struct BOARD_FILES_ROW
{
    // Becomes part of the test's name and of its folder, so it has to be unique and consist of
    // letters, digits and underscores.
    const char* name;
    const char* what;
    // A plain function pointer, so the rows must be lambdas without captures. Whatever a row needs
    // reaches it through the BOARD_CASE.
    void (*check)(BOARD_CASE&);
};

// Shows the row's name in googletest's output, where the default would be the bytes of three
// pointers.
void PrintTo(const BOARD_FILES_ROW& row, std::ostream* out)
{
    *out << row.name;
}

// One board is one lock and one state however it is reached, a run reads its input whole or
// refuses it, every refusal names the file and the cause, and a run as the superuser acts only in
// places no other user controls (its board files, its state, a read-back, the registry of user
// flash parts), while an ordinary user's run is bound by the kernel's permissions alone.  The
// superuser's rows make another user's (nobody's) folders, links and runs.
const BOARD_FILES_ROW k_board_files_rows[] = {
    {"joined_files_as_srec_cat_reads_them",
     "files joined one after the other, each with its end record, are programmed whole, as srec_cat reads them",
     [](BOARD_CASE& c) {
         if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "joined files are not compared"))
             return;
         const std::string srec_cat = outside_tool_path(OUTSIDE_TOOL::SREC_CAT);
         c.state("joined");
         // The two parts do not touch: the image covers 0x100 to 0x3100 and the second part 0x800
         // bytes from 0x8000. A difference can therefore come only from how the joined file is
         // read, not from overlapping data.
         write_text(c.folder + "/app.bin", c.image.bytes);
         write_text(c.folder + "/data.bin", std::string(0x800, '\x3C'));
         // Two forms of the same files: "counted" keeps the data-count record that srec_cat
         // writes, "plain" leaves it out.
         for (const char* count : {"counted", "plain"})
         {
             SCOPED_TRACE(count);
             const std::string app = c.folder + "/app_" + count + ".srec", data = c.folder + "/data_" + count + ".srec",
                               both = c.folder + "/both_" + count + ".srec";
             // Gives each part an end record with a start address, so that the joined file has one
             // in its middle with data following it.
             std::vector<std::string> tail = {"-Motorola", "-execution-start-address", "0x100"};
             if (std::string(count) == "plain")
                 tail.push_back("-disable=data-count");
             std::vector<std::string> make_app = {srec_cat, c.folder + "/app.bin", "-Binary", "-offset", "0x100", "-o", app};
             std::vector<std::string> make_data = {srec_cat, c.folder + "/data.bin", "-Binary", "-offset", "0x8000", "-o", data};
             make_app.insert(make_app.end(), tail.begin(), tail.end());
             make_data.insert(make_data.end(), tail.begin(), tail.end());
             ASSERT_EQ(run(make_app), 0);
             ASSERT_EQ(run(make_data), 0);
             write_text(both, read_bytes(app) + read_bytes(data));
             // Filling the range up to 0x80000 with 0xFF produces a file of the flash's size in
             // which unused places look like erased flash. It can then be compared with the whole
             // read-back. The outcome is kept and not asserted, because the counted form is
             // expected to fail.
             const int outside = run({srec_cat, both, "-fill", "0xFF", "0", "0x80000", "-o", c.folder + "/both.bin", "-Binary"});
             // --erase-all removes what the earlier round left, since both rounds use one state
             // folder.
             const RUN joined = program(c.with({"--erase-all", "--program", "--verify", both}));
             if (std::string(count) == "counted")
             {
                 // The first part's record count disagrees with the records read: srec_cat and the run refuse.
                 EXPECT_NE(outside, 0);
                 EXPECT_EQ(joined.result, 3) << joined.messages;
                 EXPECT_TRUE(has(joined, "its record count differs from the number of data records")) << joined.messages;
                 continue;
             }
             ASSERT_EQ(outside, 0);
             EXPECT_EQ(joined.result, 0) << joined.messages;
             // The data after the first end record is used, and the user is told about it.
             EXPECT_TRUE(has(joined, "holds data after the end record")) << joined.messages;
             EXPECT_TRUE(c.flash() == read_bytes(c.folder + "/both.bin")) << "the flash does not hold both parts";
         }
     }},
    {"inputs_as_srec_cat_reads_them",
     "inputs that srec_cat reads are programmed as it reads them, and those it refuses are refused",
     [](BOARD_CASE& c) {
         if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "inputs are not compared"))
             return;
         const std::string srec_cat = outside_tool_path(OUTSIDE_TOOL::SREC_CAT);
         c.state("as_srec_cat");
         // Builds one S-record by its fields. The type decides the address width: 2 bytes for S1,
         // S5 and S9, 3 for S2 and S8, 4 for the rest.
         const auto record = [](int type, std::uint32_t address, const std::string& data) {
             const int address_bytes = type == 1 || type == 9 ? 2 : type == 2 || type == 8 ? 3 : type == 5 ? 2 : 4;
             // The count covers address, data and checksum. An S1 record at 0x100 with the data 11
             // 22 33 44 counts 2 + 4 + 1 = 7, its bytes add up to 0xB2, the complement is 0x4D,
             // and the line is "S1070100112233444D".
             std::string bytes(1, static_cast<char>(address_bytes + data.size() + 1));
             // Most significant address byte first; the cast keeps the low 8 bits of each shifted
             // value.
             for (int shift = 8 * (address_bytes - 1); shift >= 0; shift -= 8)
                 bytes += static_cast<char>(address >> shift);
             bytes += data;
             unsigned sum = 0;
             for (const char c : bytes)
                 sum += static_cast<unsigned char>(c);
             bytes += static_cast<char>(~sum);
             static const char digits[] = "0123456789ABCDEF";
             std::string line = "S" + std::to_string(type);
             for (const char c : bytes)
                 line += {digits[static_cast<unsigned char>(c) >> 4], digits[c & 15]};
             return line + "\n";
         };
         const std::string app = record(1, 0x100, "\x11\x22\x33\x44") + record(9, 0, "");
         std::string spread;  // 70000 one-byte records: a count past 16 bits
         // The addresses run to 69999, more than the 16 bits of an S1 record hold, hence type 2.
         // One byte per record is the cheapest way to a large number of records.
         for (std::uint32_t i = 0; i < 70000; ++i)
             spread += record(2, i, std::string(1, static_cast<char>(i * 7)));
         std::string lower = record(1, 0x104, "\x55\x66");
         // Turns the whole line to lower case, the leading 's' as well as any hex letters in it.
         std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
         const struct
         {
             // The cases probe the edges. A count record has 16 bits, so 70000 records are stated
             // as 70000 - 65536 = 4464. Repeating the same bytes at the same addresses is
             // accepted. The other join puts 33 45 at 0x102, where the first part has 33 44, so
             // the byte at 0x103 disagrees. A file that starts with a lower-case record and holds
             // nothing else is refused.
             const char* name;
             std::string text;
             bool read;
         } inputs[] = {
             {"count", spread + record(5, 70000 % 65536, ""), true},
             {"lower_case", record(1, 0x100, "\x11\x22") + lower, true},
             {"same_bytes_joined", app + app, true},
             {"other_bytes_joined", app + record(1, 0x102, "\x33\x45") + record(9, 0, ""), false},
             {"no_record", lower, false},
         };
         for (const auto& input : inputs)
         {
             SCOPED_TRACE(input.name);
             const std::string file = c.folder + "/as_srec_cat_" + input.name + ".srec";
             const std::string binary = c.folder + "/as_srec_cat_" + input.name + ".bin";
             // The name of the input goes into both file names, so the files of all inputs remain
             // for inspection after a failure.
             write_text(file, input.text);
             const int outside = run({srec_cat, file, "-fill", "0xFF", "0", "0x80000", "-o", binary, "-Binary"});
             const RUN ours = program(c.with({"--erase-all", "--program", "--verify", file}));
             // Checks the table's own assumption about srec_cat first. If the tool behaves
             // differently, this fails under the label "srec_cat" and the engine's result is
             // judged separately.
             EXPECT_EQ(outside == 0, input.read) << "srec_cat";
             if (!input.read)
             {
                 EXPECT_EQ(ours.result, 3) << ours.messages;
                 continue;
             }
             EXPECT_EQ(ours.result, 0) << ours.messages;
             // A failed run is already recorded; comparing the flash as well would only add a
             // second failure with the same cause.
             if (ours.result == 0)
             {
                 EXPECT_TRUE(c.flash() == read_bytes(binary)) << "the flash does not hold what srec_cat read";
             }
         }
     }},
    {"two_paths_to_one_contents_meet_one_lock",
     "two board paths whose contents are one file meet one lock",
     [](BOARD_CASE& c) {
         fs::create_directories(c.folder + "/one");
         fs::create_directories(c.folder + "/two");
         write_text(c.folder + "/one/b.board", c.committed);
         ASSERT_EQ(::symlink((c.folder + "/one/b.board").c_str(), (c.folder + "/two/b.board").c_str()), 0);
         // The target does not exist yet: contents are made when a run saves them. So this link
         // dangles at first, and the lock has to be found from where it leads rather than from an
         // existing file.
         ASSERT_EQ(::symlink((c.folder + "/one/b.contents").c_str(), (c.folder + "/two/b.contents").c_str()), 0);
         held_while(c.folder + "/one/b.board", false, [&] {
             const RUN run = program(c.with({"--program", "--verify", c.image.srec}, c.folder + "/two/b.board"));
             EXPECT_EQ(run.result, 4) << run.messages;
             EXPECT_TRUE(has(run, "Another application is using the target processor")) << run.messages;
             // The message names the lock in the folder "one" although the run was given the path
             // in "two", which shows that the link was resolved before the lock was chosen.
             EXPECT_TRUE(has(run, "lock file " + c.folder + "/one/b.contents.lock is locked")) << run.messages;
         });
         // A link to the description beside it is the same board: its state, not one of its own.
         ASSERT_EQ(::symlink("b.board", (c.folder + "/one/lnk.board").c_str()), 0);
         // The reverse of the first part: now the holder comes through the link and the other run
         // by the real name.
         held_while(c.folder + "/one/lnk.board", false, [&] {
             const RUN run = program(c.with({"--program", "--verify", c.image.srec}, c.folder + "/one/b.board"));
             EXPECT_EQ(run.result, 4) << run.messages;
             EXPECT_TRUE(has(run, "lock file " + c.folder + "/one/b.contents.lock is locked")) << run.messages;
         });
         const RUN mine = program(c.with({"--program", "--verify", c.image.srec}, c.folder + "/one/b.board"));
         ASSERT_EQ(mine.result, 0) << mine.messages;
         // Reads through the link what was programmed by the real name, so the two share their
         // contents and not only their lock.
         EXPECT_TRUE(c.holds_image(c.flash(c.folder + "/one/lnk.board"))) << "the link read another state";
         // Neither a contents file nor a lock was made under the link's own name.
         EXPECT_FALSE(fs::exists(c.folder + "/one/lnk.contents"));
         EXPECT_FALSE(fs::exists(c.folder + "/one/lnk.contents.lock"));
     }},
    {"contents_no_regular_file_leaves_no_lock",
     "a board whose contents path is a FIFO is refused before its lock file is made",
     [](BOARD_CASE& c) {
         const std::string boards = c.folder + "/fifo";
         fs::create_directories(boards);
         write_text(boards + "/b.board", c.committed);
         // A FIFO is a trap for a plain read: opening it with no writer would block. The path has
         // to be examined before it is opened.
         ASSERT_EQ(::mkfifo((boards + "/b.contents").c_str(), 0600), 0);
         const RUN run = program(c.with({"--program", c.image.srec}, boards + "/b.board"));
         EXPECT_EQ(run.result, 8) << run.messages;
         EXPECT_TRUE(has(run, "Can't read board contents " + boards + "/b.contents: not a regular file")) << run.messages;
         EXPECT_FALSE(fs::exists(boards + "/b.contents.lock"));
         // A link to a device is refused as such, also for a user who may not write the device's folder.
         const std::string users = c.folder + "/device";
         fs::create_directories(users);
         // When this is the superuser, the folder goes to the other user, who then runs in a
         // folder of its own. Otherwise the current user owns it already.
         if (::geteuid() == 0)
             users_folder(users);
         write_text(users + "/b.board", c.committed);
         ASSERT_EQ(::symlink("/dev/null", (users + "/b.contents").c_str()), 0);
         const auto device_run = [&] { return program(c.with({"--program", c.image.srec}, users + "/b.board")); };
         RUN device;
         // The fallback runs the same command as the current user, so the case checks something
         // without the superuser's rights as well.
         if (!as_another_user(device_run, device))
             device = device_run();
         EXPECT_EQ(device.result, 8) << device.messages;
         // The refusal names /dev/null, where the link leads, and not the link b.contents.
         EXPECT_TRUE(has(device, "Can't read board contents /dev/null: not a regular file")) << device.messages;
     }},
    {"superuser_reads_no_input_through_a_user_link",
     "a superuser's run reads no input image nor override file through a user's link, and tells nothing of them",
     [](BOARD_CASE& c) {
         // GTEST_SKIP returns from the row's lambda; as the test has nothing after the call of the
         // row, the whole case is reported as skipped.
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's link to refuse";
         }
         c.state("inputs");
         const std::string user = users_folder(c.folder + "/user_inputs");
         const std::string system = root_only_folder(c.folder + "/system_inputs");
         // The first line is no S-record. If the file were read, the complaint about it would
         // begin with "Line " and could show some of its text, so the absence of "Line " below
         // shows that nothing of it got out.
         write_text(system + "/secret.srec", "root:x:0:0\nS1050000AA55FB\n");
         write_text(system + "/secret.ini", "[S]\nkey = 1\n");
         // The links lie in a sticky folder anyone writes, as /tmp is.
         const std::string shared = c.folder + "/shared_inputs";
         fs::create_directories(shared);
         // The sticky bit lets anyone add entries while only their owners may remove them. A link
         // in such a folder therefore still belongs to whoever made it, although the folder is the
         // superuser's.
         ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
         users_link(system + "/secret.srec", shared + "/link.srec");
         users_link(system + "/secret.ini", shared + "/link.ini");
         users_link(system, user + "/lnkD");
         // Two routes to one file: a link as the last component, and a link in the middle of the
         // path where the last component is an ordinary file of the superuser's.
         for (const std::string& input : {shared + "/link.srec", user + "/lnkD/secret.srec"})
         {
             SCOPED_TRACE(input);
             const RUN run = program(c.with({"--program", input}));
             EXPECT_NE(run.result, 0) << run.messages;
             EXPECT_TRUE(has(run, "Can't open S-record file " + input + ": ")) << run.messages;
             EXPECT_TRUE(has(run, " belongs to ") && has(run, "; run as ")) << run.messages;
             EXPECT_FALSE(has(run, "Line ")) << run.messages;
         }
         // The input image is the case's own and readable, so the failure can only come from the
         // override file. The run has to stop there and not continue without it.
         const RUN overridden = program(c.with({"--override=" + shared + "/link.ini", "--program", c.image.srec}));
         EXPECT_EQ(overridden.result, 4) << overridden.messages;
         EXPECT_FALSE(c.holds_image(c.flash())) << "the run went on without its override file";
     }},
    {"removed_lock_file_keeps_no_work",
     "a run whose lock file was removed while it held the board does not keep its work over another run's",
     [](BOARD_CASE& c) {
         const std::string folder_state = c.state("stolen");
         const char closed = held_while("kivo2_cfi_x8", true, [&] {
             // Removing the file does not release the holder's lock, which belongs to the open
             // file. The next run, however, makes a new lock file under the same name and so gets
             // a lock of its own: two runs now hold the board.
             ASSERT_EQ(::unlink((folder_state + "/kivo2_cfi_x8.contents.lock").c_str()), 0);
             const RUN run = program(c.with({"--program", "--verify", c.image.srec}));
             EXPECT_EQ(run.result, 0) << run.messages;
         });
         // The holder has to notice at its close that the lock file under the name is no longer
         // the one it locked, and give up its work.
         EXPECT_EQ(closed, '-') << "the run that lost its lock saved the board";
         const std::string bytes = c.flash();
         EXPECT_TRUE(c.holds_image(bytes)) << "the image of the run that held the lock was lost";
         // The holder programmed 0x5A at 0x10, outside the image, so 0xFF there means that its
         // change was not merged in. The size is tested first to keep the index within the string.
         EXPECT_EQ(bytes.size() > 0x10 ? bytes[0x10] : 0, '\xFF');
     }},
    {"same_name_in_another_database",
     "a board of the same name of another device database does not read this one's state",
     [](BOARD_CASE& c) {
         c.state("by_name");
         for (const char* db : {"db1", "db2"})
         {
             fs::create_directories(c.folder + "/" + db + "/boards");
             // The descriptions are identical, and both boards share the state folder set above.
             // What tells them apart is the path in the header of the contents file.
             write_text(c.folder + "/" + db + "/boards/mine.board", c.committed);
         }
         ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", (c.folder + "/db1").c_str(), 1), 0);
         const RUN first = program(c.with({"--program", "--verify", c.image.srec}, "mine"));
         ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", (c.folder + "/db2").c_str(), 1), 0);
         const RUN other = program(c.with({"--verify", c.image.srec}, "mine"));
         ::unsetenv("TORVANE_DEVICE_DB");
         EXPECT_EQ(first.result, 0) << first.messages;
         EXPECT_EQ(other.result, 8) << other.messages;
         // Both descriptions are named, the one the contents belong to and the one the run was
         // asked for, so that the user can see which database is meant.
         EXPECT_TRUE(has(other, fs::canonical(c.folder + "/db1/boards/mine.board").string()) &&
                     has(other, fs::canonical(c.folder + "/db2/boards/mine.board").string()))
             << other.messages;
     }},
    {"lines_without_data_stop_at_the_bound",
     "a file of lines without data is refused at the bound, however short its lines",
     [](BOARD_CASE& c) {
         c.state("endless");
         int n = 0;
         // Four kinds of line that bring no data: an empty line, a header record, a count record,
         // and a two-character start of a record. With 5000 of each the bound is passed although
         // the files are small.
         for (const std::string line : {"\n", "S0030000FC\n", "S5030000FC\n", "s1\n"})
         {
             std::string text;
             for (int i = 0; i < 5000; ++i)
                 text += line;
             const std::string file = c.folder + "/lines_" + std::to_string(n++) + ".srec";
             write_text(file, text);
             const RUN run = program(c.with({"--program", file}));
             EXPECT_EQ(run.result, 3) << run.messages;
             EXPECT_TRUE(has(run, "Line 4097 of S-record file " + file) && has(run, "more lines without data"))
                 << run.messages;
         }
     }},
    {"pipes_refused_at_once",
     "a pipe as input or override file is refused at once, whether anyone writes it or not",
     [](BOARD_CASE& c) {
         c.state("pipes");
         // Without a writer, opening the pipe would block; with an endless one, reading it would
         // not finish. The run must do neither.
         for (const bool written : {false, true})
         {
             SCOPED_TRACE(written ? "written for ever" : "written by nobody");
             const std::string input = c.folder + (written ? "/endless_data.srec" : "/quiet.srec");
             // The endless writer sends valid records, so a refusal cannot be blamed on their
             // contents.
             const RUN run = c.fed_for_ever(input, written ? rising_records() : nullptr, {"--program", input});
             // A result of 2 also says that the run ended by itself, since one stopped at the time
             // limit would be -2.
             EXPECT_EQ(run.result, 2) << run.messages;
             EXPECT_TRUE(has(run, "Can't open S-record file " + input + ": it is not a regular file")) << run.messages;
             const std::string ini = c.folder + (written ? "/endless.ini" : "/quiet.ini");
             // The same two situations for the override file, which is met later, when the engine
             // executes, and therefore gives 4.
             const RUN override_run =
                 c.fed_for_ever(ini, written ? repeated("\n") : nullptr, {"--override=" + ini, "--program", c.image.srec});
             EXPECT_EQ(override_run.result, 4) << override_run.messages;
             EXPECT_TRUE(has(override_run, "Unable to open override file \"" + ini + "\"")) << override_run.messages;
         }
     }},
    {"folders_refused_by_name",
     "a folder given as the override, an input or the read-back file is refused, named",
     [](BOARD_CASE& c) {
         c.state("folders");
         const std::string named = c.folder + "/a_folder";
         fs::create_directories(named);
         ::testing::internal::CaptureStderr();
         // Standard error is captured around this call because the text is expected there, and
         // program() does not collect it. The other two refusals appear in the run's messages.
         const RUN override_file = program(c.with({"--override=" + named, "--program", c.image.srec}));
         const std::string errors = ::testing::internal::GetCapturedStderr();
         EXPECT_EQ(override_file.result, 4) << override_file.messages;
         EXPECT_NE(errors.find("Unable to open override file \"" + named + "\""), std::string::npos) << errors;
         // The three uses of a folder end differently: 4 for the override, 2 for an input that
         // cannot be opened, and 4 for a read-back that cannot be written.
         const RUN input = program(c.with({"--program", named}));
         EXPECT_EQ(input.result, 2) << input.messages;
         EXPECT_TRUE(has(input, "Can't open S-record file " + named + ": Is a directory")) << input.messages;
         const RUN back = program(c.with({"--read=" + named, "--read-area=0+0x100"}));
         EXPECT_EQ(back.result, 4) << back.messages;
         EXPECT_TRUE(has(back, "Can't write S-record file " + named + ": it is a folder")) << back.messages;
     }},
    {"relinked_contents_save_keeps_its_file",
     "a save keeps to the file its run locked when the contents link is turned to another board's file",
     [](BOARD_CASE& c) {
         const std::string boards = c.folder + "/relinked";
         fs::create_directories(boards);
         write_text(boards + "/my.board", c.committed);
         // A link to the description beside it is the same board, so a run on other.board also
         // goes through the name my.contents, wherever that leads at the time.
         ASSERT_EQ(::symlink("my.board", (boards + "/other.board").c_str()), 0);
         const RUN mine = program(c.with({"--program", c.image.srec}, boards + "/my.board"));
         ASSERT_EQ(mine.result, 0) << mine.messages;
         const std::string link = boards + "/my.contents";
         // After the first run my.contents is an ordinary file. It is moved aside and replaced by
         // a link to its new name, so that the link can be turned later without losing the file.
         ASSERT_EQ(::rename(link.c_str(), (boards + "/kept.contents").c_str()), 0);
         ASSERT_EQ(::symlink("kept.contents", link.c_str()), 0);
         // The holder locks kept.contents through the link and programs a byte; meanwhile the link
         // is turned to other.contents, which another run programs and saves.
         const char closed = held_while(boards + "/my.board", true, [&] {
             ASSERT_EQ(::unlink(link.c_str()), 0);
             ASSERT_EQ(::symlink("other.contents", link.c_str()), 0);
             const RUN other = program(c.with({"--program", "--verify", c.image.srec}, boards + "/other.board"));
             EXPECT_EQ(other.result, 0) << other.messages;
         });
         // The lock that the holder has is that of kept.contents, while the name now leads to
         // other.contents. Saving through the name would overwrite a file locked by someone else.
         EXPECT_EQ(closed, '-') << "the holder saved into a file whose lock it did not hold";
         const std::string bytes = c.flash(boards + "/other.board");
         EXPECT_TRUE(c.holds_image(bytes)) << "the other run's image was lost";
         // An erased byte at 0x10 shows that the holder's 0x5A did not reach the other run's file.
         EXPECT_EQ(bytes.size() > 0x10 ? bytes[0x10] : 0, '\xFF');
     }},
    {"sticky_folder_refuses_another_user",
     "another user's run in a sticky folder is refused before anything is touched",
     [](BOARD_CASE& c) {
         const std::string sticky = c.state("sticky");
         fs::create_directories(sticky);
         ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
         // Makes the contents and the lock as the current user, so that the second user meets
         // files that are not its own.
         const RUN mine = program(c.with({"--program", "--verify", c.image.srec}));
         ASSERT_EQ(mine.result, 0) << mine.messages;
         ::chmod((sticky + "/kivo2_cfi_x8.contents.lock").c_str(), 0666);  // the lock is not what stops it
         // In a sticky folder a user may not replace files of another owner. The erase and program
         // asked for here could therefore not be saved, and the run must say so beforehand.
         RUN other;
         if (!as_another_user([&] { return program(c.with({"--erase-all", "--program", "--verify", c.image.srec})); },
                              other))
         {
             GTEST_SKIP() << "not the superuser: no run of another user in a sticky folder";
         }
         EXPECT_EQ(other.result, 8) << other.messages;
         EXPECT_TRUE(has(other, "sticky folder " + sticky)) << other.messages;
     }},
    {"lock_file_modes",
     "a lock file the user cannot write does not stop a run; one the user cannot open is named",
     [](BOARD_CASE& c) {
         const std::string users = c.state("users");
         fs::create_directories(users);
         const bool superuser = ::geteuid() == 0;
         if (superuser)
         {
             users_folder(users);
         }
         // The user's runs: another user's when this is the superuser's process.
         const auto as_user = [&](const std::vector<std::string>& line) {
             // Falls back to a run in this process when the identity cannot be changed, so the
             // modes are checked for an ordinary user in either case.
             RUN out;
             if (!as_another_user([&] { return program(line); }, out))
                 out = program(line);
             return out;
         };
         const std::string lock = users + "/kivo2_cfi_x8.contents.lock";
         // A read is enough to have the board opened and its lock file made with the user as the
         // owner.
         const RUN first = as_user(c.with({"--read=" + users + "/head.srec", "--read-area=0+0x100"}));
         ASSERT_EQ(first.result, 0) << first.messages;
         // A lock file the user may read only: the superuser's, as an earlier system's run may have left it.
         if (superuser)
         {
             ASSERT_EQ(::chown(lock.c_str(), 0, 0), 0);
         }
         // Either way the user ends up with a file it may read but not write: as one of the others
         // of a file of root with 0644, or as the owner of a file with 0444.
         ASSERT_EQ(::chmod(lock.c_str(), superuser ? 0644 : 0444), 0);
         const RUN run = as_user(c.with({"--program", "--verify", c.image.srec}));
         EXPECT_EQ(run.result, 0) << run.messages;
         // No permission at all: an ordinary user cannot open the file any more, not even its
         // owner.
         ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
         const RUN refused = as_user(c.with({"--program", "--verify", c.image.srec}));
         EXPECT_EQ(refused.result, 8) << refused.messages;
         EXPECT_TRUE(has(refused, "lock file " + lock + ": Permission denied")) << refused.messages;
         EXPECT_TRUE(has(refused, "and not open to you")) << refused.messages;
         // The advice to remove the file must not be given when the user is kept out of it on
         // purpose or may not be able to remove it.
         EXPECT_FALSE(has(refused, "remove it")) << refused.messages;
     }},
    {"lock_file_no_wider_than_its_contents",
     "a board's lock file may be opened only by those who may write its contents: another user cannot hold the "
     "superuser's, and a group that shares a board keeps sharing its lock",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no other user to keep off a lock";
         }
         const auto mode = mode_of;
         const std::string own = c.folder + "/own";
         fs::create_directories(own);
         ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
         write_text(own + "/b.board", c.committed);
         const std::string lock = own + "/b.contents.lock";
         // Left to the umask, a new file would get 0644 under 022 and 0666 under 000. Both rounds
         // expect 0600. The trace shows the mask in decimal, so 022 appears as 18.
         for (const mode_t mask : {022, 000})
         {
             SCOPED_TRACE("umask " + std::to_string(mask));
             // Removes the lock and the contents, so that each round looks at a lock made anew
             // under its mask and not at one left by the round before.
             fs::remove(lock);
             fs::remove(own + "/b.contents");
             // The mask is restored directly after the run and before the first ASSERT, which
             // could otherwise return and leave it in force for the rest of the process.
             const mode_t saved = ::umask(mask);
             const RUN run = program(c.with({"--program", c.image.srec}, own + "/b.board"));
             ::umask(saved);
             ASSERT_EQ(run.result, 0) << run.messages;
             EXPECT_EQ(mode(lock), 0600u);
         }
         // One an earlier run left open to others is narrowed by the next.
         ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
         // A chmod to 0644 just before makes the lock readable by others, as an existing file.
         // Creation alone would not correct that, so the run has to set the mode of a lock it
         // finds.
         const RUN again = program(c.with({"--erase-all", "--program", c.image.srec}, own + "/b.board"));
         ASSERT_EQ(again.result, 0) << again.messages;
         EXPECT_EQ(mode(lock), 0600u);
         EXPECT_EQ(open_as_another_user(lock), EACCES) << "another user may open the superuser's lock file to hold it";
         // A group's folder: the contents and the lock left by another member, both open to the group.
         const std::string team = c.folder + "/team";
         fs::create_directories(team);
         // The folder belongs to another uid, 65533, and to the group of the user who runs. Access
         // therefore comes through the group bits of 02775 alone.
         ASSERT_EQ(::chown(team.c_str(), k_other_user - 1, k_other_user), 0);
         ASSERT_EQ(::chmod(team.c_str(), 02775), 0);
         write_text(team + "/b.board", c.committed);
         RUN first, shared;
         ASSERT_TRUE(as_another_user([&] { return program(c.with({"--program", c.image.srec}, team + "/b.board")); },
                                     first));
         ASSERT_EQ(first.result, 0) << first.messages;
         // Hands both files to the other member with the modes a group shares, as if that member
         // had run last.
         for (const auto& [file, given] :
              {std::pair<std::string, mode_t>{team + "/b.contents", 0664}, {team + "/b.contents.lock", 0660}})
         {
             ASSERT_EQ(::chown(file.c_str(), k_other_user - 1, k_other_user), 0);
             ASSERT_EQ(::chmod(file.c_str(), given), 0);
         }
         ASSERT_TRUE(as_another_user(
             [&] { return program(c.with({"--erase-all", "--program", c.image.srec}, team + "/b.board")); }, shared));
         EXPECT_EQ(shared.result, 0) << shared.messages;
         // The lock stays at 0660. Narrowing it to 0600, as in the superuser's own folder, would
         // shut out the rest of the group.
         EXPECT_EQ(mode(team + "/b.contents.lock"), 0660u);
     }},
    {"lock_file_mode_is_who_may_replace_its_contents",
     "a lock file is open to exactly those who may replace its contents (who may write their folder, not in a "
     "sticky one), whatever the umask and the contents' mode, widened as well as narrowed",
     [](BOARD_CASE& c) {
         const auto mode = mode_of;
         // The user's runs in a folder of the user's: another user's where this is the superuser,
         // who keeps off folders others may write.
         const bool superuser = ::geteuid() == 0;
         const std::string folder = c.folder + "/modes";
         fs::create_directories(folder);
         if (superuser)
         {
             users_folder(folder);
         }
         write_text(folder + "/b.board", c.committed);
         const std::string contents = folder + "/b.contents", lock = contents + ".lock";
         const auto as_user = [&](mode_t mask, const std::vector<std::string>& line) {
             RUN out;
             // `superuser` decides whether the child changes its identity. Without the superuser's
             // rights it is a child of the same user, which is still needed so that the umask is
             // changed there and not in the test process.
             EXPECT_TRUE(in_a_child(superuser, [&] { return program(line); }, out, k_other_user, k_other_user, mask));
             return out;
         };
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
         // Makes the contents and the lock that the rows then change the modes of.
         const RUN first = as_user(022, c.with({"--program", c.image.srec}, folder + "/b.board"));
         ASSERT_EQ(first.result, 0) << first.messages;
         struct ROW
         {
             const char* trace;
             mode_t folder;
             mode_t contents;
             bool made_anew;  // else the lock an earlier run left, 0600
             mode_t umask;
             mode_t lock;
         };
         // The lock's mode follows from the folder alone: 0755 gives 0600, 0775 gives 0660, 0777
         // gives 0666, and 01777 gives 0600 again because of the sticky bit. The contents' mode
         // has no part in it, as the first row shows with 0664. Nor has the umask: under 077 a
         // plain creation would give 0600 where 0660 is expected.
         for (const ROW& row : {ROW{"own folder, group-writable contents", 0755, 0664, true, 022, 0600},
                                ROW{"group folder, lock made under umask 077", 0775, 0644, true, 077, 0660},
                                ROW{"folder made group-writable after the lock", 0775, 0644, false, 022, 0660},
                                ROW{"folder anyone may write", 0777, 0644, false, 077, 0666},
                                ROW{"sticky folder anyone may write", 01777, 0666, false, 022, 0600},
                                ROW{"read-only contents, lock made anew", 0755, 0444, true, 022, 0600},
                                ROW{"contents only their owner may read", 0755, 0400, false, 022, 0600}})
         {
             SCOPED_TRACE(row.trace);
             ASSERT_EQ(::chmod(folder.c_str(), row.folder), 0);
             ASSERT_EQ(::chmod(contents.c_str(), row.contents), 0);
             if (row.made_anew)
             {
                 ASSERT_EQ(::unlink(lock.c_str()), 0);
             }
             else
             {
                 // Starts from the narrowest mode, so that the rows with wider folders show a lock
                 // being opened up and not just left alone.
                 ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
             }
             const RUN run = as_user(row.umask, c.with({"--erase-all", "--program", c.image.srec}, folder + "/b.board"));
             // Also expected where the contents are read-only: the folder's permission is what
             // counts for replacing a file, not the file's own.
             EXPECT_EQ(run.result, 0) << run.messages;
             EXPECT_EQ(mode(lock), row.lock);
         }
         ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
     }},
    {"group_board_shared_by_two_members",
     "a board in a group folder works for each of two members under umask 002, whichever programs it first and "
     "however often they take turns: its contents follow the umask and its lock is the group's",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no two members of a group to run";
         }
         // Done in both orders with a folder of its own for each, because the files take their
         // owner from whoever comes first.
         for (const bool a_first : {true, false})
         {
             SCOPED_TRACE(a_first ? "member A first" : "member B first");
             const std::string team = c.folder + (a_first ? "/team_ab" : "/team_ba");
             fs::create_directories(team);
             ASSERT_EQ(::chown(team.c_str(), 0, k_group), 0);
             // The setgid bit of 02775 makes new files in the folder take its group, and the
             // group's write permission lets either member replace files there.
             ASSERT_EQ(::chmod(team.c_str(), 02775), 0);
             write_text(team + "/b.board", c.committed);
             const uid_t first = a_first ? k_member_a : k_member_b, second = a_first ? k_member_b : k_member_a;
             // Each member comes twice, so each meets files last saved by the other, not only the
             // first time but also after its own save was replaced.
             for (const uid_t member : {first, second, first, second})
             {
                 SCOPED_TRACE("member " + std::to_string(member));
                 RUN run;
                 ASSERT_TRUE(as_group_member(
                     member,
                     [&] { return program(c.with({"--erase-all", "--program", "--verify", c.image.srec}, team + "/b.board")); },
                     run));
                 EXPECT_EQ(run.result, 0) << run.messages;
                 // The contents follow the umask: 0666 & ~002 is 0664. The lock gives others
                 // nothing, not even reading, so it is 0660.
                 EXPECT_EQ(mode_of(team + "/b.contents"), 0664u);
                 EXPECT_EQ(mode_of(team + "/b.contents.lock"), 0660u);
                 struct stat lock = {};
                 EXPECT_EQ(::stat((team + "/b.contents.lock").c_str(), &lock), 0);
                 EXPECT_EQ(lock.st_gid, k_group);
             }
         }
     }},
    {"board_shared_through_an_acl",
     "a board in a user's folder that a second user may write through its access ACL works for both, whichever "
     "programs it first: the lock is open to exactly the two, and a third user cannot open it",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no two users to run";
         }
         constexpr uid_t owner = 4242, second = 4243;
         // Both orders again, since the lock's owner is whoever makes it and the access of the
         // other then has to come from the ACL.
         for (const bool owner_first : {true, false})
         {
             SCOPED_TRACE(owner_first ? "the folder's owner first" : "the second user first");
             const std::string shared = c.folder + (owner_first ? "/acl_owner_first" : "/acl_second_first");
             fs::create_directories(shared);
             write_text(shared + "/b.board", c.committed);
             ASSERT_EQ(::chown((shared + "/b.board").c_str(), owner, owner), 0);
             ASSERT_EQ(::chown(shared.c_str(), owner, owner), 0);
             // With 0755 neither the group nor others may write, so the second user's right to the
             // folder rests on the ACL entry alone.
             ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
             // The helper returns 0 or an errno. Not every file system stores ACLs, and on one
             // that does not there is nothing to check.
             if (const int error = test_give_folder_access_acl(shared, second); error != 0)
             {
                 GTEST_SKIP() << "the file system keeps no access ACL: " << std::strerror(error);
             }
             const uid_t first = owner_first ? owner : second, then = owner_first ? second : owner;
             for (const uid_t user : {first, then, first})
             {
                 SCOPED_TRACE("user " + std::to_string(user));
                 RUN run;
                 ASSERT_TRUE(in_a_child(
                     true, [&] { return program(c.with({"--erase-all", "--program", c.image.srec}, shared + "/b.board")); },
                     run, user, user, 002));
                 EXPECT_EQ(run.result, 0) << run.messages;
             }
             // The third user is nobody, who has neither ownership nor an ACL entry here. A lock
             // opened to everyone would also have let the two users work, and only this check
             // tells the difference.
             EXPECT_EQ(open_as_another_user(shared + "/b.contents.lock"), EACCES)
                 << "a user who may not replace the contents may open their lock";
         }
     }},
    {"no_file_beside_the_contents_removed",
     "a run removes no file beside the contents: the user's copies of them stay, whatever their names",
     [](BOARD_CASE& c) {
         const std::string stale = c.state("stale");
         const RUN programmed = program(c.with({"--program", c.image.srec}));
         ASSERT_EQ(programmed.result, 0) << programmed.messages;
         // Exact copies of the contents, so nothing but their names could mark them as something
         // other than a run's leftovers; the run has no ground to treat them as its own.
         const std::string contents = read_bytes(stale + "/kivo2_cfi_x8.contents");
         // Byte copies of the contents under names a save's temporary could have.
         for (const std::string name : {"backup", "mydata", "Ab12Cd"})
             write_text(stale + "/kivo2_cfi_x8.contents.tmp." + name, contents);
         const RUN run = program(c.with({"--erase-all", "--program", c.image.srec}));
         EXPECT_EQ(run.result, 0) << run.messages;
         for (const std::string name : {"backup", "mydata", "Ab12Cd"})
             EXPECT_TRUE(read_bytes(stale + "/kivo2_cfi_x8.contents.tmp." + name) == contents) << name;
     }},
    {"superuser_follows_no_user_link",
     "a superuser's run refuses a board reached through a user's folder or link, and touches nothing where they lead",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's board to follow";
         }
         const std::string user = users_folder(c.folder + "/user"), system = root_only_folder(c.folder + "/system");
         const std::string contents = user + "/b.contents";
         write_text(user + "/b.board", c.committed);
         // Files that a run would damage if it followed a link: one standing at the link's target,
         // one named like a temporary file beside it, and descriptions that would make the folder
         // look like a board's.
         write_text(system + "/accounts", "root:x:0:0\n");
         write_text(system + "/accounts.tmp.Ab12Cd", "the system's own");
         write_text(system + "/b.board", c.committed);
         fs::create_directories(system + "/deeper");
         write_text(system + "/deeper/b.board", c.committed);
         users_link(system, user + "/lnkD");
         // Taken after everything has been placed and used for all the ways below, so a change
         // made by any of them shows from then on.
         const std::vector<std::string> untouched = tree(system);
         // Each way puts the user's link at a different point: as the contents file itself, as the
         // folder of the board, further up that path, or on the way to the state folder.
         const struct
         {
             const char* what;
             std::string contents_link;  // where the user's b.contents leads, if anywhere
             std::string cable;
             std::string state;          // TORVANE_BOARD_STATE
         } ways[] = {
             {"the contents a link to a missing name", system + "/missing", user + "/b.board", c.folder + "/state"},
             {"the contents a link to an existing file", system + "/accounts", user + "/b.board", c.folder + "/state"},
             {"the board's folder a link", "", user + "/lnkD/b.board", c.folder + "/state"},
             {"a folder on the board's way a link", "", user + "/lnkD/deeper/b.board", c.folder + "/state"},
             {"a folder on the state's way a link", "", "kivo2_cfi_x8", user + "/lnkD/state/boards"},
         };
         for (const auto& way : ways)
         {
             SCOPED_TRACE(way.what);
             ::unlink(contents.c_str());
             // The link of the way before was removed just above; an empty text means that this
             // way has no link at the contents' place.
             if (!way.contents_link.empty())
             {
                 users_link(way.contents_link, contents);
             }
             set_environment("TORVANE_BOARD_STATE", way.state.c_str());
             const RUN run = program(c.with({"--program", c.image.srec}, way.cable));
             EXPECT_EQ(run.result, 8) << run.messages;
             // The refusal must name the user's folder, where the control lies, and not the place
             // the link leads to.
             EXPECT_TRUE(refused_at(run, user)) << "no refusal at the user's folder: " << run.messages;
             EXPECT_EQ(tree(system), untouched) << "the run acted in the root-only folder";
         }
         // Paths relative to a working folder of the user's: that folder is on their way.
         const fs::path cwd = fs::current_path();
         fs::current_path(user);
         // A relative path hides whose folder it starts in, as nothing in "./b.board" or "state"
         // names the user. The run has to look at the working folder as well.
         for (const auto& [cable, state] : {std::pair<std::string, std::string>{"./b.board", c.folder + "/state"},
                                           std::pair<std::string, std::string>{"kivo2_cfi_x8", "state"}})
         {
             SCOPED_TRACE("relative: " + cable + ", state " + state);
             set_environment("TORVANE_BOARD_STATE", state.c_str());
             const std::vector<std::string> users = tree(user);
             const RUN run = program(c.with({"--program", c.image.srec}, cable));
             EXPECT_EQ(run.result, 8) << run.messages;
             EXPECT_TRUE(has(run, " belongs to ") && has(run, "; run as ")) << run.messages;
             EXPECT_EQ(tree(user), users) << "the run acted in the user's working folder";
         }
         // The working folder belongs to the process, so it is put back before the following steps
         // and tests use it.
         fs::current_path(cwd);
         // The user's own run gets the kernel's answer, the path named once.
         ::unlink(contents.c_str());
         users_link(system + "/missing", contents);
         RUN own;
         // For the user's own run the link is followed as far as the kernel allows. It leads into
         // a folder with mode 0700, hence "Permission denied" and not the superuser's refusal.
         ASSERT_TRUE(
             as_another_user([&] { return program(c.with({"--program", c.image.srec}, user + "/b.board")); }, own));
         EXPECT_EQ(own.result, 8) << own.messages;
         EXPECT_TRUE(has(own, "Can't write board contents " + contents + ": Permission denied")) << own.messages;
         EXPECT_EQ(tree(system), untouched);
     }},
    {"line_end_in_a_folder_name",
     "a board whose folder's name holds a line end is refused, and no line of it is written",
     [](BOARD_CASE& c) {
         // The contents' header puts the path on a line of its own format. This name, written
         // there as it is, would start a second line that looks like another "board" entry.
         const std::string odd = c.folder + "/odd\nboard 3 /x";
         fs::create_directories(odd);
         write_text(odd + "/b.board", c.committed);
         const RUN run = program(c.with({"--program", c.image.srec}, odd + "/b.board"));
         EXPECT_EQ(run.result, 8) << run.messages;
         EXPECT_TRUE(has(run, "its path holds a control character")) << run.messages;
         EXPECT_FALSE(fs::exists(odd + "/b.contents"));
     }},
    {"swapped_folder_save_refused",
     "a save keeps to the folder its run checked when another folder is put in its place",
     [](BOARD_CASE& c) {
         const std::string kept = c.folder + "/swapped", away = c.folder + "/swapped_away";
         fs::create_directories(kept);
         write_text(kept + "/b.board", c.committed);
         const char closed = held_while(kept + "/b.board", true, [&] {
             // The folder goes; one of another's choice takes its place, holding the same lock file.
             ASSERT_EQ(::rename(kept.c_str(), away.c_str()), 0);
             // The new folder gets the old path and, by the hard link that follows, the very same
             // lock file. A check of the lock's name or identity would therefore pass, and only
             // comparing the folder itself shows the exchange.
             fs::create_directories(kept);
             ASSERT_EQ(::link((away + "/b.contents.lock").c_str(), (kept + "/b.contents.lock").c_str()), 0);
         });
         EXPECT_EQ(closed, '-') << "the save wrote into the folder put in place of the one it checked";
         // The new folder must stay without contents, so nothing was written by path after the
         // exchange.
         EXPECT_FALSE(fs::exists(kept + "/b.contents"));
     }},
    {"superuser_leaves_a_users_board",
     "a superuser's run refuses a user's board and a state folder under the user's HOME and makes nothing there; "
     "the user's own runs work",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's board to run on";
         }
         const std::string home = users_folder(c.folder + "/home"), system = c.folder + "/system";
         fs::create_directories(system);  // the superuser's, where it may make folders
         write_text(home + "/b.board", c.committed);
         ASSERT_EQ(::chown((home + "/b.board").c_str(), k_other_user, k_other_user), 0);
         users_folder(home + "/.local");
         // The link leads to a folder of the superuser's in which it could create files without
         // hindrance, so only a check of the way there can stop the run.
         users_link(system, home + "/.local/state");
         const std::string roots = c.folder + "/root_home";
         fs::create_directories(roots);
         // The environment as a run that keeps the user's has it: HOME, and maybe XDG_STATE_HOME.
         const struct
         {
             const char* what;
             std::string cable, home, xdg_state_home;
         } ways[] = {
             {"the user's board by its path", home + "/b.board", roots, ""},
             {"by name, the state under the user's HOME, ~/.local/state a link into a root-owned folder",
              "kivo2_cfi_x8", home, ""},
             {"by name, the state under the user's XDG_STATE_HOME", "kivo2_cfi_x8", roots, home + "/state"},
             {"by name, the state under the user's HOME", "kivo2_cfi_x8", home, ""},
         };
         // The test set this variable before calling the row. It has to go, or it would decide the
         // state's place and HOME and XDG_STATE_HOME would not be looked at.
         set_environment("TORVANE_BOARD_STATE", nullptr);
         for (const auto& way : ways)
         {
             SCOPED_TRACE(way.what);
             // The last way needs ~/.local/state not to be a link, so the link is removed here. An
             // earlier way depends on it, which fixes the order: this one has to remain the last.
             if (std::string(way.what) == "by name, the state under the user's HOME")
             {
                 ASSERT_EQ(::unlink((home + "/.local/state").c_str()), 0);
             }
             set_environment("HOME", way.home.c_str());
             // An empty text in the table means that the variable is unset, which is different
             // from being set to nothing.
             set_environment("XDG_STATE_HOME", way.xdg_state_home.empty() ? nullptr : way.xdg_state_home.c_str());
             // Taken anew for each way, after the link may have been removed, so that only the
             // run's own doing is compared.
             const std::vector<std::string> users = tree(home), systems = tree(system);
             const RUN run = program(c.with({"--program", c.image.srec}, way.cable));
             EXPECT_EQ(run.result, 8) << run.messages;
             EXPECT_TRUE(refused_at(run, home)) << "no refusal at the user's folder: " << run.messages;
             EXPECT_EQ(tree(home), users) << "the run made or changed something in the user's folder";
             EXPECT_EQ(tree(system), systems) << "the run made something in the root-owned folder";
         }
         // The user's own runs, by name and by path, make their state and work.
         RUN mine;
         ASSERT_TRUE(as_another_user(
             [&] {
                 // Set inside the child, so the environment of the test process is not touched by
                 // the user's runs.
                 set_environment("HOME", home.c_str());
                 set_environment("XDG_STATE_HOME", nullptr);
                 const RUN named = program(c.with({"--erase-all", "--program", "--verify", c.image.srec}));
                 // Returns the first run if it failed, else the second, so one result covers both
                 // and the messages are those of the run that went wrong.
                 return named.result != 0 ? named
                                          : program(c.with({"--erase-all", "--program", "--verify", c.image.srec},
                                                           home + "/b.board"));
             },
             mine));
         EXPECT_EQ(mine.result, 0) << mine.messages;
         // The place when only HOME is set: .local/state under it, then torvane/boards. The board
         // used by path has its contents beside its description.
         EXPECT_TRUE(fs::exists(home + "/.local/state/torvane/boards/kivo2_cfi_x8.contents"));
         EXPECT_TRUE(fs::exists(home + "/b.contents"));
     }},
    {"third_users_files",
     "a superuser's run refuses a board in a user's folder whoever owns its contents and lock, and leaves them as "
     "they are",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's files to meet";
         }
         const std::string shared = users_folder(c.folder + "/shared");
         write_text(shared + "/b.board", c.committed);
         RUN first;
         // The user makes the board's files itself, so that the superuser's run afterwards meets a
         // complete and working board and has no other reason to refuse.
         ASSERT_TRUE(as_another_user([&] { return program(c.with({"--program", c.image.srec}, shared + "/b.board")); },
                                     first));
         ASSERT_EQ(first.result, 0) << first.messages;
         // The user's own files, then a third user's of mode 0666 in their place.
         for (const uid_t owner : {k_other_user, k_other_user - 1})
         {
             SCOPED_TRACE("files of user " + std::to_string(owner));
             for (const std::string& file : {shared + "/b.contents", shared + "/b.contents.lock"})
             {
                 ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
                 // The third user's files are writable by anyone, so the superuser's run could use
                 // them as far as their modes go. What decides is the owner of the folder.
                 ASSERT_EQ(::chmod(file.c_str(), owner == k_other_user ? 0644 : 0666), 0);
             }
             const std::vector<std::string> before = tree(shared);
             const RUN run = program(c.with({"--erase-all", "--program", c.image.srec}, shared + "/b.board"));
             EXPECT_EQ(run.result, 8) << run.messages;
             EXPECT_TRUE(refused_at(run, shared)) << "no refusal at the user's folder: " << run.messages;
             EXPECT_EQ(tree(shared), before) << "the run changed the user's folder";
         }
     }},
    {"contents_turned_into_link_or_file",
     "a save refuses a contents path turned into a link or another file while the board was held",
     [](BOARD_CASE& c) {
         const std::string turned = c.folder + "/turned";
         fs::create_directories(turned);
         write_text(turned + "/b.board", c.committed);
         const RUN first = program(c.with({"--program", c.image.srec}, turned + "/b.board"));
         ASSERT_EQ(first.result, 0) << first.messages;
         const std::string contents = turned + "/b.contents", aside = turned + "/aside";
         // A bystander with a known text. If the save followed the link, this file would be
         // overwritten.
         write_text(aside, "kept aside");
         for (const bool as_link : {true, false})
         {
             SCOPED_TRACE(as_link ? "a link" : "another file");
             const std::string bytes = read_bytes(contents);
             const char closed = held_while(turned + "/b.board", true, [&] {
                 ASSERT_EQ(::unlink(contents.c_str()), 0);
                 if (as_link)
                     ASSERT_EQ(::symlink("aside", contents.c_str()), 0);
                 else
                     write_text(contents, bytes);
             });
             EXPECT_EQ(closed, '-') << "the save replaced what was put at the contents path";
             struct stat st = {};
             EXPECT_EQ(::lstat(contents.c_str(), &st), 0);
             // Whatever was put there must still be there, a link as a link and a file as a file.
             EXPECT_EQ(S_ISLNK(st.st_mode), as_link);
             EXPECT_TRUE(read_bytes(as_link ? aside : contents) == (as_link ? "kept aside" : bytes));
             ::unlink(contents.c_str());
             // Restores an ordinary contents file for the next round. The unlink above comes
             // first, since writing through the link would change the bystander instead.
             write_text(contents, bytes);
         }
     }},
    {"read_back_onto_board_files",
     "a read-back onto one of the board's own files is refused, and the board keeps its state",
     [](BOARD_CASE& c) {
         const std::string own = c.folder + "/own", fresh = c.folder + "/fresh";
         fs::create_directories(own);
         fs::create_directories(fresh);
         write_text(own + "/b.board", c.committed);
         write_text(fresh + "/b.board", c.committed);
         const RUN programmed = program(c.with({"--program", c.image.srec}, own + "/b.board"));
         ASSERT_EQ(programmed.result, 0) << programmed.messages;
         ASSERT_EQ(::symlink("b.contents", (own + "/link.srec").c_str()), 0);
         // The same few files under different names: directly, through a link, through a path with
         // "..", and one that does not exist yet. A comparison of path texts would miss the last
         // three, so the engine has to compare what the paths lead to.
         const std::pair<std::string, std::string> backs[] = {
             {own + "/b.board", own + "/b.contents"}, {own + "/b.board", own + "/b.board"},
             {own + "/b.board", own + "/b.contents.lock"}, {own + "/b.board", own + "/link.srec"},
             {own + "/b.board", c.folder + "/fresh/../own/b.contents"},
             {fresh + "/b.board", fresh + "/b.contents"}};  // not there yet
         for (const auto& [board, back] : backs)
         {
             SCOPED_TRACE(back);
             const RUN run = program(c.with({"--read=" + back, "--read-area=0+0x2000"}, board));
             EXPECT_EQ(run.result, 4) << run.messages;
             // The refusal has to come before anything is written, because opening the file for
             // writing would already empty it. The checks after the loop confirm that the
             // description and the contents are intact.
             EXPECT_TRUE(has(run, "Can't write S-record file " + back + ": it is the board's")) << run.messages;
         }
         EXPECT_EQ(read_bytes(own + "/b.board"), c.committed);
         EXPECT_TRUE(c.holds_image(c.flash(own + "/b.board")));
         EXPECT_FALSE(fs::exists(fresh + "/b.contents"));
     }},
    {"out_of_memory_at_open",
     "running out of memory while the board is opened fails the run with a message",
     [](BOARD_CASE& c) {
         c.state("memory");
         const std::string back = c.folder + "/memory.srec";
         // The limit cannot be taken back once the hard value is lowered by an ordinary process,
         // so it is set in a child and ends with it.
         const pid_t child = ::fork();
         if (child == 0)
         {
             // What this process maps now and 16 MiB more: less than the board's 32 MiB of flash.
             unsigned long pages = 0;
             if (FILE* statm = std::fopen("/proc/self/statm", "r"))
             {
                 // The first number in statm is the size of the process's address space, counted
                 // in pages.
                 if (std::fscanf(statm, "%lu", &pages) != 1)
                     pages = 0;
                 std::fclose(statm);
             }
             // The room left is 16 << 20 = 16777216 bytes. The board chosen below has 0x2000000
             // bytes, twice that, so holding its contents cannot succeed while small allocations
             // still do.
             const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t(16) << 20);
             const struct rlimit bound = {limit, limit};
             if (pages == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0)
                 ::_exit(2);
             // The messages are collected while memory is short, so the run has to fail in an
             // orderly way for this call to return at all.
             const RUN run = program({"--cable=kivo2_zpds32", "--zpds", "--base=0x00030000", "--read=" + back,
                                      "--read-area=0+0x100"});
             ::_exit(run.result == 4 && has(run, "not enough memory") ? 0 : 1);
         }
         int status = 0;
         ASSERT_EQ(::waitpid(child, &status, 0), child);
         // Exit status 2 means that the limit could not be set, 1 that the run ended differently
         // from what is expected. An allocation failure that nobody caught would end the child by
         // a signal, which the message tells apart.
         EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
             << (WIFSIGNALED(status) ? "the run was ended by signal " + std::to_string(WTERMSIG(status))
                                     : "exit status " + std::to_string(WEXITSTATUS(status)));
     }},
    {"moved_folder_keeps_state",
     "a board folder moved as a whole keeps its state, also where a link to it is left at its old name",
     [](BOARD_CASE& c) {
         for (const bool linked : {false, true})
         {
             SCOPED_TRACE(linked ? "a link left at the old name" : "no link left");
             const std::string before = c.folder + (linked ? "/linked" : "/project");
             const std::string after = before + "_moved";
             fs::create_directories(before);
             write_text(before + "/b.board", c.committed);
             const RUN programmed = program(c.with({"--program", c.image.srec}, before + "/b.board"));
             ASSERT_EQ(programmed.result, 0) << programmed.messages;
             // The contents move along with the description, but their header still holds the path
             // of the old folder. The engine has to accept them as this board's even so.
             fs::rename(before, after);
             if (linked)
             {
                 ASSERT_EQ(::symlink(after.c_str(), before.c_str()), 0);
             }
             // With the link in place the board is tried by both names. The old name then leads to
             // the moved folder, so the recorded path exists and resolves to the same description.
             for (const std::string& named : linked ? std::vector<std::string>{after, before}
                                                    : std::vector<std::string>{after})
             {
                 SCOPED_TRACE("named by " + named);
                 // Only verifies, so success means that the saved flash was found and read; a
                 // board that started anew would not hold the image.
                 const RUN verify = program(c.with({"--verify", c.image.srec}, named + "/b.board"));
                 EXPECT_EQ(verify.result, 0) << verify.messages;
             }
             EXPECT_TRUE(c.holds_image(c.flash(after + "/b.board")));
         }
     }},
    {"same_name_other_size_other_database",
     "a board of the same name and another size of another device database is refused naming both",
     [](BOARD_CASE& c) {
         c.state("by_name_sizes");
         fs::create_directories(c.folder + "/db3/boards");
         fs::create_directories(c.folder + "/db4/boards");
         // The larger board's state met by the smaller one: whose it is is told before its size.
         write_text(c.folder + "/db3/boards/mine.board", read_bytes(std::string(E2E_BOARD_DIR) + "/kivo2_cfi_x16.board"));
         write_text(c.folder + "/db4/boards/mine.board", c.committed);
         ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", (c.folder + "/db3").c_str(), 1), 0);
         const RUN first = program(c.with({"--program", c.image.srec}, "mine"));
         ASSERT_EQ(::setenv("TORVANE_DEVICE_DB", (c.folder + "/db4").c_str(), 1), 0);
         const RUN other = program(c.with({"--read=" + c.folder + "/mine.srec", "--read-area=0+0x100"}, "mine"));
         ::unsetenv("TORVANE_DEVICE_DB");
         EXPECT_EQ(first.result, 0) << first.messages;
         EXPECT_EQ(other.result, 8) << other.messages;
         EXPECT_TRUE(has(other, fs::canonical(c.folder + "/db3/boards/mine.board").string()) &&
                     has(other, fs::canonical(c.folder + "/db4/boards/mine.board").string()))
             << other.messages;
     }},
    {"refusals_name_file_and_cause",
     "each refusal names the file and the cause",
     [](BOARD_CASE& c) {
         const std::string linked = c.state("linked");
         fs::create_directories(linked);
         // The target does not exist, so following the link would create a lock file somewhere
         // else. It has to be recognised as a link and left alone.
         ASSERT_EQ(::symlink((c.folder + "/elsewhere").c_str(), (linked + "/kivo2_cfi_x8.contents.lock").c_str()), 0);
         const RUN link = program(c.with({"--program", c.image.srec}));
         EXPECT_EQ(link.result, 8) << link.messages;
         EXPECT_TRUE(has(link, "lock file " + linked + "/kivo2_cfi_x8.contents.lock: it is a symbolic link"))
             << link.messages;

         write_text(c.folder + "/plain_file", "");
         c.state("plain_file/state");
         const RUN not_folder = program(c.with({"--program", c.image.srec}));
         EXPECT_EQ(not_folder.result, 8) << not_folder.messages;
         // "Not a directory" is the system's text for a path that goes through a regular file, and
         // the message has to pass on that cause with the folder's full path.
         EXPECT_TRUE(has(not_folder, "folder " + c.folder + "/plain_file/state: Not a directory")) << not_folder.messages;

         c.state("messages");
         const std::string none = c.folder + "/none.board";
         const RUN missing = program(c.with({"--read=" + c.folder + "/x.srec"}, none));
         EXPECT_EQ(missing.result, 8) << missing.messages;
         EXPECT_TRUE(has(missing, none + ": No such file or directory")) << missing.messages;

         write_text(c.folder + "/here.board", c.committed);
         const fs::path cwd = fs::current_path();
         fs::current_path(c.folder);
         // A name without a slash is looked up as a board's name and not as a file, even when a
         // file of that name lies in the working folder. The message then tells the user to write
         // ./here.board.
         const RUN here = program(c.with({"--read=" + c.folder + "/x.srec"}, "here.board"));
         // Put back before the expectations, so that the working folder is right whatever they
         // find.
         fs::current_path(cwd);
         EXPECT_EQ(here.result, 8) << here.messages;
         EXPECT_TRUE(has(here, "as ./here.board")) << here.messages;

         const std::string fifo = c.folder + "/back.fifo";
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         // Opening a FIFO for writing waits for a reader, and program() has no time limit. The
         // engine must look at the kind of file before it opens it, or this call would not return.
         const RUN back = program(c.with({"--read=" + fifo, "--read-area=0+0x100"}));
         EXPECT_EQ(back.result, 4) << back.messages;
         EXPECT_TRUE(has(back, "Can't write S-record file " + fifo + ": it is not a regular file")) << back.messages;
     }},
    {"superuser_in_folders_others_write",
     "a superuser's run keeps its state in a sticky folder only among entries of its own, and never under a folder "
     "that others write without the sticky bit",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no other user's entries to meet";
         }
         const std::string sticky = c.folder + "/sticky", open = c.folder + "/open";
         fs::create_directories(sticky);
         fs::create_directories(open);
         ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
         ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
         // Placed in the sticky folder as the user's own: a folder that is on the way to a state,
         // and below it a lock file bearing the name that the run would use.
         users_folder(sticky + "/users_state");
         const std::string users_lock = sticky + "/kivo2_cfi_x8.contents.lock";
         write_text(users_lock, "");
         ASSERT_EQ(::chown(users_lock.c_str(), k_other_user, k_other_user), 0);
         // The expected outcome depends on who owns each step of the way. In the sticky folder an
         // entry of the superuser's is accepted and one of the user's refused; a folder with 0777
         // is refused in itself, as anyone could exchange its entries.
         const struct
         {
             const char* what;
             std::string state;
             int result;
             std::string told;  // what the refusal says of the place
         } places[] = {
             {"a folder of the superuser's in a sticky folder", sticky + "/roots_state", 0, ""},
             {"a user's folder in a sticky folder", sticky + "/users_state/boards", 8,
              sticky + "/users_state belongs to "},
             {"a user's lock file in a sticky folder", sticky, 8, users_lock + " belongs to "},
             {"a folder others write", open + "/state", 8,
              open + " may be written by other users than the superuser (mode 0777)"},
         };
         for (const auto& place : places)
         {
             SCOPED_TRACE(place.what);
             set_environment("TORVANE_BOARD_STATE", place.state.c_str());
             const std::vector<std::string> before = tree(sticky + "/users_state");
             const RUN run = program(c.with({"--program", "--verify", c.image.srec}));
             EXPECT_EQ(run.result, place.result) << run.messages;
             if (place.result != 0)
             {
                 EXPECT_TRUE(has(run, place.told) && has(run, "; run as ")) << run.messages;
                 // A refusal must come before the contents are made, even in the places where the
                 // superuser could have written.
                 EXPECT_FALSE(fs::exists(place.state + "/kivo2_cfi_x8.contents"))
                     << "the refused run made the contents";
             }
             EXPECT_EQ(tree(sticky + "/users_state"), before) << "the run changed the user's folder";
         }
     }},
    {"superuser_writes_no_file_for_a_user",
     "a superuser's read-back into a user's folder, or through a user's link, is refused and makes nothing there",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's folder to write in";
         }
         const std::string user = users_folder(c.folder + "/user"), system = root_only_folder(c.folder + "/system");
         users_link(system, user + "/lnkD");
         const std::vector<std::string> users = tree(user), systems = tree(system);
         // The first path ends in the user's folder, the second goes on through the user's link
         // into the root-only one. Both are refused at the user's folder, the first point on the
         // way that the superuser does not control.
         for (const std::string& back : {user + "/back.srec", user + "/lnkD/back.srec"})
         {
             SCOPED_TRACE(back);
             const RUN run = program(c.with({"--read=" + back, "--read-area=0+0x100"}));
             EXPECT_EQ(run.result, 4) << run.messages;
             EXPECT_TRUE(has(run, "Can't write S-record file " + back) && refused_at(run, user)) << run.messages;
         }
         EXPECT_EQ(tree(user), users) << "the run wrote in the user's folder";
         EXPECT_EQ(tree(system), systems) << "the run wrote in the root-only folder";
     }},
    {"superuser_registry_keeps_to_its_own_folders",
     "a superuser's run with a user's HOME lists, adds and removes no user flash part through the user's links, "
     "and makes or rewrites nothing where they lead",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user's links to meet";
         }
         const std::string home = users_folder(c.folder + "/home"), system = root_only_folder(c.folder + "/system");
         const std::string roots_home = c.folder + "/root_home", roots_registry = roots_home + "/.torvane/registry";
         fs::create_directories(roots_home);
         // The two parts differ in the name and the second identifier only, so the call that adds
         // one and the call that removes the other can be told apart by their fields.
         FLASH_DEVICE roots_part;
         roots_part.name = "ROOT_PART";
         roots_part.manufacid = 0x89;
         roots_part.devid = 0x7E;
         roots_part.extid = 0x2201;
         FLASH_DEVICE users_part = roots_part;
         users_part.name = "USER_PART";
         users_part.devid = 0x7F;
         // Each call in a process of its own, as the superuser with `folder` as its HOME: the
         // registry's root key is opened once a process.
         const auto with_home = [](const std::string& folder, const std::function<RUN(PGM_USER_FLASH&)>& call) {
             RUN out;
             // The first argument keeps the superuser's identity; the child is there for the fresh
             // process and its own environment.
             EXPECT_TRUE(in_a_child(
                 false,
                 [&] {
                     set_environment("HOME", folder.c_str());
                     // Unset, so that the registry is looked for under HOME, which is the way the
                     // rows are about.
                     set_environment("TORVANE_REGISTRY", nullptr);
                     MSG_TEST_CAPTURE capture;
                     ::testing::internal::CaptureStderr();
                     PGM_USER_FLASH flash;
                     RUN run = call(flash);
                     // Replaces the message of the callback's RUN by what was posted and written
                     // to standard error, which is why the callbacks return an empty text.
                     run.messages = joined(capture.messages()) + ::testing::internal::GetCapturedStderr();
                     return run;
                 },
                 out));
             return out;
         };
         const auto listed = [](PGM_USER_FLASH& flash) {
             std::vector<FLASH_DEVICE> parts;
             flash.get_user_defined_flash(&parts);
             return static_cast<int>(parts.size());
         };
         // The superuser's own registry, with a part of its own.
         with_home(roots_home, [&](PGM_USER_FLASH& flash) {
             flash.add_user_defined_flash(&roots_part);
             return RUN{listed(flash), ""};
         });
         const std::string roots_bytes = read_bytes(roots_registry);
         // Makes sure that the registry exists and holds the part. Otherwise the later check that
         // it was not rewritten would compare two empty texts and pass without showing anything.
         ASSERT_NE(roots_bytes.find("ROOT_PART"), std::string::npos) << "the superuser's registry was not made";

         const struct
         {
             const char* what;
             // The three links differ in what lies at their end: an existing folder, a name that
             // is not there yet, and a file that really is a registry and would be read and
             // changed without complaint.
             std::string at, target;  // the user's link and where it leads
         } links[] = {
             {"~/.torvane a link into a root-only folder", home + "/.torvane", system},
             {"~/.torvane/registry a link to a missing name in a root-only folder", home + "/.torvane/registry",
              system + "/registry_of_root"},
             {"~/.torvane/registry a link to the superuser's own registry", home + "/.torvane/registry",
              roots_registry},
         };
         // What each call answers: the parts it lists, the parts listed after adding one, whether removing the
         // superuser's part succeeded.
         const struct
         {
             // All three calls are expected to give 0: nothing listed, still nothing listed after
             // the attempt to add, and nothing removed. One check in the loop can therefore serve
             // them all.
             const char* what;
             std::function<RUN(PGM_USER_FLASH&)> call;
         } calls[] = {
             {"list", [&](PGM_USER_FLASH& flash) { return RUN{listed(flash), ""}; }},
             {"add",
              [&](PGM_USER_FLASH& flash) {
                  flash.add_user_defined_flash(&users_part);
                  return RUN{listed(flash), ""};
              }},
             {"remove",
              [&](PGM_USER_FLASH& flash) {
                  return RUN{flash.remove_user_defined_flash(0x89, 0x7E, 0x2201) ? 1 : 0, ""};
              }},
         };
         for (const auto& link : links)
         {
             SCOPED_TRACE(link.what);
             // Every round starts without the folder of the one before, so that the new link is
             // the only thing in it.
             fs::remove_all(home + "/.torvane");
             // For the first link .torvane is itself the link, so it must not be made as a folder.
             // For the other two it is an ordinary folder of the user's holding the link.
             if (link.at != home + "/.torvane")
             {
                 users_folder(home + "/.torvane");
             }
             users_link(link.target, link.at);
             // Taken once per link and checked after all three calls, so that none of them may
             // leave a trace.
             const std::vector<std::string> systems = tree(system), roots = tree(roots_home), users = tree(home);
             for (const auto& call : calls)
             {
                 SCOPED_TRACE(call.what);
                 const RUN run = with_home(home, call.call);
                 EXPECT_EQ(run.result, 0) << "the call did not fail: " << run.messages;
                 EXPECT_TRUE(refused_at(run, home)) << "no refusal at the user's folder: " << run.messages;
             }
             EXPECT_EQ(tree(system), systems) << "the root-only folder was written";
             EXPECT_EQ(tree(roots_home), roots) << "the superuser's registry folder was written";
             EXPECT_EQ(tree(home), users) << "the user's folder was written";
             // The bytes are compared in addition to the tree, since the third link leads to this
             // very file.
             EXPECT_TRUE(read_bytes(roots_registry) == roots_bytes) << "the superuser's registry was rewritten";
         }
     }},
    {"superuser_races_a_users_swaps",
     "a superuser's runs while the user swaps a folder on their way with a link into a root-owned folder "
     "make nothing there, and each ends with 8",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no user to race";
         }
         const std::string home = users_folder(c.folder + "/home");
         users_folder(home + "/.local");
         users_folder(home + "/.local/state");
         users_folder(home + "/boards");
         write_text(home + "/boards/b.board", c.committed);
         const std::string roots_state = c.folder + "/roots_state";
         const std::string roots_boards = root_only_folder(c.folder + "/roots_boards");
         fs::create_directories(roots_state);  // a folder where the superuser may make its state
         write_text(roots_boards + "/b.board", c.committed);
         // The partners for the exchange lie beside what they are exchanged with or in the same
         // home, all within the user's folders, so the user may rename them.
         users_link(roots_state, home + "/.local/swap");
         users_link(roots_boards, home + "/swap");
         const struct
         {
             // The user swaps `swapped` and `with`; `root_owned` is where the link leads and what
             // must stay unchanged.
             const char* what;
             std::string swapped, with, cable, root_owned;
         } races[] = {
             {"~/.local/state and a link into a root-owned folder, a board by name", home + "/.local/state",
              home + "/.local/swap", "kivo2_cfi_x8", roots_state},
             {"the board's folder and a link into a root-only folder, a board by path", home + "/boards",
              home + "/swap", home + "/boards/b.board", roots_boards},
         };
         set_environment("TORVANE_BOARD_STATE", nullptr);
         set_environment("XDG_STATE_HOME", nullptr);
         set_environment("HOME", home.c_str());
         // Both runs of the loop read only and would be harmless to the flash; what matters is
         // whether opening the board creates a state or a lock on the wrong side of the link.
         for (const auto& race : races)
         {
             SCOPED_TRACE(race.what);
             const std::vector<std::string> before = tree(race.root_owned);
             // The user exchanges the two names for as long as the runs go on.
             const pid_t swapper = ::fork();
             if (swapper == 0)
             {
                 // Groups first and the uid last, as in in_a_child(). The exit status 2 marks a
                 // failure here and 3 a failed exchange, so the check below can report which it
                 // was.
                 if (::setgroups(0, nullptr) != 0 || ::setgid(k_other_user) != 0 || ::setuid(k_other_user) != 0)
                     ::_exit(2);
                 for (;;)
                     if (::renameat2(AT_FDCWD, race.swapped.c_str(), AT_FDCWD, race.with.c_str(), RENAME_EXCHANGE) != 0)
                         ::_exit(3);
             }
             ASSERT_GT(swapper, 0);
             int others = 0;
             std::string first_other;
             // The outcome of a single run depends on timing, so 200 are made to meet the exchange
             // at many different points.
             for (int n = 0; n < 200; ++n)
             {
                 const RUN run =
                     program(c.with({"--read=" + c.folder + "/race.srec", "--read-area=0+0x100"}, race.cable));
                 // The counter is raised only for a run that did not end with 8, and the text is
                 // kept from the first of those alone.
                 if (run.result != 8 && others++ == 0)
                     first_other = "run " + std::to_string(n) + " ended with " + std::to_string(run.result) + ": " +
                                   run.messages;
             }
             int status = 0;
             // Asks without waiting, and before the kill: 0 means that the child is still running.
             // If it had stopped early, the runs would have raced against nothing and their
             // success would say little.
             const bool swapping = ::waitpid(swapper, &status, WNOHANG) == 0;
             ::kill(swapper, SIGKILL);
             ::waitpid(swapper, nullptr, 0);
             EXPECT_TRUE(swapping) << "the user's swaps stopped, status " << status;
             EXPECT_EQ(others, 0) << "of 200 runs; the first: " << first_other;
             // Besides each run's code, nothing may have been made in the root-owned folder, since
             // a run could answer 8 after having created something.
             EXPECT_EQ(tree(race.root_owned), before) << "a run made something in the root-owned folder";
         }
     }},
    {"users_contents_in_an_open_folder",
     "an ordinary user's own board whose contents link into a folder anyone may write runs as the kernel allows",
     [](BOARD_CASE& c) {
         if (::geteuid() != 0)
         {
             GTEST_SKIP() << "not the superuser: no other user's folder to link into";
         }
         const std::string mine = users_folder(c.folder + "/mine"), open = c.folder + "/open";
         fs::create_directories(open);
         ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
         write_text(mine + "/b.board", c.committed);
         // The contents do not exist yet, so the first run has to create them through the link, in
         // a folder owned by the superuser but writable by everyone.
         users_link(open + "/b.contents", mine + "/b.contents");
         RUN run;
         ASSERT_TRUE(as_another_user(
             [&] {
                 // The second run is a separate one that only verifies, so the first run's work
                 // must have been saved and found again through the link.
                 const RUN programmed = program(c.with({"--program", "--verify", c.image.srec}, mine + "/b.board"));
                 return programmed.result != 0 ? programmed
                                               : program(c.with({"--verify", c.image.srec}, mine + "/b.board"));
             },
             run));
         EXPECT_EQ(run.result, 0) << run.messages;
         struct stat st = {};
         EXPECT_EQ(::stat((open + "/b.contents").c_str(), &st), 0) << "the contents are not where the link leads";
         EXPECT_EQ(st.st_uid, k_other_user);
         // The save replaces the file at the end of the link and has to leave the link itself in
         // place.
         EXPECT_TRUE(fs::is_symlink(mine + "/b.contents"));
     }},
    {"metadata_change_during_a_run_keeps_its_save",
     "a change of the contents file's mode, times or links while a run holds the board does not lose its save",
     [](BOARD_CASE& c) {
         const std::string kept = c.folder + "/metadata", board = kept + "/b.board", contents = kept + "/b.contents";
         fs::create_directories(kept);
         write_text(board, c.committed);
         const struct
         {
             const char* what;
             std::function<void()> change;
         } changes[] = {
             {"chmod 600", [&] { ASSERT_EQ(::chmod(contents.c_str(), 0600), 0); }},
             {"touch", [&] { ASSERT_EQ(::utimensat(AT_FDCWD, contents.c_str(), nullptr, 0), 0); }},
             {"a hard link", [&] { ASSERT_EQ(::link(contents.c_str(), (kept + "/b.bak").c_str()), 0); }},
         };
         for (const auto& change : changes)
         {
             SCOPED_TRACE(change.what);
             // Starts each round with a full erase, so that the byte at 0x10 is back at 0xFF
             // before the holder programs it.
             const RUN programmed = program(c.with({"--erase-all", "--program", c.image.srec}, board));
             ASSERT_EQ(programmed.result, 0) << programmed.messages;
             // The holder programs a byte at 0x10 and saves it after the change.
             EXPECT_EQ(held_while(board, true, change.change), '0') << "the holder's save was refused";
             const std::string bytes = c.flash(board);
             EXPECT_TRUE(c.holds_image(bytes));
             // Both pieces of work have to survive together: the image from the earlier run and
             // the holder's single byte, which lies outside it.
             EXPECT_EQ(bytes.size() > 0x10 ? bytes[0x10] : 0, '\x5A') << "the holder's byte was lost";
             ::unlink((kept + "/b.bak").c_str());
         }
     }},
    {"slow_cfi_part_states_its_program_time",
     "a CFI part slower to program than the committed one states its own time in its query table, so a run "
     "programs and verifies it",
     [](BOARD_CASE& c) {
         std::string text = c.committed;
         const std::string from = "program_us = 10\n";
         // The value is part of the text searched for, so a change of the committed board stops
         // the case here instead of running it with an unchanged time.
         ASSERT_NE(text.find(from), std::string::npos) << "the committed board's program time moved";
         text.replace(text.find(from), from.size(), "program_us = 500\n");
         const std::string board = c.folder + "/slow/b.board";
         fs::create_directories(c.folder + "/slow");
         write_text(board, text);
         // No time is passed on the command line. At 500 us in place of 10 us per operation, the
         // run can only learn of the slower part from the board itself.
         const RUN run = program(c.with({"--program", "--verify", c.image.srec}, board));
         EXPECT_EQ(run.result, 0) << run.messages;
         EXPECT_TRUE(c.holds_image(c.flash(board)));
     }},
};

// Empty on purpose: it gives the table a test suite name of its own and sets the parameter type.
// The state of a case is in BOARD_CASE, which the rows can reach as plain functions.
class E2eFlashProgrammerBoards : public ::testing::TestWithParam<BOARD_FILES_ROW>
{
};

TEST_P(E2eFlashProgrammerBoards, OneBoardOneLockOneStateWholeInput)
{
    const BOARD_FILES_ROW& row = GetParam();
    SCOPED_TRACE(row.what);
    // Made anew for each row, and the folder is emptied for it, so rows do not depend on each
    // other or on their order.
    BOARD_CASE c;
    c.folder = nandrel_case_folder(std::string("one_board_") + row.name);
    c.committed = read_bytes(std::string(E2E_BOARD_DIR) + "/kivo2_cfi_x8.board");
    ASSERT_FALSE(c.committed.empty()) << "the build did not place board kivo2_cfi_x8";
    // The same small image as in the test of runs above: 0x3000 bytes from 0x100, far below the
    // 0x8000 where the joined-files row puts its second part.
    ASSERT_TRUE(data_image(c.folder, 0x3000, c.image));
    // A default for rows that use a board by name without choosing a state folder. It comes before
    // the check, so that a row can replace or unset it, and it overrides whatever an earlier test
    // in the process left in the variable.
    c.state("state");
    row.check(c);
}

INSTANTIATE_TEST_SUITE_P(Rows, E2eFlashProgrammerBoards, ::testing::ValuesIn(k_board_files_rows),
                         [](const ::testing::TestParamInfo<BOARD_FILES_ROW>& info) {
                             // Makes a single row selectable by its name in a test filter, in the
                             // same way as the boards above.
                             return std::string(info.param.name);
                         });
}  // namespace
