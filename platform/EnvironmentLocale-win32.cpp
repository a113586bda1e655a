// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EnvironmentLocale.h"
#include "platform/WideText-win32.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <windows.h>

namespace pulmetra {

namespace {

// The locale that numbers follow: the first of LC_ALL, LC_NUMERIC and LANG
// that is set, as on POSIX; none when the environment names none.
std::optional<std::string> NumericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return std::string(value);
        }
    }
    return std::nullopt;
}

// "de_DE.UTF-8@euro" as Windows names it, "de-DE"; none for the C locale.
std::optional<std::wstring> WindowsLocaleName(const std::string& posixName) {
    const std::string language = posixName.substr(0, posixName.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") {
        return std::nullopt;
    }
    std::wstring name = WideFromUtf8(language);
    for (wchar_t& c : name) {
        if (c == L'_') {
            c = L'-';
        }
    }
    return name;
}

} // namespace

// The program writes UTF-8 on Windows whatever the code page, so the
// separator is the same in both.
std::string EnvironmentDecimalSeparator() {
    const std::optional<std::string> posixName = NumericLocaleName();
    std::optional<std::wstring> name;
    if (posixName) {
        name = WindowsLocaleName(*posixName);
        if (!name) {
            return ".";
        }
    }
    std::array<wchar_t, 8> separator{};
    const int length =
        GetLocaleInfoEx(name ? name->c_str() : LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL,
                        separator.data(), static_cast<int>(separator.size()));
    // The length counts the closing null.
    if (length <= 1) {
        return ".";
    }
    return Utf8FromWide(std::wstring_view(separator.data(), static_cast<std::size_t>(length - 1)));
}

std::string EnvironmentDecimalSeparatorUtf8() {
    return EnvironmentDecimalSeparator();
}

std::string EnvironmentPlusMinusSign() {
    return "±";
}

} // namespace pulmetra
