#pragma once
// The places where a name begins in bytes, tried one by one: the plain reading of what the leak
// check's counter does faster. Portable: the native tests and the fuzzer use it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Per character of a name, its two forms' bytes in one encoding.
using NameForms = std::vector<std::pair<std::string, std::string>>;

inline std::uint64_t CountPlaceByPlace(const std::string& bytes, const NameForms& name)
{
    std::uint64_t found = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::size_t next = at;
        bool matched = true;
        for (const auto& forms : name) {
            if (bytes.compare(next, forms.first.size(), forms.first) == 0) {
                next += forms.first.size();
            } else if (bytes.compare(next, forms.second.size(), forms.second) == 0) {
                next += forms.second.size();
            } else {
                matched = false;
                break;
            }
        }
        found += matched ? 1 : 0;
    }
    return found;
}

