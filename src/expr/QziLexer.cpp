#include "expr/QziLexer.h"

#include <algorithm>
#include <string>

#include "expr/QziNumeric.h"
#include "expr/QziParseError.h"
#include "platform/Text.h"

namespace qz {

int IndexOfText(std::string_view s, std::span<const std::string_view> list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string_view entry = list[i];
        if (entry.size() != s.size()) continue;
        bool equal = true;
        for (size_t k = 0; k < s.size() && equal; ++k) equal = AsciiUpper(s[k]) == entry[k];
        if (equal) return static_cast<int>(i) + 1;
    }
    return 0;
}

namespace {

// The character table. Every byte has one kind, decided by the first rule that holds:
//   "(" ")"                                   ekParenthesis
//   ","                                       ekComma
//   a one-character entry of Operators:
//     + - * / ^ ! = < >                       ekOperator
//   a one-character number text: the digits,
//     "." and the locale's decimal separator  ekNumber
//   NUL                                       ekNone (no token may start with it)
//   everything else: letters, "_", "$", "#",
//     quotes, "[", "]", ";", space, tab and
//     the other control characters            ekName
// The decimal separator comes from the locale, so the table is made once, at first use.
std::array<TExpTokenKind, 256> MakeCharKinds() {
    std::array<TExpTokenKind, 256> kinds{};
    for (int code = 0; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        const std::string_view one(&ch, 1);
        TExpTokenKind kind;
        if (ch == '(' || ch == ')')
            kind = ekParenthesis;
        else if (ch == ',')
            kind = ekComma;
        else if (IndexOfText(one, Operators) > 0)
            kind = ekOperator;
        else if (IsNumberText(std::string(one)))
            kind = ekNumber;
        else if (ch == '\0')
            kind = ekNone;
        else
            kind = ekName;
        kinds[static_cast<unsigned char>(code)] = kind;
    }
    return kinds;
}

const std::array<TExpTokenKind, 256>& CharKinds() {
    static const std::array<TExpTokenKind, 256> kinds = MakeCharKinds();
    return kinds;
}

// The characters that open a quoted token; any of the closing ones closes any opening one.
bool IsOpeningQuote(char ch) { return ch == '"' || ch == '\'' || ch == '['; }
bool IsClosingQuote(char ch) { return ch == '"' || ch == '\'' || ch == ']'; }

}  // namespace

TExpTokenKind CharKind(char ch) { return CharKinds()[static_cast<unsigned char>(ch)]; }

void TExpLexer::SetText(std::string_view value) { text_ = std::string(TrimControl(value)); }

void TExpLexer::ClearTokens() {
    tokens_.clear();
    buffers_.clear();
}

std::string& TExpLexer::TokenBuffer() {
    const size_t left = text_.size() - position_ + 1;
    if (buffers_.empty() || buffers_.back().capacity() - buffers_.back().size() < left) {
        buffers_.emplace_back();
        buffers_.back().reserve(std::max<size_t>(left, 64));
    }
    return buffers_.back();
}

const TExpToken* TExpLexer::FirstToken() {
    ClearTokens();
    position_ = 0;
    return NextToken();
}

void TExpLexer::ReadAll() {
    if (FirstToken() == nullptr) return;
    while (NextToken() != nullptr) {
    }
}

const TExpToken* TExpLexer::NextToken() {
    const std::array<TExpTokenKind, 256>& kinds = CharKinds();
    const size_t length = text_.size();
    if (position_ >= length) return nullptr;

    // Skip spaces; the last character read starts the token.
    size_t start = position_;
    char ch = text_[position_++];
    while (ch == ' ' && position_ < length) {
        start = position_;
        ch = text_[position_++];
    }

    const TExpTokenKind kind = kinds[static_cast<unsigned char>(ch)];
    if (kind == ekNone) throw EQziParseException(msg::IllegalCharacter(ch, static_cast<int>(start) + 1));
    std::string& buffer = TokenBuffer();
    const size_t first = buffer.size();
    buffer += ch;
    if (kind == ekParenthesis) {
        tokens_.push_back(TExpToken{std::string_view(buffer).substr(first), ekParenthesis});
        return &tokens_.back();
    }

    const bool startedWithQuote = IsOpeningQuote(ch);
    bool quoted = startedWithQuote;
    while (position_ < length) {
        const char d = text_[position_];
        if (!quoted) {
            const TExpTokenKind dk = kinds[static_cast<unsigned char>(d)];
            // A name goes on through number characters; any other change of kind ends the token.
            if (dk != kind && !(kind == ekName && dk == ekNumber)) break;
            // Spaces outside quotes are dropped without ending the token.
            if (d != ' ') buffer += d;
        } else if (IsClosingQuote(d) && (position_ + 1 == length || !IsClosingQuote(text_[position_ + 1]))) {
            // A closing character not followed by another one closes the quotes; a doubled one
            // is ordinary quoted text.
            buffer += d;
            quoted = false;
        } else {
            buffer += d;
        }
        ++position_;
    }

    const std::string_view text = std::string_view(buffer).substr(first);
    TExpTokenKind finalKind = kind;
    if (!startedWithQuote && IndexOfText(text, Operators) > 0) finalKind = ekOperator;
    tokens_.push_back(TExpToken{text, finalKind});
    return &tokens_.back();
}

}  // namespace qz
