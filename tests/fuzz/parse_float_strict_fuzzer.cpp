// Strict number reading against a plain reading of its accepted form.
// Input: the first byte picks the user's decimal separator (odd: ',', even: '.'); the rest is
// the text.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/numeric_text.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "number_form.h"

using namespace tabtransform;
using fuzz::Require;

namespace {

// Relative distance that the rounding steps of the conversion stay within, far above the last
// bit of a long double and far below the 15 digits that the general format keeps.
constexpr long double kClose = 1e-15L;
// Beyond these the value is subnormal or next to the end of the range, where relative
// comparisons mean nothing.
constexpr long double kSmall = 1e-4900L;
constexpr long double kLarge = 1e4900L;

void CheckValue(const fuzz::StrictNumber& form, long double value, std::string_view text) {
    Require(std::isfinite(value), "ParseFloatStrict returned a value that is not finite", text);
    Require(std::signbit(value) == form.negative, "the sign of the value is not the sign written",
            text);

    bool overflow = false;
    const long double reference = form.Value(overflow);
    if (form.ValueIsExact()) {
        Require(!overflow && value == reference,
                "a short decimal is not rounded once to long double", text);
    } else if (overflow) {
        Require(std::fabs(value) >= LDBL_MAX * (1 - kClose),
                "a value beyond the long double range was accepted", text);
    } else if (std::fabs(reference) > kSmall) {
        Require(std::fabs(value - reference) <= kClose * std::fabs(reference),
                "the value is too far from the decimal written", text);
    } else {
        Require(std::fabs(value) <= 2 * kSmall, "a tiny decimal became a large value", text);
    }
}

// The general format of a value reads back, with the same separator, to within its 15 digits.
void CheckFormat(long double value, char separator) {
    const std::string shown = FormatGeneral(value, separator);
    Require(fuzz::IsGeneralFormat(shown, separator), "FormatGeneral wrote an odd text", shown);
    Require(fuzz::ReadStrictForm(shown, separator).has_value(),
            "FormatGeneral wrote a text that the strict reading refuses", shown);
    const long double magnitude = std::fabs(value);
    if (magnitude < kSmall || magnitude > kLarge)
        return;
    const long double back = ParseFloatStrict(shown, separator);
    // 15 digits leave half a unit of the 15th digit, the 18-digit step a little more.
    Require(std::fabs(back - value) <= 5.01e-15L * magnitude,
            "FormatGeneral moved the value by more than its 15 digits allow", shown);
    Require(FormatGeneral(back, separator) == shown, "FormatGeneral of its own text changed it",
            shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const fuzz::NumberInput input = fuzz::ReadNumberInput(data, size);
    const char separator = input.separator;
    const std::string& text = input.text;

    const auto form = fuzz::ReadStrictForm(text, separator);
    long double value = 0;
    try {
        value = ParseFloatStrict(text, separator);
    } catch (const ConversionError& e) {
        Require(e.what() == fuzz::AsWhat(fuzz::NotAFloatMessage(text)),
                "ParseFloatStrict failed with another message than the text's own", e.what());
        if (form) {
            // Only a value beyond the long double range may fail a text of the accepted form.
            bool overflow = false;
            const long double reference = form->Value(overflow);
            Require(overflow || std::fabs(reference) >= LDBL_MAX * (1 - kClose),
                    "a text of the accepted form was refused", text);
        }
        return 0;
    }
    Require(form.has_value(), "a text outside the accepted form was read", text);
    CheckValue(*form, value, text);
    CheckFormat(value, separator);
    return 0;
}
