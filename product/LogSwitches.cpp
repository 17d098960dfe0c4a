/*
 * Reads, sets and clears the log switches, which are text values "1" and "0" in the user's
 * registry. Most keys are a suffix added to GetVersionKeyPath, so they depend on the product type,
 * version and edition loaded last; the Creator key is fixed. GetLogSwitchStates also records how
 * each switch stood when first read, and GetLogSwitchesOnAtStart later turns those records into
 * text. CloseAllLogSwitches goes through both products and then loads the caller's product again.
 */
#include "product/GetProductRegInfo.h"

#include "product/ProductConstants.h"

#include <utility>

namespace {

// The suffixes begin with a backslash because GetVersionKeyPath returns a path without one at its
// end.
const wchar_t DebugModeKey[] = L"\\Preferences\\General";
const wchar_t DebugModeValue[] = L"bLaunchDebugMode";
const wchar_t SignLogKey[] = L"\\plugins\\Quillmark";
const wchar_t AipLogKey[] = L"\\plugins\\Tagwise";
const wchar_t PluginLogValue[] = L"Log";
const wchar_t CreatorLogValue[] = L"EnableLog";
const wchar_t ActionPluginKey[] = L"\\plugins\\Flowbench";

// A switch read as missing counts as off, like any text other than "1".
bool ReadAsSwitch(ErrorCode code)
{
    return code == Success || code == RegistryKeyNotExist;
}

const wchar_t* SwitchText(bool on)
{
    return on ? L"1" : L"0";
}

} // namespace

// The code returned is that of the last read stored in result, so RegistryKeyNotExist can come
// back although the switch was reported as off.
ErrorCode GetProductRegInfo::GetLogSwitchStates(bool* debugMode, bool* aipLog, bool* signLog, bool* creatorLog)
{
    const std::wstring key = GetVersionKeyPath();
    std::wstring text;

    ErrorCode result = GetRegStringValue(RegistryRoot::User, key + DebugModeKey, DebugModeValue, text);
    if (ReadAsSwitch(result)) {
        const bool on = text == L"1";
        *debugMode = on;
        // Only a record still at -1 is filled, so a later call, made after the tool has changed
        // the switch, keeps the first state. A first reading of "1" stores 0, meaning it was on.
        if (productType == ProductTypeEditor && editorDebugWasOff == -1)
            editorDebugWasOff = on ? 0 : 1;
        else if (productType == ProductTypeReader && readerDebugWasOff == -1)
            readerDebugWasOff = on ? 0 : 1;
    }

    // The plug-in and Creator switches are recorded once, on the first call.
    if (productType == ProductTypeEditor && signLogWasOff == -1 && aipLogWasOff == -1) {
        // Once either plug-in switch has been recorded, neither is read again and the caller's
        // signLog and aipLog stay as they were passed in.
        if (ReadAsSwitch(GetRegStringValue(RegistryRoot::User, key + SignLogKey, PluginLogValue, text))) {
            const bool on = text == L"1";
            *signLog = on;
            signLogWasOff = on ? 0 : 1;
        }
        result = GetRegStringValue(RegistryRoot::User, key + AipLogKey, PluginLogValue, text);
        if (ReadAsSwitch(result)) {
            const bool on = text == L"1";
            *aipLog = on;
            aipLogWasOff = on ? 0 : 1;
        }
    }
    if (productType == ProductTypeEditor && creatorLogWasOff == -1) {
        result = GetRegStringValue(RegistryRoot::User, ProductConstants::CreatorKey, CreatorLogValue, text);
        if (ReadAsSwitch(result)) {
            const bool on = text == L"1";
            *creatorLog = on;
            creatorLogWasOff = on ? 0 : 1;
        }
    }
    return result;
}

ErrorCode GetProductRegInfo::SetDebugMode(bool on)
{
    return SetCurUserRegStringValue(GetVersionKeyPath() + DebugModeKey, DebugModeValue, SwitchText(on), true);
}

ErrorCode GetProductRegInfo::SetAipLog(bool on)
{
    return SetCurUserRegStringValue(GetVersionKeyPath() + AipLogKey, PluginLogValue, SwitchText(on), true);
}

