// The viewer form's design: the widget tree it is built from, with every
// designed bound, caption, hint, glyph and font. Nothing here reacts to the
// user; the form wires these controls to its handlers.
#pragma once

class HistogramPanel;
class ImageControl;
class QAction;
class QDialog;
class QDockWidget;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class SaveDialog;
class ToolSeparator;

// The tabs under the views.
enum ViewerTab : int { kImageTab = 0, kLabelTab = 1 };

// The form's controls, in the order of its design; all owned by the form
// through Qt's parent tree.
struct ViewerControls {
    QToolBar* ToolBar1 = nullptr;
    // Below the tool bar, on both tabs: why the file is damaged or unreadable.
    QLabel* ReasonBanner = nullptr;
    ToolSeparator* ToolButton1 = nullptr;
    QToolButton* DoZoom = nullptr;
    QFrame* ZoomPanel = nullptr;
    ImageControl* ZoomedImage = nullptr;
    QSlider* ZoomFactor = nullptr;
    QToolButton* MoveLeft = nullptr;
    QToolButton* MoveRight = nullptr;
    QScrollArea* ImageView = nullptr;
    ImageControl* Image = nullptr;
    QTabBar* Tabs = nullptr;
    QPlainTextEdit* LabelView = nullptr;
    ToolSeparator* ToolButton2 = nullptr;
    QToolButton* Copy = nullptr;
    QToolButton* SaveFile = nullptr;
    QToolButton* ExportFile = nullptr;  // beside SaveFile: PNG, TIFF or FITS with the label
    SaveDialog* SaveDlg = nullptr;
    ToolSeparator* ToolButton3 = nullptr;
    QToolButton* bInvert = nullptr;
    QToolButton* Tools = nullptr;
    QMenu* ProcessingMenu = nullptr;
    QAction* RestoretoOriginal1 = nullptr;
    QAction* SensitivetoDark1 = nullptr;
    QAction* SensitivetoBright1 = nullptr;
    QAction* SensitivetoMidrange1 = nullptr;
    QTimer* Cycler = nullptr;
    QMenu* CycleColours1 = nullptr;
    QAction* StraightCycle1 = nullptr;
    QAction* HighContrastCycle1 = nullptr;
    QAction* RandomCycle1 = nullptr;
    QToolButton* StopCycle = nullptr;
    ToolSeparator* histogramSeparator = nullptr;
    QToolButton* ShowHistogram = nullptr;
    ToolSeparator* zoomSeparator = nullptr;
    QToolButton* ZoomOut = nullptr;
    QToolButton* ZoomIn = nullptr;
    QToolButton* ZoomFit = nullptr;
    QToolButton* ZoomActual = nullptr;
    ToolSeparator* navigationSeparator = nullptr;
    QToolButton* PreviousImage = nullptr;
    QToolButton* NextImage = nullptr;
    // Between the banner and the tabs: the two views, and the histogram
    // panel docked beside them or floating.
    QMainWindow* ViewArea = nullptr;
    QDockWidget* HistogramDock = nullptr;
    HistogramPanel* Histogram = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* Readout = nullptr;  // in the status bar: the pixel under the pointer, the zoom
};

// Builds the design into `form` (its bounds, caption, font and flags too)
// and returns its controls. Stacking follows creation: LabelView at the
// bottom, ImageView above it, then the tool bar, the magnifier and the tab
// strip.
ViewerControls createViewerControls(QDialog* form);
