#include "core/exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tabtransform {

namespace {

constexpr std::uint64_t kPow10[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// 10^0 ... 10^27, each exact in the extended format: 5^27 still fits 64 bits of significand.
struct ExtendedPowers {
    Extended value[28];
    constexpr ExtendedPowers() : value() {
        Extended p = 1;
        for (int k = 0; k < 28; ++k) {
            value[k] = p;
            p *= 10;
        }
    }
};
constexpr ExtendedPowers kPow10Extended;

// "00" to "99".
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int k = 0; k < 100; ++k) {
            text[2 * k] = static_cast<char>('0' + k / 10);
            text[2 * k + 1] = static_cast<char>('0' + k % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// n (below 10^18) as exactly 18 digits: two halves of nine, each written two digits at a time.
void WriteDigits18(std::uint64_t n, char* out) {
    const std::uint64_t high = n / 1000000000;
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(high),
                                     static_cast<std::uint32_t>(n - high * 1000000000)};
    for (int h = 0; h < 2; ++h) {
        std::uint32_t v = halves[h];
        char* p = out + 9 * h + 9;
        for (int pair = 0; pair < 4; ++pair) {
            const std::uint32_t rest = v / 100;
            p -= 2;
            std::memcpy(p, kDigitPairs.text + 2 * (v - rest * 100), 2);
            v = rest;
        }
        *--p = static_cast<char>('0' + v);
    }
}

// floor(x * log10(2)), exact for |x| below 1600.
constexpr int FloorLog10Pow2(int x) {
    return (x * 78913) >> 18;
}

// Where plain conversions stop looking: every finite extended value lies below 10^4933, and every
// number below 10^-4951 is nearer to 0 than to the smallest subnormal value (about 3.6e-4951).
constexpr long long kMaxDecimalMagnitude = 4933;
constexpr long long kMinDecimalMagnitude = -4950;
// A number halfway between two neighbouring extended values is m x 2^e with m below 2^65 and e
// from -16446: at most 16446 - floor(16446 x log10(2)) + 20 < 11600 significant digits.
constexpr std::size_t kMaxSignificantDigits = 11600;

// The 80-bit layout: 64-bit significand with its leading bit, then sign and biased exponent.
struct ExtendedBits {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
};

ExtendedBits BitsOf(Extended value) {
    unsigned char bytes[sizeof(Extended)];
    std::memcpy(bytes, &value, sizeof value);
    ExtendedBits bits;
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.signAndExponent, bytes + 8, sizeof bits.signAndExponent);
    return bits;
}

struct ExtendedParts {
    std::uint64_t significand;
    int binary;  // magnitude = significand x 2^binary
};

ExtendedParts Split(Extended magnitude) {
    const ExtendedBits bits = BitsOf(magnitude);
    const int biased = bits.signAndExponent & 0x7fff;
    // Subnormal values have the exponent of the smallest normal one.
    return {bits.significand, (biased == 0 ? 1 : biased) - 16383 - 63};
}

Extended Join(std::uint64_t significand, int biased) {
    unsigned char bytes[sizeof(Extended)] = {};
    const auto signAndExponent = static_cast<std::uint16_t>(biased);
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + 8, &signAndExponent, sizeof signAndExponent);
    Extended value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A non-negative whole number of any size, with the few operations the plain conversions need.
class BigUnsigned {
  public:
    explicit BigUnsigned(std::uint64_t n) {
        while (n != 0) {
            words_.push_back(static_cast<std::uint32_t>(n));
            n >>= 32;
        }
    }

    static BigUnsigned FromDecimal(std::string_view digits) {
        BigUnsigned n(0);
        std::size_t k = 0;
        const std::size_t head = digits.size() % 9;
        for (std::size_t end = head == 0 ? 9 : head; k < digits.size(); end = k + 9) {
            std::uint32_t chunk = 0;
            for (; k < end; ++k)
                chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
            n.MultiplyAdd(static_cast<std::uint32_t>(kPow10[9]), chunk);
        }
        return n;
    }

    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& w : words_) {
            const std::uint64_t t = static_cast<std::uint64_t>(w) * factor + carry;
            w = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            words_.push_back(static_cast<std::uint32_t>(carry));
    }

