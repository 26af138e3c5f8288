// The browser's Convert dialog: the selected files (or, when a search is
// shown, its matches) converted as orn-convert converts them, to a format and
// a folder chosen here (remembered in the settings), the folder layout kept
// or not and the labels written beside or not. The run uses every core and
// shows its progress and the file under way; Cancel stops it with what is
// done kept; a summary then gives the counts and every failure with its
// reason.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class ConvertRun;
struct FileResult;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    // selected: the paths of the selected files. With a search shown,
    // matchCount is its total and matches() lists its paths when asked.
    ConvertDialog(QWidget* owner, const QStringList& selected, int matchCount = 0,
                  std::function<QStringList()> matches = {});
    ~ConvertDialog() override;

    // The controls, for the tests.
    QRadioButton* selectedChoice = nullptr;
    QRadioButton* matchesChoice = nullptr;  // null unless a search is shown
    QComboBox* formatBox = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QCheckBox* keepLayoutBox = nullptr;
    QCheckBox* labelsBox = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* currentFile = nullptr;
    QPlainTextEdit* summary = nullptr;
    QPushButton* convertButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* closeButton = nullptr;

    bool running() const { return m_run != nullptr; }

public slots:
    // Converts the chosen files; the settings keep the choices.
    void startConversion();
    // Stops the run: no file starts after this, those under way finish.
    void cancelConversion();

signals:
    // The run has ended (finished or cancelled) and the summary is shown.
    void conversionEnded();

protected:
    void reject() override;

private:
    void browse();
    void fileStarted(std::size_t index);
    void fileFinished(std::size_t index, const FileResult& result);
    void endRun();
    void updateActions();
    void saveChoices();

    QStringList m_selected;
    int m_matchCount = 0;
    std::function<QStringList()> m_matches;
    std::unique_ptr<ConvertRun> m_run;
    int m_done = 0;
    int m_converted = 0;
    int m_skipped = 0;
    int m_failed = 0;
    QStringList m_failures;
    QStringList m_notes;
};
