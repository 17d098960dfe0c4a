#pragma once
#include "product/GetProductRegInfo.h"

#include <functional>
#include <memory>
#include <optional>

// Answers a test wants from the product registry object in place of the real ones; anything not
// scripted is the real object's answer (real registry, real installation).
struct RegInfoScript {
    bool noProduct = false;
    std::optional<ErrorCode> productInfo;
    std::optional<ErrorCode> switchStates;
    std::optional<ErrorCode> debugMode;
    std::optional<ErrorCode> aipLog;
    std::optional<ErrorCode> signLog;
    std::optional<ErrorCode> creatorLog;
    // Runs at the start of each registry export (on the thread that runs it): may wait or throw.
    std::function<void()> duringExport;
    // Runs at the start of each product information read: may throw.
    std::function<void()> duringProductInfo;
    int objectsMade = 0;
};

class ScriptedRegInfo : public GetProductRegInfo {
public:
    explicit ScriptedRegInfo(std::shared_ptr<RegInfoScript> script) : script_(std::move(script))
    {
        ++script_->objectsMade;
    }

    int GetProductType() override { return script_->noProduct ? 0 : GetProductRegInfo::GetProductType(); }
    ErrorCode GetProductInfo(ProductInfo& info) override
    {
        if (script_->duringProductInfo)
            script_->duringProductInfo();
        const ErrorCode real = GetProductRegInfo::GetProductInfo(info);
        return script_->productInfo.value_or(real);
    }
    ErrorCode GetLogSwitchStates(bool* debug, bool* aip, bool* sign, bool* creator) override
    {
        const ErrorCode real = GetProductRegInfo::GetLogSwitchStates(debug, aip, sign, creator);
        return script_->switchStates.value_or(real);
    }
    ErrorCode SetDebugMode(bool on) override { return Scripted(script_->debugMode, GetProductRegInfo::SetDebugMode(on)); }
    ErrorCode SetAipLog(bool on) override { return Scripted(script_->aipLog, GetProductRegInfo::SetAipLog(on)); }
    ErrorCode SetSignLog(bool on) override { return Scripted(script_->signLog, GetProductRegInfo::SetSignLog(on)); }
    ErrorCode SetCreatorLog(bool on) override
    {
        return Scripted(script_->creatorLog, GetProductRegInfo::SetCreatorLog(on));
    }
    ErrorCode ExportRegistryKey(std::wstring keyName, std::wstring filePath) override
    {
        if (script_->duringExport)
            script_->duringExport();
        return GetProductRegInfo::ExportRegistryKey(std::move(keyName), std::move(filePath));
    }

private:
    // The real write is made either way; the script only changes what the caller is told.
    static ErrorCode Scripted(const std::optional<ErrorCode>& scripted, ErrorCode real)
    {
        return scripted.value_or(real);
    }

    std::shared_ptr<RegInfoScript> script_;
};
