#pragma once
#include <array>
#include <cstddef>
#include <string_view>

// One masking rule: a fixed key and how many characters beside it become '*'.
struct MaskRule {
    std::string_view key;                 // ASCII, matched exactly and case-sensitively; never masked
    bool maskBefore;                      // mask the characters in front of the key
    bool maskAfter;                       // mask the characters following the key
    int limit;                            // most characters masked on that side of one occurrence
    std::string_view extraWordCharacters; // besides 0-9, A-Z, a-z and '_', characters that do not end the span
    char stopCharacter;                   // 0: the word-character test ends the span; else only this character
};

// The rules in the order they are applied, after the user name has been replaced by "***".
inline constexpr std::array<MaskRule, 27> MaskRules{{
    {"C:\\Users\\", false, true, 5, "", 0},
    {"/Users/", false, true, 5, "", 0},
    {"JWT=", false, true, 5, "", 0},
    {"@", true, false, 5, "", 0},
    {"\"phone\":", false, true, 5, "", 0},
    {"\"access_token\":\"", false, true, 5, "", 0},
    {"\"fullname\":\"", false, true, 5, "", 0},
    {"\"firstname\":\"", false, true, 5, "", 0},
    {"\"lastname\":\"", false, true, 5, "", 0},
    {"\"first_name\":\"", false, true, 5, "", 0},
    {"\"last_name\":\"", false, true, 5, "", 0},
    {"\"userIp\":\"", false, true, 10, ".", 0},
    {"\"user_name\":\"", false, true, 10, "", 0},
    {"\"userMobile\":\"", false, true, 5, "", 0},
    {"token=", false, true, 5, "", 0},
    {"Account=", false, true, 10, "", 0},
    {"uuid=", false, true, 5, "", 0},
    {"ip=", false, true, 5, "", 0},
    {"mac=", false, true, 10, "-", 0},
    {"<FirstName>", false, true, 10, "", '<'},
    {"<LastName>", false, true, 10, "", '<'},
    {"<EmailAddress>", false, true, 10, "", '<'},
    {"<Company>", false, true, 10, "", '<'},
    {"<Phone>", false, true, 10, "", '<'},
    {"<pcname>", false, true, 10, "", '<'},
    {"<IP>", false, true, 10, "", '<'},
    {"<UID>", false, true, 10, "", '<'},
}};

// Length of the longest key in MaskRules.
inline constexpr std::size_t LongestMaskKey = [] {
    std::size_t longest = 0;
    for (const MaskRule& rule : MaskRules)
        longest = rule.key.size() > longest ? rule.key.size() : longest;
    return longest;
}();

// What the user name becomes wherever it occurs, and what every masked character becomes.
inline constexpr std::string_view UserNameReplacement = "***";
inline constexpr char MaskCharacter = '*';
