// Running the browser's modal windows (the viewer, Options, About, Index)
// and its folder chooser.
//
// Test seams: a modal hook answers instead of the window's own loop and sees
// the window, already built, so that a test can inspect and close it:
//
//     ScopedModalHook modal([&](QDialog& window) { seen = window.windowTitle(); return 0; });
//
// and a folder chooser hook answers instead of the platform's folder dialog:
//
//     ScopedFolderChooserHook choose([&](QWidget*, const QString&, const QString&) { return dir;
//     });
#pragma once

#include "scopedhook.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Returns the result that QDialog::exec() would.
using ModalHook = std::function<int(QDialog&)>;

// Installs hook (null = exec()) and returns the previous one.
ModalHook SetModalHook(ModalHook hook);

using ScopedModalHook = ScopedHook<ModalHook, SetModalHook>;

// Shows window modally and returns when it closes (or when the hook answers).
int ShowModal(QDialog& window);

// Returns the folder chosen, or "" when the choice was cancelled.
using FolderChooserHook =
    std::function<QString(QWidget* parent, const QString& caption, const QString& start)>;

// Installs hook (null = the platform's folder dialog) and returns the previous one.
FolderChooserHook SetFolderChooserHook(FolderChooserHook hook);
using ScopedFolderChooserHook = ScopedHook<FolderChooserHook, SetFolderChooserHook>;

// Asks for an existing folder, starting at start, under caption.
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start);
