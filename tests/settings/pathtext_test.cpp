// The path rules the browser and the viewer share, on a folder made for the test.
#include "pathtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

TEST(PathText, WithoutTrailingDots) {
    // Only dots at the very end go, however many there are. Dots inside or in front stay, and a
    // lone dot leaves nothing.
    const TextCase cases[] = {
        {"out", "out"}, {"out.", "out"}, {"out...", "out"}, {"a.b", "a.b"},
        {".", ""},      {"", ""},        {"a.b.", "a.b"},   {"./x.", "./x"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(withoutTrailingDots(QString::fromLatin1(c.in)), QString::fromLatin1(c.out))
            << c.in;
    }
}

TEST(PathText, WithoutExtensionCutsTheFileNameAtItsLastDot) {
    // Only a dot after the last slash counts, so the one in the folder v1.2 stays even when the
    // file name has none. A name that starts with its only dot becomes empty.
    const TextCase cases[] = {
        {"C1234567.IMQ", "C1234567"},
        {"a.b.imq", "a.b"},
        {"name.img", "name"},
        {"noextension", "noextension"},
        {".imq", ""},
        {"x.", "x"},
        {"/data/v1.2/F123.IBG", "/data/v1.2/F123"},
        {"/data/v1.2/plain", "/data/v1.2/plain"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(withoutExtension(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(PathText, NearestExistingFolderClimbsToAFolderThatIsThere) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("a/b")));
    struct Case {
        QString in;
        QString out;
    };
    // The climb may take several steps: from a/missing/deeper/still it goes up three levels to a.
    // The root is its own answer, as there is nothing above it.
    const Case cases[] = {
        {base + "/a/b", base + "/a/b"},
        {base + "/a/b/missing", base + "/a/b"},
        {base + "/a/missing/deeper/still", base + "/a"},
        {base + "/gone", base},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestExistingFolder(c.in), c.out) << c.in.toStdString();
    }
    // A file is not a folder: the folder holding it is the answer.
    QFile file(base + "/a/file.imq");
    // Opening for writing creates the file, and an empty one is enough for a path that exists
    // without being a folder.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(nearestExistingFolder(base + "/a/file.imq"), base + "/a");
}

}  // namespace
