// ASCII upper case of stored text, and the label beside a data file found
// through the folder listing every part of ORN shares.
#include "localrules.h"

#include <system_error>

#include "asciitext.h"
#include "folderlisting.h"
#include "pathbytes.h"

namespace catalog {

namespace fs = std::filesystem;

// Provides the catalog's upper-casing rules and reads a file's current stamp from disk. stampOf()
// takes the size and time of the data file, then asks FolderLabels for the label beside it and
// adds that label's time. FolderLabels remembers each folder's listing, so a label added later
// stays unseen until the object is replaced.
QString asciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return out;
}

QString foldCase(const QString& text) {
    return text.toUpper();
}

// A bare file name has no parent path, so its folder is taken as "."; an empty path comes back
// when no label matches.
fs::path FolderLabels::of(const fs::path& dataFile) {
    fs::path folder = dataFile.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const Labels& labels = list(folder);
    const auto found = labels.find(labelNameBeside(dataFile.filename().string()));
    return found == labels.end() ? fs::path() : found->second;
}

const FolderLabels::Labels& FolderLabels::list(const fs::path& folder) {
    const auto known = m_folders.find(folder.native());
    if (known != m_folders.end()) {
        return known->second;
    }
    // Stored before the listing is read, so a folder without labels is remembered too. References
    // into an unordered_map survive later insertions, which keeps the returned one valid.
    Labels& labels = m_folders[folder.native()];
    const FolderListing listing = listFolder(folder);
    for (const std::string& file : listing.files) {
        std::string name = asciiUpperCopy(file);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".LBL") == 0) {
            labels.emplace(std::move(name),
                           folder / file);  // the first in the folder's order wins
        }
    }
    return labels;
}

// Empty when the path is no regular file or its size or time cannot be read.
std::optional<FileStamp> stampOf(const QString& path, FolderLabels& labels) {
    std::error_code ec;
    const fs::path p = fs::path(PathBytesOfText(path.toStdU16String()));
    if (!fs::is_regular_file(p, ec)) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.size = std::int64_t(fs::file_size(p, ec));
    if (ec) {
        return std::nullopt;
    }
    stamp.modified = std::int64_t(fs::last_write_time(p, ec).time_since_epoch().count());
    if (ec) {
        return std::nullopt;
    }
    const fs::path label = labels.of(p);
    // A .LBL file finds itself as its own label; its time is then not stored a second time. A
    // label whose time cannot be read leaves labelModified at its default.
    if (!label.empty() && label != p) {
        const auto labelTime = fs::last_write_time(label, ec);
        if (!ec) {
            stamp.labelModified = std::int64_t(labelTime.time_since_epoch().count());
        }
    }
    return stamp;
}

}  // namespace catalog
