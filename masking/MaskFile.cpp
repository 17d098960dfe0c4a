#include "core/FileSystem.h"
#include "core/TextConversion.h"
#include "core/ToolLog.h"
#include "logs/HiddenUserName.h"
#include "logs/LogFileManager.h"
#include "masking/MaskedTextFile.h"
#include "masking/rules/TextMasker.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Files up to this size hold no text worth masking and are left alone.
constexpr std::uint64_t SmallestMaskedFile = 7;
// The first bytes tell the encoding: three zero bytes among them mean UTF-16.
constexpr std::size_t DetectionWindow = 10;
constexpr std::size_t Utf16ZeroBytes = 3;
// Bytes read and masked at a time; with the masker's window this bounds the memory per file.
constexpr std::size_t PieceBytes = 1 << 20;

// How one masking of a file ended: the stage that failed, or none.
enum class Outcome { Done, OddLength, CannotOpenTarget, CannotRead, CannotWrite };

// Reads the content, masks it as CharT text (char: bytes, wchar_t: UTF-16 little-endian code
// units) piece by piece and writes the prefix and the masked text to a replacement of target,
// which takes target's place only when all of it has been written. On any failure target is
// left as it was and the replacement is removed.
template <typename CharT>
Outcome MaskInto(MaskedTextFile& source, const std::wstring& target, const std::wstring& userName)
{
    static_assert(sizeof(wchar_t) == 2, "UTF-16 text is masked as wchar_t code units");
    using String = std::basic_string<CharT>;
    std::optional<FileSystem::ReplacementFile> replacement;
    try {
        replacement.emplace(target);
    } catch (const FileSystem::Error&) {
        return Outcome::CannotOpenTarget;
    }

    const String name = [&] {
        if constexpr (sizeof(CharT) == 1)
            return WideToUtf8(userName);
        else
            return userName;
    }();
    TextMasker<CharT> masker(name);
    // The file's bytes are read straight into the code units' storage.
    String text(PieceBytes / sizeof(CharT) + 1, CharT{});
    char* const bytes = reinterpret_cast<char*>(text.data());
    String masked;
    std::size_t carried = 0; // bytes of an incomplete code unit kept for the next piece
    try {
        if (!source.prefix.empty())
            replacement->write(source.prefix.data(), source.prefix.size());
        for (;;) {
            std::size_t read = 0;
            try {
                read = source.ReadContent(bytes + carried, PieceBytes);
            } catch (const FileSystem::Error&) {
                return Outcome::CannotRead;
            }
            if (read == 0)
                break;
            const std::size_t available = carried + read;
            const std::size_t units = available / sizeof(CharT);
            masked.clear();
            masker.Write(std::basic_string_view<CharT>(text.data(), units), masked);
            replacement->write(masked.data(), masked.size() * sizeof(CharT));
            carried = available - units * sizeof(CharT);
            std::memmove(bytes, bytes + units * sizeof(CharT), carried);
        }
        if (carried != 0)
            return Outcome::OddLength;
        masked.clear();
        masker.Finish(masked);
        replacement->write(masked.data(), masked.size() * sizeof(CharT));
        source.file.reset(); // the original is closed before it is replaced
        replacement->commit();
    } catch (const FileSystem::Error&) {
        return Outcome::CannotWrite;
    }
    return Outcome::Done;
}

} // namespace

std::size_t MaskedTextFile::ReadContent(char* buffer, std::size_t capacity)
{
    if (!firstBytes.empty()) {
        const std::size_t taken = std::min(capacity, firstBytes.size());
        std::memcpy(buffer, firstBytes.data(), taken);
        firstBytes.erase(0, taken);
        return taken;
    }
    std::size_t filled = 0;
    while (filled < capacity) {
        const std::size_t read = FileSystem::ReadSome(file, buffer + filled, capacity - filled, path);
        if (read == 0)
            break;
        filled += read;
    }
    return filled;
}

// Opens path and tells its encoding from its first bytes. Only bytes that exist are counted: a
// file of 7 to 9 bytes is UTF-16 only when its own bytes hold three zeros.
ErrorCode LogFileManager::ReadTextFile(const std::wstring& path, MaskedTextFile& file)
{
    file = MaskedTextFile();
    file.path = path;
    try {
        file.file = FileSystem::OpenForReading(path);
        file.size = FileSystem::SizeOf(file.file, path);
        if (file.size < SmallestMaskedFile) {
            file.file.reset();
            return Success;
        }
        std::string window;
        window.resize(DetectionWindow);
        window.resize(file.ReadContent(window.data(), window.size()));
        std::size_t skip = 0;
        if (window.size() >= 2 && window[0] == '\xFF' && window[1] == '\xFE') {
            file.prefix = window.substr(0, 2);
            skip = 2;
        }
        file.isUtf16 = static_cast<std::size_t>(std::count(window.begin(), window.end(), '\0')) >= Utf16ZeroBytes;
        file.firstBytes = window.substr(skip);
    } catch (const FileSystem::Error&) {
        file.file.reset();
        LogLine(LogLevel::Error) << "open " << HideUserName(path, userName) << "error";
        return OpenFileFailure;
    }
    return Success;
}

ErrorCode LogFileManager::MaskFile(const std::wstring& source, const std::wstring& target)
{
    MaskedTextFile file;
    const ErrorCode opened = ReadTextFile(source, file);
    if (opened != Success)
        return opened;
    if (!file.file)
        return Success; // too small to hold anything to mask

    // A UTF-16 text of odd length is refused before anything is written; a file that grows to an
    // odd length while it is read is refused at its end.
    const bool oddLength = file.isUtf16 && (file.size - file.prefix.size()) % 2 != 0;
    const Outcome outcome = oddLength      ? Outcome::OddLength
                            : file.isUtf16 ? MaskInto<wchar_t>(file, target, userName)
                                           : MaskInto<char>(file, target, userName);
    switch (outcome) {
    case Outcome::Done:
        return Success;
    case Outcome::OddLength:
        LogLine(LogLevel::Error) << "file broken " << HideUserName(source, userName) << "error";
        return FileFormatError;
    case Outcome::CannotOpenTarget:
        LogLine(LogLevel::Error) << (file.isUtf16 ? "open " : "open1 ") << HideUserName(target, userName) << "error";
        return OpenFileFailure;
    case Outcome::CannotRead:
        LogLine(LogLevel::Error) << "read " << HideUserName(source, userName) << "error";
        return ReadFileFailure;
    case Outcome::CannotWrite:
        break;
    }
    LogLine(LogLevel::Error) << "write " << HideUserName(target, userName) << "error";
    return WriteFileFailure;
}
