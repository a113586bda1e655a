#pragma once

#include <string>

// The decimal separator of the numeric locale the environment names
// (LC_ALL, LC_NUMERIC, LANG), read without touching the global locale.
// "." when that locale is unset or not installed.
std::string EnvironmentDecimalSeparator();