    void MultiplyPowerOf10(int power) {
        MultiplyPowerOf5(power);
        ShiftLeft(power);
    }

    void MultiplyPowerOf5(int power) {
        for (; power >= 13; power -= 13)
            MultiplyAdd(1220703125, 0);  // 5^13
        std::uint32_t rest = 1;
        for (; power > 0; --power)
            rest *= 5;
        MultiplyAdd(rest, 0);
    }

    void ShiftLeft(int bits) {
        if (words_.empty() || bits == 0)
            return;
        const int whole = bits / 32, part = bits % 32;
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& w : words_) {
                const std::uint32_t next = w >> (32 - part);
                w = (w << part) | carry;
                carry = next;
            }
            if (carry != 0)
                words_.push_back(carry);
        }
        words_.insert(words_.begin(), static_cast<std::size_t>(whole), 0);
    }

    long long BitLength() const {
        if (words_.empty())
            return 0;
        return 32 * static_cast<long long>(words_.size() - 1) + (32 - __builtin_clz(words_.back()));
    }

    bool Bit(long long k) const {
        const auto word = static_cast<std::size_t>(k / 32);
        return word < words_.size() && ((words_[word] >> (k % 32)) & 1) != 0;
    }

    // Whether any bit below bit k is set.
    bool AnyBelow(long long k) const {
        const auto word = static_cast<std::size_t>(k / 32);
        for (std::size_t i = 0; i < word && i < words_.size(); ++i) {
            if (words_[i] != 0)
                return true;
        }
        return word < words_.size() && (words_[word] & ((1u << (k % 32)) - 1)) != 0;
    }

    // 64 bits from bit k up.
    std::uint64_t Bits64(long long k) const {
        std::uint64_t r = 0;
        for (int i = 63; i >= 0; --i)
            r = (r << 1) | (Bit(k + i) ? 1 : 0);
        return r;
    }

    // Replaces the number by its quotient; true when the division left no remainder. Bit by bit
    // from the top: the quotients here have a few dozen bits.
    bool DivideInPlace(BigUnsigned divisor) {
        BigUnsigned remainder = std::move(*this);
        BigUnsigned quotient(0);
        const long long top = remainder.BitLength() - divisor.BitLength();
        if (top > 0)
            divisor.ShiftLeft(static_cast<int>(top));
        for (long long k = top; k >= 0; --k) {
            if (remainder.Compare(divisor) >= 0) {
                remainder.Subtract(divisor);
                quotient.SetBit(k);
            }
            divisor.ShiftRightOne();
        }
        *this = std::move(quotient);
        return remainder.words_.empty();
    }

    std::string ToDecimal() const {
        std::vector<std::uint32_t> rest = words_;
        std::vector<std::uint32_t> chunks;  // nine digits each, lowest first
        while (!rest.empty()) {
            std::uint64_t remainder = 0;
            for (std::size_t i = rest.size(); i-- > 0;) {
                const std::uint64_t t = (remainder << 32) | rest[i];
                rest[i] = static_cast<std::uint32_t>(t / 1000000000);
                remainder = t % 1000000000;
            }
            chunks.push_back(static_cast<std::uint32_t>(remainder));
            while (!rest.empty() && rest.back() == 0)
                rest.pop_back();
        }
        if (chunks.empty())
            return "0";
        std::string text = std::to_string(chunks.back());
        for (std::size_t i = chunks.size() - 1; i-- > 0;) {
            const std::string nine = std::to_string(chunks[i]);
            text.append(9 - nine.size(), '0');
            text += nine;
        }
        return text;
    }

  private:
    void ShiftRightOne() {
        std::uint32_t carry = 0;
        for (std::size_t i = words_.size(); i-- > 0;) {
            const std::uint32_t next = words_[i] << 31;
            words_[i] = (words_[i] >> 1) | carry;
            carry = next;
        }
        if (!words_.empty() && words_.back() == 0)
            words_.pop_back();
    }

    void SetBit(long long k) {
        const auto word = static_cast<std::size_t>(k / 32);
        if (words_.size() <= word)
            words_.resize(word + 1, 0);
        words_[word] |= 1u << (k % 32);
    }

    int Compare(const BigUnsigned& other) const {
        if (words_.size() != other.words_.size())
            return words_.size() < other.words_.size() ? -1 : 1;
        for (std::size_t i = words_.size(); i-- > 0;) {
            if (words_[i] != other.words_[i])
                return words_[i] < other.words_[i] ? -1 : 1;
        }
        return 0;
    }

    // Requires other <= *this.
    void Subtract(const BigUnsigned& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            std::int64_t t = static_cast<std::int64_t>(words_[i]) - borrow -
                             (i < other.words_.size() ? other.words_[i] : 0);
            borrow = t < 0 ? 1 : 0;
            if (t < 0)
                t += std::int64_t{1} << 32;
            words_[i] = static_cast<std::uint32_t>(t);
        }
        while (!words_.empty() && words_.back() == 0)
            words_.pop_back();
    }

    std::vector<std::uint32_t> words_;  // lowest first, no zero word on top
};

