// The tagged value that cells, field decoding, events and the expression engine pass around.
// Type codes follow the OLE Automation numbering, plus code 20 for 64-bit integers.
// Texts keep their own buffers: reassigning a variant that already held a text reuses the
// buffer, so a cell reused for every record does not allocate for texts that fit.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qz {

enum VarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,  // 64-bit count of 1/10000 units
    varDate = 7,      // days since 1899-12-30, the fraction being the time of day
    varOleStr = 8,    // wide (UTF-16) text
    varBoolean = 11,
    varByte = 17,
    varInt64 = 20,
    varString = 0x100,  // 8-bit text
};

class Variant {
public:
    Variant() = default;
    // Copies carry only the active payload: a copy into a variant that held a text keeps that
    // variant's buffers, and a stale text of another variant is never copied.
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() = default;

    static Variant Null() { Variant v; v.SetNull(); return v; }
    static Variant Integer(int32_t x) { Variant v; v.SetInteger(x); return v; }
    static Variant Smallint(int16_t x) { Variant v; v.SetSmallint(x); return v; }
    static Variant Byte(uint8_t x) { Variant v; v.SetByte(x); return v; }
    static Variant Int64(int64_t x) { Variant v; v.SetInt64(x); return v; }
    static Variant Single(float x) { Variant v; v.SetSingle(x); return v; }
    static Variant Double(double x) { Variant v; v.SetDouble(x); return v; }
    static Variant Currency(int64_t units) { Variant v; v.SetCurrency(units); return v; }
    static Variant Date(double x) { Variant v; v.SetDate(x); return v; }
    static Variant Boolean(bool x) { Variant v; v.SetBoolean(x); return v; }
    static Variant String(std::string_view s) { Variant v; v.SetString(s); return v; }
    static Variant Wide(std::u16string_view s) { Variant v; v.SetWide(s); return v; }

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    // A text value: type code 8 or 0x100.
    bool IsText() const { return type_ == varString || type_ == varOleStr; }

    void Clear() { type_ = varEmpty; }
    void SetNull() { type_ = varNull; }
    void SetInteger(int32_t x) { type_ = varInteger; i64_ = x; }
    void SetSmallint(int16_t x) { type_ = varSmallint; i64_ = x; }
    void SetByte(uint8_t x) { type_ = varByte; i64_ = x; }
    void SetInt64(int64_t x) { type_ = varInt64; i64_ = x; }
    void SetCurrency(int64_t units) { type_ = varCurrency; i64_ = units; }
    void SetSingle(float x) { type_ = varSingle; f64_ = x; }
    void SetDouble(double x) { type_ = varDouble; f64_ = x; }
    void SetDate(double x) { type_ = varDate; f64_ = x; }
    void SetBoolean(bool x) { type_ = varBoolean; i64_ = x ? 1 : 0; }
    void SetString(std::string_view s) { type_ = varString; str_.assign(s.data(), s.size()); }
    void SetWide(std::u16string_view s) { type_ = varOleStr; wide_.assign(s.data(), s.size()); }
    // Gives write access to the 8-bit text buffer, making the value an empty 8-bit text first.
    std::string& StringBuffer() { type_ = varString; str_.clear(); return str_; }

    // Payload accessors; each is meaningful only for the type codes named.
    int32_t IntegerValue() const { return static_cast<int32_t>(i64_); }  // 2, 3, 17
    int64_t Int64Value() const { return i64_; }                           // 2, 3, 17, 20
    int64_t CurrencyUnits() const { return i64_; }                        // 6
    double DoubleValue() const { return f64_; }                           // 4, 5, 7
    bool BooleanValue() const { return i64_ != 0; }                       // 11
    const std::string& StringValue() const { return str_; }               // 0x100
    const std::u16string& WideValue() const { return wide_; }             // 8

    // Same type code and same payload (doubles compared bit for bit apart from -0/+0).
    bool operator==(const Variant& other) const;

private:
    VarType type_ = varEmpty;
    int64_t i64_ = 0;
    double f64_ = 0;
    std::string str_;
    std::u16string wide_;
};

// Readable form for test failures: "Integer(5)", "String(\"abc\")", "Null".
std::string DebugString(const Variant& v);
void PrintTo(const Variant& v, std::ostream* os);

}  // namespace qz
