// The platform's exception classes and the texts of its own errors.
// Every error of the system is an Exception carrying exactly the message that the
// top-level report prints.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace qz {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

// Variant conversions and operations ("Invalid variant type conversion", "Invalid variant operation").
class EVariantError : public Exception { using Exception::Exception; };
// Text that does not read as the requested type, dates that cannot be encoded.
class EConvertError : public Exception { using Exception::Exception; };
// Integer division by zero.
class EDivByZero : public Exception { using Exception::Exception; };
// Floating-point faults.
class EMathError : public Exception { using Exception::Exception; };
class EZeroDivide : public EMathError { using EMathError::EMathError; };
class EInvalidOp : public EMathError { using EMathError::EMathError; };
class EOverflow : public EMathError { using EMathError::EMathError; };
// Files and streams.
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
// Lists and casts.
class EListError : public Exception { using Exception::Exception; };
class EInvalidCast : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };

namespace msg {
inline constexpr const char* kInvalidVariantConversion = "Invalid variant type conversion";
inline constexpr const char* kInvalidVariantOperation = "Invalid variant operation";
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kFloatDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidFloatOperation = "Invalid floating point operation";
inline constexpr const char* kFloatOverflow = "Floating point overflow";
inline constexpr const char* kInvalidDateEncode = "Invalid argument to date encode";
inline constexpr const char* kInvalidClassTypecast = "Invalid class typecast";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kStreamRead = "Stream read error";
inline constexpr const char* kTargetInUse = "The target file is in use by another conversion.";

// 'TEXT' is not a valid integer value
std::string NotValidInteger(const std::string& text);
// 'TEXT' is not a valid floating point value
std::string NotValidFloat(const std::string& text);
// 'TEXT' is not a valid date
std::string NotValidDate(const std::string& text);
// List index out of bounds (N)
std::string ListIndexOutOfBounds(long long index);
// Cannot open file "NAME". REASON
std::string CannotOpenFile(const std::string& name, const std::string& reason);
// Cannot create file "NAME". REASON
std::string CannotCreateFile(const std::string& name, const std::string& reason);
// Cannot write to file "NAME". REASON
std::string CannotWriteFile(const std::string& name, const std::string& reason);
// Cannot read from file "NAME". REASON (the system refused a read, not the end of the file)
std::string CannotReadFile(const std::string& name, const std::string& reason);
// Cannot seek in file "NAME". REASON
std::string CannotSeekFile(const std::string& name, const std::string& reason);
}  // namespace msg

// Inside a catch block: the message of the error being handled, as the top-level report gives
// it ("Out of memory" for an allocation that failed).
std::string CurrentErrorMessage() noexcept;

// Raises the error of a list index outside the list.
[[noreturn]] void ThrowListIndex(long long index);

}  // namespace qz
