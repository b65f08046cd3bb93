// The BSDL reader.
#include "pgmio_bsdl.h"

#include "fio.h"
#include "gen.h"
#include "jsrv.h"
#include "pgmio_jtag_info.h"
#include "suite_file_read.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"
#include "zur_uroice_index_store.h"

#include <cctype>
#include <fstream>
#include <memory>

namespace
{
// The stems of the configuration-flash and user-flash sector names.
const std::string BSDL_PGMIO_CFM_NAME = "CFM";
const std::string BSDL_PGMIO_UFM_NAME = "UFM";

const char PGMIO_BSDL_SEPARATORS[] = "; \t";

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The text of a line before its comment ("--" to the end of the line).
std::string code_of(const std::string& line)
{
    return line.substr(0, line.find("--"));
}

// The next line, trimmed and upper-cased; false at the end of the file.
bool next_line(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    line = zur_uroice_upper(gen_remove_leading_and_trailing_white_spaces(line));
    return true;
}

// The bits of the first quoted text of a line: '0' and '1' fixed, 'X' don't care.
void take_bits(const std::string& line, std::string& bits, std::string& mask)
{
    const std::size_t open = line.find('"');
    if (open == std::string::npos)
        return;
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos)
        return;
    for (std::size_t i = open + 1; i < close; ++i)
    {
        if (line[i] == '0' || line[i] == '1')
        {
            bits += line[i];
            mask += '1';
        }
        else if (line[i] == 'X')
        {
            bits += '0';
            mask += '0';
        }
    }
}

std::uint32_t binary(const std::string& bits)
{
    std::uint32_t value = 0;
    for (char c : bits)
        value = (value << 1) | std::uint32_t(c == '1');
    return value;
}

// A signed decimal number at the start of the text (optional sign, then digits); false
// when there is none or it does not fit 32 bits.
bool signed_decimal(const std::string& text, std::int64_t& value)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+');
    if (negative)
        ++i;
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    std::int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    {
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL)
            return false;
    }
    value = text[0] == '-' ? -v : v;
    return value >= -2147483648LL && value <= 2147483647LL;
}
}  // namespace

bool pgmio_is_dovrel_device_name(const std::string& name)
{
    if (name == BSDL_PGMIO_UFM_NAME || name == BSDL_PGMIO_CFM_NAME)
        return true;
    const ZUR_UROICE* device = ZUR_UROICE_INDEX::lookup_device(name);
    return device != nullptr && device->is_dovrel_provided();
}

void PGMIO_BSDL::read_entity(const std::string& line)
{
    if (line.compare(0, 6, "ENTITY") != 0)
        return;
    const std::size_t start = line.find_first_not_of(PGMIO_BSDL_SEPARATORS, 6);
    if (start == std::string::npos)
        return;
    const std::size_t end = line.find_first_of(PGMIO_BSDL_SEPARATORS, start);
    if (end == std::string::npos)
        return;  // a name that runs to the end of the line counts as empty
    if (line.find("IS", end) == std::string::npos)
        return;
    m_device_name = line.substr(start, end - start);
    m_found_entity = true;
}

void PGMIO_BSDL::read_ir_length(const std::string& line)
{
    if (!contains(line, "ATTRIBUTE") || !contains(line, "INSTRUCTION_LENGTH") ||
        line.find(m_device_name) == std::string::npos || !contains(line, "ENTITY"))
        return;
    m_found_ir_length = true;
    const std::size_t entity = line.find("ENTITY");
    const std::size_t is = line.find("IS", entity + 6);
    const std::size_t from = is != std::string::npos ? is + 2 : 1;
    const std::size_t start = line.find_first_not_of(PGMIO_BSDL_SEPARATORS, from);
    if (start == std::string::npos)
        return;
    const std::size_t end = line.find_first_of(PGMIO_BSDL_SEPARATORS, start);
    std::int64_t value = 0;
    if (signed_decimal(line.substr(start, end == std::string::npos ? std::string::npos : end - start), value))
        m_ir_length = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

template <class STREAM>
void PGMIO_BSDL::read_idcode(const std::string& first, STREAM& in)
{
    if (!contains(first, "ATTRIBUTE") || !contains(first, "IDCODE_REGISTER") ||
        first.find(m_device_name) == std::string::npos || !contains(first, "ENTITY"))
        return;
    std::string bits, mask;
    // The statement ends at its ";" line; each line is taken once, comment lines not at all.
    // A ";" or "&" in a comment neither ends nor continues the statement.
    std::string code = code_of(first);
    if (contains(code, ";") || contains(code, "&"))
        take_bits(code, bits, mask);
    std::string line;
    while (!contains(code, ";"))
    {
        if (bits.size() >= 32 && !contains(code, "&"))
            break;
        if (!next_line(in, line))
            break;
        code = code_of(line);
        take_bits(code, bits, mask);
    }
    if (bits.size() != 32)
        return;
    m_jtag_id = binary(bits);
    m_mask = binary(mask);
    m_found_idcode = true;
    m_allow_none = false;
}

unsigned PGMIO_BSDL::parsing_bsdl(const FIO_PATH& path)
{
    m_jtag_id = 0;
    m_mask = 0xFFFFFFFFu;
    m_result = PGMIO_BSDL_ADDED;
    m_found_entity = m_found_ir_length = m_found_idcode = false;
    m_allow_none = true;

    SUITE_FILE_ISTREAM in(path.fullpath());
    std::string line;
    while (!(m_found_ir_length && m_found_idcode) && next_line(in, line))
    {
        read_entity(line);
        read_ir_length(line);
        read_idcode(line, in);
    }
    if (m_found_entity && m_found_ir_length)
    {
        m_result = PGMIO_BSDL_ADDED;
        bsdl_add_device_database();
    }
    else
        m_result = PGMIO_BSDL_INCOMPLETE;
    return m_result;
}

void PGMIO_BSDL::bsdl_add_device_database()
{
    if (m_ir_length < 2 || m_ir_length > 255)
    {
        m_result = PGMIO_BSDL_BAD_IR_LENGTH;
        return;
    }
    if (pgmio_is_dovrel_device_name(m_device_name))
    {
        m_result = PGMIO_BSDL_NAME_TAKEN;
        return;
    }
    // The catalogue knows the server's devices before the name is checked, so that a name
    // defined by an earlier run is found rather than defined twice.
    ZUR_UROICE_INDEX::get_user_device_list();
    const bool taken = zur_uroice_user_name_taken(m_device_name);
    if (taken && m_device_name != "MULTIPLE")
    {
        m_result = PGMIO_BSDL_NAME_TAKEN;
        return;
    }
    std::unique_ptr<PGM_JTAG_INFO> jtag_info(new PGM_JTAG_INFO(m_ir_length, m_allow_none, 0, 0, 0));
    jtag_info->add_idcode(m_jtag_id, m_mask);

    JSRV_DEVICE record{};
    record.idcode = m_jtag_id;
    record.mask = ~m_mask;
    record.ir_length = static_cast<std::uint8_t>(m_ir_length & 0xFFu);
    record.name = m_device_name.c_str();
    const int error = jsrv_define_device(&record);
    if (error != 0)
    {
        m_jsrv_error = static_cast<std::uint32_t>(error);
        m_result = PGMIO_BSDL_SERVER_ERROR;
        return;
    }
    if (!taken)
        ZUR_UROICE_INDEX::add_user_device(m_device_name, jtag_info.release());
    m_result = PGMIO_BSDL_ADDED;
}
