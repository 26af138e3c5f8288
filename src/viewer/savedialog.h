// The viewer's save dialog, with a seam through which tests answer instead of
// a person.
//
//     ScopedSaveDialogHook hook([&](const SaveDialogRequest& r) {
//         seen = r;                                   // title, filter, proposed name ...
//         return std::optional<QString>(dir + "/out");  // or std::nullopt to cancel
//     });
//
// An answer without an extension gets the default extension, as the dialog
// itself adds it.
#pragma once

#include "scopedhook.h"

#include <QFileDialog>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What the dialog is asked to show.
struct SaveDialogRequest {
    QString title;
    QString filter;         // one entry, as "Description (*.ext)"
    QString defaultSuffix;  // without the dot
    QString fileName;       // the proposed name, folder included
    bool overwritePrompt = false;
    bool pathMustExist = false;
    bool enableSizing = false;
};

// The name the user confirmed, or nothing when the dialog was cancelled.
using SaveDialogHook = std::function<std::optional<QString>(const SaveDialogRequest&)>;

// Installs hook (null = the real dialog) and returns the previous one.
SaveDialogHook SetSaveDialogHook(SaveDialogHook hook);

// Installs a hook for its lifetime and puts the previous one back.
using ScopedSaveDialogHook = ScopedHook<SaveDialogHook, SetSaveDialogHook>;

// The widget file dialog the viewer's save dialogs show. It keeps no history
// of its own in the settings folder; when the path must exist it refuses a
// name in a missing folder, saying so, and stays open; the name confirmed is
// completed (completedName) before the overwrite question, so that the
// question is asked about the file that will be written.
class ViewerFileDialog : public QFileDialog {
public:
    ViewerFileDialog(QWidget* owner, const QString& title, bool pathMustExist);

    // Proposes `fileName` (folder included); a name in a missing folder is
    // kept whole, beside the nearest folder that exists.
    void proposeName(const QString& fileName);
    void accept() override;

protected:
    // The typed name as it will be written: "name." is name with the
    // default extension.
    virtual QString completedName(const QString& typed) const;

private:
    bool m_pathMustExist;
};

// A save dialog configured once and shown on demand (Execute), modal to its
// owner.
class SaveDialog {
public:
    explicit SaveDialog(QWidget* owner) : m_owner(owner) {}

    QString Title;
    QString Filter;
    QString DefaultExt;
    bool OverwritePrompt = false;
    bool PathMustExist = false;
    bool EnableSizing = false;
    // Set before Execute to propose a name; holds the confirmed name after it.
    QString FileName;

    // Shows the dialog; true when the user confirmed a name.
    bool Execute();

private:
    QWidget* m_owner;
};
