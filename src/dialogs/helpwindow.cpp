// The help file in a window of ORN's own.
#include "helpwindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shows a local HTML page in a text browser, below a bar with history buttons and a find field.
// The browser holds the page, its history and the selection; the other widgets drive it or follow
// its signals. A find starts at the browser's cursor, so repeated finds walk down the page, while
// typing first moves that cursor to the top. The page is loaded last, when the widgets and
// connections exist.
constexpr char kCaption[] = "ORN Help";
constexpr int kWidth = 760;
constexpr int kHeight = 640;
// The find field's background while the page does not hold its text.
const QColor kNotFoundColour(255, 200, 200);

}  // namespace

HelpWindow::HelpWindow(const QString& file, QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QLatin1String(kCaption));
    setSizeGripEnabled(true);
    resize(kWidth, kHeight);

    m_backButton = new QToolButton(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setText(QStringLiteral("&Back"));
    m_backButton->setArrowType(Qt::LeftArrow);
    m_backButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_forwardButton = new QToolButton(this);
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    m_forwardButton->setText(QStringLiteral("&Forward"));
    m_forwardButton->setArrowType(Qt::RightArrow);
    m_forwardButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_findField = new QLineEdit(this);
    m_findField->setPlaceholderText(QStringLiteral("Find in this page"));
    m_findField->setClearButtonEnabled(true);
    auto* findLabel = new QLabel(QStringLiteral("F&ind:"), this);
    // The mnemonic in "F&ind:" needs a buddy to work: it then moves the focus to the field.
    findLabel->setBuddy(m_findField);

    m_browser = new QTextBrowser(this);
    // Pages of the help open here; web addresses go to the desktop.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_backButton);
    bar->addWidget(m_forwardButton);
    bar->addStretch(1);
    bar->addWidget(findLabel);
    bar->addWidget(m_findField);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    connect(m_backButton, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forwardButton, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    // The slot drops the flag that either signal carries and asks the browser for both states, so
    // one slot serves both buttons.
    connect(m_browser, &QTextBrowser::backwardAvailable, this, &HelpWindow::updateActions);
    connect(m_browser, &QTextBrowser::forwardAvailable, this, &HelpWindow::updateActions);
    connect(m_findField, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    // textEdited, unlike textChanged, reports only the user's own changes, so a setText() from
    // code starts no search.
    connect(m_findField, &QLineEdit::textEdited, this, [this] {
        // Typing searches again from the top of the page.
        m_browser->moveCursor(QTextCursor::Start);
        findNext();
    });
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        m_findField->setFocus();
        m_findField->selectAll();
    });
    auto* nextShortcut = new QShortcut(QKeySequence::FindNext, this);
    connect(nextShortcut, &QShortcut::activated, this, &HelpWindow::findNext);

    m_browser->setSource(QUrl::fromLocalFile(file));
    // Settles the buttons' first state without relying on a history signal from the first page.
    updateActions();
}

bool HelpWindow::findNext() {
    const QString text = m_findField->text();
    if (text.isEmpty()) {
        return false;
    }
    // find() selects what it hits, so the next call goes on behind that match. After a miss, one
    // more search from the top covers the part above the cursor; a page with a single match thus
    // selects the same place again.
    bool found = m_browser->find(text);
    if (!found) {
        m_browser->moveCursor(QTextCursor::Start);
        found = m_browser->find(text);
    }
    // The field turns red when the page does not hold the text.
    QPalette palette = QApplication::palette(m_findField);
    // The palette comes fresh from the application, not from the field, so a hit also clears the
    // red left by an earlier miss.
    if (!found) {
        palette.setColor(QPalette::Base, kNotFoundColour);
    }
    m_findField->setPalette(palette);
    return found;
}

void HelpWindow::updateActions() {
    m_backButton->setEnabled(m_browser->isBackwardAvailable());
    m_forwardButton->setEnabled(m_browser->isForwardAvailable());
}
