// JAM 2.0 program composition: the template filter, its conditions and generate lines, and
// the file with its CRC statement.
//
// A template is outside input: a line that is not a known statement, an "#ELSE" or "#ENDIF"
// without "#IF", an "#IF" without "#ENDIF", an active "#ERROR", a "#GENERATE" without a known
// type and a condition word that is not known all post EPGMIO_FILE_IO_ERROR with the
// template's path and fail the composition.  Lines are read whole, whatever their length.
#include "pgmio_jam.h"

#include "cfg.h"
#include "gen.h"
#include "pgm_jam_crc_out_streambuf.h"
#include "pgmio_jam_internal.h"
#include "pgmio_jtag_unified_engine.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "qtl.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string& template_dir_override()
{
    static std::string dir;
    return dir;
}

// The read-checksum switch, read once per file.
bool s_read_checksum = false;

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string pgmio_jam_template_dir()
{
    return template_dir_override().empty() ? gen_get_module_path() : template_dir_override();
}

void pgmio_jam_set_template_dir(const std::string& dir)
{
    template_dir_override() = dir;
}

bool PGMIO_JAM::jam2_get_statement_type(const std::string& line, SVF_JAM2_STATEMENT_TYPE* kind)
{
    const std::string word = line.substr(0, line.find(' '));
    *kind = SVF_JAM2_ORDINARY;
    if (word == "#GENERATE")
        *kind = SVF_JAM2_GENERATE;
    else if (word == "#IF")
        *kind = SVF_JAM2_IF;
    else if (word == "#ELSE")
        *kind = SVF_JAM2_ELSE;
    else if (word == "#ENDIF")
        *kind = SVF_JAM2_ENDIF;
    else if (word == "#ERROR")
        *kind = SVF_JAM2_ERROR;
    else if (!word.empty() && word[0] == '#')
        return false;  // not a control statement of the template
    return true;
}

bool PGMIO_JAM::jam2_process_if(const std::string& line, int kinds, PGMIO_JTAG_UNI_ENGINE* engine, bool* keep)
{
    *keep = false;
    const std::vector<std::string> words = pgmio_jam_condition_words(line);
    if (words.empty())
        return false;  // an "#IF" without condition

    const unsigned mask = static_cast<unsigned>(kinds);
    bool flag = false;
    for (const std::string& word : words)
    {
        if (word.empty())
            return false;  // a word without letters or digits
        bool value = false;
        if (word == "QEV7000")
            value = mask & 0x1;
        else if (word == "QEV9000")
            value = mask & 0x2;
        else if (word == "QEV7000AE")
            value = mask & 0x4;
        else if (word == "ZPD")
            value = mask & 0x8;
        else if (word == "EPV")
            value = mask & 0x20;
        else if (word == "QEVII")
            value = mask & 0x40;
        else if (word == "SFL")
            value = mask & 0x80;
        else if (word == "SFL_ENHANCED")
            value = (mask & 0x80) && cfg_user_ini_is_on(78, false);
        else if (word == "QUILLSTOKE")
            value = (mask & 0x4000) && !m_quillstoke_speed_mode;
        else if (word == "QUILLSTOKE_EKP")
            value = mask & 0x8000;
        else if (word == "QUILLSTOKE_SPEED_MODE")
            value = (mask & 0x4000) && m_quillstoke_speed_mode;
        else if (word == "PLOV")
            value = mask & 0x10;
        else if (word == "EKG")
            value = mask & 0x2000;
        else if (word == "EKP")
            value = mask & 0x100;
        else if (word == "EKC")
            value = mask & 0x400;
        else if (word == "EKS")
            value = mask & 0x1000;
        else if (word == "EFP")
            value = mask & 0x800;
        else if (word == "PFL")
            value = mask & 0x200;
        else if (word == "CHECKSUM")
            value = s_read_checksum;
        else if (word == "UNI_ENGINE")
            value = mask & 0x10000;
        else if (word == "UNI_ENGINE_ACT_CONFIGURE")
            value = engine != nullptr && engine->is_action_mask_set(1);
        else if (word != "CHIPTEST")
            return false;  // a condition word the writer does not know

        if (word == "CHIPTEST")
            flag = cfg_is_on("pgmio_chiptest", false);
        else if (value)
            flag = true;
    }
    *keep = flag;
    return true;
}

