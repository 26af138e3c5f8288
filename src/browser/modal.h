// Running the browser's modal windows (the viewer, Options, About).
//
// Test seam: a modal hook answers instead of the window's own loop and sees
// the window, already built, so that a test can inspect and close it:
//
//     ScopedModalHook modal([&](QDialog& window) { seen = window.windowTitle(); return 0; });
#pragma once

#include <functional>

class QDialog;

// Returns the result that QDialog::exec() would.
using ModalHook = std::function<int(QDialog&)>;

// Installs hook (null = exec()) and returns the previous one.
ModalHook SetModalHook(ModalHook hook);

class ScopedModalHook {
public:
    explicit ScopedModalHook(ModalHook hook);
    ~ScopedModalHook();
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

private:
    ModalHook FPrevious;
};

// Shows window modally and returns when it closes (or when the hook answers).
int ShowModal(QDialog& window);
