// The files of one folder as ORN lists them: its ordinary files and
// sub-folders, which of the files are images, and the label beside each data
// file. The browser, the converter and the indexer all list folders through
// this; the file description finds a data file's label and the file a label
// names here too. No Qt here.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// One folder's entries, in the order the file system gives them.
struct FolderListing {
    // Ordinary files, links to them included, by name as the file system
    // holds it, byte for byte. Folders, FIFOs, sockets, devices and broken
    // links are left out; names that start with a dot are listed.
    std::vector<std::string> files;
    // Sub-folders, by name; folders reached through links are left out, so
    // that a walk down them always ends.
    std::vector<std::string> folders;
    // Why the folder could not be listed; clear when it was.
    std::error_code error;
};
FolderListing listFolder(const std::filesystem::path& folder);

// An image among a folder's file names, and the label beside it.
constexpr std::size_t kNoLabel = static_cast<std::size_t>(-1);
struct ListedImage {
    std::size_t name = 0;          // index of the image's name
    std::size_t label = kNoLabel;  // index of the label beside it, never the image itself
};
// Which names of one folder's files are listed as images: every name ending
// in .imq, .ibg or .img (any case), and every .lbl whose stem no such name
// shares (a detached label whose data lies elsewhere). A data file and its
// label are listed once, by the data file. Each image's label is the first
// name, in the order given, that is its stem with .LBL in any case.
std::vector<ListedImage> listImages(const std::vector<std::string>& names);
// The indices of the names listImages lists, in order.
std::vector<std::size_t> ImageNamesToList(const std::vector<std::string>& names);

// Natural name order, as a file manager lists a folder: runs of digits
// compare by their value (F2 before F10; with equal values, fewer leading
// zeros first), other bytes without regard to ASCII letter case; names that
// still tie are ordered by their bytes, so that the order is total and names
// that are not text keep a place of their own.
bool NaturalNameLess(const std::string& a, const std::string& b);

// The name, in upper case, of the label that belongs beside the file named
// `fileName`: its stem and .LBL.
std::string labelNameBeside(const std::string& fileName);

// The label file beside `dataFile` (labelNameBeside in any case, an ordinary
// file); empty when there is none.
std::filesystem::path SiblingLabel(const std::filesystem::path& dataFile);

// The file a detached label's pointer names: `name` as the label writes it,
// possibly with a directory list ("[DATA.C1234XX]F123.IMG") counted from the
// volume's root, looked up without regard to letter case beside the label and
// then from each folder above it. Empty when no such file exists.
std::filesystem::path ResolveLabelTarget(const std::filesystem::path& labelFile,
                                         const std::string& name);
