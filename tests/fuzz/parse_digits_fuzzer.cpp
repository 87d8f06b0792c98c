// The number of decimal places read from the rounding field.
// Input: the first byte picks the user's decimal separator (odd: ',', even: '.'); the rest is
// the text of the field.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "core/numeric_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "number_form.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

// What the strict reading is given: the text without characters 0..32 at its ends, "0" when
// nothing is left, and the first separator of the other kind exchanged for the user's.
std::string Prepared(std::string_view text, char separator) {
    auto control = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && control(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && control(text.back()))
        text.remove_suffix(1);
    std::string prepared = text.empty() ? "0" : std::string(text);
    const char other = separator == ',' ? '.' : ',';
    if (const auto at = prepared.find(other); at != std::string::npos)
        prepared[at] = separator == ',' ? ',' : '.';
    return prepared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz::NumberInput input = fuzz::ReadNumberInput(data, size);
    const char separator = input.separator;
    const std::string& text = input.text;
    const std::string prepared = Prepared(text, separator);
    const auto form = fuzz::ReadStrictForm(prepared, separator);

    // The strict reading of the prepared text is checked on its own; here it is the measure.
    const fuzz::Outcome strict = fuzz::Capture([&] {
        const long double v = ParseFloatStrict(prepared, separator);
        return std::to_string(std::signbit(v) ? -1 : 1) + FormatGeneral(v, '.');
    });
    Require(strict.failed || form.has_value(), "the strict reading and the accepted form disagree",
            prepared);

    std::int32_t digits = 0;
    try {
        digits = ParseDigits(text, separator);
    } catch (const ConversionError& e) {
        const std::string message = e.what();
        if (!form) {
            Require(message == fuzz::AsWhat(fuzz::NotAFloatMessage(prepared)),
                    "a refused rounding text names another text than the prepared one", message);
            return 0;
        }
        if (strict.failed) {
            Require(message == strict.text, "ParseDigits failed otherwise than its reading",
                    message);
            return 0;
        }
        Require(message == kInvalidOperation, "a readable rounding text failed", message);
        const long double whole = std::nearbyint(ParseFloatStrict(prepared, separator));
        Require(whole < std::numeric_limits<std::int32_t>::min() ||
                    whole > std::numeric_limits<std::int32_t>::max(),
                "a rounding text within 32 bits failed", prepared);
        return 0;
    }

    Require(form.has_value() && !strict.failed, "a rounding text outside the form was read",
            prepared);
    const long double whole =
        std::nearbyint(ParseFloatStrict(prepared, separator));  // ties to even
    if (whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max()) {
        Require(digits == static_cast<std::int32_t>(whole),
                "the number of places is not the nearest whole number, ties to even", prepared);
    } else {
        // Keeping the low 32 bits of a 64-bit whole number is the one other reading allowed.
        constexpr long double kTwo63 = 9223372036854775808.0L;
        Require(whole >= -kTwo63 && whole < kTwo63,
                "a whole number beyond 64 bits gave a number of places", prepared);
        const auto wide = static_cast<std::int64_t>(whole);
        Require(digits == static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)),
                "a whole number beyond 32 bits gave neither a failure nor its low bits", prepared);
    }
    return 0;
}
