// Listing a directory for the browser: its ordinary files in the order the
// file system gives them, and the names that count as image files.
#pragma once

#include <QString>

#include <functional>

// The extension of a file name: from its last "." to its end, the dot
// included; empty when the name has no dot. The whole of ".imq" is its
// extension.
QString ExtractFileExt(const QString& name);

// True for ".imq" and ".ibg" extensions in any case.
bool IsImageFileName(const QString& name);

// dir with exactly one separator at its end ("/" stays "/").
QString IncludeTrailingSeparator(const QString& dir);

// Calls visit with the name of each ordinary file of dir, in directory
// order, unsorted. Directories, FIFOs, sockets, devices and broken links are
// passed over; names that start with a dot are listed. A directory that
// cannot be read lists nothing.
void ForEachOrdinaryFile(const QString& dir, const std::function<void(const QString& name)>& visit);
