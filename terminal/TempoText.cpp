/*
 * Turns a tempo estimate into display text, and picks a plus-minus sign that the environment's
 * character set can show. The sign and the decimal separator are passed in as strings, so the
 * formatting itself looks up no locale.
 */
#include "TempoText.h"

#include <charconv>
#include <iterator>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace {

std::string FormatFixed1(double value, std::string_view decimalSeparator) {
    // Large enough for any double in fixed notation with one decimal.
    char digits[400];
    // to_chars ignores the locale and writes a point, which is why the separator is swapped in
    // afterwards.
    const auto [end, error] =
        std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::fixed, 1);
    // A failed conversion gives an empty text rather than unset characters.
    std::string text(digits, error == std::errc{} ? end : digits);
    if (const auto point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text;
}

} // namespace

std::string TempoText(const std::optional<TempoEstimate>& estimate,
                      std::string_view decimalSeparator, std::string_view plusMinus) {
    if (!estimate) {
        return "n/a BPM";
    }
    return FormatFixed1(estimate->bpm, decimalSeparator) + " " + std::string(plusMinus) + " " +
           FormatFixed1(estimate->halfWidthBpm, decimalSeparator) + " BPM";
}

std::string EnvironmentPlusMinusSign() {
    // The empty name takes the character set from the environment, without changing the program's
    // global locale.
    const locale_t characters = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (characters == locale_t{}) {
        return "+/-";
    }
    const std::string_view codeset = nl_langinfo_l(CODESET, characters);
    // Compared before freelocale, because codeset points to text that may belong to the locale.
    const bool unicode = codeset == "UTF-8";
    freelocale(characters);
    return unicode ? "±" : "+/-";
}
