// The unit Tfullresview: the modal full-resolution viewer of one compressed
// image file, with its image and label tabs, the magnifier, the palette tools
// and colour cycling, copy and save as bitmap; and for reading the frame as
// a scientist does: a status bar with the value under the pointer, the
// histogram with a stretch, zoom and pan of the whole frame, export of the
// values, and the next and previous file of the browser's list.
//
// The browser lends it the image bitmap it decodes into, and its list:
//
//     TFullResView view(this, entry->File, &FDecodeBitmap);
//     view.SetFileList(files, index);   // Page Up / Page Down move along it
//     ShowModal(view);
//     ... view.ShownFile() is the file shown last
//
// The viewer decodes into the lent bitmap (which takes each frame's size and
// keeps its format and grey colour table); what it shows is its own copy (the
// display bitmap), whose colour table alone the palette tools and the stretch
// change.
#pragma once

#include "exportimage.h"
#include "imagefile.h"
#include "magnifier.h"
#include "stretchstate.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCloseEvent;
class QEvent;
class QKeyEvent;
class ColourCycler;
class ZoomPan;
struct ViewerControls;
enum class ViewerCommand;

class TFullResView : public QDialog {
    Q_OBJECT

public:
    // Owner: the window the viewer is modal to (may be null). File: the
    // file's full path, as the browser listed it. Bitmap: the browser's
    // 800 x 800 indexed image bitmap, lent for the viewer's lifetime.
    TFullResView(QWidget* Owner, const ImagePath& File, QImage* Bitmap);
    // The same for a path given as text.
    TFullResView(QWidget* Owner, const QString& FileName, QImage* Bitmap);
    ~TFullResView() override;

    // The shown file's path; the caption shows it literally.
    const QString& FileName() const { return FFile.text(); }
    // What the file is, as the banner shows it.
    const FileState& State() const { return FState; }
    // The frame shown: its size, sample type and stored values.
    const Frame& ShownFrame() const { return FFrame; }

    // The picture of Image: the pixels of the file, the colours of the tools.
    const QImage& DisplayBitmap() const;

    // The browser's list of files and the place of the shown one in it (-1:
    // not in it); the previous and next commands move along it, and are
    // disabled at its ends. A long list is given by its length and the file
    // at each place, asked for only when the viewer moves there.
    using FileAt = std::function<ImagePath(int)>;
    void SetFileList(std::vector<ImagePath> files, int index);
    void SetFileList(int count, int index, FileAt fileAt);
    // The file shown now: after Page Up / Page Down another than the one the
    // viewer opened with.
    const ImagePath& ShownFile() const { return FFile; }
    int ShownIndex() const { return FIndex; }

    // The zoom of the whole frame: control pixels per frame pixel, and
    // whether it follows the window (fit to window).
    double ViewScale() const;
    bool FitsWindow() const;

    // The stretch: off (the colours are those of the palette tools), between
    // two stored values set by hand, or between the percentiles of the
    // histogram panel; and its limits in stored values.
    using StretchMode = ::StretchMode;
    StretchMode Stretch() const { return FStretch.mode(); }
    double StretchLow() const { return FStretch.low(); }
    double StretchHigh() const { return FStretch.high(); }
    const ValueHistogram& ValueCounts() const { return FStretch.histogram(); }

    // The form's controls (viewerlayout.h), for tests and benchmarks.
    const ViewerControls& controls() const { return *FControls; }

public slots:
    // Views and placement.
    void TabsClick();
    void FormResize();
    void FormClose(QCloseEvent* Action);

    // Magnifier and keys.
    void DoZoomClick();
    void MoveLeftClick();
    void MoveRightClick();
    void ImageMouseMove(int X, int Y);
    void FormKeyPress(QChar Key);

    // Palette tools and colour cycling.
    void bInvertClick();
    void ToolsClick();
    void RestoretoOriginal1Click();
    void SensitivetoDark1Click();
    void SensitivetoBright1Click();
    void SensitivetoMidrange1Click();
    void StraightCycle1Click();
    void HighContrastCycle1Click();
    void RandomCycle1Click();
    void CyclerTimer();
    void StopCycleClick();

    // Copy and save.
    void CopyClick();
    void SaveFileClick();
    void ExportClick();

    // Reading the frame: the readout of the pixel under the pointer on the
    // image and on the magnified view (picture pixels, as ImageMouseMove).
    void ImagePointerMove(int X, int Y);
    void ZoomedImagePointerMove(int X, int Y);
    // The histogram panel, and the stretch it sets: between two stored
    // values, between two percentiles of the samples, with a gamma.
    void ShowHistogramClick();
    void StretchToLimits(double Low, double High);
    void StretchToPercent(double LowPercent, double HighPercent);
    void StretchGamma(double Gamma);

    // Zoom and pan of the whole frame; the keyboard's zoom keeps the centre
    // of the view where it is.
    void ZoomInClick();
    void ZoomOutClick();
    void ZoomFitClick();
    void ZoomActualClick();
    void FullScreenClick();

    // The next and previous file of the browser's list.
    void NextImageClick();
    void PreviousImageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Only the close box and the system menu close the viewer: Esc does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectHandlers();
    // The one place where the enabled and checked state of the commands is
    // decided.
    void updateActions();
    void showReason();
    void startCycle();
    void applyGreyLevels(const GreyLevels& levels);
    // After every change of the display bitmap's colour table.
    void colourTableChanged();

    // Shows FFile: decodes it, its caption, label, banner and picture; then
    // frameLoaded brings the zoom, stretch, histogram, magnifier, status bar
    // and commands up to date with it.
    void loadFile();
    void frameLoaded();
    void moveInList(int step);
    // The folder the save and export dialogs open in.
    QString outputFolder() const;
    // Command keys (Ctrl+..., Page Up/Down, F11) at their first delivery:
    // true when the viewer took the key.
    bool FormKeyDown(const QKeyEvent* key);
    void runCommand(ViewerCommand command);
    bool spaceKey(const QKeyEvent* key, bool pressed);
    // The readout follows a resting pointer over a picture that moved.
    void followPointer();
    // The pointer left the image or the magnified view.
    void pointerLeft(QObject* watched);

    void applyStretch();
    // A curve or a colour cycle took the stretch's place: the panel shows
    // no stretch, and says what is on screen.
    void stretchReplaced(const QString& what);
    void resetStretchLimits();
    void showStatus();

    std::unique_ptr<ViewerControls> FControls;
    std::unique_ptr<ColourCycler> FCycler;
    ZoomPan* FZoomPan = nullptr;
    StretchState FStretch;

    std::uint32_t FCreatedMarker = 0;
    QImage* FSourceBitmap = nullptr;
    ImagePath FFile;
    FileState FState;
    Frame FFrame;    // the frame shown, with its stored values
    QString FLabel;  // the file's label as the decoder gave it (Latin-1, CR LF)

    int FFileCount = 0;  // the browser's list: its length
    FileAt FFileAt;      // and the file at each place
    int FIndex = -1;

    Qt::WindowStates FStatesBeforeFullScreen;

    // The pointer's picture pixel, on the image or on the magnified view, for
    // the status bar; and the rectangle the magnified view shows.
    std::optional<QPoint> FPointer;
    bool FPointerOnMagnifier = false;
    std::optional<QPoint> FLastImagePointer;
    std::optional<ZoomRect> FZoomRect;

    // What the export dialog offers first: the last choices in this viewer.
    int FExportFilter = 0;
    ExportValues FExportValues = ExportValues::Stored;
};
