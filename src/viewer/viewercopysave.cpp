// The viewer's copy, save and export: the image or the label text to the
// clipboard, the picture shown as a bitmap, and the frame's values with its
// label as PNG, TIFF or FITS. A written file is named after the shown one, cut
// at its last dot, in the settings' output folder or else beside the file.
#include "tfullresview.h"

#include "bmpfile.h"
#include "exportdialog.h"
#include "exportimage.h"
#include "greypalette.h"
#include "imagecontrol.h"
#include "pathtext.h"
#include "pdsimage.h"
#include "savedialog.h"
#include "utils.h"
#include "viewerlayout.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextCursor>

namespace {

constexpr char kCopyCaption[] = "Copy";
constexpr char kImageCopied[] = "The Image has been placed on the clipboard.";
constexpr char kSelectionCopied[] = "The selected text has been placed on the clipboard.";
constexpr char kWholeTextCopied[] = "The whole text has been placed on the clipboard.";

constexpr char kSettingsGeneral[] = "General";
constexpr char kOutputDir[] = "OutputDir";
constexpr char kSaveFailed[] = "The image could not be saved as %1.\n%2";

constexpr char kExportTitle[] = "Export";
constexpr char kExportFailed[] = "The image could not be exported as %1.\n%2";

// Line ends of the label as the clipboard gets it.
constexpr char kCrLf[] = "\r\n";

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Everything up to and including the last separator; the name after it.
QString extractFilePath(const QString& path) {
    return path.left(path.lastIndexOf(QDir::separator()) + 1);
}

QString extractFileName(const QString& path) {
    return path.mid(path.lastIndexOf(QDir::separator()) + 1);
}

}  // namespace

void TFullResView::CopyClick() {
    StopCycleClick();
    switch (FControls->Tabs->currentIndex()) {
        case kImageTab: {
            // The file's plain grey pixels, whatever the screen shows,
            // decoded afresh on black.
            QImage copied;
            if (DecodeOnBlack(FFile, FSourceBitmap).state.condition != FileCondition::Unreadable) {
                copied = FSourceBitmap->copy();
            } else {
                // Gone since the viewer opened: its pixels as shown, in grey.
                copied = FControls->Image->Picture().copy();
                copied.setColorTable(MakeGreyPalette());
            }
            QGuiApplication::clipboard()->setImage(copied);
            ShowInfo(kImageCopied, kCopyCaption);
            break;
        }
        case kLabelTab: {
            const QPlainTextEdit* label = FControls->LabelView;
            const QTextCursor cursor = label->textCursor();
            const bool selected = cursor.hasSelection();
            QString copied = selected ? cursor.selectedText() : label->toPlainText();
            copied.replace(QChar::ParagraphSeparator, u'\n').replace(u'\n', text(kCrLf));
            QGuiApplication::clipboard()->setText(copied);
            ShowInfo(selected ? kSelectionCopied : kWholeTextCopied, kCopyCaption);
            break;
        }
        default:
            break;
    }
}

// The settings' output folder, or else the shown file's own; with a
// separator at its end.
QString TFullResView::outputFolder() const {
    QString folder = RegIni->ReadString(text(kSettingsGeneral), text(kOutputDir), QString());
    if (folder.isEmpty()) {
        folder = extractFilePath(FFile.text());
    }
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    return folder;
}

void TFullResView::SaveFileClick() {
    StopCycleClick();
    SaveDialog* dialog = FControls->SaveDlg;
    dialog->FileName = outputFolder() + withoutExtension(extractFileName(FFile.text()));
    if (!dialog->Execute()) {
        return;
    }
    // Through QSaveFile: a failed write leaves an earlier file as it was.
    QString error;
    if (!WriteIndexedBmp(FControls->Image->Picture(), dialog->FileName, &error)) {
        ShowError(text(kSaveFailed).arg(QDir::toNativeSeparators(dialog->FileName), error),
                  dialog->Title);
    }
}

void TFullResView::ExportClick() {
    StopCycleClick();
    if (FState.condition == FileCondition::Unreadable) {
        return;  // no values to write (the button is disabled)
    }
    const QString name = withoutExtension(extractFileName(FFile.text()));
    ExportDialogRequest request;
    request.title = text(kExportTitle);
    for (const ExportFormatInfo& format : ExportFormats()) {
        request.filters.append(QLatin1String(format.filter));
    }
    request.filter = FExportFilter;
    request.fileName = outputFolder() + name;
    request.values = FExportValues;
    const std::optional<ExportChoice> choice = RunExportDialog(this, request);
    if (!choice) {
        return;
    }
    // The next export of this viewer offers the same choices.
    for (std::size_t i = 0; i < ExportFormats().size(); ++i) {
        if (ExportFormats()[i].format == choice->format) {
            FExportFilter = static_cast<int>(i);
        }
    }
    FExportValues = choice->values;

    const ExportText words{FLabel.toLatin1().toStdString(), FFile.native().filename().string(),
                           QStringLiteral("ORN %1").arg(QLatin1String(ORN_VERSION)).toStdString()};
    QString error;
    const QByteArray bytes = ExportBytes(FFrame, FControls->Image->Picture(), choice->values,
                                         choice->format, words, &error);
    // Through QSaveFile: a failed write leaves nothing, and an earlier file as it was.
    if (bytes.isEmpty() || !SaveBytes(choice->fileName, bytes, &error)) {
        ShowError(text(kExportFailed).arg(QDir::toNativeSeparators(choice->fileName), error),
                  text(kExportTitle));
    }
}
