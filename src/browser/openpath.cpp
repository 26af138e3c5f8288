// Resolving paths to open.
#include "openpath.h"

#include "filescan.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Turns a requested path into a kind with the directory and file to open, and words the message
// for a path that cannot be opened. The path is made absolute, normalised as text, then looked up
// on disk; each outcome returns at once and leaves the fields it does not set at their defaults.
constexpr char kMissing[] = "%1 does not exist.";
constexpr char kNotOpenable[] = "%1 is neither a file nor a directory.";

QString directoryText(const fs::path& native) {
    return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(native.string())));
}

}  // namespace

OpenTarget ResolveOpenPath(const ImagePath& path) {
    OpenTarget target;
    if (path.isEmpty()) {
        return target;
    }
    std::error_code ec;
    fs::path whole = fs::absolute(path.native(), ec);
    if (ec) {
        target.kind = OpenKind::Missing;
        return target;
    }
    // Works on the text alone, so a symbolic link keeps its own name: /a/./b/../c becomes /a/c
    // without a look at the disk.
    whole = whole.lexically_normal();
    const fs::file_status status = fs::status(whole, ec);
    // status() follows links, so a link that leads to nothing counts as missing.
    if (!fs::exists(status)) {
        target.kind = OpenKind::Missing;
        return target;
    }
    if (fs::is_directory(status)) {
        target.kind = OpenKind::Directory;
        target.directory = directoryText(whole);
        return target;
    }
    if (!fs::is_regular_file(status)) {
        target.kind = OpenKind::NotOpenable;
        return target;
    }
    target.kind = OpenKind::File;
    target.directory = directoryText(whole.parent_path());
    // Built as a scan of that directory builds its entries' paths.
    const QByteArray dir = QFile::encodeName(IncludeTrailingSeparator(target.directory));
    // The name is appended as bytes and does not pass through QString, so a name that cannot be
    // decoded still leads to its file.
    target.file = ImagePath::FromNative(fs::path(dir.toStdString() + whole.filename().string()));
    return target;
}

QString OpenFailureText(OpenKind kind, const ImagePath& path) {
    const QString shown = QDir::toNativeSeparators(path.text());
    switch (kind) {
        case OpenKind::Missing:
            return QString::fromLatin1(kMissing).arg(shown);
        case OpenKind::NotOpenable:
            return QString::fromLatin1(kNotOpenable).arg(shown);
        case OpenKind::Nothing:
        case OpenKind::Directory:
        case OpenKind::File:
            break;
    }
    return QString();
}