// quotient x 2^-shift, plus less than one unit more when `inexact`, to nearest with ties to even;
// infinity beyond the largest finite value.
Extended RoundToExtended(const BigUnsigned& quotient, long long shift, bool inexact) {
    const long long length = quotient.BitLength();
    if (length == 0)
        return 0.0L;
    // The value of the last bit kept: 64 bits of significand, or the subnormal unit 2^-16445.
    const long long unit = std::max<long long>(length - 64 - shift, -16445);
    const long long drop = unit + shift;  // bits of the quotient below that unit
    std::uint64_t significand;
    if (drop <= 0) {
        significand = quotient.Bits64(0) << -drop;  // exact: at most 64 bits
    } else {
        significand = quotient.Bits64(drop);
        const bool half = quotient.Bit(drop - 1);
        const bool above = inexact || quotient.AnyBelow(drop - 1);
        if (half && (above || (significand & 1) != 0)) {
            if (++significand == 0)  // carried out of 64 bits
                return RoundToExtended(BigUnsigned(1), -(unit + 64), false);
        }
    }
    const long long biased = (significand >> 63) != 0 ? unit + 16383 + 63 : 0;
    if (biased >= 0x7fff)
        return static_cast<Extended>(INFINITY);
    return Join(significand, static_cast<int>(biased));
}

}  // namespace

Digits18 ToDigits18Plain(Extended magnitude) {
    // magnitude = significand x 2^binary exactly, so its decimal expansion is finite: the digits
    // of significand x 2^binary, or of significand x 5^-binary shifted by binary places.
    const ExtendedParts parts = Split(magnitude);
    BigUnsigned exact(parts.significand);
    long long decimalShift = 0;
    if (parts.binary >= 0) {
        exact.ShiftLeft(parts.binary);
    } else {
        exact.MultiplyPowerOf5(-parts.binary);
        decimalShift = parts.binary;
    }
    const std::string all = exact.ToDecimal();
    Digits18 result;
    result.exponent = static_cast<int>(static_cast<long long>(all.size()) + decimalShift);
    for (int k = 0; k < 18; ++k)
        result.digits[k] =
            k < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(k)] : '0';
    if (all.size() > 18) {
        const char next = all[18];
        const bool beyond = all.find_first_not_of('0', 19) != std::string::npos;
        const bool odd = (result.digits[17] - '0') % 2 != 0;
        if (next > '5' || (next == '5' && (beyond || odd))) {
            int k = 17;
            while (k >= 0 && result.digits[k] == '9')
                result.digits[k--] = '0';
            if (k < 0) {
                result.digits[0] = '1';
                ++result.exponent;
            } else {
                ++result.digits[k];
            }
        }
    }
    return result;
}

