// Opening documents and web addresses with the desktop's handler.
#include "shellopen.h"

#include "messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// Opens a target by sorting it into local path or web address, checking that a local one exists,
// and passing the resulting URL to the hook or the desktop. Each step yields a numeric result
// code. TryShellOpen returns that code as it is, while ShellOpen turns a failing one into a
// message box, with its text looked up in the table here.
struct Failure {
    int code;
    const char* text;
};

constexpr Failure kFailures[] = {
    {0, "Out of system resources"},
    {2, "File could not be found"},
    {3, "Path could not be found"},
    {5, "Access denied"},
    {8, "There was not enough memory to complete the operation"},
    {11, "Invalid executable"},
    {26, "A sharing violation occurred"},
    {27, "The file name association is incomplete or invalid"},
    {28, "The DDE transaction could not be completed because the request timed out"},
    {29, "The DDE transaction failed"},
    {30,
     "The DDE transaction could not be completed because other DDE transactions were being "
     "processed"},
    {31, "There is no application associated with the given file name extension"},
    {32, "The specified dynamic-link library was not found"},
};

constexpr char kUnlistedFailure[] = "Error %d";
constexpr char kMessageStart[] = "As error occurred whilst trying to start ";
constexpr char kMessageMiddle[] = ".\nThe error message is '";
constexpr char kMessageEnd[] = "'.";
// A scheme of one letter is a drive ("C:\..."), not a web address.
constexpr int kShortestScheme = 2;

ShellOpenHook& shellOpenHook() {
    static ShellOpenHook hook;
    return hook;
}

int handOver(const QUrl& url) {
    const ShellOpenHook hook = shellOpenHook();
    if (hook) {
        return hook(url);
    }
    return QDesktopServices::openUrl(url) ? kShellOpened : kShellNoAssociation;
}

// A document must exist before it is handed over; what is missing decides
// the failure, as it does for the shell.
int openLocalFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        // The parent folder decides the code: for a missing "docs/help.pdf" it is 2 if "docs" is a
        // folder and 3 if it is not.
        return QFileInfo(info.absolutePath()).isDir() ? kShellFileNotFound : kShellPathNotFound;
    }
    return handOver(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// An absolute path is never parsed as a URL. Other text counts as a URL only with a scheme of two
// letters or more, so "readme.txt", which has none, is opened as a file relative to the current
// directory. A file URL is turned back into a path so that it gets the same existence check.
int openTarget(const QString& target) {
    if (!QDir::isAbsolutePath(target)) {
        const QUrl url(target, QUrl::StrictMode);
        if (url.isValid() && url.scheme().size() >= kShortestScheme) {
            return url.isLocalFile() ? openLocalFile(url.toLocalFile()) : handOver(url);
        }
    }
    return openLocalFile(target);
}

// Code 5 gives "Access denied"; a code missing from the table, such as 7, gives "Error 7".
QString failureText(int code) {
    for (const Failure& failure : kFailures) {
        if (failure.code == code) {
            return QLatin1String(failure.text);
        }
    }
    return FormatText(kUnlistedFailure, code);
}

}  // namespace

ShellOpenHook SetShellOpenHook(ShellOpenHook hook) {
    return std::exchange(shellOpenHook(), std::move(hook));
}

void ShellOpen(const QString& target) {
    const int result = openTarget(target);
    // Whatever a hook returns above 32 counts as opened, not just kShellOpened.
    if (result > kShellLastFailure) {
        return;
    }
    ShowShellOpenFailure(target, result);
}

int TryShellOpen(const QString& target) {
    return openTarget(target);
}

void ShowShellOpenFailure(const QString& target, int code) {
    // The target is joined in rather than formatted, so percent signs in it stay literal and
    // FormatText's length limit does not cut it.
    ShowErrorText(QLatin1String(kMessageStart) + target + QLatin1String(kMessageMiddle) +
                  failureText(code) + QLatin1String(kMessageEnd));
}
