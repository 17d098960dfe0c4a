/*
 * Builds random byte strings from one seeded generator, so that a failing text comes back with the
 * same seed and the same calls. The public methods and the private token builder all draw from
 * that generator. Each draw therefore shifts the ones after it, and adding, dropping or reordering
 * a call changes every later text.
 */
#pragma once
#include "masking/rules/MaskRule.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Random texts dense in what the masking reacts to: keys whole and cut, the user name whole and
// cut, word characters, stop characters, asterisks, line ends, zero and high bytes.
class RandomMaskingText {
public:
    explicit RandomMaskingText(std::uint32_t seed) : random_(seed) {}

    std::string Text(std::size_t tokens, const std::string& userName)
    {
        std::string text;
        for (std::size_t i = 0; i < tokens; ++i)
            text += Token(userName);
        return text;
    }

    std::string UserName()
    {
        static const char* const names[] = {"", "u", "tester", "Users", "to", "ab", "=", "\xC3\xA9t\xC3\xA9"};
        return names[Below(sizeof names / sizeof names[0])];
    }

    // The bound must be at least 1: with 0 the subtraction would wrap to the largest size_t.
    std::size_t Below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }

private:
    std::string Token(const std::string& userName)
    {
        static const char* const fillers[] = {" ", ".", "-", "*", "<", "\r\n", "\\", "/", "\"", ":", "="};
        switch (Below(8)) {
        case 0:
        case 1: {
            const std::string_view key = MaskRules[Below(MaskRules.size())].key;
            // One key in three is cut to a random length, from nothing up to the whole key.
            return std::string(key.substr(0, Below(3) == 0 ? Below(key.size() + 1) : key.size()));
        }
        case 2:
            // Cutting "tester" after three characters and adding the whole name gives "testester",
            // a false start right before a match.
            return userName.substr(0, Below(userName.size() + 1)) + (Below(2) ? userName : "");
        case 3:
            return fillers[Below(sizeof fillers / sizeof fillers[0])];
        case 4:
            return std::string(1, static_cast<char>(Below(256)));
        default: {
            static const char word[] = "abcXYZ019_";
            std::string run(Below(12), 'a');
            for (char& c : run)
                c = word[Below(sizeof word - 1)];
            return run;
        }
        }
    }

    std::mt19937 random_;
};
