// The browser window's search of the catalog: opening the catalog, running the
// query typed above the grid, the sort chosen beside it, the messages shown in
// place of the grid, and the Find and Index... commands.
#include "mainform.h"
#include "application.h"
#include "browserlayout.h"
#include "catalog.h"
#include "directorylistbox.h"
#include "helpfile.h"
#include "drivecombobox.h"
#include "filescan.h"
#include "greypalette.h"
#include "gridsteps.h"
#include "modal.h"
#include "panels.h"
#include "pdsimage.h"
#include "statusline.h"
#include "taboutox.h"
#include "tfullresview.h"
#include "thumbimage.h"
#include "tindexdialog.h"
#include "toptions.h"
#include "utils.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace {

constexpr char kCatalogCaption[] = "Catalog";

}  // namespace

bool TOrvanelPreview::openCatalog(QString* problem) {
    if (m_catalog != nullptr) {
        return true;
    }
    QStringList notices;
    catalog::Problem failure;
    // The browser only searches its catalog; the first search before anything
    // was indexed starts an empty one, as an indexing run would.
    const QString location = catalog::DefaultCatalogLocation();
    const bool missing = !location.contains(QLatin1String("://")) && !QFileInfo::exists(location);
    m_catalog = catalog::Catalog::Open(
        location, &notices, &failure, missing ? catalog::OpenMode::Write : catalog::OpenMode::Read);
    // A damaged catalog set aside and a new one started: told once.
    if (!notices.isEmpty()) {
        ShowInfo(notices.join(u'\n').toUtf8().constData(), kCatalogCaption);
    }
    if (m_catalog == nullptr) {
        *problem = QStringLiteral("The catalog cannot be opened: ") + failure.text;
        return false;
    }
    return true;
}

void TOrvanelPreview::searchCatalog() {
    const QString query = m_ui.SearchBox->text().trimmed();
    if (query.isEmpty()) {
        clearSearch();
        return;
    }
    QString problem;
    if (!openCatalog(&problem)) {
        showSearchMessage(problem);
        return;
    }
    // The total and the first page's matches with their thumbnails, at once.
    FirstPage page;
    if (!ThumbList::readFirstPage(*m_catalog, query, m_ui.SortBy->currentText().trimmed(),
                                  cellsStarted(), &page, &problem)) {
        // The grid stays as it was: a query can be put right.
        showSearchMessage(problem);
        return;
    }
    showSearchMessage(QString());
    ClearThumbs();
    m_list.showSearch(std::move(page));
    resetSelection();
    {
        const QSignalBlocker quiet(m_ui.ThumbScroll);
        m_ui.ThumbScroll->setValue(0);
    }
    if (m_list.count() > 0) {
        m_ui.ThumbScroll->setMaximum(m_list.count() - 1);
    }
    DrawThumbs();
}

void TOrvanelPreview::clearSearch() {
    if (m_list.searching()) {
        ScanDirectory();
    } else {
        showSearchMessage(QString());
    }
}

void TOrvanelPreview::sortByChange() {
    if (m_list.searching() && m_ui.SortBy->currentText().trimmed() != m_list.search()->Sort()) {
        searchCatalog();
    }
}

void TOrvanelPreview::showSearchMessage(const QString& text) {
    m_ui.SearchMessage->setText(text);
    m_ui.SearchMessage->setVisible(!text.isEmpty());
    layOutSearchPanel();
    if (isVisible()) {
        layOutFocusFrame();
        DrawThumbs();
    }
}

void TOrvanelPreview::findInCatalog() {
    m_ui.SearchBox->setFocus(Qt::ShortcutFocusReason);
    m_ui.SearchBox->selectAll();
}

// Indexes folders, starting with the directory shown; a search shown is made
// again afterwards, as the catalog may have changed.
void TOrvanelPreview::indexFolders() {
    TIndexDialog dialog(this, catalog::DefaultCatalogLocation(), {m_ui.DirList->directory()});
    ShowModal(dialog);
    if (dialog.runs() > 0 && m_list.searching()) {
        searchCatalog();
    }
}
