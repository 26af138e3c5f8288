// The version block: found in a file's bytes, its values copied, cut and
// packed, and the program's own version.
#include "versionblock.h"
#include "versioninfo.h"

#include "testutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

namespace vb = versionblock;

using Bytes = std::vector<std::uint8_t>;

// The eight hex digits repeat the two numbers of kUk, 0x0809 and 0x04E4, in lower case. Key and
// table must change together: a lookup takes its key from the table, and one that disagrees finds
// nothing.
constexpr char kUkKey[] = "\\StringFileInfo\\080904e4\\";
constexpr auto kUk = vb::translation(0x0809, 0x04E4);
constexpr std::string_view kUkTable{kUk.data(), kUk.size()};
// No expected value contains this letter, so a byte that still holds it was not written.
constexpr unsigned char kUntouched = 'Z';
// Differs from zero and from each packed number expected here, so a miss that stores 0 can be told
// from one that stores nothing.
constexpr quint32 kUnsetPacked = 0xDEADBEEF;

std::string ukValue(const char* name) {
    return std::string(kUkKey) + name;
}

// A block among other bytes, as it sits inside a program file.
Bytes embedded(const Bytes& block, std::size_t before = 1000, std::size_t after = 500) {
    Bytes bytes;
    for (std::size_t i = 0; i < before; ++i) {
        // The cast keeps the low byte, so the filler runs through all 256 values before it
        // repeats: i = 9 gives 279, stored as 23.
        bytes.push_back(static_cast<std::uint8_t>(i * 31));
    }
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), after, 0);
    return bytes;
}

// Builds the least that a FileVersion lookup succeeds on: a table with one translation and the
// value stored under that translation.
Bytes blockWithFileVersion(std::string_view version) {
    const std::string key = ukValue("FileVersion");
    return vb::encode({{vb::kTranslationKey, kUkTable}, {key, version}});
}

class VersionFileTest : public ::testing::Test {
protected:
    // The path is the same on each call, so one test has one program file at a time. A failed
    // write is reported but does not stop the caller, because a fatal gtest assertion cannot be
    // used in a function that returns a value.
    std::string write(const Bytes& bytes) {
        const std::string path = (FDir.path() + "/program").toStdString();
        EXPECT_TRUE(testutils::writeFile(path, bytes));
        return path;
    }

    // Returns the result; FBuffer and FPacked hold what the call left.
    int lookUp(const Bytes& bytes, const char* name, unsigned size = sizeof(FBuffer)) {
        // Both markers are set again before each call, so a result left by an earlier lookup
        // cannot pass for a new one. The whole buffer is filled even when `size` is smaller, which
        // lets a test look at the bytes past the size it gave.
        std::memset(FBuffer, kUntouched, sizeof FBuffer);
        FPacked = kUnsetPacked;
        return GetVersionInfoString(write(bytes).c_str(), name, FBuffer, size, &FPacked);
    }

