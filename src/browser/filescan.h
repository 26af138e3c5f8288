// Listing a directory for the browser: its ordinary files in the order the
// file system gives them (which of them are images is ImageNamesToList's rule).
#pragma once

#include <QString>

#include <filesystem>
#include <functional>

// dir with exactly one separator at its end ("/" stays "/").
QString IncludeTrailingSeparator(const QString& dir);

// Calls visit with each ordinary file of dir, in directory order, unsorted:
// its name as text (as well as the locale allows) and its full path as the
// file system holds it, byte for byte, for opening it. Directories, FIFOs,
// sockets, devices and broken links are passed over; names that start with a
// dot are listed, and so are names that are not valid in the locale's
// encoding. A directory that cannot be read lists nothing.
void ForEachOrdinaryFile(
    const QString& dir,
    const std::function<void(const QString& name, const std::filesystem::path& path)>& visit);