bool ToDigits18Fast(Extended magnitude, Digits18& out) {
    const auto [significand, signAndExponent] = BitsOf(magnitude);
    const int biased = signAndExponent & 0x7fff;
    if ((signAndExponent & 0x8000) != 0 || biased == 0 || biased == 0x7fff ||
        (significand >> 63) == 0)
        return false;

    // magnitude = significand x 2^binary, and 2^(binary + 63) <= magnitude < 2^(binary + 64).
    const int binary = biased - 16383 - 63;
    if (binary >= 0 || binary + 63 < -16)
        return false;
    // 10^k <= magnitude, so magnitude x 10^(17 - k) has 18 digits, or 19 when k is one short.
    const int k = FloorLog10Pow2(binary + 63);
    const int shift = -binary;
    for (int scale = 17 - k; scale >= 17 - k - 1; --scale) {
        if (scale < 0 || scale > 19)
            return false;
        const unsigned __int128 product =
            static_cast<unsigned __int128>(significand) * kPow10[scale];
        unsigned __int128 figure = product >> shift;
        const unsigned __int128 rest = product - (figure << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        if (rest > half || (rest == half && (figure & 1) != 0))
            ++figure;
        if (figure >= kPow10[18])
            continue;
        WriteDigits18(static_cast<std::uint64_t>(figure), out.digits);
        out.exponent = 18 - scale;
        return true;
    }
    return false;
}

Digits18 ToDigits18(Extended magnitude) {
    Digits18 result;
    if (ToDigits18Fast(magnitude, result))
        return result;
    return ToDigits18Plain(magnitude);
}

bool DecimalToExtendedPlain(std::string_view digits, long long scale, Extended& value) {
    if (digits.empty())
        return false;
    // 10^(magnitude - 1) <= number < 10^magnitude.
    const long long magnitude = static_cast<long long>(digits.size()) + scale;
    if (magnitude > kMaxDecimalMagnitude)
        return false;
    if (magnitude < kMinDecimalMagnitude) {
        value = 0.0L;  // below half the smallest subnormal value
        return true;
    }
    // No number halfway between two extended values has more significant digits than this, so
    // digits beyond it only tell whether the number lies above such a point: one '1' says so.
    std::string kept(digits);
    if (kept.size() > kMaxSignificantDigits) {
        const bool beyond = kept.find_first_not_of('0', kMaxSignificantDigits) != std::string::npos;
        scale += static_cast<long long>(kept.size() - kMaxSignificantDigits);
        kept.resize(kMaxSignificantDigits);
        if (beyond) {
            kept += '1';
            --scale;
        }
    }

    // number = quotient x 2^-shift, plus a remainder below one unit when `inexact`.
    BigUnsigned quotient = BigUnsigned::FromDecimal(kept);
    long long shift = 0;
    bool inexact = false;
    if (scale >= 0) {
        quotient.MultiplyPowerOf10(static_cast<int>(scale));
    } else {
        BigUnsigned divisor(1);
        divisor.MultiplyPowerOf10(static_cast<int>(-scale));
        // 66 or 67 bits of quotient: 64 to keep, one to round with, one more to spare.
        shift = 66 + divisor.BitLength() - quotient.BitLength();
        if (shift >= 0)
            quotient.ShiftLeft(static_cast<int>(shift));
        else
            divisor.ShiftLeft(static_cast<int>(-shift));
        inexact = !quotient.DivideInPlace(std::move(divisor));
    }
    const Extended result = RoundToExtended(quotient, shift, inexact);
    if (std::isinf(result))
        return false;
    value = result;
    return true;
}

bool DecimalToExtendedFast(std::string_view digits, long long scale, Extended& value) {
    if (digits.empty() || digits.size() > 19 || scale < -27 || scale > 27)
        return false;
    std::uint64_t whole = 0;
    for (const char c : digits)
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
    const Extended exact = static_cast<Extended>(whole);
    value = scale >= 0 ? exact * kPow10Extended.value[scale] : exact / kPow10Extended.value[-scale];
    return true;
}

bool DecimalToExtended(std::string_view digits, long long scale, Extended& value) {
    if (DecimalToExtendedFast(digits, scale, value))
        return true;
    return DecimalToExtendedPlain(digits, scale, value);
}

}  // namespace tabtransform
