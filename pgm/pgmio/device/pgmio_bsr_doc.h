// The content and error handler that reads an I/O pin state (IPS) file into a boundary-scan
// register.  Element names are compared without regard to case, attribute names exactly.
//
// Everything in the file is outside input: a fault is kept as the handler's error state (the
// last one found wins) and never reaches the register as an invalid setting.  States: 0 none,
// 1 `ips` without a version, 2 `bsr_cell` without a pin name, 3 `bsr_cell` without a usable
// value (missing, empty, or not 0, 1, S or Z), 4 `bsr_cell` before any `ips`, 5 a pin name the
// register lacks, 8 an error of the parser or a `device` without a name.  Cells are changed in
// document order, also after a fault.  Internal to the library.
#pragma once

#include "fio.h"

#include "pgmio_sax2_reader.h"

class PGM_JTAG_BSR;
class ZUR_UROICE;

class PGMIO_BSR_DOC final : public xercesc::DefaultHandler
{
public:
    // The register is not owned; with none (a device without boundary-scan cells) the file is
    // checked as usual and its cells are applied nowhere.
    PGMIO_BSR_DOC(PGM_JTAG_BSR* jtag_bsr, FIO_PATH path);
    ~PGMIO_BSR_DOC() override;
    PGMIO_BSR_DOC(const PGMIO_BSR_DOC&) = delete;
    PGMIO_BSR_DOC& operator=(const PGMIO_BSR_DOC&) = delete;

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attrs) override;
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void characters(const XMLCh* const, const XMLSize_t) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void resetDocument() override {}
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override {}

    // Posts the error of the current state (nothing for 0).
    void report_error() const;
    int get_error_state() const { return m_error_state; }
    void set_error_state(int state) { m_error_state = state; }
    const ZUR_UROICE* get_device() const { return m_device; }
    int get_version() const { return m_ver; }

private:
    void parser_error(const xercesc::SAXParseException& e);

    FIO_PATH m_file;
    PGM_JTAG_BSR* m_jtag_bsr;
    int m_error_state = 0;
    const ZUR_UROICE* m_device = nullptr;
    int m_ver = 0;
    bool m_ips = false;
    XMLCh* m_default_value;
    XMLCh* m_version;
    XMLCh* m_pin_name;
    XMLCh* m_user_name;
    XMLCh* m_value;
    XMLCh* m_locked;
    XMLCh* m_name;
};
