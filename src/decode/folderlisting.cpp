// Listing a folder's files, the label beside a data file, the file a label names.
#include "folderlisting.h"

#include <algorithm>

#include "asciitext.h"

namespace {

namespace fs = std::filesystem;

// Folders above a detached label searched for the data file.
constexpr int kMaxVolumeDepth = 8;
constexpr char kLabelExtension[] = ".LBL";

bool isImageExtension(const std::string& upperExtension) {
    return upperExtension == ".IMQ" || upperExtension == ".IBG" || upperExtension == ".IMG";
}

// A name's extension from its last dot, and what stands before it, in upper
// case; a name without a dot is all stem.
std::string upperExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : asciiUpperCopy(name.substr(dot));
}

std::string upperStem(const std::string& name) {
    const auto dot = name.rfind('.');
    return asciiUpperCopy(dot == std::string::npos ? name : name.substr(0, dot));
}

// The entry of `dir` named `name` without regard to letter case; empty if none.
std::filesystem::path findNoCase(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exact = dir / name;
    if (std::filesystem::exists(exact, ec)) {
        return exact;
    }
    const std::string wanted = asciiUpperCopy(name);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (asciiUpperCopy(it->path().filename().string()) == wanted) {
            return it->path();
        }
    }
    return {};
}

std::filesystem::path followNoCase(std::filesystem::path dir,
                                   const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        dir = findNoCase(dir, part);
        if (dir.empty()) {
            return {};
        }
    }
    return dir;
}

// "[DATA.C1234XX]F123.IMG" as its folder names and its file name.
std::vector<std::string> splitVolumePath(const std::string& name) {
    std::vector<std::string> parts;
    std::string rest = name;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close != std::string::npos) {
            std::string dirs = rest.substr(1, close - 1);
            rest = rest.substr(close + 1);
            std::size_t start = 0;
            while (start <= dirs.size()) {
                const auto dot = dirs.find('.', start);
                const std::string part =
                    dirs.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
                if (!part.empty()) {
                    parts.push_back(part);
                }
                if (dot == std::string::npos) {
                    break;
                }
                start = dot + 1;
            }
        }
    }
    // Names written with slashes are folders too.
    std::size_t start = 0;
    for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/', start)) {
        if (slash > start) {
            parts.push_back(rest.substr(start, slash - start));
        }
        start = slash + 1;
    }
    parts.push_back(rest.substr(start));
    return parts;
}

}  // namespace

FolderListing listFolder(const fs::path& folder) {
    FolderListing listing;
    fs::directory_iterator it(folder, listing.error);
    // An entry that cannot be read ends the listing as an error, never as its end.
    for (; !listing.error && it != fs::directory_iterator(); it.increment(listing.error)) {
        std::error_code typeError;
        // Most file systems tell the kind in the entry itself: only links and
        // entries of unknown kind cost a look at the file.
        if (it->is_regular_file(typeError)) {
            listing.files.push_back(it->path().filename().string());
        } else if (!it->is_symlink(typeError) && it->is_directory(typeError)) {
            listing.folders.push_back(it->path().filename().string());
        }
    }
    return listing;
}

std::string labelNameBeside(const std::string& fileName) {
    return asciiUpperCopy(fs::path(fileName).stem().string() + kLabelExtension);
}

std::vector<ListedImage> listImages(const std::vector<std::string>& names) {
    std::vector<std::string> dataStems;
    for (const std::string& name : names) {
        if (isImageExtension(upperExtension(name))) {
            dataStems.push_back(upperStem(name));
        }
    }
    std::sort(dataStems.begin(), dataStems.end());
    // The labels by upper-case name; the first of a name in the given order.
    std::vector<std::pair<std::string, std::size_t>> labels;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (asciiUpperCopy(fs::path(names[i]).extension().string()) == kLabelExtension) {
            labels.emplace_back(asciiUpperCopy(names[i]), i);
        }
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto labelNamed = [&labels](const std::string& name) {
        const auto found = std::lower_bound(
            labels.begin(), labels.end(), name,
            [](const auto& entry, const std::string& key) { return entry.first < key; });
        return found != labels.end() && found->first == name ? found->second : kNoLabel;
    };
    std::vector<ListedImage> listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string ext = upperExtension(names[i]);
        if (isImageExtension(ext) ||
            (ext == kLabelExtension &&
             !std::binary_search(dataStems.begin(), dataStems.end(), upperStem(names[i])))) {
            ListedImage image;
            image.name = i;
            const std::size_t label = labelNamed(labelNameBeside(names[i]));
            image.label = label == i ? kNoLabel : label;
            listed.push_back(image);
        }
    }
    return listed;
}

std::vector<std::size_t> ImageNamesToList(const std::vector<std::string>& names) {
    std::vector<std::size_t> indices;
    for (const ListedImage& image : listImages(names)) {
        indices.push_back(image.name);
    }
    return indices;
}

fs::path SiblingLabel(const fs::path& dataFile) {
    fs::path dir = dataFile.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const std::string wanted = labelNameBeside(dataFile.filename().string());
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (asciiUpperCopy(it->path().filename().string()) == wanted && it->is_regular_file(ec)) {
            return it->path();
        }
    }
    return {};
}

std::filesystem::path ResolveLabelTarget(const std::filesystem::path& labelFile,
                                         const std::string& name) {
    if (name.empty()) {
        return {};
    }
    const std::vector<std::string> parts = splitVolumePath(name);
    std::filesystem::path dir = labelFile.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // Beside the label first, by its file name alone.
    if (std::filesystem::path beside = findNoCase(dir, parts.back()); !beside.empty()) {
        return beside;
    }
    // Then with its folders, from each folder above the label: the volume's
    // root is one of them.
    std::filesystem::path base = dir;
    for (int depth = 0; depth < kMaxVolumeDepth; ++depth) {
        if (std::filesystem::path found = followNoCase(base, parts); !found.empty()) {
            return found;
        }
        if (!base.has_parent_path() || base.parent_path() == base) {
            break;
        }
        base = base.parent_path();
    }
    return {};
}

namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

unsigned char upperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// -1, 0 or 1 as a sorts before, with or after b in natural order, ties of
// case and leading zeros left at 0.
int naturalCompare(const std::string& a, const std::string& b, int* zerosTie) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && isDigit(static_cast<unsigned char>(a[ei]))) {
                ++ei;
            }
            while (ej < b.size() && isDigit(static_cast<unsigned char>(b[ej]))) {
                ++ej;
            }
            std::size_t zi = i;
            std::size_t zj = j;
            while (zi + 1 < ei && a[zi] == '0') {
                ++zi;
            }
            while (zj + 1 < ej && b[zj] == '0') {
                ++zj;
            }
            // The value: more significant digits first, then digit by digit.
            if (ei - zi != ej - zj) {
                return ei - zi < ej - zj ? -1 : 1;
            }
            const int digits = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (digits != 0) {
                return digits < 0 ? -1 : 1;
            }
            if (*zerosTie == 0 && ei - i != ej - j) {
                *zerosTie = ei - i < ej - j ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        const unsigned char ua = upperAscii(ca);
        const unsigned char ub = upperAscii(cb);
        if (ua != ub) {
            return ua < ub ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}

}  // namespace

bool NaturalNameLess(const std::string& a, const std::string& b) {
    int zerosTie = 0;
    const int order = naturalCompare(a, b, &zerosTie);
    if (order != 0) {
        return order < 0;
    }
    if (zerosTie != 0) {
        return zerosTie < 0;
    }
    return a < b;
}
