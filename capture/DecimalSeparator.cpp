/*
 * Reads the radix character through a temporary locale object built from the environment.
 */
#include "DecimalSeparator.h"

#include <langinfo.h>
#include <locale.h>

std::string EnvironmentDecimalSeparator() {
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
    if (numeric == locale_t{}) {
        return ".";
    }
    // Copied before freelocale, which may invalidate the pointer.
    std::string separator = nl_langinfo_l(RADIXCHAR, numeric);
    freelocale(numeric);
    return separator.empty() ? "." : separator;
}
