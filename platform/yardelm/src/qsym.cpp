#include "qsym.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_set>

namespace
{

// The table of all texts. Its nodes never move, and it is never destroyed,
// so symbols stay valid even in static destructors of other libraries.
struct SYMBOL_TABLE
{
    std::shared_mutex m_mutex;
    std::unordered_set<std::string> m_texts;
};

SYMBOL_TABLE& table()
{
    static SYMBOL_TABLE* s_table = new SYMBOL_TABLE;
    return *s_table;
}

const std::string* intern(std::string_view text)
{
    SYMBOL_TABLE& t = table();
    const std::string key(text);
    {
        std::shared_lock<std::shared_mutex> lock(t.m_mutex);
        auto it = t.m_texts.find(key);
        if (it != t.m_texts.end())
            return &*it;
    }
    std::unique_lock<std::shared_mutex> lock(t.m_mutex);
    return &*t.m_texts.insert(key).first;
}

const std::string* empty_text()
{
    static const std::string* s_empty = intern(std::string_view());
    return s_empty;
}

}  // namespace

QSYM::QSYM() : m_text(empty_text()) {}

QSYM::QSYM(const char* text) : m_text(text == nullptr ? empty_text() : intern(text)) {}

QSYM::QSYM(const std::string& text) : m_text(intern(text)) {}

QSYM::QSYM(std::string_view text) : m_text(intern(text)) {}
