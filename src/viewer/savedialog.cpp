// The save dialog: a QFileDialog that also refuses a name in a folder that
// does not exist, or the answer of a test's hook.
#include "savedialog.h"

#include "messages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace {

constexpr char kMissingFolder[] = "The folder %1 does not exist.\nCheck the name and try again.";

SaveDialogHook& saveDialogHook() {
    static SaveDialogHook hook;
    return hook;
}

// QFileDialog accepts a name in a missing folder; when the path must exist,
// this one says so and stays open.
class ExistingFolderFileDialog : public QFileDialog {
public:
    ExistingFolderFileDialog(QWidget* owner, const QString& title, bool pathMustExist)
        : QFileDialog(owner, title), FPathMustExist(pathMustExist) {}

    void accept() override {
        const QStringList files = selectedFiles();
        if (FPathMustExist && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (!chosen.isDir() && !chosen.absoluteDir().exists()) {
                ShowError(QString::fromLatin1(kMissingFolder)
                              .arg(QDir::toNativeSeparators(chosen.absolutePath())),
                          windowTitle());
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool FPathMustExist;
};

std::optional<QString> runFileDialog(QWidget* owner, const SaveDialogRequest& request) {
    ExistingFolderFileDialog dialog(owner, request.title, request.pathMustExist);
    // Our own widget dialog: the folder check above is part of it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setSizeGripEnabled(request.enableSizing);
    const QFileInfo proposed(request.fileName);
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

// The dialog adds the default extension to a name that has none.
QString withDefaultSuffix(const QString& name, const QString& suffix) {
    if (suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) {
        return name;
    }
    return name + u'.' + suffix;
}

}  // namespace

SaveDialogHook SetSaveDialogHook(SaveDialogHook hook) {
    return std::exchange(saveDialogHook(), std::move(hook));
}

ScopedSaveDialogHook::ScopedSaveDialogHook(SaveDialogHook hook)
    : FPrevious(SetSaveDialogHook(std::move(hook))) {}

ScopedSaveDialogHook::~ScopedSaveDialogHook() {
    SetSaveDialogHook(std::move(FPrevious));
}

bool SaveDialog::Execute() {
    const SaveDialogRequest request{Title,           Filter,        DefaultExt,  FileName,
                                    OverwritePrompt, PathMustExist, EnableSizing};
    const SaveDialogHook hook = saveDialogHook();
    const std::optional<QString> answer = hook ? hook(request) : runFileDialog(FOwner, request);
    if (!answer || answer->isEmpty()) {
        return false;
    }
    FileName = withDefaultSuffix(*answer, DefaultExt);
    return true;
}
