// Helpers of the dialog tests: a first-run settings store for every test.
#pragma once

#include "reginifile.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// QString in test failures as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace dialogs_testing {

constexpr char kSettingsKey[] = "OrvanelView";

// RegIni on the program's own key, in the test's private configuration
// folder, emptied first: every test starts as a first run.
class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenSettings(QLatin1String(kSettingsKey));
        QFile::remove(RegIni->FileName());
        OpenSettings(QLatin1String(kSettingsKey));
    }
};

}  // namespace dialogs_testing
