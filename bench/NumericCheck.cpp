// Compares the reading of Numeric field text (decimal form) with the C++ library's correctly
// rounded reading, on many generated texts:
//   qz_numericcheck [MILLIONS] [SEED]
// The texts have 1 to 15 significant digits, leading and trailing zeros, a point anywhere, a sign
// and an exponent or not. Prints the count and the first difference (exit status 1) or
// "no difference".
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "adt/AdtDecode.h"
#include "platform/Variant.h"

int main(int argc, char** argv) {
    const long long millions = argc > 1 ? std::atoll(argv[1]) : 20;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 777);
    std::string text;
    qz::Variant value;
    long long compared = 0;
    const long long total = millions * 1000000;
    for (long long i = 0; i < total; ++i) {
        text.clear();
        const int sign = static_cast<int>(random() % 3);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        text.append(random() % 3, '0');
        const int significant = 1 + static_cast<int>(random() % 15);
        std::string body;
        for (int d = 0; d < significant; ++d) body += static_cast<char>('0' + (d == 0 ? 1 + random() % 9 : random() % 10));
        body.append(random() % 4, '0');
        const size_t point = random() % (body.size() + 2);
        if (point <= body.size()) body.insert(point, ".");
        text += body;
        if (random() % 4 == 0) {
            text += (random() & 1) ? 'E' : 'e';
            const int e = static_cast<int>(random() % 61) - 30;
            if (e >= 0 && (random() & 1)) text += '+';
            text += std::to_string(e);
        }
        qz::DecodeNumericText(text, true, value);
        // The reference: the library's reading of the text without a plus sign.
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        double expected = 0;
        const auto r = std::from_chars(first, text.data() + text.size(), expected, std::chars_format::general);
        ++compared;
        const bool same = r.ec == std::errc() && r.ptr == text.data() + text.size() &&
                          value.Type() == qz::varDouble && value.DoubleValue() == expected &&
                          std::signbit(value.DoubleValue()) == std::signbit(expected);
        if (!same && r.ec != std::errc::result_out_of_range) {
            std::printf("difference at \"%s\": read %s, library %.17g\n", text.c_str(),
                        qz::DebugString(value).c_str(), expected);
            return 1;
        }
    }
    std::printf("%lld texts compared, no difference\n", compared);
    return 0;
}
