/*
 * Checks the facts gathered about the machine in two halves. The first feeds fixed values to the
 * functions that name, format and classify, so results do not depend on where the tests run. The
 * second calls the functions that ask the system and compares them with a separate query, a range
 * or a short list of permitted answers. Output parameters are often filled with a marker
 * beforehand, which shows whether a call wrote to them or left them alone.
 */
#include "core/MachineInfo.h"
#include "core/Platform.h"
#include "core/TextConversion.h"
#include "core/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <regex>
#include <vector>

TEST(ArchitectureName, NamesTheKnownCodesOnly)
{
    // The codes are the processor architecture values Windows puts in SYSTEM_INFO. The gaps
    // between them matter as much as the names: a code that is not listed gets the fallback text
    // and not its neighbour's.
    const struct {
        std::uint32_t code;
        const wchar_t* name;
    } cases[] = {
        {0, L"x86"},
        {5, L"ARM"},
        {6, L"Intel Itanium-based"},
        {9, L"x64 (AMD or Intel)"},
        {12, L"ARM64"},
        {1, L"Unknown architecture"},
        {10, L"Unknown architecture"}, // x86 on ARM64: not in the table
        {0xFFFF, L"Unknown architecture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ArchitectureName(c.code), c.name);
    }
}

TEST(ApplyOsName, NamesByVersionAndLeavesTheUnnamedRowsAlone)
{
    // A marker no version is called by, to tell "left as it was" from "set to Unknown version".
    const wchar_t* const untouched = L"(before)";
    // Versions 10.0 are split by build: 21999 is still Windows 10 and 22000 is already Windows 11.
    // An unnamed minor version under 5 or 6 leaves the name alone, whereas 10.1 and the other
    // major versions listed overwrite it with the unknown text.
    const struct {
        std::uint32_t major, minor, build;
        const wchar_t* name;
    } cases[] = {
        {10, 0, 22631, L"Windows 11"},
        {10, 0, 22000, L"Windows 11"},
        {10, 0, 21999, L"Windows 10"},
        {10, 0, 0, L"Windows 10"},
        {10, 1, 22631, L"Unknown version"},
        {6, 3, 9600, L"Windows 8.1"},
        {6, 2, 9200, L"Windows 8"},
        {6, 1, 7601, L"Windows 7"},
        {6, 0, 6002, untouched},
        {6, 4, 9841, untouched},
        {5, 1, 2600, L"Windows XP"},
        {5, 2, 3790, untouched},
        {5, 0, 2195, untouched},
        {4, 0, 1381, L"Unknown version"},
        {11, 0, 30000, L"Unknown version"},
        {0, 0, 0, L"Unknown version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
        // Fresh for each case, or a name set by one row would pass for the untouched value of the
        // next.
        std::wstring name = untouched;
        ApplyOsName(c.major, c.minor, c.build, name);
        EXPECT_EQ(name, c.name);
    }
}

TEST(FormatKernelVersion, JoinsTheThreeNumbersWithDots)
{
    EXPECT_EQ(FormatKernelVersion(10, 0, 22631), L"10.0.22631");
    EXPECT_EQ(FormatKernelVersion(6, 1, 7601), L"6.1.7601");
    EXPECT_EQ(FormatKernelVersion(0, 0, 0), L"0.0.0");
}

TEST(FormatMachineInfo, LinesInOrderEachEndedByOneLineFeed)
{
    // Memory is divided by 2^30 although the unit reads GB: 16890000000 bytes give 15.73, and 512
    // MiB give 0.50. When the memory is not known the byte count is ignored. System bits,
    // processor bits and architecture are printed independently, so x86 can stand beside 64bit,
    // and empty strings keep their lines.
    const struct {
        const char* name;
        MachineFacts facts;
        const wchar_t* expected;
    } cases[] = {
        {"typical 32-bit exe on 64-bit Windows 11",
         {L"10.0.22631", L"Windows 11", true, true, 0, 8, true, 16890000000ull},
         L"Kernel: 10.0.22631\nOS: Windows 11\nOS Bit: 64bit\nCPU Bit: 64bit\nCPU Architecture: x86\n"
         L"CPU Count: 8\nTotal Memory: 15.73 GB\n"},
        {"exactly 16 GiB",
         {L"10.0.19045", L"Windows 10", true, true, 9, 4, true, 16ull << 30},
         L"Kernel: 10.0.19045\nOS: Windows 10\nOS Bit: 64bit\nCPU Bit: 64bit\nCPU Architecture: x64 (AMD or Intel)\n"
         L"CPU Count: 4\nTotal Memory: 16.00 GB\n"},
        {"memory unknown, 32-bit system and processor",
         {L"6.1.7601", L"Windows 7", false, false, 0, 1, false, 0},
         L"Kernel: 6.1.7601\nOS: Windows 7\nOS Bit: 32bit\nCPU Bit: 32bit\nCPU Architecture: x86\n"
         L"CPU Count: 1\nTotal Memory: Unknown\n"},
        {"version query failed, 6.0 name left empty, unknown architecture",
         {L"", L"", false, true, 7, 2, true, 512ull << 20},
         L"Kernel: \nOS: \nOS Bit: 32bit\nCPU Bit: 64bit\nCPU Architecture: Unknown architecture\n"
         L"CPU Count: 2\nTotal Memory: 0.50 GB\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FormatMachineInfo(c.facts), c.expected);
    }
}

TEST(UserGroupName, AdministratorsBeforeUsersElseGuests)
{
    EXPECT_EQ(UserGroupName(true, true), L"Administrators");
    EXPECT_EQ(UserGroupName(true, false), L"Administrators");
    EXPECT_EQ(UserGroupName(false, true), L"Users");
    EXPECT_EQ(UserGroupName(false, false), L"Guests");
}

namespace {

struct SidBuffer {
    explicit SidBuffer(WELL_KNOWN_SID_TYPE type)
    {
        // Goes in as the room available and comes back as the length used. The buffer has the
        // largest size a SID can have, so any of the well-known types fits. Its initialiser has
        // already zeroed it when this body runs, although it is declared below.
        DWORD size = sizeof bytes;
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, bytes, &size));
    }
    BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
};

struct Group {
    WELL_KNOWN_SID_TYPE type;
    DWORD attributes;
};

// A token group list as GetTokenInformation returns it.
std::wstring GroupOf(const std::vector<Group>& groups)
{
    // The list built below holds pointers into these buffers. They must all be in place before the
    // first address is taken, because a growing vector moves its elements, and they must outlive
    // the call to UserGroupOf.
    std::vector<SidBuffer> sids;
    sids.reserve(groups.size());
    for (const auto& group : groups)
        sids.emplace_back(group.type);
    // TOKEN_GROUPS ends in an array declared with one element, so the size is worked out from
    // where that array starts. The extra element keeps the block at least as large as the declared
    // struct even with no groups.
    const std::size_t bytes = offsetof(TOKEN_GROUPS, Groups) + (groups.size() + 1) * sizeof(SID_AND_ATTRIBUTES);
    // Units of pointer size give the alignment the struct needs, and the added one makes up for
    // the division rounding down. In a 64-bit build two groups take 8 + 3 * 16 = 56 bytes, for
    // which 8 units, or 64 bytes, are set aside.
    std::vector<ULONG_PTR> buffer(bytes / sizeof(ULONG_PTR) + 1);
    auto* list = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    list->GroupCount = static_cast<DWORD>(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        list->Groups[i].Sid = sids[i].bytes;
        list->Groups[i].Attributes = groups[i].attributes;
    }
    return UserGroupOf(*list);
}

constexpr DWORD kEnabled = SE_GROUP_ENABLED | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_MANDATORY;

} // namespace

TEST(UserGroupOf, ComparesTheTokensGroupsWithTheBuiltInOnes)
{
    // Being listed is enough, whatever the attributes: administrators marked for denial only and
    // users with no attributes still count. The order in the list does not matter either, since
    // administrators win over users from both sides. Guests is the answer when neither is found,
    // so the guests group itself changes nothing.
    const struct {
        const char* name;
        std::vector<Group> groups;
        const wchar_t* expected;
    } cases[] = {
        {"no groups", {}, L"Guests"},
        {"none of the three", {{WinWorldSid, kEnabled}, {WinAuthenticatedUserSid, kEnabled}}, L"Guests"},
        {"guests", {{WinBuiltinGuestsSid, kEnabled}}, L"Guests"},
        {"users", {{WinWorldSid, kEnabled}, {WinBuiltinUsersSid, kEnabled}}, L"Users"},
        {"users and guests", {{WinBuiltinGuestsSid, kEnabled}, {WinBuiltinUsersSid, kEnabled}}, L"Users"},
        {"administrators after users",
         {{WinBuiltinUsersSid, kEnabled}, {WinBuiltinAdministratorsSid, kEnabled}},
         L"Administrators"},
        {"administrators before users",
         {{WinBuiltinAdministratorsSid, kEnabled}, {WinBuiltinUsersSid, kEnabled}},
         L"Administrators"},
        {"administrators for denial only (not elevated)",
         {{WinBuiltinUsersSid, kEnabled}, {WinBuiltinAdministratorsSid, SE_GROUP_USE_FOR_DENY_ONLY}},
         L"Administrators"},
        {"users disabled", {{WinBuiltinUsersSid, 0}}, L"Users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GroupOf(c.groups), c.expected);
    }
}

// The platform reads, checked against what Wine gives this process.

TEST(MachineInfoPlatform, KernelVersionIsTheSystemsOwnAndNamed)
{
    std::wstring kernel;
    std::wstring osName;
    ASSERT_TRUE(GetOsVersionInfo(kernel, osName));
    std::smatch parts;
    const std::string text = WideToUtf8(kernel);
    ASSERT_TRUE(std::regex_match(text, parts, std::regex(R"((\d+)\.(\d+)\.(\d+))"))) << text;

    // The build number the system records in the registry, read independently of the kernel.
    UniqueKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                            KEY_QUERY_VALUE, key.put()),
              ERROR_SUCCESS);
    wchar_t build[32] = {};
    // One character less than the array holds, so the last one stays zero: registry strings need
    // not be stored with a terminator, and the text is read up to one below.
    DWORD size = sizeof build - sizeof build[0];
    ASSERT_EQ(RegQueryValueExW(key.get(), L"CurrentBuildNumber", nullptr, nullptr, reinterpret_cast<BYTE*>(build),
                               &size),
              ERROR_SUCCESS);
    EXPECT_EQ(parts[3].str(), WideToUtf8(build));
    // The name is checked only for version 10.0, as some other versions set no name at all.
    if (parts[1] == "10" && parts[2] == "0") {
        EXPECT_TRUE(osName == L"Windows 10" || osName == L"Windows 11") << WideToUtf8(osName);
    }
}

