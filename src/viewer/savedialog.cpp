// The save dialog: a QFileDialog that also refuses a name in a folder that
// does not exist, or the answer of a test's hook.
#include "savedialog.h"

#include "messages.h"
#include "pathtext.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>

#include <utility>

namespace {

constexpr char kMissingFolder[] = "The folder %1 does not exist.\nCheck the name and try again.";

// Where QFileDialog's own history would be kept: a folder that cannot be
// made, so that it is never written (ORN writes only its own settings).
constexpr char kNoDialogHistory[] = "/dev/null/orn";

// The object name of QFileDialog's own file name box.
constexpr char kFileNameEdit[] = "fileNameEdit";

SaveDialogHook& saveDialogHook() {
    static SaveDialogHook hook;
    return hook;
}

// QFileDialog keeps a history of its own in the user's settings folder, in a
// file of Qt's, unless told to keep it nowhere.
void keepNoDialogHistory() {
#ifndef Q_OS_WIN
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, QLatin1String(kNoDialogHistory));
    }
#endif
}

// The owner, once the history is sent nowhere: before QFileDialog is made.
QWidget* withoutDialogHistory(QWidget* owner) {
    keepNoDialogHistory();
    return owner;
}

std::optional<QString> runFileDialog(QWidget* owner, const SaveDialogRequest& request) {
    ViewerFileDialog dialog(owner, request.title, request.pathMustExist);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setSizeGripEnabled(request.enableSizing);
    dialog.proposeName(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

// The dialog adds the default extension to a name that has none; a name
// that ends in a dot has none either.
QString withDefaultSuffix(const QString& name, const QString& suffix) {
    if (suffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) {
        return name;
    }
    return withoutTrailingDots(name) + u'.' + suffix;
}

}  // namespace

ViewerFileDialog::ViewerFileDialog(QWidget* owner, const QString& title, bool pathMustExist)
    : QFileDialog(withoutDialogHistory(owner), title), m_pathMustExist(pathMustExist) {
    // Our own widget dialog: the folder check below is part of it.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void ViewerFileDialog::proposeName(const QString& fileName) {
    const QFileInfo proposed(fileName);
    if (proposed.absoluteDir().exists()) {
        setDirectory(proposed.absolutePath());
        selectFile(proposed.fileName());
    } else {
        // The name keeps its missing folder, whole, and is refused on
        // confirming; the dialog shows the nearest folder that exists
        // rather than falling back to some other one.
        setDirectory(nearestExistingFolder(proposed.absolutePath()));
        if (auto* edit = findChild<QLineEdit*>(QLatin1String(kFileNameEdit))) {
            edit->setText(QDir::toNativeSeparators(proposed.absoluteFilePath()));
        }
    }
}

QString ViewerFileDialog::completedName(const QString& typed) const {
    // "name." means "name" with the default extension, not a name that ends
    // in a dot.
    if (typed.endsWith(u'.') && !defaultSuffix().isEmpty()) {
        return withoutTrailingDots(typed) + u'.' + defaultSuffix();
    }
    return typed;
}

void ViewerFileDialog::accept() {
    if (auto* edit = findChild<QLineEdit*>(QLatin1String(kFileNameEdit))) {
        const QString typed = edit->text();
        const QString completed = completedName(typed);
        if (!typed.isEmpty() && completed != typed) {
            edit->setText(completed);
        }
    }
    const QStringList files = selectedFiles();
    if (m_pathMustExist && !files.isEmpty()) {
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

SaveDialogHook SetSaveDialogHook(SaveDialogHook hook) {
    return std::exchange(saveDialogHook(), std::move(hook));
}

bool SaveDialog::Execute() {
    const SaveDialogRequest request{Title,           Filter,        DefaultExt,  FileName,
                                    OverwritePrompt, PathMustExist, EnableSizing};
    const SaveDialogHook hook = saveDialogHook();
    const std::optional<QString> answer = hook ? hook(request) : runFileDialog(m_owner, request);
    if (!answer || answer->isEmpty()) {
        return false;
    }
    FileName = withDefaultSuffix(*answer, DefaultExt);
    return true;
}
