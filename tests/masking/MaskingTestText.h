#pragma once
#include <string>
#include <string_view>
#include <type_traits>

// Test texts are written as byte strings; for UTF-16 forms each byte becomes one code unit, which
// keeps ASCII text identical in every form.
template <typename CharT>
std::basic_string<CharT> Units(std::string_view bytes)
{
    std::basic_string<CharT> text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text.push_back(static_cast<CharT>(static_cast<unsigned char>(byte)));
    return text;
}

// Names the typed test instances after the character form they run.
struct CharacterFormName {
    template <typename CharT>
    static std::string GetName(int)
    {
        if constexpr (std::is_same_v<CharT, char>)
            return "Utf8";
        else if constexpr (std::is_same_v<CharT, char16_t>)
            return "Utf16";
        else
            return "Wide";
    }
};
