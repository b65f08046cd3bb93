// The one way the library reads XML: a SAX2 reader that does not validate, loads no external
// DTD, opens no external entity (every entity resolves to empty text), bounds entity expansion
// through a security manager, and refuses a document type declaration outright (the parse
// stops at its name, before any declaration in it is read).  Character data and attribute
// values are handed on as UTF-8.
//
// Callers bracket their use with pgmio_xml_initialize / pgmio_xml_terminate.  Every exception
// of the XML library is caught here and turned into a failed result with its text.  Internal to
// the library.  An object is used by one thread at a time.
#pragma once

#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <memory>
#include <string>

// Initialises the XML library; false with its message in *error.
bool pgmio_xml_initialize(std::string* error);
// Ends one initialisation; false with its message in *error.
bool pgmio_xml_terminate(std::string* error);

// Text of the XML library as UTF-8 ("" for null).
std::string pgmio_xml_to_utf8(const XMLCh* text);

class PGMIO_SAX2_READER
{
public:
    PGMIO_SAX2_READER();
    ~PGMIO_SAX2_READER();
    PGMIO_SAX2_READER(const PGMIO_SAX2_READER&) = delete;
    PGMIO_SAX2_READER& operator=(const PGMIO_SAX2_READER&) = delete;

    // False when the library could not make a reader.
    bool valid() const { return m_reader != nullptr; }
    // Parses the file with `handler` as content and error handler.  False, with the text in
    // *error, when the XML library throws or the document declares a document type.  Errors
    // that the library reports to the handler leave the result true: the handler keeps them.
    // Only a regular file is read: anything else is refused at once, as a missing file is.
    bool parse(const std::string& path, xercesc::DefaultHandler& handler, std::string* error);
    // The same, for the bytes of the file from `offset` on (e.g. past leading blanks): the file
    // is opened as a plain file, never as a URL, and read as it is parsed.  False, with the
    // text in *error, also when the file cannot be opened or positioned.
    bool parse(const std::string& path, std::uint64_t offset, xercesc::DefaultHandler& handler, std::string* error);

private:
    bool run(const xercesc::InputSource* source, const std::string& path, xercesc::DefaultHandler& handler,
             std::string* error);

    class GUARD;
    std::unique_ptr<GUARD> m_guard;
    xercesc::SAX2XMLReader* m_reader = nullptr;
};
