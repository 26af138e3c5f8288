// The viewer's export dialog: a save dialog that also chooses the format (by
// its filter, or by the extension typed) and whether the file holds the
// values as stored or as shown; with a seam through which tests answer
// instead of a person.
//
//     ScopedExportDialogHook hook([&](const ExportDialogRequest& r) {
//         seen = r;                                            // title, filters, proposed name ...
//         return std::optional<ExportDialogAnswer>({dir + "/out.tif", 0, ExportValues::Shown});
//     });
//
// The name answered is completed as the real dialog completes it
// (CompleteExportName with the answered filter).
#pragma once

#include "exportimage.h"
#include "scopedhook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

struct ExportDialogRequest {
    QString title;
    QStringList filters;  // one a format, in the order of ExportFormats()
    int filter = 0;       // the filter selected at first
    QString fileName;     // the proposed name, folder included, without extension
    ExportValues values = ExportValues::Stored;  // the choice at first
};

struct ExportDialogAnswer {
    QString fileName;  // as typed or chosen
    int filter = 0;    // the filter selected when it was confirmed
    ExportValues values = ExportValues::Stored;
};

// The answer, or nothing when the dialog was cancelled.
using ExportDialogHook =
    std::function<std::optional<ExportDialogAnswer>(const ExportDialogRequest&)>;

// Installs hook (null = the real dialog) and returns the previous one.
ExportDialogHook SetExportDialogHook(ExportDialogHook hook);
using ScopedExportDialogHook = ScopedHook<ExportDialogHook, SetExportDialogHook>;

// What was chosen, its name completed and its format decided.
struct ExportChoice {
    QString fileName;
    ExportFormat format = ExportFormat::Png;
    ExportValues values = ExportValues::Stored;
};

// Shows the dialog (or asks the hook), modal to `owner`. The real dialog asks
// before replacing a file and refuses a name in a missing folder.
std::optional<ExportChoice> RunExportDialog(QWidget* owner, const ExportDialogRequest& request);

// The object name of the stored/shown choice in the real dialog.
inline constexpr char kExportValuesBox[] = "exportValues";
