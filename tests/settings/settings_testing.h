// Helpers of the settings tests: a settings store of its own per test.
#pragma once

#include "reginifile.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// QString in test failures as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace settings_testing {

// A fresh settings store on a key of its own, in the test's private
// configuration folder; its file is removed afterwards.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        FKey = QStringLiteral("SOFTWARE\\OrnTest_%1_%2")
                   .arg(QString::fromLatin1(info->test_suite_name()),
                        QString::fromLatin1(info->name()))
                   .replace(u'/', u'_');
        FIni = std::make_unique<TRegIniFile>(FKey);
    }
    void TearDown() override {
        const QString file = FIni->FileName();
        FIni.reset();
        QFile::remove(file);
    }

    TRegIniFile& ini() { return *FIni; }

    // A second store on the same key: what a later run of the program sees.
    std::unique_ptr<TRegIniFile> reopen() { return std::make_unique<TRegIniFile>(FKey); }

    QByteArray fileBytes() const {
        QFile file(FIni->FileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFileBytes(const QByteArray& bytes) const {
        QFile file(FIni->FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QString FKey;
    std::unique_ptr<TRegIniFile> FIni;
};

}  // namespace settings_testing
