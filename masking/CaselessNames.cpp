/*
 * Turns each form of the user's name into two parallel lists, the lower-case and upper-case
 * spelling of every character, so that a position in one matches the same position in the other.
 * UTF-16 and UTF-8 share one template and differ only in the encoder passed to it.
 */
#include "masking/CaselessNames.h"

#include "core/TextConversion.h"

namespace {

// The characters of text, a surrogate pair taken as one.
std::vector<std::wstring> Characters(const std::wstring& text)
{
    std::vector<std::wstring> characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A high surrogate with no low one after it stands alone. D83D DE00 0061 gives two
        // entries, of two units and one.
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        characters.push_back(text.substr(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
    return characters;
}

template <typename CharT, typename Encode>
std::vector<CaselessName<CharT>> NamesIn(const NameForms& names, Encode encode)
{
    std::vector<CaselessName<CharT>> caseless;
    for (const std::wstring& form : names.Forms()) {
        const std::vector<std::wstring> lower = Characters(InCase(form, false));
        const std::vector<std::wstring> upper = Characters(InCase(form, true));
        if (lower.size() != upper.size())
            continue; // the fold never changes the length; a name it did is not one to guess at
        CaselessName<CharT> name;
        // Encoding goes character by character because the two cases of a letter may differ in
        // their number of UTF-8 bytes.
        for (std::size_t i = 0; i < lower.size(); ++i) {
            name.lower.push_back(encode(lower[i]));
            name.upper.push_back(encode(upper[i]));
        }
        caseless.push_back(std::move(name));
    }
    return caseless;
}

} // namespace

std::vector<CaselessName<wchar_t>> Utf16Names(const NameForms& names)
{
    return NamesIn<wchar_t>(names, [](const std::wstring& character) { return character; });
}

std::vector<CaselessName<char>> Utf8Names(const NameForms& names)
{
    return NamesIn<char>(names, [](const std::wstring& character) { return WideToUtf8(character); });
}