bool PGMIO_JAM::jam2_process_generate(const std::string& line, int kinds, PGMIO_JTAG_UNI_ENGINE* engine,
                                      std::ostream& out)
{
    // Whatever follows the type (blanks, a carriage return, other characters) is cut off; the
    // type itself may end in digits ("QEV7000").
    std::size_t end = line.size();
    while (end > 0 && !pgmio_jam_is_letter_or_digit(line[end - 1]))
        --end;
    const std::string trimmed = line.substr(0, end);
    const std::size_t blank = trimmed.rfind(' ');
    if (blank == std::string::npos || blank + 1 >= trimmed.size())
        return false;  // no type
    const std::string type = trimmed.substr(blank + 1);

    m_data_out = &out;
    if (type == "LEGAL")
    {
        if (!cfg_is_on("pgmio_regtest", false))
            out << gen_get_legal_text("'");
        return out.good();
    }
    if (type == "NOTES")
    {
        jam2_generate_notes(kinds, out);
        return !m_failed && out.good();
    }
    if (type == "GLOBAL")
        return jam2_generate_global_data(out);
    if (type == "TEMP")
        return jam2_generate_temp_data(out);
    if (type == "QEV7000")
        return jam2_generate_7k_data(out);
    if (type == "QEV9000")
        return jam2_generate_9k_data(out);
    if (type == "QEV7000AE")
        return jam2_generate_7kae_data(out);
    if (type == "ZPD")
        return jam2_generate_zpd_data(out);
    if (type == "EPV")
        return jam2_generate_brannow_data(out);
    if (type == "QEVII")
        return jam2_generate_qevii_data(out);
    if (type == "QUILLSTOKE")
        return jam2_generate_quillstoke_data(out);
    if (type == "QUILLSTOKE_EKP")
        return jam2_generate_quillstoke_ekp_data(out);
    if (type == "QUILLSTOKE_SPEED_MODE")
        return jam2_generate_qx_speed_mode_data(out);
    if (type == "SFL")
        return jam2_generate_sfl_data(out);
    if (type == "PLOV")
        return jam2_generate_plov_data(out);
    if (type == "EKG")
        return jam2_generate_ekp_data(out);
    if (type == "PFL")
        return jam2_generate_pfl_data(out);
    if (engine != nullptr)
    {
        if (type == "UNI_ENGINE_ACT")
            return engine->jam2_gen_act();
        if (type == "UNI_ENGINE_DEV_DATA")
            return engine->jam2_gen_dev_data();
        if (type == "UNI_ENGINE_TEMP_DATA")
            return engine->jam2_gen_temp_data();
        if (type == "UNI_ENGINE_PROC_LIST")
            return engine->jam2_gen_proc_list();
        if (type == "UNI_ENGINE_PROC_MAIN")
            return engine->jam2_gen_proc_main();
        if (type == "UNI_ENGINE_PROC_SUB")
            return engine->jam2_gen_proc_sub();
    }
    return false;  // a type the writer does not know
}

