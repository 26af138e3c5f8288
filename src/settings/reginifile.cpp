// The settings store over QSettings: an INI file in the user's configuration
// folder, or the registry on Windows.
#include "reginifile.h"

#include "messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

#include <utility>

TRegIniFile* RegIni = nullptr;

namespace {

constexpr char kSoftwarePath[] = "SOFTWARE\\";
constexpr char kIniSuffix[] = ".ini";
// QSettings keeps the root group of an INI file under [General] (and writes a
// group of that name as [%General]); the section "General" is kept in the root
// group, so that the file shows it as [General].
constexpr char kIniRootSection[] = "General";
constexpr char kUnwritable[] =
    "The settings cannot be saved in %1.\nORN goes on, but will not remember its windows "
    "and options after this run.";
constexpr char kUnwritableCaption[] = "Settings";
constexpr char kTrue[] = "1";
constexpr char kFalse[] = "0";

#ifndef Q_OS_WIN
QString iniFileFor(const QString& path) {
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? path : parts.last();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name +
           QLatin1String(kIniSuffix);
}

// Opening the key creates it: an empty file (and its folder) on first use.
void createIfMissing(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.exists()) {
        return;
    }
    QDir().mkpath(info.absolutePath());
    QFile file(fileName);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}
#endif

}  // namespace

#ifdef Q_OS_WIN
TRegIniFile::TRegIniFile(const QString& path)
    : FSettings(QStringLiteral("HKEY_CURRENT_USER\\") + path, QSettings::NativeFormat) {}
#else
TRegIniFile::TRegIniFile(const QString& path) : FSettings(iniFileFor(path), QSettings::IniFormat) {
    createIfMissing(FSettings.fileName());
}
#endif

QString TRegIniFile::FileName() const {
    return FSettings.fileName();
}

QString TRegIniFile::keyFor(const QString& section, const QString& ident) const {
    if (FSettings.format() == QSettings::IniFormat && section == QLatin1String(kIniRootSection)) {
        return ident;
    }
    return section + u'/' + ident;
}

QString TRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def) {
    // Values are never cached: pick up what changed on disk since the last read.
    FSettings.sync();
    const QVariant value = FSettings.value(keyFor(section, ident));
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString();
        case QMetaType::QStringList:
            // An unquoted text with commas in a hand-edited file.
            return value.toStringList().join(u',');
        default:
            // Absent, or stored as something other than a text.
            return def;
    }
}

int TRegIniFile::ReadInteger(const QString& section, const QString& ident, int def) {
    bool ok = false;
    const int value = ReadString(section, ident, QString()).toInt(&ok, 10);
    return ok ? value : def;
}

bool TRegIniFile::ReadBool(const QString& section, const QString& ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    FSettings.setValue(keyFor(section, ident), value);
    FSettings.sync();
    checkWritten();
}

void TRegIniFile::checkWritten() {
    if (FSettings.status() != QSettings::AccessError || FToldUnwritable) {
        return;
    }
    FToldUnwritable = true;
    ShowError(QString::fromLatin1(kUnwritable).arg(QDir::toNativeSeparators(FileName())),
              QLatin1String(kUnwritableCaption));
}

void TRegIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TRegIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, QLatin1String(value ? kTrue : kFalse));
}

void OpenSettings(const QString& key) {
    delete std::exchange(RegIni, new TRegIniFile(QLatin1String(kSoftwarePath) + key));
}
