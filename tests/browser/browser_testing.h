// Helpers of the browser tests: image files made by the encoder, a folder to
// browse, and a browser window built in it with fresh settings and every
// message box recorded.
#pragma once

#include "mainform.h"
#include "panels.h"
#include "pdsencoder.h"
#include "pdsimage.h"
#include "testimages.h"
#include "testutils.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace browser_testing {

// The window's client area as designed (below the menu bar): 688 x 468.
constexpr int kDesignedClientWidth = 688;
constexpr int kDesignedClientHeight = 468;
// The grid's panel as designed: 493 x 468, scroll bar at 477, 4 columns.
constexpr int kDesignedGridWidth = 493;
constexpr int kDesignedGridHeight = 468;
// The left column and the splitter beside the grid.
constexpr int kLeftColumnWidth = 193 + 2;

// An image whose neighbouring pixels all differ, so that a sampled pixel can
// be traced to its source and any averaging shows.
inline pdsenc::Image PositionImage(int salt) {
    pdsenc::Image image;
    for (int y = 0; y < pdsenc::kHeight; ++y) {
        for (int x = 0; x < pdsenc::kWidth; ++x) {
            image.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 13 + salt);
        }
    }
    return image;
}

// The file of a flat image at level, with a label naming it.
inline const pdsenc::Bytes& FlatFile(std::uint8_t level) {
    static std::map<int, pdsenc::Bytes> files;
    auto& bytes = files[level];
    if (bytes.empty()) {
        bytes = pdsenc::EncodeFile(pdsenc::FlatImage(level),
                                   {"PRODUCT_ID = FLAT" + std::to_string(level)});
    }
    return bytes;
}

// A folder to browse; the process's current directory while it lives, so
// that a browser window built meanwhile starts there.
class BrowseFolder {
public:
    BrowseFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(path()); }
    ~BrowseFolder() { QDir::setCurrent(m_previous); }

    QString path() const { return QString::fromStdString(FDir.path().string()); }
    QString file(const QString& name) const { return path() + u'/' + name; }

    void write(const QString& name, const pdsenc::Bytes& bytes) const {
        ASSERT_TRUE(testutils::writeFile(file(name).toStdString(), bytes));
    }
    // An image file showing a flat grey level.
    void image(const QString& name, std::uint8_t level = 128) const {
        write(name, FlatFile(level));
    }
    void mkdir(const QString& name) const { ASSERT_TRUE(QDir(path()).mkpath(name)); }
    void remove(const QString& name) const { ASSERT_TRUE(QFile::remove(file(name))); }

private:
    testutils::TempDir FDir;
    QString m_previous;
};

// The settings file of the program, removed so that the next start is a
// first run.
inline void ForgetSettings() {
    OpenSettings(QStringLiteral("OrvanelView"));
    QFile::remove(RegIni->FileName());
    OpenSettings(QStringLiteral("OrvanelView"));
}

// Resizes the window so that the area below its menu bar is w x h.
inline void SetClientSize(TOrvanelPreview& form, int w, int h) {
    form.resize(w, h + form.menuBar()->height());
}

// Resizes the window so that the grid's panel is w x h: the status line under
// it and the left column beside it keep their own sizes.
inline void SetGridSize(TOrvanelPreview& form, int w, int h) {
    const int below = form.controls().GridColumn->height() - form.controls().ThumbPanel->height();
    SetClientSize(form, kLeftColumnWidth + w, h + below);
}

// A browser window built in a folder of its own, on a first run; message
// boxes are recorded.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetSettings(); }

    // Builds the window (in folder's directory) with the grid's panel at its
    // designed size, on the screen, so that repaints happen at once.
    TOrvanelPreview& open() {
        FForm = std::make_unique<TOrvanelPreview>();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        SetGridSize(*FForm, kDesignedGridWidth, kDesignedGridHeight);
        return *FForm;
    }
    void close() { FForm.reset(); }

    std::vector<QString> paths() const {
        std::vector<QString> result;
        for (int i = 0; i < FForm->list().count(); ++i) {
            result.push_back(FForm->list().at(i)->Path);
        }
        return result;
    }

    BrowseFolder folder;
    MessageBoxRecorder boxes;
    std::unique_ptr<TOrvanelPreview> FForm;
};

}  // namespace browser_testing