// Needs no loaded product information, since the Creator key carries neither version nor edition.
ErrorCode GetProductRegInfo::SetCreatorLog(bool on)
{
    return SetCurUserRegStringValue(ProductConstants::CreatorKey, CreatorLogValue, SwitchText(on), true);
}

ErrorCode GetProductRegInfo::SetSignLog(bool on)
{
    // Perpetual and unknown editions have the signing plug-in's switch only up to major 13; the
    // comparison is textual, so "9" and "130" count as later than "13".
    // Kept textual on purpose: which installations get the switch is what support engineers expect.
    if (!productInfo.subscription) {
        // The part before the dot decides: "13.2" compares equal to "13" and is written, while
        // "14.0" compares greater and returns Success with nothing written. A version without a
        // dot, such as an empty one, ends in UninstallFailure.
        const std::size_t dot = productInfo.version.find(L'.');
        if (dot == std::wstring::npos)
            return UninstallFailure;
        if (productInfo.version.compare(0, dot, L"13") > 0)
            return Success;
    }
    return SetCurUserRegStringValue(GetVersionKeyPath() + SignLogKey, PluginLogValue, SwitchText(on), true);
}

// Loads the other product first when needed, because GetVersionKeyPath takes name, version and
// edition from the object's state. With fullKey, subKey is already the complete path. An absent
// value counts as Success: nothing is logging, and create is false so that none is added.
ErrorCode GetProductRegInfo::ClearSwitch(int type, const std::wstring& subKey, const std::wstring& valueName,
                                         bool fullKey)
{
    if (productType != type) {
        SetProductType(type);
        ProductInfo scratch;
        GetProductInfo(scratch);
    }
    const std::wstring path = fullKey ? subKey : GetVersionKeyPath() + subKey;
    const ErrorCode code = SetCurUserRegStringValue(path, valueName, L"0", false);
    return code == RegistryKeyNotExist ? Success : code;
}

ErrorCode GetProductRegInfo::CloseAllLogSwitches()
{
    const int saved = productType;
    ErrorCode result = Success;
    // Remembers the last failure without stopping, so one switch that cannot be written does not
    // keep the others from being cleared.
    const auto keep = [&result](ErrorCode code) {
        if (code != Success)
            result = code;
    };
    keep(ClearSwitch(ProductTypeEditor, DebugModeKey, DebugModeValue, false));
    // SetSignLog takes no product type; it relies on the ClearSwitch before it having made the
    // editor the current product.
    keep(SetSignLog(false)); // creates the value "0" when absent
    keep(ClearSwitch(ProductTypeEditor, AipLogKey, PluginLogValue, false));
    keep(ClearSwitch(ProductTypeEditor, ProductConstants::CreatorKey, CreatorLogValue, true));
    keep(ClearSwitch(ProductTypeReader, DebugModeKey, DebugModeValue, false));

    // Puts back the caller's type and reloads its information, so that later key paths belong to
    // that product again. The reload's own code is dropped; result speaks for the switches alone.
    SetProductType(saved);
    ProductInfo scratch;
    GetProductInfo(scratch);
    return result;
}

std::wstring GetProductRegInfo::GetLogSwitchesOnAtStart()
{
    const std::pair<int, const wchar_t*> switches[] = {
        {editorDebugWasOff, L"Editor debug mode"},
        {signLogWasOff, L"Kelvo sign"},
        {aipLogWasOff, L"AIP"},
        {creatorLogWasOff, L"Creator"},
    };
    // With editor debug mode and AIP recorded as on, the loop builds "Editor debug mode, AIP, "
    // and the resize below cuts the last two characters. With none on, the text stays empty.
    std::wstring labels;
    for (const auto& [wasOff, label] : switches) {
        if (wasOff == 0)
            labels += std::wstring(label) + L", ";
    }
    if (labels.size() >= 2)
        labels.resize(labels.size() - 2);
    return labels;
}

ErrorCode GetProductRegInfo::GetActionPluginLogPath(std::wstring& path)
{
    return GetRegStringValue(RegistryRoot::User, GetVersionKeyPath() + ActionPluginKey, L"LogPath", path);
}
