// The export dialog: the viewer's file dialog with the choice of values
// below its own controls, or the answer of a test's hook.
#include "exportdialog.h"

#include "savedialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <utility>

namespace {

// Asks for the name, format and values of an export and turns the answer into an ExportChoice.
// RunExportDialog takes the answer from the installed hook or, without one, from ExportFileDialog,
// then completes the name and derives the format in the same way for both. The hook sits in one
// slot shared by the whole program. A cancelled dialog and an empty name both end as nullopt.
constexpr char kValuesCaption[] = "&Values:";
constexpr char kStoredChoice[] = "As stored (DN, 8 or 16 bits)";
constexpr char kShownChoice[] = "As shown (8-bit grey, colours on screen)";

ExportDialogHook& exportDialogHook() {
    static ExportDialogHook hook;
    return hook;
}

// The index counts in the order of ExportFormats(), so a request's filters must keep that order.
// An index out of range, such as the -1 of filterIndex(), falls back to the first format.
ExportFormat formatOfFilter(int filter) {
    const auto& formats = ExportFormats();
    if (filter < 0 || filter >= static_cast<int>(formats.size())) {
        return formats.front().format;
    }
    return formats[static_cast<std::size_t>(filter)].format;
}

// Completes a typed name as the export will write it: with the extension of
// the filter selected, unless it names a format of its own.
class ExportFileDialog : public ViewerFileDialog {
public:
    ExportFileDialog(QWidget* owner, const ExportDialogRequest& request)
        : ViewerFileDialog(owner, request.title, true) {
        setNameFilters(request.filters);
        if (request.filter >= 0 && request.filter < request.filters.size()) {
            selectNameFilter(request.filters[request.filter]);
        }

        // QFileDialog's own widgets sit in a grid; the choice goes below them.
        FValues = new QComboBox(this);
        FValues->setObjectName(QLatin1String(kExportValuesBox));
        FValues->addItem(QString::fromLatin1(kStoredChoice));
        FValues->addItem(QString::fromLatin1(kShownChoice));
        FValues->setCurrentIndex(request.values == ExportValues::Shown ? 1 : 0);
        // The cast gives null when the dialog has no grid of its own; the box is then not laid
        // out.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            const int row = grid->rowCount();
            auto* caption = new QLabel(QString::fromLatin1(kValuesCaption), this);
            caption->setBuddy(FValues);
            grid->addWidget(caption, row, 0);
            grid->addWidget(FValues, row, 1, 1, grid->columnCount() - 1);
        }
        proposeName(request.fileName);
    }

    int filterIndex() const { return nameFilters().indexOf(selectedNameFilter()); }
    ExportValues values() const {
        return FValues->currentIndex() == 1 ? ExportValues::Shown : ExportValues::Stored;
    }

protected:
    // RunExportDialog completes the name once more, which changes nothing: "scan" becomes
    // "scan.png" here, and that already names a format.
    QString completedName(const QString& typed) const override {
        return CompleteExportName(typed, formatOfFilter(filterIndex()));
    }

private:
    QComboBox* FValues = nullptr;
};

std::optional<ExportDialogAnswer> runFileDialog(QWidget* owner,
                                                const ExportDialogRequest& request) {
    ExportFileDialog dialog(owner, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return ExportDialogAnswer{dialog.selectedFiles().first(), dialog.filterIndex(),
                              dialog.values()};
}

}  // namespace

// Handing back the previous hook lets the caller put it back later.
ExportDialogHook SetExportDialogHook(ExportDialogHook hook) {
    return std::exchange(exportDialogHook(), std::move(hook));
}

std::optional<ExportChoice> RunExportDialog(QWidget* owner, const ExportDialogRequest& request) {
    // Works on a copy, so a hook that installs another one while it runs does not destroy itself.
    const ExportDialogHook hook = exportDialogHook();
    const std::optional<ExportDialogAnswer> answer =
        hook ? hook(request) : runFileDialog(owner, request);
    if (!answer || answer->fileName.isEmpty()) {
        return std::nullopt;
    }
    const QString name = CompleteExportName(answer->fileName, formatOfFilter(answer->filter));
    // The name outranks the filter: "out.tif" typed under the PNG filter is written as TIFF.
    return ExportChoice{name, FormatOfName(name).value_or(formatOfFilter(answer->filter)),
                        answer->values};
}
