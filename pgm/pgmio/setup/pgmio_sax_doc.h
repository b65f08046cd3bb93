// The content and error handler that fills a conversion setup from an XML setup file (COF).
// Element names are compared without regard to case; attributes are ignored.  The character
// data of an element is joined across chunks (at most 64 KiB) and applied at the next tag.
//
// Everything in the file is outside input: a value the setup refuses, an element out of the
// writer's order, a number past 32 bits or an address setting with no file just added sets the
// setup's parse-error flag, and parsing goes on; a later element never clears it.  Internal to
// the library; one handler per parse, on the caller's thread.
#pragma once

#include "fio.h"
#include "pgmio_sax2_reader.h"

#include <string>

class PGMIO_CCF;
struct PGMIO_COF_VALUE;

class PGMIO_SAX_DOC final : public xercesc::DefaultHandler
{
public:
    explicit PGMIO_SAX_DOC(PGMIO_CCF* ccf);
    PGMIO_SAX_DOC(const PGMIO_SAX_DOC&) = delete;
    PGMIO_SAX_DOC& operator=(const PGMIO_SAX_DOC&) = delete;

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void resetDocument() override;
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override {}

    // The verdict on the parsed setup (parse-error flag, update image check).
    bool check_result();
    bool xml_error() const { return m_xml_error; }

    static constexpr std::size_t MAX_TEXT = 64 * 1024;

private:
    // The value of one element as apply's rows take it.
    friend struct PGMIO_COF_VALUE;
    void flush_text();
    void apply(const std::string& text);
    void fail();

    PGMIO_CCF* m_ccf;
    unsigned m_page = 0xFFFFFFFFu;
    int m_chain = -1;
    int m_position = -1;
    int m_hex_index = -1;
    int m_main_index = -1;
    std::string m_cur;
    std::string m_last;
    std::string m_text;
    bool m_has_text = false;
    bool m_xml_error = false;
    bool m_start_address = false;
};
