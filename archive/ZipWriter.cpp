/*
 * Converts Windows names and file times to the UTF-8 names and DOS times the archive writer takes,
 * then forwards each call to it unchanged.
 */
#include "archive/ZipWriter.h"

#include "core/TextConversion.h"

#include <windows.h>

DosDateTime DosDateTimeOfFileTime(std::uint64_t fileTime)
{
    FILETIME utc{};
    utc.dwLowDateTime = static_cast<DWORD>(fileTime & 0xFFFFFFFF);
    utc.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    // A time the system cannot convert is entered as the format's first.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return ToDosDateTime(1980, 1, 1, 0, 0, 0);
    return ToDosDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

ZipWriter::ZipWriter(Output output) : archive_(std::move(output)) {}

void ZipWriter::AddFolder(std::wstring_view name, std::uint64_t lastWriteTime)
{
    archive_.AddFolder(WideToUtf8(name), DosDateTimeOfFileTime(lastWriteTime));
}

void ZipWriter::AddFile(std::wstring_view name, std::uint64_t lastWriteTime, std::uint64_t size, const Source& source)
{
    archive_.AddFile(WideToUtf8(name), DosDateTimeOfFileTime(lastWriteTime), size, source);
}

void ZipWriter::Finish()
{
    archive_.Finish();
}
