// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EnvironmentLocale.h"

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

} // namespace

std::string EnvironmentDecimalSeparator() {
    const auto separator = LocaleItem(LC_NUMERIC_MASK, RADIXCHAR);
    return separator && !separator->empty() ? *separator : ".";
}

std::string EnvironmentPlusMinusSign() {
    return LocaleItem(LC_CTYPE_MASK, CODESET) == "UTF-8" ? "±" : "+/-";
}

} // namespace pulmetra
