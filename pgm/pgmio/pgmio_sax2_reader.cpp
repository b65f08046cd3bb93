// The library's SAX2 reader: see the header for what it refuses.
#include "pgmio_sax2_reader.h"

#include "suite_file_read.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <climits>
#include <cstdio>

using namespace xercesc;

namespace
{
// Entity references expanded per document at most.
constexpr XMLSize_t ENTITY_EXPANSION_LIMIT = 64;

// Callable from inside a catch block: the conversion swallows its own failures, so the worst
// outcome is an empty message.
std::string exception_text(const XMLException& e)
{
    return pgmio_xml_to_utf8(e.getMessage());
}

// A plain file read from a given offset on; owns the open file.
class FILE_STREAM final : public BinInputStream
{
public:
    explicit FILE_STREAM(std::FILE* file) : m_file(file) {}
    ~FILE_STREAM() override { std::fclose(m_file); }
    FILE_STREAM(const FILE_STREAM&) = delete;
    FILE_STREAM& operator=(const FILE_STREAM&) = delete;

    // Counts the bytes handed out by this stream, not the place in the file: a parse that begins
    // at offset 100 still reports 0 before its first read.
    XMLFilePos curPos() const override { return m_pos; }
    // A short count is passed on as it is; at the end of the file fread gives 0, which the parser
    // takes as the end of the document.
    XMLSize_t readBytes(XMLByte* const to_fill, const XMLSize_t max_to_read) override
    {
        const std::size_t n = std::fread(to_fill, 1, max_to_read, m_file);
        m_pos += n;
        return n;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::FILE* m_file;
    XMLFilePos m_pos = 0;
};

// Hands the parser the stream opened before the parse (makeStream is called once).
class FILE_SOURCE final : public InputSource
{
public:
    FILE_SOURCE(std::FILE* file, const std::string& path) : m_file(file)
    {
        // If the constructor let an exception out, its destructor would never run and the file
        // would stay open, so a path that cannot be transcoded leaves the source without a system
        // ID instead.
        try
        {
            TranscodeFromStr id(reinterpret_cast<const XMLByte*>(path.data()), path.size(), "UTF-8");
            setSystemId(id.str());
        }
        catch (...)
        {
            // The name only labels messages.
        }
    }
    // Closes the file only while this object still owns it, that is, when the parse ended before
    // makeStream was called.
    ~FILE_SOURCE() override
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    FILE_SOURCE(const FILE_SOURCE&) = delete;
    FILE_SOURCE& operator=(const FILE_SOURCE&) = delete;

    // Moves ownership of the file into the stream, which the parser deletes. Clearing m_file first
    // keeps the destructor from closing the same file again, and a second call gets null instead
    // of a stream that is already partly read.
    BinInputStream* makeStream() const override
    {
        std::FILE* file = m_file;
        m_file = nullptr;
        return file != nullptr ? new FILE_STREAM(file) : nullptr;
    }

private:
    // Mutable because makeStream is const in the base class yet has to give the file away.
    mutable std::FILE* m_file;
};
}  // namespace

// Stops the parse at a document type declaration, as soon as its name is read and before its
// internal subset is scanned (whose declarations, attribute defaults included, could expand
// entities without bound); resolves every entity to empty text.
class PGMIO_SAX2_READER::GUARD final : public DefaultHandler
{
public:
    // The reader stores only the address of this object, so it lives in the guard, which outlasts
    // the reader.
    SecurityManager security;

    // The exception unwinds out of the XML library into run(), which turns it into a false result
    // carrying this text.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        throw SAXException("a document type declaration is not accepted");
    }
    // The parser takes ownership of the returned source. The last argument, false, says that the
    // buffer is not to be freed with it, as the array is static.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "", false);
    }
};

// The library counts its initialisations, so each call that returns true needs one
// pgmio_xml_terminate, made after the readers in use have been destroyed.
bool pgmio_xml_initialize(std::string* error)
{
    try
    {
        XMLPlatformUtils::Initialize();
        return true;
    }
    catch (const XMLException& e)
    {
        *error = exception_text(e);
    }
    catch (...)
    {
        *error = "XML library failure";
    }
    return false;
}

bool pgmio_xml_terminate(std::string* error)
{
    try
    {
        XMLPlatformUtils::Terminate();
        return true;
    }
    catch (const XMLException& e)
    {
        *error = exception_text(e);
    }
    catch (...)
    {
        *error = "XML library failure";
    }
    return false;
}

