#pragma once
#include <string>

// Makes a real Unix symbolic link inside the Wine prefix (ln -s run natively through
// "start /unix"). Windows calls see it as a reparse point with its target's identity.
// target and link are Windows paths. Throws std::runtime_error on failure.
void MakeUnixLink(const std::wstring& target, const std::wstring& link);

// The Unix path Wine uses for a Windows path.
std::string UnixPathOf(const std::wstring& windowsPath);
