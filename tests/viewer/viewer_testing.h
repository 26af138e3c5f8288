// Helpers of the viewer's form tests: a settings store of its own per test,
// image files made by the encoder in a temporary folder, and the browser's
// lent bitmap.
#pragma once

#include "greypalette.h"
#include "pdsencoder.h"
#include "pdslayouts.h"
#include "reginifile.h"
#include "testimages.h"
#include "testutils.h"
#include "unprivileged.h"
#include "tfullresview.h"
#include "viewerlayout.h"

#include <QFile>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// QString in test failures as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace viewer_testing {

// (x * 7 + y * 13) mod 256: every value tells its position, neighbours differ.
inline pdsenc::Image PatternImage() {
    pdsenc::Image image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 13);
        }
    }
    return image;
}

// The same pattern as an 800 x 800 indexed bitmap with the grey table.
inline QImage PatternBitmap() {
    const pdsenc::Image pattern = PatternImage();
    QImage bitmap = MakeImageBitmap();
    for (int y = 0; y < bitmap.height(); ++y) {
        std::copy(pattern.row(y), pattern.row(y) + pattern.width, bitmap.scanLine(y));
    }
    return bitmap;
}

inline std::vector<std::uint8_t> Pixels(const QImage& image) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
}

inline QList<QRgb> GreyTable(const GreyLevels& levels) {
    QList<QRgb> table;
    for (const int level : levels) {
        table.append(qRgb(level & 0xFF, level & 0xFF, level & 0xFF));
    }
    return table;
}

// The stored values of a signed 16-bit frame, width x height, line 1 first:
// every value tells its place, from `lowest` up by 3 a sample and 1000 a line.
inline std::vector<std::int32_t> SignedValues(int width, int height, std::int32_t lowest) {
    std::vector<std::int32_t> values;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            values.push_back(lowest + 3 * x + 1000 * y);
        }
    }
    return values;
}

// An uncompressed signed 16-bit frame with its label attached.
inline pdsenc::Bytes SignedFrameFile(int width, int height, std::int32_t lowest,
                                     const std::vector<std::string>& keywords = {}) {
    pdsenc::RawFramePlan raw;
    raw.width = width;
    raw.height = height;
    raw.bits = 16;
    raw.isSigned = true;
    raw.values = SignedValues(width, height, lowest);
    raw.keywords = keywords;
    return pdsenc::AttachedRawFile(raw);
}

using testutils::Unprivileged;

// Each test gets RegIni on a key of its own (the viewer reads and writes it
// directly), a temporary folder and the browser's image bitmap.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString key = QStringLiteral("ViewerTest_%1_%2")
                                .arg(QString::fromLatin1(info->test_suite_name()),
                                     QString::fromLatin1(info->name()))
                                .replace(u'/', u'_');
        FSavedRegIni = RegIni;
        FIni = std::make_unique<TRegIniFile>(QStringLiteral("SOFTWARE\\") + key);
        RegIni = FIni.get();
    }

    void TearDown() override {
        RegIni = FSavedRegIni;
        const QString file = FIni->FileName();
        FIni.reset();
        QFile::remove(file);
    }

    // An encoded image file in the test's folder; its full path.
    QString writeImage(const std::string& name, const pdsenc::Image& image,
                       const std::vector<std::string>& label) {
        const std::string path = FDir.file(name);
        EXPECT_TRUE(testutils::writeFile(path, pdsenc::EncodeFile(image, label)));
        return QString::fromStdString(path);
    }

    QString writePattern(const std::string& name = "PIC00042.IMQ") {
        return writeImage(name, PatternImage(), kLabel);
    }

    QString writeBytes(const std::string& name, const pdsenc::Bytes& bytes) {
        const std::string path = FDir.file(name);
        EXPECT_TRUE(testutils::writeFile(path, bytes));
        return QString::fromStdString(path);
    }

    // The pattern's file with only its first `lines` line records.
    QString writeCut(const std::string& name, int lines) {
        pdsenc::FileParts parts = pdsenc::EncodeImage(PatternImage(), kLabel);
        parts.lines.resize(static_cast<std::size_t>(lines));
        return writeBytes(name, pdsenc::Serialize(parts));
    }

    std::unique_ptr<TFullResView> open(const QString& path) {
        return std::make_unique<TFullResView>(nullptr, path, &FBitmap);
    }

    QString folder() const { return QString::fromStdString(FDir.path().string()); }

    const std::vector<std::string> kLabel = {"PDS_VERSION_ID = PDS3", "PRODUCT_ID = \"PIC00042\"",
                                             "NOTE = \"caf\xE9\""};

    testutils::TempDir FDir;
    QImage FBitmap = MakeImageBitmap();
    std::unique_ptr<TRegIniFile> FIni;
    TRegIniFile* FSavedRegIni = nullptr;
};

// Whether `top` (or one of its children) is what shows at `at` in `form`.
inline bool ShowsAt(QWidget* form, QWidget* top, QPoint at) {
    QWidget* seen = form->childAt(at);
    return seen == top || (seen != nullptr && top->isAncestorOf(seen));
}

}  // namespace viewer_testing
