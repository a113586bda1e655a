// SPDX-License-Identifier: GPL-3.0-or-later
#include "jack/JackPortNames.h"

#include <jack/jack.h>

namespace pulmetra {

// Copies each string up to the null that ends the array, then frees the array; a null array gives
// an empty list.
std::vector<std::string> TakePortNames(const char** names) {
    std::vector<std::string> list;
    if (names == nullptr) {
        return list;
    }
    for (const char** name = names; *name != nullptr; ++name) {
        list.emplace_back(*name);
    }
    jack_free(static_cast<void*>(names));
    return list;
}

} // namespace pulmetra
