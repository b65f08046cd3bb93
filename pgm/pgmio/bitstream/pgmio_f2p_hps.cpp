// HPS boot hand-off files: the ISW copies, the HPS I/O file and the signature file "id" of each
// HPS entity in "<project>/hps_isw_handoff/<entity>/", and the notice whether the boot software
// must be regenerated.
//
// Outside input: the HPS string and its names come from the assembler, the ID file from the
// previous run (or anybody who edited it).  An entity name is one path component (never empty,
// ".", "..", nor holding "/", "\" or NUL) so that the entity folder stays inside the hand-off
// folder.  The entity folder is emptied without entering symbolic links and without changing
// the process's current folder; the ID file is written whole.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pgm_chain_element.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "pgmio_post_message.h"
#include "qtl.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

const char* const ID_HEADER = "Do not change the content of this file";
const char* const MD5_PREFIX = "MD5 : ";
const char* const CRC_PREFIX = "CRC32 : 0x";
constexpr std::size_t ID_LINE_MAX = 127;

void debug_out(bool debug, const std::string& text)
{
    if (debug)
    {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
}

void post_file_error(const std::string& path)
{
    pgmio_post_message(msg_EPGMIO_FILE_IO_ERROR(path));
}

bool is_one_path_component(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Base name after the last "/" or "\", and the copy's name without the last ".pre" of a ".pre.".
std::string base_name_of(const std::string& source)
{
    const std::size_t slash = source.find_last_of("/\\");
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

bool copy_name_of(const std::string& base, std::string& copy)
{
    const std::size_t pre = base.rfind(".pre.");
    if (pre == std::string::npos)
        return false;
    copy = base.substr(0, pre) + base.substr(pre + 4);
    return true;
}

std::string isw_source(const std::string& project_folder, const std::string& isw_file)
{
    if (cfg_is_on("PGMIO_HPS_INCLUDE_PROJ_DIR", false))
        return project_folder + "/" + isw_file;
    return isw_file;
}

// The cause of a failed walk or clearing for a message: the refusal when there is one, else the
// system's cause.
std::string cause_of(int error, const std::string& refused)
{
    return refused.empty() ? pgmio_error_cause(error) : refused;
}

// Why the ISW source `source` is not one to copy.
std::string isw_naming_cause(const std::string& source)
{
    if (!FIO_FILE_SYSTEM::exists(source))
        return pgmio_error_cause(ENOENT);
    if (FIO_FILE_SYSTEM::is_directory(source))
        return pgmio_error_cause(EISDIR);
    return "its name holds no \".pre.\"";
}

// The clearing's account of each entry, for the debug output.
SUITE_FOLDER_CLEARED debug_cleared(bool debug)
{
    if (!debug)
        return {};
    return [](const std::string& path, bool folder, bool removed) {
        debug_out(true, std::string("Deleting") + (folder ? " folder " : " file ") + path + " : " + (removed ? "1" : "0") +
                            "\n");
    };
}

std::string crc_text(std::uint32_t crc)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

// The entity folder, reached by its own path (entered as itself, no link at its end followed)
// only when it lies inside the very folder the walk of the hand-off folder opened (both made with
// `make` when missing and `make` is not 0): 0, or the errno with a "Can't save or open file"
// posted naming the folder refused and why (a name that only begins with the hand-off folder's
// text, a ".." or a link leading out of it, the hand-off folder itself).
int reach_entity_folder(bool debug, const std::string& handoff_folder, const std::string& entity_folder, mode_t make,
                        SUITE_PATH_WALK& entity)
{
    SUITE_PATH_WALK handoff;
    if (const int error = handoff.to_folder(handoff_folder, make, nullptr, 0); error != 0)
    {
        post_file_error(pgmio_file_in_message(handoff_folder, cause_of(error, handoff.refused())));
        debug_out(debug, "Fail to create HANDOFF DIR " + handoff_folder + "\n");
        return error;
    }
    if (const int error = entity.to_folder_inside(entity_folder, handoff.folder(), handoff.path(), make); error != 0)
    {
        post_file_error(pgmio_file_in_message(entity_folder, cause_of(error, entity.refused())));
        debug_out(debug, "Fail to clear HPS DIR " + entity_folder + "\n");
        return error;
    }
    return 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

bool PGMIO_F2P::create_hps_isw(const FIO_PATH& output_path, const std::string& hps_string, const ZUR_UROICE* device)
{
    const bool debug = cfg_is_on("PGMIO_HPS_ISW_DEBUG", false);
    if (hps_string.empty())
    {
        pgmio_post_message(msg_EPGMIO_ASM_HPS_PARSE_ERROR());
        debug_out(debug, "No HPS files passed into PGMIO\n");
        return false;
    }
    if (cfg_is_on("PGM_SKIP_HPS_ISW_GENERATION", false))
        return true;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element(new PGM_CHAIN_ELEMENT(device));
    if (!element)
        PGMIO_INTERNAL_ERROR("no element");
    bool periph = false;
    if (!element->support_hps_iocsr(true, &periph, false))
        return true;

    debug_out(debug, "\n\nString passed from ASM : " + hps_string + "\n\n");
    unsigned long hps_count = 0;
    std::unique_ptr<std::vector<std::string>[]> lists(parse_asm_hps_string(debug, hps_string, hps_count));
    if (!lists)
    {
        pgmio_post_message(msg_EPGMIO_ASM_HPS_PARSE_ERROR());
        debug_out(debug, "Fail to parse the string passed by ASM : " + hps_string + "\n");
        return true;
    }
    if (!(hps_count > 0))
        PGMIO_INTERNAL_ERROR("hps_count > 0");

    bool need_update = false;
    std::vector<std::string> update_list;
    for (unsigned long i = 0; i < hps_count; ++i)
    {
        std::string isw_name;
        const bool ok = create_individual_hps_isw(debug, output_path, lists[i], need_update, isw_name, periph);
        if (need_update)
            update_list.push_back(isw_name);
        if (!ok)
            return true;
    }
    if (need_update)
    {
        std::string names = update_list.front();
        for (std::size_t i = 1; i < update_list.size(); ++i)
            names += std::string(i + 1 == update_list.size() ? " and " : ", ") + "\n" + update_list[i];
        pgmio_post_message(msg_WPGMIO_ISW_UPDATE(names));
    }
    else
    {
        pgmio_post_message(msg_IPGMIO_NO_ISW_UPDATE());
    }
    return true;
}

std::vector<std::string>* PGMIO_F2P::parse_asm_hps_string(bool debug, std::string hps_string,
                                                          unsigned long& hps_count)
{
    hps_count = 0;
    if (hps_string.empty() || hps_string[0] != '#')
        return nullptr;
    std::vector<std::string> entities;
    std::size_t start = 1;
    while (true)
    {
        const std::size_t next = hps_string.find('#', start);
        entities.push_back(hps_string.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos)
            break;
        start = next + 1;
    }
    hps_count = static_cast<unsigned long>(entities.size());
    std::unique_ptr<std::vector<std::string>[]> lists(new std::vector<std::string>[entities.size()]);
    if (!(hps_count == static_cast<unsigned long>(entities.size())))
        PGMIO_INTERNAL_ERROR("hps_count == DWORD(hps_entity.size())");
    for (std::size_t i = 0; i < entities.size(); ++i)
    {
        const std::string& text = entities[i];
        debug_out(debug, "Parsed HPS String: " + text + "\n\n");
        const std::size_t at = text.find('@');
        if (at == std::string::npos)
        {
            hps_count = 0;
            return nullptr;
        }
        std::vector<std::string>& list = lists[i];
        list.push_back(text.substr(0, at));
        std::size_t piece = at + 1;
        for (std::size_t semi = text.find(';', piece); semi != std::string::npos; semi = text.find(';', piece))
        {
            list.push_back(text.substr(piece, semi - piece));
            piece = semi + 1;
        }
        if (list.size() < 2 || !is_one_path_component(list.front()))
        {
            hps_count = 0;
            return nullptr;
        }
    }
    return lists.release();
}

bool PGMIO_F2P::create_individual_hps_isw(bool debug, FIO_PATH path, std::vector<std::string> hps_file_names,
                                          bool& need_update, std::string& isw_name, bool periph)
{
    if (!(!path.fullpath().empty() && hps_file_names.size() > 1))
        PGMIO_INTERNAL_ERROR("!path.fullpath().empty() && hps_file_names.size() > 1");
    const std::string& name = hps_file_names.front();
    // Callers other than the parser hand in names too.
    if (!is_one_path_component(name))
    {
        pgmio_post_message(msg_EPGMIO_ASM_HPS_PARSE_ERROR());
        return false;
    }
    debug_out(debug, "Entity : " + name + "\n");
    for (std::size_t i = 1; i < hps_file_names.size(); ++i)
        debug_out(debug, "   ISW File : " + hps_file_names[i] + "\n");
    debug_out(debug, "\n");

    isw_name = "hps_isw_handoff/" + name + "/";
    const std::string project = gen_get_project_dir_path();
    const std::string handoff = project + "/hps_isw_handoff/";
    const std::string entity = handoff + name + "/";
    const std::string hiof_base =
        cfg_is_on("PGMIO_USE_PROJECT_NAME_FOR_HPS_HIOF", false) ? path.base() : name;
    const std::string hiof_path = entity + hiof_base + (periph ? ".periph.rbf" : ".hiof");
    const FIO_PATH sof_path(path.fullpath() + ".sof");

    // The stored signature is kept here: emptying the folder below removes its ID file.
    std::string md5_old;
    std::string crc_old;
    if (!need_update)
    {
        need_update = backup_hps_signature(debug, entity, md5_old, crc_old);
        for (std::size_t i = 1; i < hps_file_names.size() && !need_update; ++i)
            if (!check_hps_isw_exist(debug, project, entity, hps_file_names[i], need_update))
                return false;
        if (!need_update && !FIO_FILE_SYSTEM::exists(hiof_path))
        {
            need_update = true;
            debug_out(debug, "HIOF File : " + hiof_path + " does not exist (need update)\n");
        }
    }

    if (!create_hps_dest_folder(debug, handoff, entity))
        return false;
    for (std::size_t i = 1; i < hps_file_names.size(); ++i)
        if (!create_hps_isw_file(debug, project, entity, hps_file_names[i]))
            return false;
    if (!create_hps_hiof(debug, sof_path, hiof_path))
        return false;

    debug_out(debug, "\nCalculating CRC32 and MD5 ...\n\n");
    std::vector<std::string> signed_files{hiof_path};
    signed_files.insert(signed_files.end(), hps_file_names.begin() + 1, hps_file_names.end());
    std::uint32_t crc = 0;
    QTL_MD5 md5;
    for (const std::string& file : signed_files)
    {
        if (!FIO_FILE_SYSTEM::exists(file.c_str()))
            PGMIO_INTERNAL_ERROR("FIO_FILE_SYSTEM::exists(filepath.c_str())");
        FIO_STAT stat_info;
        if (!FIO_FILE_SYSTEM::status(file, &stat_info))
        {
            post_file_error(file);
            debug_out(debug, file + " is bad\n");
            return false;
        }
        SUITE_FILE_ISTREAM in(file);
        if (!in)
        {
            post_file_error(file);
            debug_out(debug, "Unable to open " + file + "\n");
            return false;
        }
        std::uint32_t individual = 0;
        QTL_MD5 individual_md5;
        char buffer[65536];
        while (in)
        {
            in.read(buffer, sizeof buffer);
            const std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
            crc = calculate_hps_crc(bytes, static_cast<std::uint32_t>(got) * 8, crc);
            individual = calculate_hps_crc(bytes, static_cast<std::uint32_t>(got) * 8, individual);
            md5.update(buffer, static_cast<std::size_t>(got));
            individual_md5.update(buffer, static_cast<std::size_t>(got));
        }
        if (in.bad())
        {
            post_file_error(file);
            debug_out(debug, "Unable to open " + file + "\n");
            return false;
        }
        debug_out(debug, "Process CRC of " + file + "\n");
        debug_out(debug, "   Individual CRC : " + std::to_string(individual) + "\n");
        debug_out(debug, "   Cascaded CRC : " + std::to_string(crc) + "\n");
        debug_out(debug, "   Individual MD5 : " + individual_md5.hex_digest() + "\n\n");
    }
    const std::string md5_text = md5.hex_digest();
    const std::string crc_new = crc_text(crc);
    debug_out(debug, "Cascaded MD5 : " + md5_text + "\n\n");

    if (!need_update)
    {
        if (crc_new != crc_old)
        {
            debug_out(debug, "New CRC32 : " + crc_new + "\n" + "Old CRC32 : " + crc_old + "\n\n");
            need_update = true;
        }
        else if (md5_text != md5_old)
        {
            debug_out(debug, "New MD5 : " + md5_text + "\n" + "Old MD5 : " + md5_old + "\n\n");
            need_update = true;
        }
    }

    const std::string id_path = entity + "id";
    debug_out(debug, "Writing ID file " + id_path + "\n\n");
    const std::string id_text = std::string(ID_HEADER) + "\n" + MD5_PREFIX + md5_text + "\n" + CRC_PREFIX + crc_new + "\n";
    std::string refused;
    if (!suite_replace_file(id_path, id_text.data(), id_text.size(), {}, nullptr, &refused))
    {
        post_file_error(pgmio_file_in_message(id_path, refused));
        debug_out(debug, "Unable to write out ID file " + id_path + "\n");
        return false;
    }
    return true;
}

bool PGMIO_F2P::backup_hps_signature(bool debug, std::string entity_folder, std::string& md5, std::string& crc)
{
    md5.clear();
    crc.clear();
    // The ID file of the folder the walk of the entity folder opened, however it is spelled.
    SUITE_PATH_WALK folder;
    SUITE_FILE_ISTREAM in;
    if (folder.to_file_in(entity_folder, "id") != 0 || !in.open_at(folder.folder(), "id"))
        return true;
    debug_out(debug, "Reading existing ID file " + folder.path() + "\n\n");
    std::string lines[3];
    for (std::string& line : lines)
    {
        // At most 127 characters of a line count; the rest of it is skipped.
        char ch;
        while (in.get(ch) && ch != '\n')
            if (line.size() < ID_LINE_MAX)
                line.push_back(ch);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    if (lines[0] == ID_HEADER && lines[1].rfind(MD5_PREFIX, 0) == 0 && lines[2].rfind(CRC_PREFIX, 0) == 0)
    {
        md5 = lines[1].substr(std::strlen(MD5_PREFIX));
        crc = lines[2].substr(std::strlen(CRC_PREFIX));
        return false;
    }
    return true;
}

bool PGMIO_F2P::check_hps_isw_exist(bool debug, std::string project_folder, std::string entity_folder,
                                    std::string isw_file, bool& need_update)
{
    if (!(!need_update))
        PGMIO_INTERNAL_ERROR("!need_update");
    const std::string source = isw_source(project_folder, isw_file);
    const std::string base = base_name_of(source);
    std::string copy;
    if (!copy_name_of(base, copy))
    {
        debug_out(debug, "Cannot find expected \"pre\" naming in the filename " + base + "\n");
        post_file_error(pgmio_file_in_message(source, isw_naming_cause(source)));
        return false;
    }
    need_update = !FIO_FILE_SYSTEM::exists_in_folder(entity_folder, copy);
    if (need_update)
        debug_out(debug, "Post ISW File : " + copy + " does not exist (need update) \n");
    return true;
}

bool PGMIO_F2P::create_hps_dest_folder(bool debug, std::string handoff_folder, std::string entity_folder)
{
    // The hand-off folder is made when missing (links on the way to it and at its end followed,
    // under the superuser's rule); the entity folder is made or emptied only inside it.
    SUITE_PATH_WALK entity;
    if (reach_entity_folder(debug, handoff_folder, entity_folder, 0777, entity) != 0)
        return false;
    debug_out(debug, "Clearing directory " + entity_folder + "\n");
    std::string refused;
    const int error = suite_folder_clear(entity.folder(), cfg_is_on("PGMIO_FORCE_DELETE_READ_ONLY_FILE", true),
                                         entity.path(), &refused, debug_cleared(debug));
    if (error != 0)
    {
        post_file_error(pgmio_file_in_message(entity_folder, cause_of(error, refused)));
        debug_out(debug, "Fail to clear HPS DIR " + entity_folder + "\n");
        return false;
    }
    return true;
}

bool PGMIO_F2P::clear_current_directory(bool debug, std::string folder)
{
    debug_out(debug, "Clearing directory " + folder + "\n");
    // The folder is reached without following any link (also at its end, whatever follows its
    // name), and emptied in what was opened: nothing outside it is touched, and nothing at all
    // when any part of it would be refused.
    std::string refused;
    const int error = suite_clear_folder(folder, cfg_is_on("PGMIO_FORCE_DELETE_READ_ONLY_FILE", true), 0, nullptr,
                                         &refused, debug_cleared(debug));
    if (error != 0)
        post_file_error(pgmio_file_in_message(folder, cause_of(error, refused)));
    return error == 0;
}

bool PGMIO_F2P::create_hps_isw_file(bool debug, std::string project_folder, std::string entity_folder,
                                    std::string& isw_file)
{
    // A failure names the source as it was looked for (the project folder before it when asked).
    const std::string source = isw_source(project_folder, isw_file);
    if (!FIO_FILE_SYSTEM::exists(source) || source.find(".pre.") == std::string::npos)
    {
        debug_out(debug, "Fullpath: " + source + " does not exist or do not have \"pre\" naming\n");
        post_file_error(pgmio_file_in_message(source, isw_naming_cause(source)));
        return false;
    }
    const std::string base = base_name_of(source);
    std::string copy;
    if (!copy_name_of(base, copy))
    {
        debug_out(debug, "Cannot find expected \"pre\" naming in the filename " + base + "\n");
        post_file_error(pgmio_file_in_message(source, isw_naming_cause(source)));
        return false;
    }
    // The copy goes only into an entity folder inside the project's hand-off folder (as the
    // clearing relates the two), into the folder that walk opened, however it is spelled.
    SUITE_PATH_WALK entity;
    if (reach_entity_folder(debug, project_folder + "/hps_isw_handoff/", entity_folder, 0, entity) != 0)
        return false;
    std::string destination;
    if (!FIO_FILE_SYSTEM::copy_into_folder(source, entity.path(), copy, true, &destination))
    {
        debug_out(debug, "Fail to copying file\n");
        post_file_error(source);
        return false;
    }
    isw_file = destination;
    return true;
}

bool PGMIO_F2P::create_hps_hiof(bool debug, FIO_PATH sof_path, std::string hiof_path)
{
    if (!FIO_FILE_SYSTEM::exists(sof_path.fullpath()))
    {
        pgmio_post_message(msg_EPGMIO_PARTIAL_MISSING_FILE(sof_path.fullpath()));
        debug_out(debug, "Fail to generate IOCSR file because fail to find SOF " + sof_path.fullpath() + "\n");
        return false;
    }
    std::unique_ptr<PGM_CHAIN_ELEMENT> element(new PGM_CHAIN_ELEMENT());
    if (!element)
        PGMIO_INTERNAL_ERROR("out of memory");
    element->set_path(sof_path);
    bool written = false;
    if (PGM_CHAIN_ELEMENT::create_chain_element(element.get(), true, nullptr, false, PGMIO_CONFIG_SCHEME(0), false,
                                                true) &&
        element->get_bitfield() != nullptr && element->support_hps_iocsr(true, nullptr, false))
    {
        element->set_hps_iocsr_file(hiof_path);
        written = element->write_hps_iocsr_file();
    }
    if (!written)
        pgmio_post_message(msg_EPGMIO_HPS_HIOF_GEN_ERROR());
    return written;
}
