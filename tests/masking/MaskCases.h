/*
 * Supplies a table of worked maskings that a test can walk row by row, giving each row's user name
 * and input to the masking code and comparing the output with the expected text. The rows are
 * independent of each other, but within one row the order of the masking steps shows: the user
 * name goes first and the keyed steps follow on what it left. The table is an inline constant, so
 * several test sources may include it, and the closing using-declaration lets them name it without
 * its namespace.
 */
#pragma once
#include <string>

// Masking examples as {user name, input, expected output}. ASCII only, so each
// holds in UTF-8 and in UTF-16 alike.
struct MaskCase {
    const char* what;
    // Empty in the rows that exercise a single key, so that no name replacement can disturb the
    // result.
    std::string userName;
    // A string with its own length, because one row holds a zero character: "ip=a\0bc"s is seven
    // characters, and a plain C string would end after four.
    std::string input;
    // A user name turns into three asterisks whatever its length, so "ab" grows, while a keyed
    // value keeps its length: 11 characters after "phone": show five asterisks and six characters,
    // 14 after Account= show ten and four.
    std::string expected;
};

namespace mask_cases {
using namespace std::string_literals;

// Rows whose result depends on step order are easy to break. With the user name "Users", the
// folder prefix is gone before its step looks for it, so x stays. In C:\Users\ip=1234 the folder
// step turns ip into **, and no ip= is left to protect 1234. Most spans stop at an asterisk, as in
// token=*abc, but the XML ones run over it: <UID>x@y</UID> is first *@y and then ***.
inline const MaskCase AsciiCases[] = {
    {"user name in a profile path", "tester", "C:\\Users\\tester\\AppData", "C:\\Users\\***\\AppData"},
    {"another user's folder", "tester", "C:\\Users\\guest123456\\x", "C:\\Users\\*****123456\\x"},
    {"lower-case prefix is not a key", "tester", "c:\\users\\guest123456\\x", "c:\\users\\guest123456\\x"},
    {"user name outside a path", "tester", "by tester", "by ***"},
    {"every user name", "ab", "ab-ab.abab", "***-***.******"},
    {"empty user name disables the step", "", "by tester", "by tester"},
    {"user name changes a key", "Users", "C:\\Users\\x", "C:\\***\\x"},
    {"an earlier rule hides a later key", "", "C:\\Users\\ip=1234", "C:\\Users\\**=1234"},
    {"unix user folder", "", "/Users/johnsmith/", "/Users/*****mith/"},
    {"before the at sign", "", "12345678@", "123*****@"},
    {"dot ends the span before the at sign", "", "ab.cd@", "ab.**@"},
    {"dash ends the span before the at sign", "", "ab-cd@x", "ab-**@x"},
    {"at sign at the start", "", "@abc", "@abc"},
    {"short name before the at sign", "", "ab@x", "**@x"},
    {"two at signs", "", "a@b@", "*@*@"},
    {"jwt", "", "JWT=abcdefg", "JWT=*****fg"},
    {"phone digits", "", "\"phone\":12345678901", "\"phone\":*****678901"},
    {"quoted phone is left alone", "", "\"phone\":\"12345678901\"", "\"phone\":\"12345678901\""},
    {"access token", "", "{\"access_token\":\"abcdefgh\"}", "{\"access_token\":\"*****fgh\"}"},
    {"full name", "", "\"fullname\":\"JohnSmith\"", "\"fullname\":\"*****mith\""},
    {"first name", "", "\"firstname\":\"John\"", "\"firstname\":\"****\""},
    {"last name", "", "\"lastname\":\"Smithson\"", "\"lastname\":\"*****son\""},
    {"first_name", "", "\"first_name\":\"Johnny\"", "\"first_name\":\"*****y\""},
    {"last_name", "", "\"last_name\":\"Smith-Jones\"", "\"last_name\":\"*****-Jones\""},
    {"user ip keeps dots", "", "\"userIp\":\"192.168.100.200\"", "\"userIp\":\"**********0.200\""},
    {"user_name", "", "\"user_name\":\"johnsmith12345\"", "\"user_name\":\"**********2345\""},
    {"user mobile", "", "\"userMobile\":\"13912345678\"", "\"userMobile\":\"*****345678\""},
    {"token", "", "token=abcdefgh", "token=*****fgh"},
    {"token inside longer keys", "", "access_token=abcdefgh&refresh_token=xyz",
     "access_token=*****fgh&refresh_token=***"},
    {"keys are case-sensitive", "", "Token=abcdef IP=abcdef", "Token=abcdef IP=abcdef"},
    {"account", "", "Account=12345678901234", "Account=**********1234"},
    {"uuid", "", "uuid=abcdefgh", "uuid=*****fgh"},
    {"ip stops at the dot", "", "ip=10.0.0.1", "ip=**.0.0.1"},
    {"ip inside longer keys", "", "clientip=1234567 userip=abc", "clientip=*****67 userip=***"},
    {"mac keeps dashes", "", "mac=0A-0B-0C-0D-0E-0F", "mac=**********D-0E-0F"},
    {"xml first name", "", "<FirstName>abcdefghijkl</FirstName>", "<FirstName>**********kl</FirstName>"},
    {"xml last name", "", "<LastName>Smith</LastName>", "<LastName>*****</LastName>"},
    {"xml e-mail", "", "<EmailAddress>john.smith@example.com</EmailAddress>",
     "<EmailAddress>**********@example.com</EmailAddress>"},
    {"xml masks spaces and line ends", "", "<Company>a b,c\r\nd.efgh</Company>", "<Company>**********fgh</Company>"},
    {"xml phone", "", "<Phone>+1 555 0100</Phone>", "<Phone>**********0</Phone>"},
    {"xml pc name", "", "<pcname>DESKTOP-1</pcname>", "<pcname>*********</pcname>"},
    {"empty xml element", "", "<IP></IP>", "<IP></IP>"},
    {"xml uid over earlier masking", "", "<UID>x@y</UID>", "<UID>***</UID>"},
    {"key at the very end", "", "x ip=", "x ip="},
    {"value cut by the end", "", "token=ab", "token=**"},
    {"occurrences one character apart", "", "ip=ab ip=cd", "ip=** ip=**"},
    {"masking consumes the next occurrence", "", "token=token=abc", "token=*****=abc"},
    {"earlier asterisks stop a span", "", "token=*abc", "token=*abc"},
    {"zero character ends a span", "", "ip=a\0bc"s, "ip=*\0bc"s},
    {"no key", "tester", "plain log line 12:00:01", "plain log line 12:00:01"},
    {"empty text", "tester", "", ""},
};

} // namespace mask_cases

using mask_cases::AsciiCases;
