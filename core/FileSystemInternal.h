#pragma once
#include "core/UniqueHandle.h"

#include <string>

// What the file layer (FileSystem.cpp) shares with the link-safe removal and the replacement file,
// which live apart because they change for their own reasons. Not for use outside those three.
namespace FileSystem {

[[noreturn]] void Throw(const std::string& operation, unsigned long code, const std::wstring& path1,
                        const std::wstring& path2 = {});
// Attributes of the entry itself (links not followed); INVALID_FILE_ATTRIBUTES when not found.
// Any other failure throws, naming operation.
unsigned long AttributesOf(const std::wstring& longPath, const char* operation);
// Opens what a path names, links followed, folders too, only to read its attributes; empty when
// it cannot be opened (GetLastError tells why).
UniqueFile OpenForAttributes(const std::wstring& longPath);

} // namespace FileSystem
