// String tokenizer.
#include "qtl.h"

namespace {
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && is_space(s[b])) {
        ++b;
    }
    // For text that is all white space b has already reached e, so this loop does not run and the
    // result is empty.
    while (e > b && is_space(s[e - 1])) {
        --e;
    }
    return s.substr(b, e - b);
}
}  // namespace

QTL_TOKENIZER::QTL_TOKENIZER(const std::string& delimiters, bool keep_empty_tokens, const std::string& quote_chars,
                             const std::string& escape_chars, const std::string& returned_delimiters,
                             bool trim_tokens)
    : m_delimiters(delimiters),
      m_keep_empty_tokens(keep_empty_tokens),
      m_quote_chars(quote_chars),
      m_escape_chars(escape_chars),
      m_returned_delimiters(returned_delimiters),
      m_trim_tokens(trim_tokens)
{
}

// With delimiter ',' and quote '"', the text a,"b,c",d gives the three tokens a / b,c / d: the
// quotes are dropped and the comma between them is kept as text.
std::size_t QTL_TOKENIZER::tokenize(const std::string& text, std::vector<std::string>& tokens) const
{
    tokens.clear();
    std::string current;
    bool has_content = false;  // the current token holds quoted or escaped text, even if empty
    char quote = '\0';

    auto finish = [&]() {
        std::string token = m_trim_tokens ? trimmed(current) : current;
        // has_content lets a quoted "" through even when empty tokens are dropped. Trimming works
        // on quoted text too, so " " becomes an empty token that is still kept.
        if (m_keep_empty_tokens || !token.empty() || has_content) {
            tokens.push_back(std::move(token));
        }
        current.clear();
        has_content = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the quotes, so an escape also works inside them. An escape character that
        // ends the text has nothing to escape and is handled by the tests below.
        if (!m_escape_chars.empty() && m_escape_chars.find(c) != std::string::npos && i + 1 < text.size()) {
            current += text[++i];
            has_content = true;
            continue;
        }
        if (quote != '\0') {
            // Just the character that opened the quote closes it; other quote characters in
            // between are plain text.
            if (c == quote) {
                quote = '\0';
            } else {
                current += c;
            }
            continue;
        }
        if (!m_quote_chars.empty() && m_quote_chars.find(c) != std::string::npos) {
            quote = c;
            has_content = true;
            continue;
        }
        if (m_delimiters.find(c) != std::string::npos) {
            finish();
            // Reached for characters in m_delimiters alone, so a returned delimiter must be listed
            // there as well. It follows the token it ended: a+b gives a, +, b.
            if (!m_returned_delimiters.empty() && m_returned_delimiters.find(c) != std::string::npos) {
                tokens.emplace_back(1, c);
            }
            continue;
        }
        current += c;
    }
    // The text after the last delimiter is a token; with empty tokens kept, a text that ends
    // in a delimiter (or is empty but for delimiters) yields a last empty token too.
    if (!text.empty() || has_content) {
        finish();
    }
    return tokens.size();
}

std::vector<std::string> QTL_TOKENIZER::tokenize(const std::string& text) const
{
    std::vector<std::string> tokens;
    tokenize(text, tokens);
    return tokens;
}
