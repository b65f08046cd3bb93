// Encryption through the suite's outside encryption tool: the element's frames are written to a
// raw bitstream file, the tool encrypts it (a second run, locked to the first, encrypts the core
// part of a split bitstream), and the results come back as frames.
//
// Files: every call works in a private folder of its own (SUITE_TEMPORARY_FOLDER, mode 0700)
// made in the temporary folder through a walk; the files it writes there are created
// exclusively with mode 0600 relative to that folder, and the folder is removed with its
// contents on every path.  The tool is given paths inside that folder only: a caller's input
// and lock-to file are read through a walk and copied in, and the output the tool wrote there
// is put at the caller's output by the whole-file writer (its own walk: a run as the superuser
// writes nothing where another user controls the way, a link of theirs among it).  The key text
// is written only to the key file; it never reaches a trace or a message, and every copy of it
// is wiped.
//
// The tool is outside: a file the tool should have written that is missing (a folder in its
// place), or too large for a frame, posts "Can't save or open file %1!s!" and fails the call; so
// does a temporary file that cannot be written, and a tool that cannot be started (the message
// names the tool and the system's cause).  A tool that runs and ends with another status than 0
// fails the call with no message of its own: its callers report it.  Whatever the tool leaves in the private folder, sub-folders
// too, goes with the folder.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_debug_print.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_msg.h"
#include "pgmio_post_message.h"
#include "pgmio_output_file.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"
#include "thr.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string.h>
#include <vector>

namespace
{

constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_EMODE1 = 20;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_EMODE2 = 21;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_PAD5 = 26;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_OPTION_BITS = 33;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_CRAM = 37;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_ERAM = 38;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_DYN_OB_PAD = 40;
constexpr std::uint32_t F2P_TCRYPT_NPCF_BLOCK_MAX = 73;
constexpr unsigned OB_POF_LENGTH = 51;
constexpr unsigned OB_CHECK_ID = 53;
constexpr unsigned OB_SPI_X4_OPBIT = 94;
constexpr int OPTION_AUX_CVP = 107;
constexpr int SCHEME_ACTIVE_SERIAL_X4 = 13;

void f2p_tcrypt_post_file_error(const std::string& path)
{
    pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path));
}

// Writes all of `data` to the open file `fd`, then closes it; false when any step fails.
bool write_and_close(int fd, const unsigned char* data, std::size_t size)
{
    const bool ok = pgmio_write_all(fd, data, size);
    return (::close(fd) == 0) && ok;
}

// A new file `name` of the private folder, written whole; false when any step fails (a partial
// file is removed).
bool write_new_file(SUITE_TEMPORARY_FOLDER& folder, const std::string& name, const unsigned char* data,
                    std::size_t size)
{
    const int fd = folder.create(name);
    if (fd < 0)
        return false;
    if (write_and_close(fd, data, size))
        return true;
    folder.remove(name);
    return false;
}

