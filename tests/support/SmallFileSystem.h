#pragma once
#include <string>

// A small file system (tmpfs, mounted natively through RunUnix) on a new folder, for tests of a
// full disk. Unmounted, and the folder removed, when the object goes. Mounting needs root; where
// it is refused, mounted() is false and the folder is an ordinary one.
class SmallFileSystem {
public:
    SmallFileSystem(const std::wstring& folder, unsigned mebibytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::wstring unixFolder_;
    bool mounted_ = false;
};
