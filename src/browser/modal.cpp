// The modal seam.
#include "modal.h"

#include <QDialog>
#include <QFileDialog>

#include <utility>

namespace {

// Runs a modal window or a folder chooser through a replaceable hook, and falls back to Qt's own
// loop or dialog while that hook is null. Each hook lives in a function-local static, which its
// setter swaps and its caller copies before use.
ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}

}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    return std::exchange(modalHook(), std::move(hook));
}

int ShowModal(QDialog& window) {
    // A copy, so that a hook may replace itself while it runs.
    const ModalHook hook = modalHook();
    return hook ? hook(window) : window.exec();
}

namespace {

FolderChooserHook& folderChooserHook() {
    static FolderChooserHook hook;
    return hook;
}

}  // namespace

FolderChooserHook SetFolderChooserHook(FolderChooserHook hook) {
    return std::exchange(folderChooserHook(), std::move(hook));
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    // Copied for the same reason as in ShowModal.
    const FolderChooserHook hook = folderChooserHook();
    if (hook) {
        return hook(parent, caption, start);
    }
    return QFileDialog::getExistingDirectory(parent, caption, start);
}
