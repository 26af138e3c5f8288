// Helpers of the converter tests: running the built orn-convert, writing
// compressed files with the test encoder, and what the decoder itself makes
// of a file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "pdsencoder.h"
#include "testimages.h"
#include "pdsreader.h"
#include "bytefields.h"
#include "testutils.h"
#include "unprivileged.h"

namespace converttest {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

constexpr int kRunTimeoutMs = 120000;
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

using testutils::Le16;
using testutils::Le32;

inline QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

using testutils::UnprivilegedPrefix;

// Runs orn-convert with `args` in `workDir`; as an unprivileged user when asked.
inline RunResult runConvert(const QStringList& args, const fs::path& workDir = {},
                            bool unprivileged = false) {
    QStringList command;
    if (unprivileged) {
        bool possible = false;
        command = UnprivilegedPrefix(&possible);
    }
    command << QString::fromStdString(testutils::binDir() + "/orn-convert");
    command << args;
    QProcess process;
    if (!workDir.empty()) {
        process.setWorkingDirectory(qs(workDir));
    }
    process.start(command.takeFirst(), command);
    RunResult result;
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

inline std::vector<std::string> Label(const std::string& name) {
    return pdsenc::SampleLabel(name, 24);
}

inline void WriteBytes(const fs::path& path, const pdsenc::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(testutils::writeFile(path.string(), bytes)) << path;
}

// A valid file of a planet-like image, different for every variant.
inline void WritePlanet(const fs::path& path, std::uint64_t variant) {
    WriteBytes(path,
               pdsenc::EncodeFile(pdsenc::PlanetImage(variant), Label(path.filename().string())));
}

// What the decoder makes of a file in a fresh black frame.
inline Pixels DecodeFresh(const fs::path& path, std::string* label = nullptr) {
    Pixels frame(std::size_t(kImageWidth) * kImageHeight, 0);
    PdsDecoder decoder;
    decoder.LoadPdsImage(path, RowTarget{frame.data(), kImageWidth, kImageHeight, kImageWidth});
    if (label != nullptr) {
        *label = decoder.LabelText();
    }
    return frame;
}

// The grey levels of an image file, read back with Qt's own readers.
inline Pixels ReadGrey(const fs::path& path) {
    const QImage image = QImage(qs(path)).convertToFormat(QImage::Format_Grayscale8);
    if (image.width() != kImageWidth || image.height() != kImageHeight) {
        return {};
    }
    Pixels pixels;
    pixels.reserve(std::size_t(kImageWidth) * kImageHeight);
    for (int y = 0; y < kImageHeight; ++y) {
        pixels.insert(pixels.end(), image.constScanLine(y), image.constScanLine(y) + kImageWidth);
    }
    return pixels;
}

// Every regular file below `dir`, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const fs::path& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), dir).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string JoinedLabel(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

}  // namespace converttest
