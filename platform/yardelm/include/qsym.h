// Interned symbols of the suite's base library.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#ifndef YARDELM_EXPORT
#define YARDELM_EXPORT __attribute__((visibility("default")))
#endif

// A symbol: one shared copy per distinct text for the life of the process.
// Two symbols are equal exactly when their texts are equal, and that test
// is a pointer comparison. Symbols may be made on any thread at any time;
// the text of a symbol never moves, so c_str() stays valid for good.
class YARDELM_EXPORT QSYM
{
public:
    // The empty symbol "".
    QSYM();
    // The symbol of `text`; a null pointer gives the empty symbol.
    QSYM(const char* text);
    QSYM(const std::string& text);
    QSYM(std::string_view text);

    const char* c_str() const { return m_text->c_str(); }
    const std::string& str() const { return *m_text; }
    std::size_t length() const { return m_text->size(); }
    bool empty() const { return m_text->empty(); }

    bool operator==(const QSYM& other) const { return m_text == other.m_text; }
    bool operator!=(const QSYM& other) const { return m_text != other.m_text; }
    // Text order (byte-wise), so that ordered containers iterate alike in every run.
    bool operator<(const QSYM& other) const { return m_text != other.m_text && *m_text < *other.m_text; }

    // A hash for unordered containers (of the identity, not recomputed from the text).
    std::size_t hash() const { return std::hash<const void*>()(m_text); }

private:
    const std::string* m_text;
};

template <>
struct std::hash<QSYM>
{
    std::size_t operator()(const QSYM& sym) const noexcept { return sym.hash(); }
};