    // Looks at all 64 bytes, so even a lone terminator written on a miss shows.
    bool bufferUntouched() const {
        for (char c : FBuffer) {
            if (static_cast<unsigned char>(c) != kUntouched) {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir FDir;
    char FBuffer[64];
    quint32 FPacked = kUnsetPacked;
};

TEST_F(VersionFileTest, FindsTheValueUnderTheFirstTranslation) {
    EXPECT_EQ(lookUp(embedded(blockWithFileVersion("1.0.0.104")), "FileVersion"), 9);
    EXPECT_STREQ(FBuffer, "1.0.0.104");
    // One byte for each part, the first part highest: 1, 0, 0 and 104 (0x68).
    EXPECT_EQ(FPacked, 0x01000068u);
}

TEST_F(VersionFileTest, CutsALongValueButReturnsItsWholeLength) {
    const Bytes file = embedded(blockWithFileVersion("1.0.0.104"));
    // Eight bytes hold seven characters and the terminator. The result is still 9, so a caller
    // sees the cut by comparing it with the size it gave.
    EXPECT_EQ(lookUp(file, "FileVersion", 8), 9);
    EXPECT_STREQ(FBuffer, "1.0.0.1");
    EXPECT_EQ(static_cast<unsigned char>(FBuffer[8]), kUntouched);

    // With one byte there is room for the terminator alone.
    EXPECT_EQ(lookUp(file, "FileVersion", 1), 9);
    EXPECT_EQ(FBuffer[0], '\0');
    EXPECT_EQ(static_cast<unsigned char>(FBuffer[1]), kUntouched);

    // Ten is the smallest size that holds all nine characters and the terminator.
    EXPECT_EQ(lookUp(file, "FileVersion", 10), 9);
    EXPECT_STREQ(FBuffer, "1.0.0.104");
}

TEST_F(VersionFileTest, NeedsNeitherBufferNorPackedNumber) {
    const std::string path = write(embedded(blockWithFileVersion("2.5")));
    EXPECT_EQ(GetVersionInfoString(path.c_str(), "FileVersion"), 3);
    quint32 packed = 0;
    EXPECT_EQ(GetVersionInfoString(path.c_str(), "FileVersion", nullptr, 0, &packed), 3);
    // Parts that the text does not give count as zero: 2 and 5 fill the two high bytes.
    EXPECT_EQ(packed, 0x02050000u);
}

struct MissCase {
    const char* name;
    Bytes file;
    const char* valueName;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of MissCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const MissCase& c, std::ostream* out) {
    *out << c.name;
}

class VersionMissTest : public VersionFileTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(VersionMissTest, GivesZeroAndLeavesTheBufferAlone) {
    EXPECT_EQ(lookUp(GetParam().file, GetParam().valueName), 0);
    EXPECT_TRUE(bufferUntouched());
    // A miss is not silent here: the packed number is set to 0 although the buffer keeps its old
    // bytes.
    EXPECT_EQ(FPacked, 0u);
}

Bytes flipped(Bytes block, std::size_t index) {
    // Flipping one bit always changes the byte. The index is not checked, so it must lie inside
    // the block.
    block[index] ^= 0x01;
    return block;
}

Bytes truncated(Bytes block) {
    block.pop_back();
    return block;
}

// The block with its checksum made to match again after a change.
Bytes resealed(Bytes block) {
    // The sum runs over the four length bytes first, and that result seeds the sum over the
    // payload. The checksum field itself is left out, so it can be rewritten without changing the
    // sum.
    const std::uint32_t sum =
        vb::fnv1a(block.data() + vb::kHeaderSize, block.size() - vb::kHeaderSize,
                  vb::fnv1a(block.data() + vb::kLengthOffset, 4));
    for (std::size_t i = 0; i < 4; ++i) {
        // Stored low byte first: 0x11223344 becomes 44 33 22 11.
        block[vb::kChecksumOffset + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    return block;
}

// The last entry's value claims one byte more than the payload holds.
Bytes overrunningEntry() {
    Bytes block = blockWithFileVersion("1.0.0.104");
    // The value's text ends the block and its length field stands just before it, so counting back
    // from the end gives the first byte of that field. Raising it turns 9 into 10, and resealing
    // lets the block pass its checksum so that the entries get read.
    const std::size_t valueLength = block.size() - std::strlen("1.0.0.104") - vb::kFieldSize;
    ++block[valueLength];
    return resealed(block);
}

Bytes magicAlone() {
    Bytes bytes(vb::kMagic.begin(), vb::kMagic.end());
    // Zeros stand where the rest of a header and a payload would follow.
    bytes.resize(bytes.size() + 64, 0);
    return embedded(bytes);
}

// The damaged cases each spoil one thing in a block that is otherwise found.
// CutShortAtTheEndOfTheFile passes 0 for the bytes after the block, since the usual 500 zeros
// would stand in for the missing byte and the file would no longer end too early.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionMissTest,
    ::testing::Values(
        MissCase{"Empty", {}, "FileVersion"}, MissCase{"NoBlock", embedded({}), "FileVersion"},
        MissCase{"MagicAlone", magicAlone(), "FileVersion"},
        MissCase{"NoSuchValue", embedded(blockWithFileVersion("1.0.0.104")), "ProductName"},
        MissCase{"ValueNamesAreExact", embedded(blockWithFileVersion("1.0.0.104")), "fileversion"},
        MissCase{"NoTranslationTable",
                 embedded(vb::encode({{ukValue("FileVersion"), "1.0.0.104"}})), "FileVersion"},
        MissCase{"ShortTranslationTable",
                 embedded(vb::encode({{vb::kTranslationKey, kUkTable.substr(0, 3)},
                                      {ukValue("FileVersion"), "1.0.0.104"}})),
                 "FileVersion"},
        MissCase{"DamagedPayload",
                 embedded(flipped(blockWithFileVersion("1.0.0.104"), vb::kHeaderSize + 30)),
                 "FileVersion"},
        MissCase{"DamagedLength", embedded(flipped(blockWithFileVersion("1.0.0.104"), 8)),
                 "FileVersion"},
        MissCase{"CutShortAtTheEndOfTheFile",
                 embedded(truncated(blockWithFileVersion("1.0.0.104")), 100, 0), "FileVersion"},
        MissCase{"EntriesOverrunThePayload", embedded(overrunningEntry()), "FileVersion"}),
    [](const ::testing::TestParamInfo<MissCase>& info) { return std::string(info.param.name); });

TEST(VersionBlockTest, ResealingLeavesAnIntactBlockAsItWas) {
    // So that the damaged-entry case above fails on its entries, not its checksum.
    const Bytes block = blockWithFileVersion("1.0.0.104");
    // This also ties resealed() to the encoder: if encode() summed other bytes, the two blocks
    // would differ.
    EXPECT_EQ(resealed(block), block);
}

TEST_F(VersionFileTest, AValidBlockAfterAFalseOneIsFound) {
    // The false block holds a 7-character version and the good one 9 characters, so the returned
    // length alone tells which was read.
    Bytes file = embedded(flipped(blockWithFileVersion("9.9.9.9"), vb::kHeaderSize + 30));
    const Bytes good = blockWithFileVersion("1.0.0.104");
    file.insert(file.end(), good.begin(), good.end());
    EXPECT_EQ(lookUp(file, "FileVersion"), 9);
    EXPECT_STREQ(FBuffer, "1.0.0.104");
}

TEST_F(VersionFileTest, OnlyTheFirstTranslationEntryCounts) {
    const auto us = vb::translation(0x0409, 0x04B0);
    std::string table(us.data(), us.size());
    table.append(kUkTable);
    // The block holds values for both translations, and the one for the second table entry is
    // stored first. Taking the first stored FileVersion would give 9 instead of 3.
    const Bytes file = embedded(vb::encode({{vb::kTranslationKey, table},
                                            {ukValue("FileVersion"), "1.0.0.104"},
                                            {"\\StringFileInfo\\040904b0\\FileVersion", "7.1"}}));
    EXPECT_EQ(lookUp(file, "FileVersion"), 3);
    EXPECT_STREQ(FBuffer, "7.1");
}

TEST_F(VersionFileTest, AFileThatIsNotARegularFileGivesZero) {
    // lookUp() always writes a regular file, so these calls go to the function directly and the
    // marker is set by hand.
    FPacked = kUnsetPacked;
    EXPECT_EQ(GetVersionInfoString(FDir.path().toLocal8Bit().constData(), "FileVersion", nullptr, 0,
                                   &FPacked),
              0);
    EXPECT_EQ(FPacked, 0u);
    EXPECT_EQ(
        GetVersionInfoString((FDir.path() + "/missing").toLocal8Bit().constData(), "FileVersion"),
        0);
#ifdef Q_OS_UNIX
    // Opening a pipe for reading would wait for a writer forever.
    const QByteArray fifo = (FDir.path() + "/pipe").toLocal8Bit();
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(GetVersionInfoString(fifo.constData(), "FileVersion"), 0);
#endif
}

struct PackCase {
    const char* value;
    quint32 packed;
};

void PrintTo(const PackCase& c, std::ostream* out) {
    *out << '"' << c.value << '"';
}

class PackTest : public VersionFileTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PackTest, PacksUpToFourPartsHighestFirst) {
    const int length = static_cast<int>(std::strlen(GetParam().value));
    // The length is that of the text, whatever its parts are worth: "beta" returns 4 and packs to
    // 0.
    EXPECT_EQ(lookUp(embedded(blockWithFileVersion(GetParam().value)), "FileVersion"), length);
    EXPECT_EQ(FPacked, GetParam().packed) << std::hex << FPacked;
}

// Parts follow C number prefixes, so 010 is 8 and 0x10 is 16. Only the low 8 bits of a part are
// kept: 300 is 0x12C and leaves 0x2C, and -1 leaves 0xFF. Packing ends at the first part that is
// no number, so "4.x.5" loses its 5, and a fifth part is ignored.
INSTANTIATE_TEST_SUITE_P(
    Values, PackTest,
    ::testing::Values(PackCase{"1.0.0.104", 0x01000068}, PackCase{"1,2", 0x01020000},
                      PackCase{"1.2.3.4.5", 0x01020304}, PackCase{"1..2", 0x01000000},
                      PackCase{"010.0x10", 0x08100000}, PackCase{"2.5", 0x02050000},
                      PackCase{"1.300", 0x012C0000}, PackCase{"0X1f, 7", 0x1F070000},
                      PackCase{" 3 . -1", 0x03FF0000}, PackCase{"4.x.5", 0x04000000},
                      PackCase{"beta", 0x00000000}, PackCase{"1.2.", 0x01020000},
                      PackCase{"256.257.258.259", 0x00010203}));

TEST(AppVersionTest, TheTestProgramCarriesTheProjectVersion) {
    EXPECT_EQ(GetAppVersion(), "1.0.0.104");
    // applicationFilePath() needs a live QCoreApplication. encodeName() turns the path into the
    // bytes the file system uses.
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    char name[32];
    quint32 packed = 0;
    EXPECT_EQ(GetVersionInfoString(self.constData(), "ProductName", name, sizeof name), 3);
    EXPECT_STREQ(name, "ORN");
    EXPECT_EQ(GetVersionInfoString(self.constData(), "FileVersion", nullptr, 0, &packed), 9);
    EXPECT_EQ(packed, 0x01000068u);
}

}  // namespace
