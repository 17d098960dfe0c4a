#pragma once
#include "core/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// The stand-in installations of the editor ("Kelvo PDF Editor", the editor's upgrade code),
// real MSIs installed into the test prefix by msiexec.
//
//   Variant              installation  bEvergreen  version (DisplayVersion)
//   Editor64Evergreen    64-bit        "1"         2024.1.0.9876
//   Editor64Perpetual    64-bit        "0"         2024.1.0.9876
//   Editor64NoEdition    64-bit        missing     2024.1.0.9876
//   Editor32Evergreen    32-bit        "1"         12.3.0.100
//   Editor32Perpetual    32-bit        "0"         12.3.0.100
//   Editor32NoEdition    32-bit        missing     12.3.0.100
//
// Every variant writes InstallAppName, packagelang "en-US" and InstallPath (the install folder
// with a trailing backslash) under HKLM\SOFTWARE\Kelvo Software\Kelvo PDF Editor: a 64-bit one
// in the 64-bit view, with bWin64Installer, plus bWin64Installer and InstallAppName in the 32-bit
// view; a 32-bit one in the 32-bit view only (SOFTWARE\WOW6432Node\...).
enum class StandInVariant {
    Editor64Evergreen,
    Editor64Perpetual,
    Editor64NoEdition,
    Editor32Evergreen,
    Editor32Perpetual,
    Editor32NoEdition,
};

// Installs one variant for the lifetime of the object (any stand-in already installed is removed
// first) and uninstalls it again, also removing what tests left in the install folder and the
// product's machine key. Throws std::runtime_error when msiexec fails.
class StandInProduct {
public:
    explicit StandInProduct(StandInVariant variant);
    ~StandInProduct();
    StandInProduct(const StandInProduct&) = delete;
    StandInProduct& operator=(const StandInProduct&) = delete;

    // "C:\Program Files\Kelvo Software\Kelvo PDF Editor\" (64-bit) or
    // "C:\Program Files (x86)\Kelvo Software\Kelvo PDF Editor\" (32-bit); the folder exists.
    const std::wstring& installPath() const { return installPath_; }
    const std::wstring& productCode() const { return productCode_; }
    const std::wstring& version() const { return version_; }
    bool is64Bit() const { return is64Bit_; }

    // The registry view in which this installation keeps its values.
    REGSAM view() const { return is64Bit_ ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

    // Overwrites (or with nullptr deletes) one value of the product's machine key in this
    // installation's view, or the uninstall entry's "DisplayVersion"; for tests of odd values.
    void SetProductValue(const std::wstring& name, const wchar_t* data) const;
    void SetDisplayVersion(const std::wstring& data) const;

    // Uninstalls every product related to the editor's upgrade code and removes what the
    // stand-in leaves behind. Safe to call when nothing is installed.
    static void RemoveAll();

    static std::wstring MsiPath(StandInVariant variant);

private:
    std::wstring installPath_;
    std::wstring productCode_;
    std::wstring version_;
    bool is64Bit_ = true;
};

// The folder (Windows form, on drive Z:) that holds the stand-in MSIs and StandInEditor.exe.
std::wstring StandInFolder();

// Runs a program with a command line and waits for it; returns its exit code. Throws
// std::runtime_error when it cannot be started or does not end within the time limit.
DWORD RunAndWait(const std::wstring& application, const std::wstring& arguments, DWORD timeoutMs = 120000);

// A running stand-in editor process under the given image name (any letter case), started from a
// copy of StandInEditor.exe in a private folder. It touches `mebibytes` MiB of memory before the
// constructor returns, and is terminated (with its copy deleted) by the destructor. Throws
// std::runtime_error when it cannot be started. An unopenable one lets no other process open it
// (as an elevated editor, or another account's): it is listed, its memory cannot be read.
class StandInProcess {
public:
    explicit StandInProcess(const std::wstring& imageName = L"KelvoPDFEditor.exe", unsigned mebibytes = 0,
                            bool unopenable = false);
    ~StandInProcess();
    StandInProcess(const StandInProcess&) = delete;
    StandInProcess& operator=(const StandInProcess&) = delete;

    std::uint32_t id() const { return id_; }
    HANDLE handle() const { return process_.get(); }
    // The process's working set in MiB now, as the system reports it.
    double workingSetMiB() const;

private:
    std::wstring folder_;
    UniqueKernelHandle job_;
    UniqueKernelHandle process_;
    std::uint32_t id_ = 0;
};
