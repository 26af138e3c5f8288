// ASCII upper case and the label beside a data file, as the catalog does them.
#include "localrules.h"

#include <system_error>

namespace catalog {

namespace fs = std::filesystem;

QString asciiUpper(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return out;
}

std::string asciiUpperName(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = char(c - ('a' - 'A'));
        }
    }
    return name;
}

fs::path FolderLabels::of(const fs::path& dataFile) {
    fs::path folder = dataFile.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (!m_listed || folder != m_folder) {
        list(folder);
    }
    const auto found = m_labels.find(asciiUpperName(dataFile.stem().string() + ".LBL"));
    return found == m_labels.end() ? fs::path() : found->second;
}

void FolderLabels::list(const fs::path& folder) {
    m_folder = folder;
    m_listed = true;
    m_labels.clear();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = asciiUpperName(it->path().filename().string());
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".LBL") == 0 &&
            m_labels.count(name) == 0 && it->is_regular_file(ec)) {
            m_labels.emplace(std::move(name), it->path());
        }
        ec.clear();
    }
}

std::optional<FileStamp> stampOf(const QString& path, FolderLabels& labels) {
    std::error_code ec;
    const fs::path p = fs::path(path.toStdString());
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
    if (!label.empty() && label != p) {
        const auto labelTime = fs::last_write_time(label, ec);
        if (!ec) {
            stamp.labelModified = std::int64_t(labelTime.time_since_epoch().count());
        }
    }
    return stamp;
}

}  // namespace catalog
