// The modal seam.
#include "modal.h"

#include <QDialog>

#include <utility>

namespace {

ModalHook& modalHook() {
    static ModalHook hook;
    return hook;
}

}  // namespace

ModalHook SetModalHook(ModalHook hook) {
    return std::exchange(modalHook(), std::move(hook));
}

ScopedModalHook::ScopedModalHook(ModalHook hook) : FPrevious(SetModalHook(std::move(hook))) {}

ScopedModalHook::~ScopedModalHook() {
    SetModalHook(std::move(FPrevious));
}

int ShowModal(QDialog& window) {
    // A copy, so that a hook may replace itself while it runs.
    const ModalHook hook = modalHook();
    return hook ? hook(window) : window.exec();
}
