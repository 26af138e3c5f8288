// Opening a document or a web address with the desktop's handler.
//
// The target is never given to a shell: a path goes to QDesktopServices as
// QUrl::fromLocalFile, a web address as QUrl. Failures are shown, under the
// caption "Error", as "As error occurred whilst trying to start <target>.\n
// The error message is '<text>'." with the text for the result code below.
//
// Test seam: a shell-open hook answers instead of the desktop, with a result
// code, so nothing is really opened:
//
//     std::vector<QUrl> opened;
//     ScopedShellOpenHook shell([&](const QUrl& url) {
//         opened.push_back(url);
//         return kShellOpened;  // or a failure code, e.g. kShellNoAssociation
//     });
#pragma once

#include "scopedhook.h"

#include <QString>
#include <QUrl>

#include <functional>

// Result codes of an open: above 32 means opened; the others are failures.
constexpr int kShellOutOfResources = 0;
constexpr int kShellFileNotFound = 2;
constexpr int kShellPathNotFound = 3;
constexpr int kShellNoAssociation = 31;
constexpr int kShellLastFailure = 32;
constexpr int kShellOpened = 33;

// Hands url to the desktop and returns the result code. The default asks
// QDesktopServices::openUrl: kShellOpened, or kShellNoAssociation when
// nothing would open it. Missing files and folders are found before the hook
// is called (kShellFileNotFound, kShellPathNotFound).
using ShellOpenHook = std::function<int(const QUrl&)>;

// Installs hook (null = the desktop) and returns the previous one.
ShellOpenHook SetShellOpenHook(ShellOpenHook hook);

// Installs a hook for its lifetime and puts the previous one back.
using ScopedShellOpenHook = ScopedHook<ShellOpenHook, SetShellOpenHook>;

// Opens target (a document's path or a web address, such as the help file
// or an About link); a failure is reported only by its message box.
void ShellOpen(const QString& target);

// Opens target as ShellOpen does but shows nothing: returns the result code,
// for callers that have a way of their own when nothing opens it.
int TryShellOpen(const QString& target);

// The message box ShellOpen shows when opening target failed with `code`.
void ShowShellOpenFailure(const QString& target, int code);