// Copies what can be read from `in` to `write` until its end: false when a read fails
// (`read_error` its errno) or `write` does.
bool copy_descriptor(int in, const std::function<bool(const unsigned char*, std::size_t)>& write, int& read_error)
{
    std::vector<unsigned char> buffer(1 << 16);
    for (;;)
    {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            read_error = n == 0 ? 0 : errno;
            return n == 0;
        }
        if (!write(buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// Copies the regular file `path` (opened through a walk) into the new file `name` of the
// private folder; false with "Can't save or open file" posted (the cause named) when it cannot.
bool copy_in(SUITE_TEMPORARY_FOLDER& folder, const std::string& path, const std::string& name)
{
    std::string refused;
    const int in = suite_open_regular_file(path, &refused);
    if (in < 0)
    {
        f2p_tcrypt_post_file_error(pgmio_file_in_message(path, refused.empty() ? pgmio_error_cause(errno) : refused));
        return false;
    }
    const int out = folder.create(name);
    bool ok = out >= 0;
    int error = ok ? 0 : errno;
    if (ok)
    {
        int read_error = 0;
        ok = copy_descriptor(
            in, [&](const unsigned char* data, std::size_t size) { return pgmio_write_all(out, data, size); },
            read_error);
        error = ok ? 0 : read_error != 0 ? read_error : errno;
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (!ok)
    {
        if (out >= 0)
            folder.remove(name);
        f2p_tcrypt_post_file_error(pgmio_file_in_message(folder.file(name), pgmio_error_cause(error)));
    }
    return ok;
}

// Puts the file `name` that the tool wrote in the private folder at `target`, written whole
// through the whole-file writer; false with "Can't save or open file" posted (the cause named)
// when the tool wrote none or it cannot be put there (the target is then as it was).
bool bring_out(const SUITE_TEMPORARY_FOLDER& folder, const std::string& name, const std::string& target)
{
    const int in = suite_folder_open(folder.folder(), name, O_RDONLY);
    if (in < 0)
    {
        f2p_tcrypt_post_file_error(pgmio_file_in_message(folder.file(name), pgmio_error_cause(errno)));
        return false;
    }
    SUITE_FILE_REPLACE out(target);
    int read_error = 0;
    const bool ok = out.open() && copy_descriptor(
                                      in,
                                      [&](const unsigned char* data, std::size_t size) { return out.write(data, size); },
                                      read_error);
    ::close(in);
    if (read_error != 0)
    {
        out.abandon();
        f2p_tcrypt_post_file_error(pgmio_file_in_message(folder.file(name), pgmio_error_cause(read_error)));
        return false;
    }
    if (ok && out.commit())
        return true;
    f2p_tcrypt_post_file_error(pgmio_file_in_message(target, pgmio_file_cause(out)));
    return false;
}

// The extension of the last part of `path` (with its dot) when it is letters and digits only,
// else "": the files handed to the tool keep the kind their names tell.
std::string plain_extension(const std::string& path)
{
    const std::string name = suite_path_name(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size() || name.size() - dot > 16)
        return std::string();
    for (std::size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return std::string();
    return name.substr(dot);
}

// "key1 <key>\n" in one buffer sized up front, so that no reallocation leaves an unwiped copy of
// the key behind; the caller wipes it.
std::string key_line(const std::string& key_name, const std::string& key)
{
    std::string line;
    line.reserve(key_name.size() + key.size() + 2);
    line.append(key_name).append(" ").append(key).append("\n");
    return line;
}

// The frames' whole bytes (bit size / 8 each), one raw file being built.
struct RAW_FILE
{
    std::string name;
    std::vector<unsigned char> bytes;
    void append(const PGMIO_BIT_VECTOR* frame)
    {
        const unsigned char* b = frame->get_base_address();
        bytes.insert(bytes.end(), b, b + frame->get_bit_size() / 8);
    }
};

// The tool as an absolute path: a bare name is a program of the installation's "bin" folder.
std::string tool_program(const std::string& tool)
{
    if (tool.find('/') == std::string::npos)
        return tool.empty() ? std::string() : suite_path_in_folder(gen_get_torvane_path(), "bin/" + tool);
    return tool[0] == '/' ? tool : std::string();
}

void check_tool_options(unsigned long no_pr, unsigned long no_jtag_key, unsigned long no_jtag_ext)
{
    const unsigned long min_opt = 0;
    const unsigned long max_opt = 3;
    if (!(no_pr >= min_opt && no_pr <= max_opt))
        PGMIO_INTERNAL_ERROR("no_pr >= min_opt && no_pr <= max_opt");
    if (!(no_jtag_key >= min_opt && no_jtag_key <= max_opt))
        PGMIO_INTERNAL_ERROR("no_jtag_key >= min_opt && no_jtag_key <= max_opt");
    if (!(no_jtag_ext >= min_opt && no_jtag_ext <= max_opt))
        PGMIO_INTERNAL_ERROR("no_jtag_ext >= min_opt && no_jtag_ext <= max_opt");
}

bool run_tool_in(SUITE_TEMPORARY_FOLDER& folder, const std::string& tool, const std::string& input,
                 const std::string& output, const std::string& lockto_file, const std::string& key,
                 bool keystore_battery, bool lockto, unsigned long no_pr, unsigned long no_jtag_key,
                 unsigned long no_jtag_ext)
{
    check_tool_options(no_pr, no_jtag_key, no_jtag_ext);
    const std::string program = tool_program(tool);
    if (program.empty())
    {
        f2p_tcrypt_post_file_error(
            pgmio_file_in_message(tool, "the tool is named neither by a bare name nor by an absolute path"));
        return false;
    }
    const std::string key_name = "key1";
    const std::string key_file = folder.file("KEY.key");
    std::string line = key_line(key_name, key);
    const bool key_written =
        write_new_file(folder, "KEY.key", reinterpret_cast<const unsigned char*>(line.data()), line.size());
    explicit_bzero(line.data(), line.size());
    if (!key_written)
    {
        f2p_tcrypt_post_file_error(key_file);
        return false;
    }

    std::vector<std::string> args;
    args.push_back("-e");
    args.push_back("--keyfile=" + key_file);
    args.push_back("--keyname=" + key_name);
    if (lockto)
        args.push_back("--lockto=" + lockto_file);
    if (keystore_battery)
        args.push_back("--keystore=battery");
    if (no_pr != 0)
        args.push_back("--no-pr=" + std::to_string(no_pr));
    if (no_jtag_key != 0)
        args.push_back("--no-jtag-key=" + std::to_string(no_jtag_key));
    if (no_jtag_ext != 0)
        args.push_back("--no-jtag-ext=" + std::to_string(no_jtag_ext));
    args.insert(args.end(), {"-b", input, "-b", output});

    std::string command = tool;
    for (const std::string& arg : args)
        command += " " + arg;
    pgmio_debug_print("run_encryption_tool: %s", command.c_str());

    THR_RUN_OUTPUT captured;
    const int status = thr_run(program, args, &captured);
    if (!captured.out.empty())
        pgmio_debug_print("%s", captured.out.c_str());
    if (!captured.err.empty())
        pgmio_debug_print("%s", captured.err.c_str());
    folder.remove("KEY.key");
    // A tool that ran and failed is the caller's to report; one that could not be started is named
    // with why (its path, its interpreter or a library it needs refused by the superuser's rule,
    // missing, not a program).
    if (status < 0)
        f2p_tcrypt_post_file_error(pgmio_file_in_message(
            program, captured.refused.empty() ? "the tool could not be started"
                                              : "the tool cannot be run: " + captured.refused));
    return status == 0;
}

// The frames the tool's run changes (the option bits, the two encryption-mode frames and pad 5)
// and the bytes of the stream and of its data blocks.
struct TOOL_FRAMES
{
    PGMIO_BIT_VECTOR* option_bits = nullptr;
    PGMIO_BIT_VECTOR* emode1 = nullptr;
    PGMIO_BIT_VECTOR* emode2 = nullptr;
    PGMIO_BIT_VECTOR* pad5 = nullptr;
    std::uint64_t total = 0;
    std::uint64_t data = 0;
};

TOOL_FRAMES find_tool_frames(const std::deque<PGMIO_BIT_VECTOR*>& bv_list)
{
    TOOL_FRAMES found;
    for (PGMIO_BIT_VECTOR* frame : bv_list)
    {
        const std::uint32_t block = frame->get_fbgen_block_type();
        if (block == F2P_TCRYPT_NPCF_BLOCK_OPTION_BITS)
            found.option_bits = frame;
        else if (block == F2P_TCRYPT_NPCF_BLOCK_EMODE1)
            found.emode1 = frame;
        else if (block == F2P_TCRYPT_NPCF_BLOCK_EMODE2)
            found.emode2 = frame;
        else if (block == F2P_TCRYPT_NPCF_BLOCK_PAD5)
            found.pad5 = frame;
        const std::uint64_t n_bytes = frame->get_bit_size() / 8;
        found.total += n_bytes;
        if (block == F2P_TCRYPT_NPCF_BLOCK_CRAM || block == F2P_TCRYPT_NPCF_BLOCK_ERAM || block == F2P_TCRYPT_NPCF_BLOCK_DYN_OB_PAD)
            found.data += n_bytes;
    }
    return found;
}

// The tool's inputs in the private folder: the stream up to the core block (all of it without a
// split), and from the core block on; each buffer wiped once written.
bool write_tool_inputs(SUITE_TEMPORARY_FOLDER& folder, const std::deque<PGMIO_BIT_VECTOR*>& bv_list, bool split,
                       std::uint32_t core_block)
{
    RAW_FILE periphery{"RBF.rbf", {}};
    RAW_FILE core{"RBF.rbfc", {}};
    RAW_FILE* current = &periphery;
    for (const PGMIO_BIT_VECTOR* frame : bv_list)
    {
        if (split && frame->get_fbgen_block_type() == core_block)
            current = &core;
        current->append(frame);
    }
    for (RAW_FILE* file : {&periphery, &core})
    {
        if (file == &core && !split)
            continue;
        const bool written = write_new_file(folder, file->name, file->bytes.data(), file->bytes.size());
        explicit_bzero(file->bytes.data(), file->bytes.size());
        if (!written)
        {
            f2p_tcrypt_post_file_error(folder.file(file->name));
            return false;
        }
    }
    return true;
}

// Flips bits of one byte of a frame: set or clear `mask` of byte `index`.
void change_bits(PGMIO_BIT_VECTOR* frame, unsigned index, unsigned char mask, bool set)
{
    PGMIO_ASSERT(frame != nullptr && frame->get_bit_size() >= 8 * (index + 1));
    unsigned char& b = frame->get_base_address()[index];
    b = static_cast<unsigned char>(set ? (b | mask) : (b & ~mask));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void PGMIO_F2P::gen_temp_key_file(const std::string& key, std::string& key_file, std::string& key_name,
                                  const std::string& folder)
{
    key_name = "key1";
    key_file.clear();
    // Made exclusively (0600) and written through the descriptor it was made with: in `folder`
    // through a walk of it, else as a temporary file of the temporary folder.
    GEN_TEMP_FILE temporary;
    std::string path = folder.empty() ? std::string() : suite_path_in_folder(folder, "KEY.key");
    int fd = -1;
    std::string refused;
    if (folder.empty())
    {
        temporary = GEN_TEMP_FILE::create(gen_get_temp_path(), "KEY", "key");
        path = temporary.path();
        fd = temporary.empty() ? -1 : ::dup(temporary.descriptor());
        if (temporary.empty())
            refused = pgmio_folder_cause(gen_get_temp_path(), errno);
    }
    else
    {
        fd = suite_open_file(path, O_WRONLY | O_CREAT | O_EXCL, 0600, &refused);
        if (fd < 0 && refused.empty())
            refused = pgmio_error_cause(errno);
    }
    std::string line = key_line(key_name, key);
    const bool written = fd >= 0 && write_and_close(fd, reinterpret_cast<const unsigned char*>(line.data()), line.size());
    if (fd >= 0 && !written)
        refused = pgmio_error_cause(errno);
    const bool ok = written;
    explicit_bzero(line.data(), line.size());
    if (!ok)
    {
        if (!folder.empty() && fd >= 0)
            suite_remove_file(path);
        f2p_tcrypt_post_file_error(pgmio_file_in_message(path.empty() ? gen_get_temp_path() : path, refused));
        return;
    }
    key_file = folder.empty() ? temporary.release() : path;
}

PGMIO_BIT_VECTOR* PGMIO_F2P::create_bv_from_file(const std::string& filename)
{
    SUITE_FILE_ISTREAM in(filename);
    if (!in)
        return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The frame's bit count is a 32-bit number.
    if (size < 0 || std::uint64_t(size) * 8 > 0xFFFFFFFFull)
        return nullptr;
    in.seekg(0, std::ios::beg);
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(size) * 8, false, PGMIO_GENERAL_BV_FRAME);
    if (size > 0 && !in.read(reinterpret_cast<char*>(frame->get_base_address()), size))
    {
        delete frame;
        return nullptr;
    }
    return frame;
}

bool PGMIO_F2P::run_encryption_tool(const std::string& tool, const std::string& input, const std::string& output,
                                    const std::string& lockto_file, const std::string& key, bool keystore_battery,
                                    bool lockto, unsigned long no_pr, unsigned long no_jtag_key,
                                    unsigned long no_jtag_ext)
{
    check_tool_options(no_pr, no_jtag_key, no_jtag_ext);
    SUITE_TEMPORARY_FOLDER folder;
    if (const int error = folder.make(gen_get_temp_path(), "KEY"); error != 0)
    {
        f2p_tcrypt_post_file_error(
            pgmio_file_in_message(gen_get_temp_path(), folder.refused().empty() ? pgmio_error_cause(error) : folder.refused()));
        return false;
    }
    // The tool sees only the private folder: the input and the lock-to file are copied in, and
    // its output comes out through the whole-file writer.
    const std::string in_name = "IN" + plain_extension(input);
    const std::string out_name = "OUT" + plain_extension(output);
    const std::string lock_name = "LOCK" + plain_extension(lockto_file);
    if (!copy_in(folder, input, in_name))
        return false;
    if (lockto && !copy_in(folder, lockto_file, lock_name))
        return false;
    return run_tool_in(folder, tool, folder.file(in_name), folder.file(out_name),
                       lockto ? folder.file(lock_name) : lockto_file, key, keystore_battery, lockto, no_pr,
                       no_jtag_key, no_jtag_ext) &&
           bring_out(folder, out_name, output);
}

bool PGMIO_F2P::encrypt_with_external_tool(const std::string& tool, PGM_CHAIN_ELEMENT* element,
                                           std::deque<PGMIO_BIT_VECTOR*>& frames, unsigned long, PGMIO_CCF* ccf)
{
    PGMIO_ASSERT(element != nullptr);
    std::deque<PGMIO_BIT_VECTOR*>* bv_list = element->get_bv_list();
    if (bv_list == NULL)
        PGMIO_INTERNAL_ERROR("bv_list != NULL");

    SUITE_TEMPORARY_FOLDER folder;
    if (const int error = folder.make(gen_get_temp_path(), "RBF"); error != 0)
    {
        f2p_tcrypt_post_file_error(pgmio_file_in_message(
            gen_get_temp_path(), folder.refused().empty() ? pgmio_error_cause(error) : folder.refused()));
        return false;
    }
    const std::string rbf = folder.file("RBF.rbf");
    const std::string rbfe = folder.file("RBF.rbfe");
    const std::string rbfc = folder.file("RBF.rbfc");
    const std::string rbfi = folder.file("RBF.rbfi");

    // Split: the core part goes to a second run locked to the first run's output.
    const ZUR_UROICE* device = element->get_device();
    PGMIO_ASSERT(device != nullptr);
    const bool cvp = element->get_cvp_pcie_enabled_flag();
    std::uint32_t core_block = 0;
    if (const PGMIO_DEVICE_INFO* info = device->get_info())
        core_block = cvp ? info->fbgen_cvp_core_start_block : info->fbgen_hps_core_start_block;
    const bool split = (cvp || (ccf != nullptr && ccf->get_create_hps_iocsr_file())) && core_block > 0 &&
                       core_block < F2P_TCRYPT_NPCF_BLOCK_MAX;
    const bool lockto_switch = !cfg_is_on("PGMIO_DISABLE_LOCK_TO_OPTION", false);

    const TOOL_FRAMES found = find_tool_frames(*bv_list);
    PGMIO_BIT_VECTOR* const option_bits = found.option_bits;
    PGMIO_BIT_VECTOR* const emode1 = found.emode1;
    PGMIO_BIT_VECTOR* const emode2 = found.emode2;
    PGMIO_BIT_VECTOR* const pad5 = found.pad5;
    PGMIO_ASSERT(option_bits != nullptr);

    std::uint32_t length = static_cast<std::uint32_t>((found.total + found.data / 63) * 8);
    unsigned char x4 = 1;
    if (static_cast<int>(m_pgm_mode) == SCHEME_ACTIVE_SERIAL_X4)
    {
        length /= 4;
        x4 = 0;
    }
    std::uint32_t n_bits = 0;
    unsigned char length_bytes[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length >> 16),
                                     static_cast<unsigned char>(length >> 24)};
    modify_fbgen_option_frame(option_bits, OB_POF_LENGTH, length_bytes, 4, &n_bits, NULL);
    unsigned char check_id = cfg_is_on("PGMIO_IGNORE_ZPDS_ID_CHECK",
                                       ccf != nullptr && ccf->get_ignore_zpds_id_check())
                                 ? 1
                                 : 0;
    modify_fbgen_option_frame(option_bits, OB_CHECK_ID, &check_id, 1, &n_bits, NULL);
    modify_fbgen_option_frame(option_bits, OB_SPI_X4_OPBIT, &x4, 1, &n_bits, NULL);

    // Periphery-run preparation, undone before returning.
    unsigned char saved_pad5 = 0;
    unsigned char saved_emode1 = 0;
    unsigned char saved_emode2 = 0;
    std::unique_ptr<unsigned char[]> saved_aux_cvp;
    std::uint32_t saved_aux_bits = 0;
    if (split)
    {
        PGMIO_ASSERT(emode1 != nullptr && emode2 != nullptr && pad5 != nullptr);
        PGMIO_ASSERT(emode1->get_bit_size() >= 8 * 13 && emode2->get_bit_size() >= 8 * 13);
        saved_emode1 = emode1->get_base_address()[12];
        saved_emode2 = emode2->get_base_address()[12];
        if (lockto_switch)
            change_bits(emode2, 12, 0x20, true);
        change_bits(emode1, 12, 0x02, false);
        change_bits(emode2, 12, 0x01, false);
        PGMIO_ASSERT(pad5->get_bit_size() >= 8);
        saved_pad5 = pad5->get_base_address()[0];
        pad5->get_base_address()[0] = 0;
        saved_aux_cvp.reset(get_option_data(option_bits, PGMIO_PCF_OPTIONS_ENUM(OPTION_AUX_CVP), m_cb_data_width,
                                            &saved_aux_bits));
        if (saved_aux_cvp)
        {
            unsigned char zero = 0;
            modify_option_frame(option_bits, PGMIO_PCF_OPTIONS_ENUM(OPTION_AUX_CVP), &zero, 1, &n_bits);
        }
    }
    struct UNDO
    {
        PGMIO_F2P* self;
        bool split, lockto_switch;
        PGMIO_BIT_VECTOR *option_bits, *emode1, *emode2, *pad5;
        unsigned char saved_pad5, saved_emode1, saved_emode2;
        std::unique_ptr<unsigned char[]>& saved_aux_cvp;
        std::uint32_t saved_aux_bits;
        ~UNDO()
        {
            if (!split)
                return;
            // The saved bytes come back as they were, whatever bits they held.
            pad5->get_base_address()[0] = saved_pad5;
            emode1->get_base_address()[12] = saved_emode1;
            emode2->get_base_address()[12] = saved_emode2;
            if (saved_aux_cvp)
            {
                unsigned char bytes[8] = {};
                std::uint32_t aux_bits = 0;
                std::memcpy(bytes, saved_aux_cvp.get(), std::min<std::size_t>((saved_aux_bits + 7) / 8, 8));
                self->modify_option_frame(option_bits, PGMIO_PCF_OPTIONS_ENUM(OPTION_AUX_CVP), bytes, 8, &aux_bits);
            }
        }
    } undo{this,        split,        lockto_switch, option_bits,  emode1,        emode2,
           pad5,        saved_pad5,   saved_emode1,  saved_emode2, saved_aux_cvp, saved_aux_bits};

    const bool keystore_battery = element->get_configure_volatile_security_key();
    const unsigned long no_pr = element->get_security_opt_no_pr();
    const unsigned long no_jtag_key = element->get_security_opt_no_jtag_key();
    const unsigned long no_jtag_ext = element->get_security_opt_no_jtag_ext();

    if (!write_tool_inputs(folder, *bv_list, split, core_block))
        return false;

    std::string key;
    element->get_key_string(PGM_AES_KEY_TYPE(0), key, true);
    bool ok = run_tool_in(folder, tool, rbf, rbfe, std::string(), key, keystore_battery, false, no_pr,
                          no_jtag_key, no_jtag_ext);
    if (ok && element->get_gen_tcrypt_lockto())
    {
        // The key-lock file the tool wrote beside its output comes out as its output would.
        FIO_PATH tlk(rbfe);
        tlk.set_extension(FIO_TLK_EXT);
        const std::string destination = element->get_gen_tcrypt_tlk_path()->fullpath();
        if (destination.empty())
            f2p_tcrypt_post_file_error(destination);
        else if (bring_out(folder, suite_path_name(tlk.fullpath()), destination))
            pgmio_post_message(msg_IPGMIO_TLK_FILE_CREATED(destination));
    }
    if (ok && split)
        ok = run_tool_in(folder, tool, rbfc, rbfi, rbfe, key, keystore_battery, lockto_switch, no_pr,
                         no_jtag_key, no_jtag_ext);
    explicit_bzero(key.data(), key.size());
    if (!ok)
        return false;

    // Both outputs are read before `frames` changes: a missing one leaves the frames as they were.
    std::unique_ptr<PGMIO_BIT_VECTOR> periphery_out(create_bv_from_file(rbfe));
    if (!periphery_out)
    {
        f2p_tcrypt_post_file_error(rbfe);
        return false;
    }
    periphery_out->set_encrypted_only(true);
    periphery_out->set_dev_cfg_encrypted_only(true);
    std::unique_ptr<PGMIO_BIT_VECTOR> core_out;
    if (split)
    {
        core_out.reset(create_bv_from_file(rbfi));
        if (!core_out)
        {
            f2p_tcrypt_post_file_error(rbfi);
            return false;
        }
        core_out->set_encrypted_only(true);
        core_out->set_dev_cfg_encrypted_only(true);
        core_out->set_fbgen_block_type(core_block);
    }
    for (PGMIO_BIT_VECTOR* frame : frames)
        delete frame;
    frames.clear();
    frames.push_back(periphery_out.release());
    if (core_out)
        frames.push_back(core_out.release());
    return true;
}
