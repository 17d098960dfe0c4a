// What an earlier run's manifest lists: read by /overwrite to know what it may remove.
#include "app/run/OutputManifest.h"

#include "core/FileSystem.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// The field argument picks the shape of an item: with a field, items are objects and the string
// under that key is taken; with null, items are plain strings. Items of another shape are skipped,
// so [{"path":"a.log"}, 7] read with "path" gives just "a.log".
std::vector<std::string> StringsOf(const Json& list, const char* field)
{
    std::vector<std::string> strings;
    // Without this test, an object would be walked by its values and a lone number or string taken
    // as one item.
    if (!list.is_array())
        return strings;
    for (const Json& item : list) {
        if (field && item.is_object() && item.contains(field) && item[field].is_string())
            strings.push_back(item[field].get<std::string>());
        else if (!field && item.is_string())
            strings.push_back(item.get<std::string>());
    }
    return strings;
}

} // namespace

std::optional<ListedOutput> OutputManifest::ReadListing(const std::wstring& folder)
{
    try {
        const std::wstring path = folder + L"\\" + ManifestName;
        if (!FileSystem::IsRegularFile(path))
            return std::nullopt;
        const Json manifest = Json::parse(FileSystem::ReadWholeFile(path));
        // value() needs an object, so that test stands first. A missing format reads as 0; one of
        // the wrong type, such as a string, throws and ends in the catch.
        if (!manifest.is_object() || manifest.value("format", 0) != Format || !manifest.contains("files"))
            return std::nullopt;
        ListedOutput listed;
        listed.files = StringsOf(manifest["files"], "path");
        // The folders are optional: without them the listing is still valid, with an empty folder
        // list.
        if (manifest.contains("folders"))
            listed.folders = StringsOf(manifest["folders"], nullptr);
        return listed;
    } catch (const std::exception&) {
        return std::nullopt; // unreadable: as if there were none
    }
}
