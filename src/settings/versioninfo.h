// Reading a program's version block (see versionblock.h for its format).
#pragma once

#include <QString>
#include <QtGlobal>

// Looks up the string valueName of the version block in the file fileName,
// under the first entry of its translation table. Returns the value's whole
// length, or 0 when the file has no valid block, no translation table or no
// such value; then the buffer is left alone. A buffer of size bytes (size at
// least 1) receives at most size - 1 characters and is always terminated.
// packed, when given, receives the value packed as a version number: up to
// four "."- or ","-separated parts read like scanf's %i, the low 8 bits of
// each, the first part in the highest byte (0 when nothing is found).
int GetVersionInfoString(const char* fileName, const char* valueName, char* buffer = nullptr,
                         unsigned size = 0, quint32* packed = nullptr);

// The "FileVersion" of the running program's own file ("1.0.0.104"), or an
// empty text when it carries no version block.
QString GetAppVersion();
