/*
 * Copies, moves, compares and prints the tagged Variant. Copying and moving always carry the tag
 * and both number slots, but they touch only the text buffer that matches the tag, so a text left
 * behind by an earlier assignment stays where it is and is never copied. Equality checks the tag
 * first and then compares only the slot that tag uses. DebugString builds a readable form from the
 * public accessors and escapes texts so that control and non-ASCII characters show as hex codes.
 */
#include "platform/Variant.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <ostream>


namespace qz {

Variant::Variant(const Variant& other) : type_(other.type_), i64_(other.i64_), f64_(other.f64_) {
    if (type_ == varString) str_ = other.str_;
    if (type_ == varOleStr) wide_ = other.wide_;
}

Variant& Variant::operator=(const Variant& other) {
    if (this == &other) return *this;
    type_ = other.type_;
    i64_ = other.i64_;
    f64_ = other.f64_;
    // std::string assignment reuses the existing buffer when it is large enough.
    if (type_ == varString) str_.assign(other.str_);
    if (type_ == varOleStr) wide_.assign(other.wide_);
    return *this;
}

// The source keeps its tag and numbers. Only its active text is moved out, which leaves that text
// valid but unspecified.
Variant::Variant(Variant&& other) noexcept
    : type_(other.type_), i64_(other.i64_), f64_(other.f64_) {
    if (type_ == varString) str_ = std::move(other.str_);
    if (type_ == varOleStr) wide_ = std::move(other.wide_);
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this == &other) return *this;
    type_ = other.type_;
    i64_ = other.i64_;
    f64_ = other.f64_;
    // A short text is copied into the buffer already held; a long one trades buffers with the
    // source, so no buffer is lost either way.
    if (type_ == varString) str_ = std::move(other.str_);
    if (type_ == varOleStr) wide_ = std::move(other.wide_);
    return *this;
}

bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_) return false;
    switch (type_) {
        case varEmpty:
        case varNull:
            return true;
        case varSingle:
        case varDouble:
        case varDate:
            // Bit equality lets a NaN equal a copy of itself. The zero test makes -0.0 equal +0.0,
            // although their bit patterns differ. A varSingle is held as a double, so it is
            // compared at double width.
            return std::bit_cast<uint64_t>(f64_) == std::bit_cast<uint64_t>(other.f64_) ||
                   (f64_ == 0 && other.f64_ == 0);
        case varString:
            return str_ == other.str_;
        case varOleStr:
            return wide_ == other.wide_;
        default:
            // Integers of every width, currency and booleans all live in i64_. SetBoolean stores
            // only 0 or 1, so two true values compare equal.
            return i64_ == other.i64_;
    }
}

namespace {

// The shortest text that reads back as the same number.
template <typename Float>
std::string ShortestText(Float x) {
    char buf[64];
    // With no format given, std::to_chars writes the shortest digits that round-trip. 64
    // characters hold any float or double result.
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 32 || u >= 127) {
            // Bytes are escaped one by one, so a two-byte UTF-8 character shows as two \xHH codes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string DebugString(const Variant& v) {
    switch (v.Type()) {
        case varEmpty: return "Empty";
        case varNull: return "Null";
        case varSmallint: return "Smallint(" + std::to_string(v.Int64Value()) + ")";
        case varInteger: return "Integer(" + std::to_string(v.Int64Value()) + ")";
        case varByte: return "Byte(" + std::to_string(v.Int64Value()) + ")";
        case varInt64: return "Int64(" + std::to_string(v.Int64Value()) + ")";
        case varSingle:
            // The value is narrowed back to float before printing. For example, 0.1f, held as the
            // double 0.100000001490116..., prints as 0.1.
            return "Single(" + ShortestText(static_cast<float>(v.DoubleValue())) + ")";
        case varDouble: return "Double(" + ShortestText(v.DoubleValue()) + ")";
        case varDate: return "Date(" + ShortestText(v.DoubleValue()) + ")";
        case varCurrency: return "Currency(" + std::to_string(v.CurrencyUnits()) + "/10000)";
        case varBoolean: return v.BooleanValue() ? "Boolean(True)" : "Boolean(False)";
        case varString: return "String(" + Quoted(v.StringValue()) + ")";
        case varOleStr: {
            std::string text;
            for (char16_t c : v.WideValue()) {
                if (c >= 32 && c < 127 && c != '"' && c != '\\') {
                    text += static_cast<char>(c);
                } else {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
                    text += buf;
                }
            }
            return "Wide(\"" + text + "\")";
        }
    }
    // Reached only for a type code that is none of the enumerators the switch lists.
    return "Variant(type " + std::to_string(static_cast<unsigned>(v.Type())) + ")";
}

void PrintTo(const Variant& v, std::ostream* os) { *os << DebugString(v); }

}  // namespace qz