TEST(MachineInfoPlatform, UserGroupIsOneOfTheThree)
{
    // The marker is none of the three names, so a call that returned true without setting the
    // group would fail below.
    std::wstring group = L"(before)";
    ASSERT_TRUE(GetUserGroup(group));
    EXPECT_TRUE(group == L"Administrators" || group == L"Users" || group == L"Guests") << WideToUtf8(group);
}

TEST(MachineInfoPlatform, SystemFactsAsThisProcessSeesThem)
{
    MachineFacts facts;
    // Shows that reading the system facts fills in its own fields and leaves the kernel text
    // alone, which comes from a separate call.
    facts.kernel = L"kept";
    ReadSystemFacts(facts);
    SYSTEM_INFO native{};
    // Reports the real processor even to a 32-bit process.
    GetNativeSystemInfo(&native);
#if defined(_WIN64)
    EXPECT_EQ(facts.architecture, 9u); // PROCESSOR_ARCHITECTURE_AMD64
#else
    // A 32-bit process on 64-bit Windows is told "x86"; only the native query says otherwise.
    ASSERT_TRUE(IsOs64Bit()) << "the 32-bit tests run under WOW64";
    EXPECT_EQ(facts.architecture, 0u);
    EXPECT_EQ(native.wProcessorArchitecture, 9u);
#endif
    EXPECT_EQ(facts.processorCount, native.dwNumberOfProcessors);
    EXPECT_TRUE(facts.memoryKnown);
    // The exact amount differs from machine to machine, so 64 MiB serves only as a floor that a
    // zero or badly scaled value would miss.
    EXPECT_GE(facts.totalPhysicalBytes, 64ull << 20);
    // The processor itself has long mode, whatever the process.
    EXPECT_TRUE(facts.cpuLongMode);
    EXPECT_TRUE(IsCpuLongMode());
    EXPECT_EQ(facts.kernel, L"kept");
}
