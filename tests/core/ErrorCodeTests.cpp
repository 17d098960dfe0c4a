/*
 * Runs tables of codes through two functions: one maps a failure code to a fixed phrase, the other
 * appends that phrase and the number to a caller's message. The two are tied together, since the
 * phrases expected inside the brackets in the second table are those the first table pins down.
 * Zero counts as success in the second and has no phrase of its own in the first.
 */
#include "core/ErrorCode.h"

#include <gtest/gtest.h>

TEST(ErrorMessage, EveryCodeHasItsFixedText)
{
    // The rows run from -1 to -24, then step just outside: 0, -25, a positive code and the lowest
    // int. That last one is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct {
        int code;
        const wchar_t* text;
    } cases[] = {
        {-1, L"get registry machine failure"}, {-2, L"uninstall failure"},
        {-3, L"unknown platform"},             {-4, L"open registry key failure"},
        {-5, L"query registry value failure"}, {-6, L"registry key does not exist"},
        {-7, L"set registry value failure"},   {-8, L"create directory failure"},
        {-9, L"open file failure"},            {-10, L"JSON format error"},
        {-11, L"JSON key does not exist"},     {-12, L"write file failure"},
        {-13, L"insufficient privileges"},     {-14, L"copy file failure"},
        {-15, L"create registry key failure"}, {-16, L"get registry info failure"},
        {-17, L"save registry timeout"},       {-18, L"get process ID failure"},
        {-19, L"open process failure"},        {-20, L"get memory info failure"},
        {-21, L"directory does not exist"},    {-22, L"file system error"},
        {-23, L"read file failure"},           {-24, L"file format error"},
        {0, L"unknown error"},                 {-25, L"unknown error"},
        {7, L"unknown error"},                 {-2147483647 - 1, L"unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ErrorMessage(static_cast<ErrorCode>(c.code)), c.text);
    }
}

TEST(ResultMessageText, AppendsTextAndSignedCodeForFailuresOnly)
{
    // Failure means not zero, so 7 gets a suffix as -14 does. An empty text still gets the
    // separating space in front of the bracket.
    const struct {
        const wchar_t* text;
        int code;
        const wchar_t* expected;
    } cases[] = {
        {L"Collect logs success", 0, L"Collect logs success"},
        {L"Extract log failure.", -14, L"Extract log failure. [copy file failure(-14)]"},
        {L"x", -24, L"x [file format error(-24)]"},
        {L"x", -25, L"x [unknown error(-25)]"},
        {L"x", 7, L"x [unknown error(7)]"},
        {L"", -9, L" [open file failure(-9)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ResultMessageText(c.text, static_cast<ErrorCode>(c.code)), c.expected);
    }
}
