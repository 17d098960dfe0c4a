#pragma once
#include "product/GetProductRegInfo.h"

#include <ostream>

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

// Failure messages name the root rather than its bytes.
inline void PrintTo(RegistryRoot root, std::ostream* out)
{
    *out << (root == RegistryRoot::Machine ? "Machine" : "User");
}
