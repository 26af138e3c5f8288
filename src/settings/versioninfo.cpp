// The version strings of a program file, read from its version block.
#include "versioninfo.h"

#include "versionblock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads one named string from the version block of a file and can also pack it into a 32-bit
// number. The file's bytes are mapped or read, the block's payload is located in them, and two
// lookups follow: the translation table first, because its first entry supplies the language and
// code page that form the key of the second. The running program's version is the same lookup made
// on its own executable.
constexpr char kFileVersion[] = "FileVersion";
constexpr std::size_t kAppVersionBufferSize = 256;
constexpr int kPackedParts = 4;
constexpr int kPartBits = 8;
constexpr quint32 kPartMask = 0xFF;
constexpr char kPartSeparators[] = ".,";
constexpr int kHalfBits = 16;
// The longest key prefix is 16 characters of path, 8 digits and a backslash: 25, or 26 with the
// terminator.
constexpr std::size_t kStringKeySize = 32;

// The bytes of a regular file, mapped when possible.
class FileBytes {
public:
    explicit FileBytes(const char* fileName) : FFile(QFile::decodeName(fileName)) {
        // Only regular files: opening a pipe or a device could block or never end.
        if (!QFileInfo(FFile).isFile() || !FFile.open(QIODevice::ReadOnly)) {
            return;
        }
        // An empty file cannot be mapped, so it goes to the readAll branch below, as does a file
        // whose mapping fails.
        if (FFile.size() > 0) {
            FMapped = FFile.map(0, FFile.size());
        }
        if (FMapped) {
            FSize = static_cast<std::size_t>(FFile.size());
        } else {
            FRead = FFile.readAll();
            FSize = static_cast<std::size_t>(FRead.size());
        }
    }

    const unsigned char* data() const {
        return FMapped ? FMapped : reinterpret_cast<const unsigned char*>(FRead.constData());
    }
    std::size_t size() const { return FSize; }

private:
    QFile FFile;
    uchar* FMapped = nullptr;
    QByteArray FRead;
    std::size_t FSize = 0;
};

// Up to four "."- or ","-separated parts, each read as scanf's %i reads it;
// a part without a number ends the packing.
quint32 packVersion(std::string_view value) {
    quint32 packed = 0;
    int parts = 0;
    std::size_t pos = 0;
    while (parts < kPackedParts) {
        const std::size_t end = value.find_first_of(kPartSeparators, pos);
        const std::string part(value.substr(pos, end == std::string_view::npos ? end : end - pos));
        char* stop = nullptr;
        // Base 0 takes the base from the prefix: "10" is 10, "010" is 8 and "0x10" is 16. The copy
        // in part supplies the terminator strtoll needs.
        const long long number = std::strtoll(part.c_str(), &stop, 0);
        if (stop == part.c_str()) {
            break;
        }
        packed = (packed << kPartBits) | (static_cast<quint32>(number) & kPartMask);
        ++parts;
        if (end == std::string_view::npos) {
            break;
        }
        pos = end + 1;
    }
    // Missing parts count as zero at the low end: "1.2" gives 0x0102, then 0x01020000.
    for (; parts < kPackedParts; ++parts) {
        packed <<= kPartBits;
    }
    return packed;
}

}  // namespace

int GetVersionInfoString(const char* fileName, const char* valueName, char* buffer, unsigned size,
                         quint32* packed) {
    if (packed) {
        *packed = 0;
    }
    if (!fileName || !valueName) {
        return 0;
    }
    // Must live until the function returns: payload, table, found and value all point into its
    // bytes.
    const FileBytes bytes(fileName);
    const auto payload = versionblock::findPayload(bytes.data(), bytes.size());
    if (!payload) {
        return 0;
    }
    const auto table = versionblock::query(*payload, versionblock::kTranslationKey);
    if (!table || table->size() < versionblock::kTranslationEntrySize) {
        return 0;
    }
    // The first entry holds the language in its low half; the key wants it first.
    quint32 entry = 0;
    for (std::size_t i = versionblock::kTranslationEntrySize; i-- > 0;) {
        entry = (entry << 8) | static_cast<unsigned char>((*table)[i]);
    }
    // Language 0x0809 with code page 0x04E4 is read as 0x04E40809 and swapped to 0x080904E4,
    // giving the key digits "080904e4".
    const quint32 swapped = (entry << kHalfBits) | (entry >> kHalfBits);
    char key[kStringKeySize];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%08lx\\",
                  static_cast<unsigned long>(swapped));
    const auto found = versionblock::query(*payload, std::string(key) + valueName);
    if (!found) {
        return 0;
    }
    // Cuts the value at an embedded NUL; without one, find gives npos and substr keeps the whole
    // value.
    const std::string_view value = found->substr(0, found->find('\0'));
    if (buffer && size > 0) {
        const std::size_t copied = std::min<std::size_t>(value.size(), size - 1);
        std::memcpy(buffer, value.data(), copied);
        if (copied < size - 1) {
            buffer[copied] = '\0';
        }
        buffer[size - 1] = '\0';
    }
    if (packed) {
        *packed = packVersion(value);
    }
    // The length before any cut to the buffer, so a result of size or more tells the caller that
    // the text was shortened.
    return static_cast<int>(value.size());
}

QString GetAppVersion() {
    char buffer[kAppVersionBufferSize];
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    // Zero stands for a missing value and for an empty one alike.
    if (GetVersionInfoString(self.constData(), kFileVersion, buffer, sizeof buffer) == 0) {
        return QString();
    }
    return QString::fromUtf8(buffer);
}
