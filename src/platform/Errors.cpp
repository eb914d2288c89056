/*
 * Builds the message texts for conversion, list and file errors, and throws EListError for a bad
 * index. CurrentErrorMessage turns the exception currently being handled into text, so it is meant
 * to be called from inside a catch handler.
 */
#include "platform/Errors.h"

#include <new>

namespace qz {
namespace msg {

std::string NotValidInteger(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::string NotValidFloat(const std::string& text) {
    return "'" + text + "' is not a valid floating point value";
}

std::string NotValidDate(const std::string& text) {
    return "'" + text + "' is not a valid date";
}

std::string ListIndexOutOfBounds(long long index) {
    return "List index out of bounds (" + std::to_string(index) + ")";
}

std::string CannotOpenFile(const std::string& name, const std::string& reason) {
    return "Cannot open file \"" + name + "\". " + reason;
}

std::string CannotCreateFile(const std::string& name, const std::string& reason) {
    return "Cannot create file \"" + name + "\". " + reason;
}

std::string CannotWriteFile(const std::string& name, const std::string& reason) {
    return "Cannot write to file \"" + name + "\". " + reason;
}

std::string CannotReadFile(const std::string& name, const std::string& reason) {
    return "Cannot read from file \"" + name + "\". " + reason;
}

std::string CannotSeekFile(const std::string& name, const std::string& reason) {
    return "Cannot seek in file \"" + name + "\". " + reason;
}

}  // namespace msg

void ThrowListIndex(long long index) {
    throw EListError(msg::ListIndexOutOfBounds(index));
}

// The bare throw rethrows the active exception; with no exception active, std::terminate is
// called.
std::string CurrentErrorMessage() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // Reports an allocation failure with a fixed message rather than building a new text.
        return msg::kOutOfMemory;
    } catch (const std::exception& e) {
        try {
            // Copying what() into the returned string can itself fail to allocate, which is why
            // there is an inner try.
            return e.what();
        } catch (...) {
            return msg::kOutOfMemory;
        }
    } catch (...) {
    }
    // This is reached only for exceptions not derived from std::exception, and yields an empty
    // text.
    return {};
}

}  // namespace qz
