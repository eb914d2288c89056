// Value texts written at a character pointer.
#include "platform/ValueText.h"

#include <cmath>

#include "platform/DigitText.h"
#include "platform/FloatText.h"
#include "platform/Locale.h"

namespace qz {

char* WriteCurrencyText(char* p, int64_t units) {
    // Unsigned magnitude, so that the most negative amount has one too.
    const uint64_t magnitude =
        units < 0 ? uint64_t{0} - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    if (units < 0) *p++ = '-';
    p = digits::Unsigned(p, magnitude / 10000);
    const uint32_t fraction = static_cast<uint32_t>(magnitude % 10000);
    if (fraction != 0) {
        // Four places without their trailing zeros.
        *p++ = CachedLocale().decimalSeparator;
        digits::FourDigits(p, fraction);
        p += fraction % 10 != 0 ? 4 : fraction % 100 != 0 ? 3 : fraction % 1000 != 0 ? 2 : 1;
    }
    return p;
}

char* WriteIntegerText(char* p, int64_t x) { return digits::Signed(p, x); }

char* WriteDoubleText(char* p, double v) {
    if (!std::isfinite(v)) return nullptr;
    return p + FormatGeneral(p, v, 15);
}

}  // namespace qz
