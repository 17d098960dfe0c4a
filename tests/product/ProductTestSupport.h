#pragma once
#include "core/ToolLog.h"
#include "product/GetProductRegInfo.h"
#include "tests/support/TempFolder.h"

#include <windows.h>

#include <optional>
#include <string>

// GetProductRegInfo with its state open to tests, so a case can start from any platform, edition
// or product record without going through an installation.
class InspectableRegInfo : public GetProductRegInfo {
public:
    using GetProductRegInfo::aipLogWasOff;
    using GetProductRegInfo::creatorLogWasOff;
    using GetProductRegInfo::edition;
    using GetProductRegInfo::editorDebugWasOff;
    using GetProductRegInfo::installerPlatform;
    using GetProductRegInfo::osBitness;
    using GetProductRegInfo::productInfo;
    using GetProductRegInfo::productType;
    using GetProductRegInfo::readerDebugWasOff;
    using GetProductRegInfo::rootKey;
    using GetProductRegInfo::signLogWasOff;
    using GetProductRegInfo::ClearSwitch;
};

// Sends the tool log to a fresh folder for one test and reads it back. Create it before any
// GetProductRegInfo: an unconfigured log writes to the root of the current drive.
class ToolLogCapture {
public:
    ToolLogCapture();
    ~ToolLogCapture();
    ToolLogCapture(const ToolLogCapture&) = delete;
    ToolLogCapture& operator=(const ToolLogCapture&) = delete;

    // Everything logged so far (UTF-8).
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
    // Forgets what was logged so far.
    void clear();

private:
    TempFolder folder_;
};

// Registry access for arranging and checking cases, independent of the code under test.
// view: 0, KEY_WOW64_64KEY or KEY_WOW64_32KEY.
void WriteRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, const std::wstring& data);
void WriteRegDword(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name, DWORD data);
std::optional<std::wstring> ReadRegString(HKEY root, REGSAM view, const std::wstring& key, const std::wstring& name);
bool RegKeyExists(HKEY root, REGSAM view, const std::wstring& key);
void DeleteRegTree(HKEY root, REGSAM view, const std::wstring& key);
