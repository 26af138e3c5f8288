// The help file in a window of ORN's own, for a desktop where no program
// opens it: links, back and forward, and a find field.
#pragma once

#include <QDialog>
#include <QUrl>

class QLineEdit;
class QTextBrowser;
class QToolButton;

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    // Shows `file` (an HTML file); the window deletes itself when closed.
    explicit HelpWindow(const QString& file, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }
    QLineEdit* findField() const { return m_findField; }

    // Selects the next place of the find field's text after the selection,
    // going round to the top; false when the text is not in the page.
    bool findNext();

private:
    void updateActions();

    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_findField = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
};
