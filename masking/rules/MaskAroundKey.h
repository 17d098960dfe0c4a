#pragma once
#include "core/ReplaceAll.h"
#include "masking/rules/CaselessName.h"
#include "masking/rules/MaskRule.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Characters are compared by value: a UTF-16 code unit or a byte, never decoded.
template <typename CharT>
constexpr std::uint32_t CharacterValue(CharT character)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<CharT>>(character));
}

// True for every character that ends a masked span: anything but 0-9, A-Z, a-z, '_' and the
// rule's extra word characters. Bytes and code units from 0x80 up always end it.
template <typename CharT>
bool IsStopCharacter(CharT character, std::string_view extraWordCharacters)
{
    const std::uint32_t value = CharacterValue(character);
    if ((value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') ||
        value == '_')
        return false;
    for (const char extra : extraWordCharacters)
        if (value == static_cast<unsigned char>(extra))
            return false;
    return true;
}

// Applies one rule to the whole text, in place, occurrence by occurrence from the left: the
// characters beside each occurrence of key become '*', at most limit of them, up to the first
// character the rule stops at. This is the plain one-rule-at-a-time form; TextMasker gives the
// same result in one pass.
template <typename CharT>
void MaskAroundKey(std::basic_string<CharT>& text, std::string_view key, bool maskBefore, bool maskAfter,
                   int limit, std::string_view extraWordCharacters, char stopCharacter)
{
    if (key.empty())
        return;
    const auto stopsAt = [&](CharT character) {
        return stopCharacter != 0 ? CharacterValue(character) == static_cast<unsigned char>(stopCharacter)
                                  : IsStopCharacter(character, extraWordCharacters);
    };
    const auto matchesAt = [&](std::size_t position) {
        for (std::size_t i = 0; i < key.size(); ++i)
            if (CharacterValue(text[position + i]) != static_cast<unsigned char>(key[i]))
                return false;
        return true;
    };
    const std::size_t size = text.size();
    for (std::size_t p = 0; p + key.size() <= size; ++p) {
        if (!matchesAt(p))
            continue;
        if (maskBefore && p > 0) {
            for (int i = 1; i <= limit; ++i) {
                CharT& character = text[p - static_cast<std::size_t>(i)];
                if (stopsAt(character))
                    break;
                character = static_cast<CharT>(MaskCharacter);
                if (p == static_cast<std::size_t>(i))
                    break;
            }
        }
        if (maskAfter) {
            const std::size_t start = p + key.size();
            for (std::size_t i = 0; i < static_cast<std::size_t>(limit) && start + i < size; ++i) {
                CharT& character = text[start + i];
                if (stopsAt(character))
                    break;
                character = static_cast<CharT>(MaskCharacter);
            }
        }
        p += key.size() - 1; // the next search starts right after this key
    }
}

// The masking of a whole text step by step: the user name becomes "***", then every rule runs
// over the whole text in table order. Kept as the plain statement of the behaviour that
// TextMasker must reproduce exactly.
template <typename CharT>
std::basic_string<CharT> MaskRuleByRule(const std::basic_string<CharT>& text, const std::vector<CaselessName<CharT>>& names)
{
    const std::basic_string<CharT> replacement(UserNameReplacement.begin(), UserNameReplacement.end());
    std::basic_string<CharT> masked = ReplaceNames(text, names, replacement);
    for (const MaskRule& rule : MaskRules)
        MaskAroundKey(masked, rule.key, rule.maskBefore, rule.maskAfter, rule.limit, rule.extraWordCharacters,
                      rule.stopCharacter);
    return masked;
}

// The same for one name matched exactly, as it is written.
template <typename CharT>
std::basic_string<CharT> MaskRuleByRule(const std::basic_string<CharT>& text, std::basic_string_view<CharT> userName)
{
    if (userName.empty())
        return MaskRuleByRule(text, std::vector<CaselessName<CharT>>());
    return MaskRuleByRule(text, std::vector<CaselessName<CharT>>{CaselessName<CharT>::Exact(userName)});
}