// Text that cannot be transcoded also gives an empty string, so the handlers that build error
// messages from it need no handling of their own. The result is copied because the transcoder
// frees its buffer on return.
std::string pgmio_xml_to_utf8(const XMLCh* text)
{
    if (text == nullptr)
        return std::string();
    try
    {
        TranscodeToStr utf8(text, "UTF-8");
        return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    }
    catch (...)
    {
        return std::string();
    }
}

// Either every restriction below is set or there is no reader: when any call throws, the
// half-configured reader is deleted and m_reader becomes null, which valid() and parse() then
// report.
PGMIO_SAX2_READER::PGMIO_SAX2_READER() : m_guard(new GUARD())
{
    try
    {
        m_reader = XMLReaderFactory::createXMLReader();
        if (m_reader == nullptr)
            return;
        m_reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
        m_reader->setFeature(XMLUni::fgXercesDynamic, false);
        m_reader->setFeature(XMLUni::fgXercesSchema, false);
        m_reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        m_reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
        m_guard->security.setEntityExpansionLimit(ENTITY_EXPANSION_LIMIT);
        m_reader->setProperty(XMLUni::fgXercesSecurityManager, &m_guard->security);
        // The guard serves as entity resolver and lexical handler for the life of the reader,
        // while run() sets the content and error handlers for one parse at a time. The caller's
        // handler therefore cannot displace the guard.
        m_reader->setEntityResolver(m_guard.get());
        m_reader->setLexicalHandler(m_guard.get());
    }
    catch (...)
    {
        delete m_reader;
        m_reader = nullptr;
    }
}

// The reader goes first, in the body, because it holds pointers into the guard; m_guard is a
// member and is destroyed only afterwards.
PGMIO_SAX2_READER::~PGMIO_SAX2_READER()
{
    delete m_reader;
}

bool PGMIO_SAX2_READER::parse(const std::string& path, DefaultHandler& handler, std::string* error)
{
    // Through the library's own open: the parser's would wait on a FIFO nobody writes.
    return parse(path, 0, handler, error);
}

bool PGMIO_SAX2_READER::parse(const std::string& path, std::uint64_t offset, DefaultHandler& handler,
                              std::string* error)
{
    if (m_reader == nullptr)
    {
        *error = "no XML reader";
        return false;
    }
    std::FILE* file = suite_file_fopen_read(path.c_str());
    if (file == nullptr)
    {
        *error = "cannot open " + path;
        return false;
    }
    // fseek takes a long, so the range is tested before the cast: where long has 32 bits, an
    // offset of 2147483648 is refused instead of turning negative.
    if (offset > static_cast<std::uint64_t>(LONG_MAX) || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
    {
        std::fclose(file);
        *error = "cannot position " + path;
        return false;
    }
    try
    {
        // From here the source owns the file and closes it on every path, either itself or through
        // the stream it hands out, so no fclose follows.
        FILE_SOURCE source(file, path);
        return run(&source, path, handler, error);
    }
    catch (...)
    {
        *error = "XML library failure";
        return false;
    }
}

// Exceptions thrown by the caller's handler during a callback also end here, and a type not listed
// below becomes "XML library failure".
bool PGMIO_SAX2_READER::run(const InputSource* source, const std::string& path, DefaultHandler& handler,
                            std::string* error)
{
    if (m_reader == nullptr)
    {
        *error = "no XML reader";
        return false;
    }
    m_reader->setContentHandler(&handler);
    m_reader->setErrorHandler(&handler);
    bool ok = true;
    try
    {
        if (source != nullptr)
            m_reader->parse(*source);
        else
            m_reader->parse(path.c_str());
    }
    catch (const XMLException& e)
    {
        *error = exception_text(e);
        ok = false;
    }
    catch (const SAXException& e)
    {
        *error = pgmio_xml_to_utf8(e.getMessage());
        ok = false;
    }
    catch (const OutOfMemoryException&)
    {
        *error = "out of memory";
        ok = false;
    }
    catch (...)
    {
        *error = "XML library failure";
        ok = false;
    }
    // Reached after a failure too, since everything thrown is caught above. The handler belongs to
    // the caller and may be gone before the next parse, so the reader must not keep its address.
    m_reader->setContentHandler(nullptr);
    m_reader->setErrorHandler(nullptr);
    return ok;
}
