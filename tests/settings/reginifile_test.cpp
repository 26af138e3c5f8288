// The settings store: values as strings, defaults, and files that are
// missing, unreadable or full of garbage.
#include "reginifile.h"

#include "messages.h"
#include "settings_testing.h"
#include "testutils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using settings_testing::SettingsTest;

// Exercises TRegIniFile from both ends: through its read and write methods and through the raw
// bytes of its file. Most tests use the fixture's store, which has a key and file of its own, and
// open a second store on the same key to see what a later run would read. The tests of unwritable
// settings instead build a private configuration folder, take away permissions, drop root rights
// and then open the store, in that order, and count the message boxes that follow. The last test
// opens the program-wide store through OpenSettings.
constexpr char kSection[] = "MDIWindow";

// Adds nothing to SettingsTest but its name, which becomes part of the key and so of the file name
// that the first test spells out.
class RegIniFileTest : public SettingsTest {};

TEST_F(RegIniFileTest, LivesInTheConfigurationFolderNamedAfterTheKey) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_EQ(QFileInfo(ini().FileName()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(ini().FileName().endsWith(QStringLiteral(
        "/OrnTest_RegIniFileTest_LivesInTheConfigurationFolderNamedAfterTheKey.ini")));
    // The test main points XDG_CONFIG_HOME at a temporary folder.
    EXPECT_EQ(folder, qEnvironmentVariable("XDG_CONFIG_HOME"));
}

TEST_F(RegIniFileTest, OpeningCreatesTheEmptyStore) {
    // Needed beside the check for emptiness, because fileBytes() also gives an empty array when
    // the file cannot be opened.
    EXPECT_TRUE(QFileInfo::exists(ini().FileName()));
    EXPECT_TRUE(fileBytes().isEmpty());
}

TEST_F(RegIniFileTest, EveryValueIsWrittenAsAStringAndReachesTheDiskAtOnce) {
    ini().WriteInteger(kSection, "Left", -4);
    ini().WriteInteger(kSection, "Width", 696);
    ini().WriteInteger(kSection, "Min", INT_MIN);
    ini().WriteBool("General", "AutoTxt", true);
    ini().WriteBool("General", "Off", false);
    // Holds a comma, a semicolon and an equals sign, which have a meaning of their own in an INI
    // file. Only the value read back is checked, not how it is written in the file.
    ini().WriteString("General", "OutputDir", "/data/a, b; c=d");

    // Read while the store is still open, so the values must have been written without waiting for
    // it to close. The line breaks in the searches below make sure that whole lines match:
    // "Left=-4" could otherwise be the start of "Left=-42".
    const QString text = QString::fromUtf8(fileBytes());
    EXPECT_TRUE(text.contains("[MDIWindow]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nLeft=-4\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nWidth=696\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nMin=-2147483648\n")) << text.toStdString();
    // The section "General" shows as itself, not as QSettings' escaped [%General].
    EXPECT_TRUE(text.contains("[General]\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("%General")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nAutoTxt=1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nOff=0\n")) << text.toStdString();

    const auto later = reopen();
    EXPECT_EQ(later->ReadString(kSection, "Left", ""), "-4");
    EXPECT_EQ(later->ReadInteger(kSection, "Min", 0), INT_MIN);
    EXPECT_EQ(later->ReadString("General", "AutoTxt", ""), "1");
    EXPECT_EQ(later->ReadString("General", "Off", ""), "0");
    EXPECT_EQ(later->ReadString("General", "OutputDir", ""), "/data/a, b; c=d");
}

TEST_F(RegIniFileTest, ReadsOfWhatIsAbsentGiveTheDefaultAndCreateNothing) {
    // One existing entry lets the reads below cover both an absent section and an absent name in a
    // section that exists.
    ini().WriteString(kSection, "Left", "12");
    const QByteArray before = fileBytes();

    EXPECT_EQ(ini().ReadString("FullResWindow", "Left", "dflt"), "dflt");
    EXPECT_EQ(ini().ReadString(kSection, "Caption", "dflt"), "dflt");
    EXPECT_EQ(ini().ReadInteger("FullResWindow", "Top", -17), -17);
    EXPECT_EQ(ini().ReadInteger(kSection, "Top", 696), 696);
    // Asked twice with opposite defaults: had the first read stored its default, the second would
    // give true.
    EXPECT_TRUE(ini().ReadBool("General", "AutoTxt", true));
    EXPECT_FALSE(ini().ReadBool("General", "AutoTxt", false));

    EXPECT_EQ(fileBytes(), before);
}

struct IntegerCase {
    const char* stored;
    // No case stores 77, so that result always means that the text was refused. Refusal covers the
    // whole text: "12abc" gives 77, not 12, and "2147483648", one above INT_MAX, gives 77 instead
    // of being cut to fit. "0x10" is refused as well, where ClampInt would read 16.
    int expected;  // with the default 77
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << c.stored << '"';
}

class IntegerReadTest : public SettingsTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerReadTest, GivesTheNumberOrTheDefault) {
    ini().WriteString(kSection, "Top", GetParam().stored);
    EXPECT_EQ(ini().ReadInteger(kSection, "Top", 77), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(StoredTexts, IntegerReadTest,
                         ::testing::Values(IntegerCase{"696", 696}, IntegerCase{"-4", -4},
                                           IntegerCase{"0", 0}, IntegerCase{"2147483647", INT_MAX},
                                           IntegerCase{"-2147483648", INT_MIN}, IntegerCase{"", 77},
                                           IntegerCase{"abc", 77}, IntegerCase{"12abc", 77},
                                           IntegerCase{"1.5", 77}, IntegerCase{"2147483648", 77},
                                           IntegerCase{"-2147483649", 77}, IntegerCase{"0x10", 77},
                                           IntegerCase{"--1", 77}));

struct BoolCase {
    // Absent and stored text differ: for nullptr the test writes nothing at all.
    const char* stored;  // nullptr: absent
    bool def;
    bool expected;
};

void PrintTo(const BoolCase& c, std::ostream* out) {
    *out << (c.stored ? c.stored : "(absent)") << " default " << c.def;
}

class BoolReadTest : public SettingsTest, public ::testing::WithParamInterface<BoolCase> {};

// Words are not understood: "true" with the default false gives false, because it is no integer
// and the default stands. "yes" appears with both defaults to show that the result follows them.
// Numbers other than 0, such as 2 and -1, give true.
TEST_P(BoolReadTest, IsAnIntegerReadThatIsTrueWhenNotZero) {
    if (GetParam().stored) {
        ini().WriteString("General", "AutoTxt", GetParam().stored);
    }
    EXPECT_EQ(ini().ReadBool("General", "AutoTxt", GetParam().def), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(StoredTexts, BoolReadTest,
                         ::testing::Values(BoolCase{nullptr, true, true},
                                           BoolCase{nullptr, false, false},
                                           BoolCase{"0", true, false}, BoolCase{"1", false, true},
                                           BoolCase{"2", false, true}, BoolCase{"-1", false, true},
                                           BoolCase{"yes", false, false},
                                           BoolCase{"yes", true, true},
                                           BoolCase{"true", false, false}));

TEST_F(RegIniFileTest, SeesChangesMadeOnDiskSinceItWasOpened) {
    ini().WriteInteger(kSection, "Left", 1);
    // A file of another length: two writes within one tick of the file
    // system's clock leave the same modification time, and the store knows a
    // changed file by its time and its length.
    writeFileBytes("[MDIWindow]\nLeft=22\n");
    // Asks the store that wrote the 1, not a reopened one, so it has to notice the changed file by
    // itself.
    EXPECT_EQ(ini().ReadInteger(kSection, "Left", 0), 22);
}

// An unquoted comma makes QSettings read a list of strings, yet "/data/a,b" must come back as one
// text. Spaces around a number do not count, so Top gives -12, while "abc" is no number and leaves
// the default 247.
TEST_F(RegIniFileTest, HandEditedValuesReadAsTheirText) {
    writeFileBytes(
        "[General]\nOutputDir=/data/a,b\nLastVersion=@Variant(\\0\\0\\0\\x7f)\n"
        "[MDIWindow]\nLeft=abc\nTop=  -12  \n");
    const auto store = reopen();
    EXPECT_EQ(store->ReadString("General", "OutputDir", ""), "/data/a,b");
    // Stored as something other than a text: the default, never a failure.
    EXPECT_EQ(store->ReadString("General", "LastVersion", "0.0.0.0"), "0.0.0.0");
    EXPECT_EQ(store->ReadInteger(kSection, "Left", 247), 247);
    EXPECT_EQ(store->ReadInteger(kSection, "Top", 197), -12);
}

TEST_F(RegIniFileTest, AGarbageFileGivesTheDefaultsAndIsWritableAgain) {
    static const char kStart[] = "\x00\xff\xfe[[[MDIWindow\n=\n\x01\x02Left\n==7\n[";
    // The length is passed explicitly because the text starts with a zero byte, at which a plain
    // conversion from a C string would stop. The 1 taken off is the literal's own terminator.
    QByteArray garbage(kStart, sizeof kStart - 1);
    for (int i = 0; i < 4096; ++i) {
        // 7919 is odd, so each run of 256 steps yields every byte value once, line breaks and
        // brackets included: 0, 239, 222 and so on. The bytes are the same in each run of the
        // test, so a failure can be repeated.
        garbage.append(static_cast<char>((i * 7919) & 0xFF));
    }
    writeFileBytes(garbage);
    const auto store = reopen();
    EXPECT_EQ(store->ReadInteger(kSection, "Left", 247), 247);
    EXPECT_EQ(store->ReadString("General", "LastVersion", "0.0.0.0"), "0.0.0.0");
    EXPECT_TRUE(store->ReadBool("General", "AutoTxt", true));

    // The garbage must not block later saving: a fresh store has to find the new value.
    store->WriteInteger(kSection, "Left", 300);
    EXPECT_EQ(reopen()->ReadInteger(kSection, "Left", 0), 300);
}

TEST_F(RegIniFileTest, AStoreThatCannotBeReadOrWrittenGivesTheDefaults) {
    // A folder where the file should be: neither readable nor writable as a file.
    const QString file = ini().FileName();
    // The store is closed before its file is swapped for a folder, then opened again on that
    // folder.
    FIni.reset();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));
    FIni = reopen();

    // Created after the reopening, so the single request counted below comes from the reads and
    // the write that follow.
    MessageBoxRecorder boxes;
    EXPECT_EQ(ini().ReadInteger(kSection, "Left", 247), 247);
    EXPECT_EQ(ini().ReadString("General", "OutputDir", "dflt"), "dflt");
    ini().WriteInteger(kSection, "Left", 300);
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_EQ(boxes.requests().size(), 1u) << "told that nothing can be saved";

    // TearDown asks FIni for its file name, so a working store has to be back in place, and the
    // folder must go first to make room for its file.
    FIni.reset();
    ASSERT_TRUE(QDir().rmdir(file));
    FIni = reopen();
}

// Permission bits do not bind root: the store is used as an ordinary user.
class AsNobody {
public:
    // Changes the effective ids only, which lets the destructor return to root. Without root
    // rights at the start neither end does anything. EXPECT is used because the ASSERT macros
    // return from the function, which a constructor does not allow.
    AsNobody() : FWasRoot(geteuid() == 0) {
        if (FWasRoot) {
            // The group goes first: once the user is no longer root, the process may not change
            // its group.
            EXPECT_EQ(setegid(kNobody), 0);
            EXPECT_EQ(seteuid(kNobody), 0);
        }
    }
    ~AsNobody() {
        if (FWasRoot) {
            // The reverse order: root rights have to be back before the group can be reset.
            EXPECT_EQ(seteuid(0), 0);
            EXPECT_EQ(setegid(0), 0);
        }
    }
    // A copy's destructor would bring root rights back too early.
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool FWasRoot;
};

// The settings folder for one test: XDG_CONFIG_HOME points at a folder of its
// own while it lives.
class ConfigHome {
public:
    // The old value is read before the constructor's body replaces it, and the destructor puts it
    // back for the tests that follow.
    ConfigHome() : m_previous(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FDir.path().string()));
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_previous); }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    // Has to match the file name that the store derives from the key used in the tests below.
    std::filesystem::path file() const { return FDir.path() / "OrvanelView.ini"; }
    const std::filesystem::path& folder() const { return FDir.path(); }