bool PGMIO_JAM::jam2_filter(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::istream& in, std::ostream& out)
{
    // The condition stack: one flag per open "#IF", innermost last.
    std::vector<bool> stack;
    bool template_fault = false;
    bool stopped = false;
    std::string line;
    while (!stopped && std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool active = stack.empty() || stack.back();
        SVF_JAM2_STATEMENT_TYPE kind = SVF_JAM2_ORDINARY;
        if (!jam2_get_statement_type(line, &kind))
        {
            template_fault = true;
            break;
        }
        switch (kind)
        {
        case SVF_JAM2_ORDINARY:
            if (active)
                out << line << '\n';
            break;
        case SVF_JAM2_GENERATE:
            if (active && !jam2_process_generate(line, kinds, engine, out))
            {
                stopped = true;
                // A generator that failed has posted its message; anything else is the line's.
                template_fault = !m_failed;
            }
            break;
        case SVF_JAM2_IF:
        {
            bool keep = false;
            if (active && !jam2_process_if(line, kinds, engine, &keep))
            {
                template_fault = true;
                stopped = true;
            }
            stack.push_back(keep);
            break;
        }
        case SVF_JAM2_ELSE:
            if (stack.empty())
                template_fault = stopped = true;
            else if (stack.size() == 1 || stack[stack.size() - 2])
                stack.back() = !stack.back();
            break;
        case SVF_JAM2_ENDIF:
            if (stack.empty())
                template_fault = stopped = true;
            else
                stack.pop_back();
            break;
        case SVF_JAM2_ERROR:
            if (active)
                template_fault = stopped = true;
            break;
        }
    }
    if (!template_fault && !stopped && (in.bad() || !stack.empty()))
        template_fault = true;  // unreadable, or an "#IF" without "#ENDIF"
    if (template_fault)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_template_path));
        m_failed = true;
        return false;
    }
    return !stopped && out.good();
}

bool PGMIO_JAM::jam2_create_file(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::string* text)
{
    const std::string name = cfg_is_on("pgmio_gen_ic_comp_jam_file", false) ? "jam2_ic.jam" : "jam2.jam";
    m_template_path = pgmio_jam_template_dir() + "/" + name;
    if (!file_exists(m_template_path))
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_template_path));
        return false;
    }
    SUITE_FILE_ISTREAM in(m_template_path);
    if (!in)
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_template_path));
        return false;
    }
    s_read_checksum = cfg_is_on("jam_read_checksum", false);

    if (text != nullptr)
    {
        // The text in memory: nothing to open, close or discard.
        std::ostringstream memory;
        const bool ok = jam2_write_text(kinds, engine, in, memory);
        *text = ok ? std::move(memory).str() : std::string();
        return ok;
    }

    // The file reaches its name only through the close below: a write left any other way (an
    // internal error unwinding through it included) is discarded, never kept half written.
    PGMIO_OUTPUT_STREAM file;
    file.open(m_file_name);
    if (!file.good())
    {
        file.discard();
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(m_file_name, file.refused())));
        return false;
    }
    if (!jam2_write_text(kinds, engine, in, file))
    {
        file.discard();
        return false;
    }
    if (!file.close())
    {
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        return false;
    }
    return true;
}

// The program composed from the template `in` into `out`, its CRC statement last; false (a
// message posted) when the composition or a write fails.
bool PGMIO_JAM::jam2_write_text(int kinds, PGMIO_JTAG_UNI_ENGINE* engine, std::istream& in, std::ostream& out)
{
    bool ok = true;
    PGM_JAM_CRC_OUT_STREAMBUF crc_buffer(out);
    std::ostream text(&crc_buffer);
    PGMIO_JTAG_UNI_ENGINE local_engine;
    PGMIO_JTAG_UNI_ENGINE* used_engine = engine != nullptr ? engine : &local_engine;
    if (!used_engine->jam2_setup(&text, conversion_mode, m_cmp_file))
    {
        // The algorithm library answers a failed generation without a message of its own.
        pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        ok = false;
    }
    if (ok)
        ok = jam2_filter(kinds, used_engine, in, text);
    text.flush();
    if (crc_buffer.pubsync() != 0 || !text.good())
    {
        if (ok)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
        ok = false;
    }
    if (ok)
    {
        char crc_line[16];
        std::snprintf(crc_line, sizeof crc_line, "CRC %04X;\n", unsigned(crc_buffer.get_crc() ^ 0xFFFFu));
        out << crc_line;
        ok = out.good();
        if (!ok)
            pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(m_file_name));
    }
    return ok;
}

