// Small rules of the catalog: the upper case of paths (as both back ends'
// upper() does it) and of label values, and the label (.LBL) beside a data file, found by
// listing its folder once for all the matches of a page that lie in it.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "catalog.h"

namespace catalog {

// Upper case as both back ends' upper() does it for paths: ASCII letters only.
QString asciiUpper(const QString& text);

// Label values as comparisons see them: in Unicode upper case, so that "any
// case" holds for every letter (café, CAFÉ).
QString foldCase(const QString& text);

// The labels beside data files, found as SiblingLabel finds one (the first
// entry in the folder's order whose name, in upper case, is the data file's
// stem with .LBL, and that is a regular file). Each folder is listed once,
// the first time it is asked about: a page's matches may lie in several
// folders, taken in turns, and each is listed once for the page rather than
// once for each match or each turn.
class FolderLabels {
public:
    std::filesystem::path of(const std::filesystem::path& dataFile);
    // Folders listed so far.
    std::size_t listings() const { return m_folders.size(); }

private:
    using Labels = std::unordered_map<std::string, std::filesystem::path>;
    const Labels& list(const std::filesystem::path& folder);

    std::unordered_map<std::string, Labels> m_folders;
};

// The stamp of the file at `path` now, its label found through `labels`.
std::optional<FileStamp> stampOf(const QString& path, FolderLabels& labels);

}  // namespace catalog
