// The unit Tfullresview: the modal full-resolution viewer of one compressed
// image file, with its image and label tabs, the magnifier, the palette tools
// and colour cycling, copy and save as bitmap.
//
// The browser lends it the image bitmap it decodes into:
//
//     TFullResView* view = new TFullResView(this, entry->File, &FDecodeBitmap);
//     view->exec();
//     delete view;
//
// The viewer decodes into the lent bitmap but keeps its size, format and
// colour table; what it shows is its own copy (the display bitmap), whose
// colour table alone the palette tools change.
#pragma once

#include "colourtable.h"
#include "imagefile.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>

class ImageControl;
class QAction;
class QCloseEvent;
class QEvent;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class SaveDialog;
class ToolSeparator;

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

    // The controls, in the order of the form's design.
    QToolBar* ToolBar1;
    QLabel* ReasonBanner;  // below the tool bar, on both tabs: why the file is damaged or unreadable
    ToolSeparator* ToolButton1;
    QToolButton* DoZoom;
    QFrame* ZoomPanel;
    ImageControl* ZoomedImage;
    QSlider* ZoomFactor;
    QToolButton* MoveLeft;
    QToolButton* MoveRight;
    QScrollArea* ImageView;
    ImageControl* Image;
    QTabBar* Tabs;
    QPlainTextEdit* LabelView;
    ToolSeparator* ToolButton2;
    QToolButton* Copy;
    QToolButton* SaveFile;
    SaveDialog* SaveDlg;
    ToolSeparator* ToolButton3;
    QToolButton* bInvert;
    QToolButton* Tools;
    QMenu* ProcessingMenu;
    QAction* RestoretoOriginal1;
    QAction* SensitivetoDark1;
    QAction* SensitivetoBright1;
    QAction* SensitivetoMidrange1;
    QTimer* Cycler;
    QMenu* CycleColours1;
    QAction* StraightCycle1;
    QAction* HighContrastCycle1;
    QAction* RandomCycle1;
    QToolButton* StopCycle;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Only the close box and the system menu close the viewer: Esc does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What a tick of the Cycler does.
    enum class CycleMode : std::uint8_t { Rotate = 0, Sweep = 1 };

    void createControls();
    void createToolBar();
    void createZoomPanel();
    void createProcessingMenu();
    void connectHandlers();
    void showReason();
    void startCycle(CycleMode mode);
    void applyGreyLevels(const GreyLevels& levels);

    std::uint32_t FCreatedMarker = 0;
    GreyLevels FCycleTable{};
    std::int32_t FCyclePos = 0;
    CycleMode FCycleMode = CycleMode::Rotate;
    QImage* FSourceBitmap = nullptr;
    ImagePath FFile;
    FileState FState;
    Frame FFrame;  // the frame shown, with its stored values
};
