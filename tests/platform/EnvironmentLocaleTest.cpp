// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EnvironmentLocale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace pulmetra {

namespace {

// The locale variables as one case sets them (null: unset); the old values
// come back afterwards. LOCPATH finds the tests' own German locale.
class ScopedLocaleEnvironment {
public:
    // Each variable goes through Set, which records the old value before changing it, so the
    // destructor can put back exactly what was touched here.
    ScopedLocaleEnvironment(const char* all, const char* numeric, const char* lang) {
        Set("LOCPATH", TEST_LOCPATH);
        Set("LC_ALL", all);
        Set("LC_NUMERIC", numeric);
        // LC_CTYPE has precedence over LANG. One inherited from the caller's environment would
        // replace the character set that a case expects from LANG.
        Set("LC_CTYPE", nullptr);
        Set("LANG", lang);
    }
    ~ScopedLocaleEnvironment() {
        for (const Saved& saved : FSaved) {
            if (saved.value) {
                setenv(saved.name, saved.value->c_str(), 1);
            } else {
                unsetenv(saved.name);
            }
        }
    }
    // A copy would restore the variables a second time, perhaps over values set later by another
    // case.
    ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
    ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

private:
    struct Saved {
        // Just the pointer is kept, so the name must outlive the object; the constructor passes
        // string literals.
        const char* name;
        std::optional<std::string> value;
    };

    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The text is copied before the change, because setenv and unsetenv may invalidate what
        // getenv returned. An unset variable is kept apart from one set to an empty string.
        FSaved.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }

    std::vector<Saved> FSaved;
};

struct LocaleCase {
    const char* name;
    const char* all;
    const char* numeric;
    const char* lang;
    const char* separator;
    const char* separatorUtf8;
    const char* plusMinus;
};

class EnvironmentLocaleTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(EnvironmentLocaleTest, SeparatorAndSignFollowTheEnvironment) {
    const LocaleCase& c = GetParam();
    // It needs a name: a temporary would restore the old environment before the three calls below.
    const ScopedLocaleEnvironment environment(c.all, c.numeric, c.lang);
    EXPECT_EQ(EnvironmentDecimalSeparator(), c.separator);
    EXPECT_EQ(EnvironmentDecimalSeparatorUtf8(), c.separatorUtf8);
    EXPECT_EQ(EnvironmentPlusMinusSign(), c.plusMinus);
}

// LC_ALL comes before LC_NUMERIC, and that before LANG. With LC_NUMERIC German and LANG "C.UTF-8",
// the comma therefore comes from the first and "±" from the UTF-8 of the second. A locale that is
// not installed gives the same answers as "C". The middle dot is the single byte b7 in ISO-8859-1
// and the two bytes c2 b7 in UTF-8, hence the two expected separators.
INSTANTIATE_TEST_SUITE_P(
    Environments, EnvironmentLocaleTest,
    testing::Values(LocaleCase{"Unset", nullptr, nullptr, nullptr, ".", ".", "+/-"},
                    LocaleCase{"C", "C", nullptr, nullptr, ".", ".", "+/-"},
                    LocaleCase{"CUtf8", "C.UTF-8", nullptr, nullptr, ".", ".", "±"},
                    LocaleCase{"German", "de_DE.UTF-8", nullptr, nullptr, ",", ",", "±"},
                    LocaleCase{"AllBeforeNumeric", "C", "de_DE.UTF-8", nullptr, ".", ".", "+/-"},
                    // The character set comes from LANG, the separator not.
                    LocaleCase{"NumericBeforeLang", nullptr, "de_DE.UTF-8", "C.UTF-8", ",", ",",
                               "±"},
                    LocaleCase{"Lang", nullptr, nullptr, "de_DE.UTF-8", ",", ",", "±"},
                    LocaleCase{"NotInstalled", "xx_XX.UTF-8", nullptr, nullptr, ".", ".", "+/-"},
                    // Not ASCII, in ISO-8859-1: converted from the numbers'
                    // own character set, whatever LANG's is.
                    LocaleCase{"MiddleDotInLatin1", "middot.ISO-8859-1", nullptr, nullptr, "\xb7",
                               "\xc2\xb7", "+/-"},
                    LocaleCase{"MiddleDotNumericOnly", nullptr, "middot.ISO-8859-1", "C.UTF-8",
                               "\xb7", "\xc2\xb7", "±"}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

} // namespace

} // namespace pulmetra
