#pragma once
#include "core/UniqueHandle.h"

#include <functional>
#include <initializer_list>
#include <string>

// What the file layer (FileSystem.cpp) shares with the link-safe removal and the replacement file,
// which live apart because they change for their own reasons. Not for use outside those three.
namespace FileSystem {

[[noreturn]] void Throw(const std::string& operation, unsigned long code, const std::wstring& path1,
                        const std::wstring& path2 = {});
// Attributes of the entry itself (links not followed); INVALID_FILE_ATTRIBUTES when not found.
// Any other failure throws, naming operation.
unsigned long AttributesOf(const std::wstring& longPath, const char* operation);
// Whether the entry at longPath, whose own attributes are given, counts as a link (CountsAsLink);
// the reparse tag is read only for a reparse point.
bool IsLinkEntry(const std::wstring& longPath, unsigned long attributes);
// A file that another program holds for a moment (an antivirus scanner or the indexer looking at
// a new file) is usually let go within a second. attempt() is repeated while it fails with one of
// heldErrors, for up to HeldFileWaitMs in all with short pauses, before its failure stands.
// attempt() returns whether it succeeded and leaves the thread's last error when it did not; so
// does this.
constexpr unsigned long HeldFileWaitMs = 2000;
bool RetryWhileHeld(const std::function<bool()>& attempt, std::initializer_list<unsigned long> heldErrors);
// Opens what a path names, links followed, folders too, only to read its attributes; empty when
// it cannot be opened (GetLastError tells why).
UniqueFile OpenForAttributes(const std::wstring& longPath);

} // namespace FileSystem
