// The program's one settings store: a section/value store over QSettings in
// which every value is kept as a string.
//
// Where the settings live: on Windows the registry key
// HKEY_CURRENT_USER\SOFTWARE\<key>; elsewhere the INI file <key>.ini in the
// user's configuration folder (QStandardPaths::GenericConfigLocation, so
// $XDG_CONFIG_HOME moves it; ~/.config/OrvanelView.ini by default).
#pragma once

#include <QSettings>
#include <QString>

class TRegIniFile {
public:
    // path is a registry path below HKEY_CURRENT_USER, such as
    // "SOFTWARE\\OrvanelView"; its last component names the INI file.
    // The key (or the empty file) is created when it does not exist yet; a
    // store that cannot be created or read simply gives the defaults.
    explicit TRegIniFile(const QString& path);
    TRegIniFile(const TRegIniFile&) = delete;
    TRegIniFile& operator=(const TRegIniFile&) = delete;

    // The INI file, or the registry key on Windows.
    QString FileName() const;

    // Reads give def when the section or value is absent and create nothing.
    QString ReadString(const QString& section, const QString& ident, const QString& def);
    // def also when the stored text is not a whole 32-bit signed number.
    int ReadInteger(const QString& section, const QString& ident, int def);
    // An integer read with default 1 or 0; true when the number is not 0.
    bool ReadBool(const QString& section, const QString& ident, bool def);

    // Every value is written as a string (integers in signed decimal,
    // booleans as "1" and "0") and reaches the disk before the call returns.
    // A store that cannot be written (a read-only file or folder, a
    // directory in the file's place) says so once, in a message box naming
    // where the settings live; the program goes on without them.
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);

private:
    QString keyFor(const QString& section, const QString& ident) const;
    void checkWritten();

    QSettings FSettings;
    bool FToldUnwritable = false;
};

// The settings object of the run: null until OpenSettings, then never released.
extern TRegIniFile* RegIni;

// Creates RegIni on "SOFTWARE\\" + key (the program passes "OrvanelView").
void OpenSettings(const QString& key);
