// Compares the fast 15-digit number text with the exact conversion on many values:
//   qz_floatcheck [MILLIONS] [SEED]
// Families: any bit pattern of the binades around the fast range, ties at the 15th digit and
// their neighbours, decimals of 1 to 17 digits, quotients. Prints the count and the first
// difference (exit status 1) or "no difference".
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "platform/FloatText.h"

int main(int argc, char** argv) {
    // Defaults to 100 million values, one family in turn per value.
    const long long millions = argc > 1 ? std::atoll(argv[1]) : 100;
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 12345);
    std::uniform_int_distribution<int> power(-16, 18);
    std::uniform_int_distribution<int> shortPower(-8, 12);
    char fast[qz::kGeneralTextCapacity];
    char exact[qz::kGeneralTextCapacity];
    long long compared = 0;
    // Returns true when both texts match or when v is zero or not finite. Skipped values are not
    // counted in `compared`.
    auto check = [&](double v) {
        if (!std::isfinite(v) || v == 0) return true;
        const size_t a = qz::FormatGeneral(fast, v, 15);
        const size_t b = qz::FormatGeneralExact(exact, v, 15);
        ++compared;
        if (std::string_view(fast, a) == std::string_view(exact, b)) return true;
        std::printf("difference at %a: fast %.*s, exact %.*s\n", v, static_cast<int>(a), fast,
                    static_cast<int>(b), exact);
        return false;
    };
    const long long total = millions * 1000000;
    for (long long i = 0; i < total; ++i) {
        bool same = true;
        // The four families take turns, so each gets a quarter of the values.
        switch (i % 4) {
            case 0: {
                // The exponent field runs from 973 to 1077, covering the binades from 2^-50 to
                // 2^54. The top 52 of the random bits become the mantissa, so any bit pattern of
                // those binades can occur.
                const uint64_t exponentField = 1023 - 50 + random() % 105;
                same = check(std::bit_cast<double>((exponentField << 52) | (random() >> 12)));
                break;
            }
            case 1: {
                // A 15-digit integer followed by a final 5, so the value lies halfway between two
                // 15-digit roundings. It is then scaled by 10^(power - 15).
                const int64_t tie = static_cast<int64_t>(100000000000000 + random() % 900000000000000) * 10 + 5;
                const double v = static_cast<double>(tie) * std::pow(10.0, power(random) - 15);
                // The neighbours one step below and above the value are checked too; && stops at
                // the first difference.
                same = check(v) && check(std::nextafter(v, 0.0)) && check(std::nextafter(v, HUGE_VAL));
                break;
            }
            case 2: {
                // Leading digits may be zero, so fewer than `digits` significant digits can occur.
                const int digits = 1 + static_cast<int>(random() % 17);
                int64_t n = 0;
                for (int d = 0; d < digits; ++d) n = n * 10 + static_cast<int64_t>(random() % 10);
                const int e = shortPower(random);
                same = check(e < 0 ? static_cast<double>(n) / std::pow(10.0, -e)
                                   : static_cast<double>(n) * std::pow(10.0, e));
                break;
            }
            default: {
                // An integer below 10^8 divided by 1 to 999, then scaled by a power of ten from
                // 10^-19 to 10^15.
                const double x =
                    static_cast<double>(random() % 100000000) / static_cast<double>(1 + random() % 999);
                same = check(x * std::pow(10.0, power(random) - 3));
                break;
            }
        }
        // The first difference has already been printed inside check.
        if (!same) return 1;
    }
    std::printf("%lld values compared, no difference\n", compared);
    return 0;
}
