// The handle owners: each holds one handle alone, hands it on when moved, and closes it with its
// own close function exactly once.
#include "core/UniqueHandle.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <type_traits>

namespace {

template <typename Owner>
constexpr bool IsSoleOwner = !std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner> &&
                             std::is_nothrow_move_constructible_v<Owner> &&
                             std::is_nothrow_move_assignable_v<Owner> && !std::is_convertible_v<Owner, bool>;
static_assert(IsSoleOwner<UniqueKey> && IsSoleOwner<UniqueFile> && IsSoleOwner<UniqueFind> &&
              IsSoleOwner<UniqueSnapshot> && IsSoleOwner<UniqueKernelHandle> && IsSoleOwner<UniqueGdiObject> &&
              IsSoleOwner<UniqueMappedView> && IsSoleOwner<UniqueLocalMemory<wchar_t>>);

bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// What each kind of call returns on failure is what its owner takes for "none".
TEST(UniqueHandle, EmptyIsTheFailureValueOfItsCalls)
{
    const UniqueFile missing(CreateFileW(L"C:\\no such folder\\x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(UniqueFile().get(), INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW data{};
    EXPECT_FALSE(UniqueFind(FindFirstFileW(L"C:\\no such folder\\*", &data)));
    EXPECT_FALSE(UniqueKernelHandle(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0)));
    EXPECT_EQ(UniqueKernelHandle().get(), nullptr);
    EXPECT_FALSE(UniqueKey());
    EXPECT_FALSE(UniqueLocalMemory<wchar_t>());
}

TEST(UniqueHandle, MoveResetAndReleaseCloseExactlyOnce)
{
    UniqueKernelHandle first(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(first);
    const HANDLE event = first.get();

    UniqueKernelHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), event);
    UniqueKernelHandle third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_TRUE(IsOpen(event)) << "moving closes nothing";

    const HANDLE released = third.release();
    EXPECT_FALSE(third);
    EXPECT_TRUE(IsOpen(released)) << "a released handle is the caller's";
    third.reset(released);
    *third.put() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(IsOpen(event)) << "put() closes what was held";
    const HANDLE replacement = third.get();
    third.reset();
    EXPECT_FALSE(IsOpen(replacement));
}

// A close that itself changes the thread's last error, as a failing CloseHandle does.
BOOL WINAPI CloseChangingLastError(HANDLE handle)
{
    const BOOL closed = CloseHandle(handle);
    SetLastError(ERROR_INVALID_HANDLE);
    return closed;
}
using ErrorChangingOwner = UniqueHandle<HANDLE, &CloseChangingLastError>;

// An owner that closes between a failed call and the caller's GetLastError() leaves the error as
// the failed call set it, whichever way it closes.
TEST(UniqueHandle, ClosingKeepsTheLastError)
{
    const struct {
        const char* how;
        void (*close)(ErrorChangingOwner&, UniqueKernelHandle& other);
    } cases[] = {
        {"reset()", [](ErrorChangingOwner& owner, UniqueKernelHandle&) { owner.reset(); }},
        {"reset(other)", [](ErrorChangingOwner& owner, UniqueKernelHandle& other) { owner.reset(other.release()); }},
        {"put()", [](ErrorChangingOwner& owner, UniqueKernelHandle&) { owner.put(); }},
        {"move assignment", [](ErrorChangingOwner& owner, UniqueKernelHandle&) { owner = ErrorChangingOwner(); }},
        {"destruction", [](ErrorChangingOwner& owner, UniqueKernelHandle&) { ErrorChangingOwner(owner.release()); }},
    };
    for (const auto& c : cases) {
        ErrorChangingOwner owner(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(owner);
        UniqueKernelHandle other(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(other);
        const HANDLE held = owner.get();
        SetLastError(ERROR_FILE_NOT_FOUND);
        c.close(owner, other);
        const DWORD kept = GetLastError();
        const bool stillOpen = IsOpen(held); // before a failure's output could reuse the handle's slot
        EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), kept) << c.how;
        EXPECT_FALSE(stillOpen) << c.how << " did not close the handle";
    }
}

// Each owner calls its own close function: a file can be deleted, a key no longer answers, a view
// is unmapped.
TEST(UniqueHandle, EachKindIsClosedByItsOwner)
{
    TempFolder folder;
    const std::wstring path = folder / L"held.txt";
    WriteTestFile(path, "x");
    {
        const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        EXPECT_FALSE(UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)))
            << "held without sharing";
    }
    EXPECT_TRUE(DeleteFileW(path.c_str())) << "the file was closed";

    UniqueKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    const HKEY opened = key.get();
    key.reset();
    DWORD subkeys = 0;
    EXPECT_NE(RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);

    const UniqueKernelHandle section(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr));
    ASSERT_TRUE(section);
    UniqueMappedView view(MapViewOfFile(section.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_TRUE(view);
    const void* const address = view.get();
    view.reset();
    MEMORY_BASIC_INFORMATION region{};
    ASSERT_NE(VirtualQuery(address, &region, sizeof region), 0u);
    EXPECT_EQ(region.State, static_cast<DWORD>(MEM_FREE)) << "the view was unmapped";
}

} // namespace
