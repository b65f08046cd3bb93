// Reading an I/O pin state file into a boundary-scan register.
#include "pgmio_bsr_doc.h"

#include "gen.h"
#include "msg.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"
#include "zur_uroice_index.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>

using namespace xercesc;

namespace
{
// Handles the events of a Xerces SAX2 parser reading a pin state file, and copies what it finds
// into a boundary-scan register that the caller supplies. The "ips" element must come before the
// "bsr_cell" elements, while "device" may appear anywhere. Problems do not stop the handler: each
// one sets an error state, a later one replacing an earlier one. After the parse, the state is
// turned into at most one message.
bool same_name(const XMLCh* name, const char* expected)
{
    return gen_stricmp(pgmio_xml_to_utf8(name).c_str(), expected) == 0;
}

// The attribute's value as UTF-8; false when it is absent.
bool attribute(const Attributes& attrs, const XMLCh* name, std::string& value)
{
    const XMLCh* text = attrs.getValue(name);
    if (text == nullptr)
        return false;
    // An attribute that is present but empty still counts as found, which is why callers that use
    // text[0] test for empty text first.
    value = pgmio_xml_to_utf8(text);
    return true;
}

bool valid_setting(char c)
{
    return c == '0' || c == '1' || c == 'S' || c == 's' || c == 'Z' || c == 'z';
}
}  // namespace

// The attribute names are transcoded once here because Attributes::getValue compares XMLCh text.
// Each transcode allocates memory that the destructor must release.
PGMIO_BSR_DOC::PGMIO_BSR_DOC(PGM_JTAG_BSR* jtag_bsr, FIO_PATH path)
    : m_file(std::move(path)), m_jtag_bsr(jtag_bsr), m_default_value(XMLString::transcode("default_value")),
      m_version(XMLString::transcode("version")), m_pin_name(XMLString::transcode("pin_name")),
      m_user_name(XMLString::transcode("user_name")), m_value(XMLString::transcode("value")),
      m_locked(XMLString::transcode("locked")), m_name(XMLString::transcode("name"))
{
}

PGMIO_BSR_DOC::~PGMIO_BSR_DOC()
{
    // XMLString::release takes the address of the pointer, hence the list of member addresses. A
    // new transcoded name must be added here too.
    for (XMLCh** name : {&m_default_value, &m_version, &m_pin_name, &m_user_name, &m_value, &m_locked, &m_name})
        XMLString::release(name);
}

void PGMIO_BSR_DOC::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                                 const Attributes& attrs)
{
    std::string text;
    if (same_name(localname, "ips"))
    {
        // Only the first character of the default is used. The register may be null, in which case
        // the file is still checked but nothing is stored.
        if (attribute(attrs, m_default_value, text) && !text.empty() && m_jtag_bsr != nullptr)
            m_jtag_bsr->set_default_bsr_setting(text[0]);
        if (attribute(attrs, m_version, text))
            m_ver = gen_local_atoi(text.c_str());
        else
            m_error_state = 1;
        m_ips = true;
    }
    else if (same_name(localname, "bsr_cell"))
    {
        if (!m_ips)
        {
            m_error_state = 4;
            return;
        }
        // The index stays illegal when the pin name is missing or unknown or there is no register.
        // The remaining attributes are then still read, but no setting reaches the register.
        unsigned index = PGM_JTAG_BSR::ILLEGAL_INDEX;
        if (!attribute(attrs, m_pin_name, text))
            m_error_state = 2;
        else if (m_jtag_bsr != nullptr)
        {
            index = m_jtag_bsr->get_bsr_index(text.c_str());
            if (index == PGM_JTAG_BSR::ILLEGAL_INDEX)
                m_error_state = 5;
        }
        const bool valid = index != PGM_JTAG_BSR::ILLEGAL_INDEX;
        if (attribute(attrs, m_user_name, text) && valid)
            m_jtag_bsr->set_user_name(index, text.c_str());
        // The value is checked even for an unknown pin, so a bad value replaces state 5 with state
        // 3.
        if (!attribute(attrs, m_value, text) || text.empty() || !valid_setting(text[0]))
            m_error_state = 3;
        else if (valid)
            m_jtag_bsr->set_bsr_setting(index, text[0]);
        // Only the number 1 locks the cell; any other number makes it editable, and without the
        // attribute the flag is left alone.
        if (attribute(attrs, m_locked, text) && valid)
            m_jtag_bsr->set_is_editable(index, gen_local_atoi(text.c_str()) != 1);
    }
    else if (same_name(localname, "device"))
    {
        if (attribute(attrs, m_name, text))
            m_device = ZUR_UROICE_INDEX::lookup_device(text);
        else
            m_error_state = 8;
    }
}

// Posts the parser's own text and position at once, and also sets the state so that the failure is
// still known after the parse.
void PGMIO_BSR_DOC::parser_error(const SAXParseException& e)
{
    m_error_state = 8;
    std::unique_ptr<MSG_E> msg(msg_EPGMIO_XML_ERROR(pgmio_xml_to_utf8(e.getSystemId()),
                                                    static_cast<int>(e.getLineNumber()),
                                                    static_cast<int>(e.getColumnNumber()),
                                                    pgmio_xml_to_utf8(e.getMessage())));
    msg->post();
}

void PGMIO_BSR_DOC::error(const SAXParseException& e)
{
    parser_error(e);
}

// Returns instead of throwing, so a malformed file shows in the error state and not as an
// exception from this handler.
void PGMIO_BSR_DOC::fatalError(const SAXParseException& e)
{
    parser_error(e);
}

void PGMIO_BSR_DOC::report_error() const
{
    const std::string& path = m_file.fullpath();
    std::unique_ptr<MSG_E> msg;
    switch (m_error_state)
    {
    case 1: msg.reset(msg_EPGMIO_PGMIO_BSR_VERION_MISSING(path)); break;
    case 2: msg.reset(msg_EPGMIO_PGMIO_BSR_DEV_PIN_MISSING(path)); break;
    case 3: msg.reset(msg_EPGMIO_PGMIO_BSR_VALUE_MISSING(path)); break;
    case 4: msg.reset(msg_EPGMIO_PGMIO_BSR_IPS_TAG_MISING(path)); break;
    case 5: msg.reset(msg_EPGMIO_PGMIO_BSR_UNKNOWN_PIN(path)); break;
    case 8: msg.reset(msg_EPGMIO_PGMIO_BSR_UNKNOWN_ERROR(path)); break;
    // States without a case, including 0, post nothing, so a new state needs its own case here to
    // be reported.
    default: break;
    }
    if (msg != nullptr)
        msg->post();
}