private:
    testutils::TempDir FDir;
    QByteArray m_previous;
};

namespace fs = std::filesystem;

// How the settings cannot be written.
struct UnwritableCase {
    const char* name;
    bool fileExists;
    // Used only when fileExists is set and no directory takes the file's place.
    fs::perms filePerms;
    fs::perms folderPerms;
    bool directoryInPlace;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableStore : public ::testing::TestWithParam<UnwritableCase> {};

// Nothing is saved, the program goes on with the defaults, and the user is
// told once, by a message box naming the file, however many writes fail.
TEST_P(UnwritableStore, SavesNothingAndSaysSoOnce) {
    const UnwritableCase& c = GetParam();
    ConfigHome home;
    // A directory in place wins over fileExists.
    if (c.directoryInPlace) {
        fs::create_directory(home.file());
    } else if (c.fileExists) {
        // A single line break as content tells an untouched file from one that was emptied or
        // rewritten.
        ASSERT_TRUE(testutils::writeFile(home.file().string(), {'\n'}));
        fs::permissions(home.file(), c.filePerms);
    }
    // Applied last, because a read-only folder would refuse the file or directory created above.
    fs::permissions(home.folder(), c.folderPerms);

    MessageBoxRecorder boxes;
    {
        // Declared before the store and so destroyed after it: anything the store does on closing
        // still happens without root rights.
        AsNobody user;
        TRegIniFile store("SOFTWARE\\OrvanelView");
        EXPECT_EQ(store.ReadString("General", "LastVersion", "0.0.0.0"), "0.0.0.0");
        store.WriteString("General", "LastVersion", "1.0.0.104");
        store.WriteInteger(kSection, "Left", 300);
        store.WriteInteger(kSection, "Top", 200);
    }
    // Gives the owner full access to the folder again before the checks below look inside it.
    fs::permissions(home.folder(), fs::perms::owner_all);

    // Three writes fail but one box is expected. ASSERT stops the test here if there is none,
    // since the next line takes the first.
    ASSERT_EQ(boxes.requests().size(), 1u);
    const MessageBoxRequest& told = boxes.requests()[0];
    EXPECT_EQ(told.icon, MessageIcon::Error);
    EXPECT_EQ(told.caption, "Settings");
    EXPECT_TRUE(told.text.contains(QString::fromStdString(home.file().string())))
        << told.text.toStdString();
    EXPECT_TRUE(told.text.startsWith("The settings cannot be saved")) << told.text.toStdString();
    // Nothing reached the disk: the file is as it was, or still absent.
    if (c.directoryInPlace) {
        EXPECT_TRUE(fs::is_directory(home.file()));
    } else if (c.fileExists) {
        EXPECT_EQ(testutils::readFile(home.file().string()), std::vector<std::uint8_t>{'\n'});
    } else {
        EXPECT_FALSE(fs::exists(home.file()));
    }
}

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
// The execute bits stay because a folder's entries cannot be reached without them; only creating
// and removing entries is ruled out.
constexpr fs::perms kReadOnlyFolder =
    kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// A writable file in a read-only folder counts as unwritable too: saving needs the folder to
// accept changes. The folders open to all matter under root, where the unprivileged user does not
// own them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableStore,
    ::testing::Values(UnwritableCase{"ReadOnlyFile", true, kReadOnly, fs::perms::all, false},
                      UnwritableCase{"ReadOnlyFolder", false, kReadOnly, kReadOnlyFolder, false},
                      UnwritableCase{"WritableFileInReadOnlyFolder", true, fs::perms::all,
                                     kReadOnlyFolder, false},
                      UnwritableCase{"DirectoryInItsPlace", false, kReadOnly, fs::perms::all,
                                     true}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) {
        return std::string(info.param.name);
    });

// The counterpart of the tests above: a save that works must not bring up a box.
TEST(WritableStore, SaysNothing) {
    ConfigHome home;
    MessageBoxRecorder boxes;
    TRegIniFile store("SOFTWARE\\OrvanelView");
    store.WriteInteger(kSection, "Left", 300);
    // Read through a second store while the first is still open, so the value comes from the file.
    EXPECT_EQ(TRegIniFile("SOFTWARE\\OrvanelView").ReadInteger(kSection, "Left", 0), 300);
    EXPECT_TRUE(boxes.requests().empty());
}

TEST(OpenSettingsTest, OpensTheProgramsKeyInTheConfigurationFolder) {
    OpenSettings("OrvanelView");
    ASSERT_NE(RegIni, nullptr);
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        "/OrvanelView.ini";
    EXPECT_EQ(RegIni->FileName(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));

    RegIni->WriteString("General", "LastVersion", "1.0.0.104");
    EXPECT_EQ(TRegIniFile("SOFTWARE\\OrvanelView").ReadString("General", "LastVersion", ""),
              "1.0.0.104");
    // This test uses the configuration folder shared by the whole program instead of a ConfigHome,
    // so it removes its file itself.
    QFile::remove(expected);
}

}  // namespace
