// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EnvironmentLocale.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>

namespace pulmetra {

namespace {

// One item of the environment's locale for the given category; none when
// that locale is not installed.
std::optional<std::string> LocaleItem(int categoryMask, nl_item item) {
    const locale_t locale = newlocale(categoryMask, "", locale_t{});
    if (locale == locale_t{}) {
        return std::nullopt;
    }
    std::string value = nl_langinfo_l(item, locale);
    freelocale(locale);
    return value;
}

// The name of the locale that numbers follow, as newlocale() picks it.
std::string NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// The text in UTF-8 from that character set; none when it cannot be converted.
std::optional<std::string> ToUtf8(const std::string& text, const char* codeset) {
    const iconv_t converter = iconv_open("UTF-8", codeset);
    // iconv_open() fails with (iconv_t)-1.
    if (reinterpret_cast<std::intptr_t>(converter) == -1) {
        return std::nullopt;
    }
    std::string input = text;
    std::string output(text.size() * 4 + 4, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    const bool converted =
        iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0;
    iconv_close(converter);
    if (!converted) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace

std::string EnvironmentDecimalSeparatorUtf8() {
    std::string separator = EnvironmentDecimalSeparator();
    if (std::ranges::all_of(separator,
                            [](char c) { return (static_cast<unsigned char>(c) & 0x80U) == 0; })) {
        return separator;
    }
    // The separator's bytes are in the character set of its own locale.
    const locale_t locale =
        newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, NumericLocaleName().c_str(), locale_t{});
    if (locale == locale_t{}) {
        return ".";
    }
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return ToUtf8(separator, codeset.c_str()).value_or(".");
}

std::string EnvironmentDecimalSeparator() {
    const auto separator = LocaleItem(LC_NUMERIC_MASK, RADIXCHAR);
    return separator && !separator->empty() ? *separator : ".";
}

std::string EnvironmentPlusMinusSign() {
    return LocaleItem(LC_CTYPE_MASK, CODESET) == "UTF-8" ? "±" : "+/-";
}

} // namespace pulmetra
