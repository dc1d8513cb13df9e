/*
 * Reads KeyValues text into nested Items. Tokens splits the text, tracking the byte position and
 * the 1-based line. parseItems recurses once per block, recording each item's byte span and the
 * line of its key. Keys and values are views into the input, so the text must outlive the returned
 * items. find looks items up by name, and removalRange turns an item's span into the bytes to cut.
 */
#include "repair/health_check/parsing/key_values.h"

#include "repair/health_check/parsing/text_view.h"

namespace halvorn::health::keyvalues {
namespace {

// Deeper than any file of the game; a guard against a hostile file
// exhausting the stack.
constexpr int kMaxDepth = 32;

// The unsigned cast keeps bytes from 0x80 up (GBK or UTF-8) out of whitespace, while every control
// byte counts as space.
bool isSpace(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

struct Token {
    enum Kind { End, Text, Open, Close, Condition, Bad } kind = End;
    std::size_t begin = 0, end = 0;
    std::string_view text;  // a Text token's bytes without quotes
    int line = 0;
};

class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    Token next() {
        skipSpaceAndComments();
        Token t;
        t.begin = pos_;
        t.line = line_;
        if (pos_ >= text_.size()) return t;
        const char c = text_[pos_];
        if (c == '{' || c == '}') {
            t.kind = c == '{' ? Token::Open : Token::Close;
            t.end = ++pos_;
            return t;
        }
        if (c == '"') {
            // The first quote after the opening one closes the token, since backslashes escape
            // nothing.
            const std::size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) {
                t.kind = Token::Bad;
                return t;
            }
            // Newlines inside a quoted token are counted so that later tokens report the right
            // line.
            countLines(pos_, close);
            t.kind = Token::Text;
            t.text = text_.substr(pos_ + 1, close - pos_ - 1);
            t.end = pos_ = close + 1;
            return t;
        }
        std::size_t end = pos_;
        while (end < text_.size() && !isSpace(text_[end]) && text_[end] != '"' && text_[end] != '{' &&
               text_[end] != '}')
            ++end;
        t.text = text_.substr(pos_, end - pos_);
        // A bracketed bare token such as "[$WIN32]" becomes a Condition. Even "[]" qualifies,
        // since only the size (two or more) and the end bytes are checked.
        t.kind = t.text.size() >= 2 && t.text.front() == '[' && t.text.back() == ']' ? Token::Condition : Token::Text;
        t.end = pos_ = end;
        return t;
    }

    // next advances both the position and the line, so both are restored.
    Token peek() {
        const std::size_t pos = pos_;
        const int line = line_;
        Token t = next();
        pos_ = pos;
        line_ = line;
        return t;
    }

private:
    void skipSpaceAndComments() {
        while (pos_ < text_.size()) {
            // Only '\n' advances the line, so a CRLF counts once; its '\r' is skipped as space.
            if (text_[pos_] == '\n') {
                ++line_;
                ++pos_;
            } else if (isSpace(text_[pos_])) {
                ++pos_;
            } else if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    void countLines(std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (text_[i] == '\n') ++line_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// Reads items up to the closing brace of the block (depth > 0) or the end
// of the text (depth 0). Returns false on anything not well formed.
bool parseItems(Tokens& tokens, int depth, std::vector<Item>& items, std::size_t& closeEnd) {
    // Exceeding this depth fails the whole parse rather than recursing further.
    if (depth > kMaxDepth) return false;
    for (;;) {
        const Token key = tokens.next();
        switch (key.kind) {
            // Running out of tokens is success only at top level; inside a block it means the
            // block was never closed.
            case Token::End: return depth == 0;
            case Token::Close:
                // The caller's item.end receives the closing brace's end through closeEnd.
                closeEnd = key.end;
                return depth > 0;
            // A condition in key position is skipped and kept with no item.
            case Token::Condition: continue;
            case Token::Open:
            case Token::Bad: return false;
            case Token::Text: break;
        }
        Item item;
        item.key = key.text;
        item.begin = key.begin;
        item.line = key.line;
        Token value = tokens.next();
        while (value.kind == Token::Condition) value = tokens.next();
        if (value.kind == Token::Open) {
            item.block = true;
            if (!parseItems(tokens, depth + 1, item.children, item.end)) return false;
        } else if (value.kind == Token::Text) {
            item.value = value.text;
            item.end = value.end;
        } else {
            return false;
        }
        const Token after = tokens.peek();
        // A condition after the value extends the item's span, so removing the item takes its
        // condition too.
        if (after.kind == Token::Condition) item.end = tokens.next().end;
        items.push_back(std::move(item));
    }
}

bool onlySpaceOrTab(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (text[i] != ' ' && text[i] != '\t') return false;
    return true;
}

}  // namespace

std::optional<std::vector<Item>> parse(std::string_view text) {
    Tokens tokens(text);
    std::vector<Item> items;
    // The top level has no closing brace, so its end is discarded.
    std::size_t unused = 0;
    if (!parseItems(tokens, 0, items, unused)) return std::nullopt;
    return items;
}

const Item* find(const std::vector<Item>& items, std::string_view key) {
    for (const Item& item : items)
        if (sameIgnoringAsciiCase(item.key, key)) return &item;
    return nullptr;
}

Range removalRange(std::string_view text, const Item& item) {
    std::size_t lineStart = item.begin;
    while (lineStart > 0 && text[lineStart - 1] != '\n') --lineStart;
    std::size_t lineEnd = text.find('\n', item.end);
    // contentEnd stops before a CRLF's '\r', which the space-or-tab check would otherwise reject.
    // For example, with "  \"a\" \"1\"\r\n" the item spans 2..9, '\n' is at 10, contentEnd is 9
    // and lineEnd becomes 11, so the range is {0, 11}.
    const std::size_t contentEnd = lineEnd == std::string_view::npos ? text.size()
                                   : lineEnd > item.end && text[lineEnd - 1] == '\r' ? lineEnd - 1
                                                                                   : lineEnd;
    // The range takes the newline when there is one, or else runs to the end of the text.
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    if (onlySpaceOrTab(text, lineStart, item.begin) && onlySpaceOrTab(text, item.end, contentEnd))
        return {lineStart, lineEnd};
    // Other content shares the line, so only the item's own bytes go.
    return {item.begin, item.end};
}

}  // namespace halvorn::health::keyvalues
