#pragma once
#include <string>

// Makes a real Unix symbolic link inside the Wine prefix (ln -s run natively through
// "start /unix"). Windows calls see it as a reparse point with its target's identity.
// target and link are Windows paths. Throws std::runtime_error on failure.
void MakeUnixLink(const std::wstring& target, const std::wstring& link);

// The Unix path Wine uses for a Windows path.
std::string UnixPathOf(const std::wstring& windowsPath);

// Runs a command line of /bin/sh inside the prefix and waits until it has ended; returns its exit
// code, -1 when it could not be started or gave no result. At timeoutSeconds (measured in time)
// the command and what it started are ended (exit code 124, timeout(1)'s), and as soon as this
// process ends, however it ends.
int RunUnix(const std::wstring& commandLine, unsigned timeoutSeconds = 60);

// RunUnix with what the command writes to its output and error streams.
struct UnixRun {
    int exitCode = -1;
    std::string output;
};
UnixRun RunUnixCapturing(const std::wstring& commandLine, unsigned timeoutSeconds = 60);

// Quotes text for /bin/sh as one word.
std::string ShellQuoted(const std::string& text);

// Deletes a folder tree from the Linux side (rm -rf, which never follows links): the way to
// remove what Wine cannot, a Unix link to a folder. Returns true when the tree is gone.
bool RemoveUnixTree(const std::wstring& windowsPath);
