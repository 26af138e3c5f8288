// The browser's work on several files: the
// Batch menu (Select All, Convert..., Export List...) and the grid's menu.
#include "mainform.h"

#include "browserlayout.h"
#include "catalog.h"
#include "convertdialog.h"
#include "exportlistdialog.h"
#include "modal.h"
#include "panels.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

// Offers the same actions in the Batch menu and the grid's context menu, and runs them on m_list.
// Convert works from the selected files, a search's matches or both; Export List needs a search.
// Their enabled states are refreshed as either menu opens, and the two slots that open dialogs
// test the state again. Those dialogs are local and modal, so the window's data they refer to
// outlasts them.
void TOrvanelPreview::createBatchActions() {
    m_batchMenu = new QMenu(QStringLiteral("&Batch"), this);
    menuBar()->insertMenu(m_ui.Help1->menuAction(), m_batchMenu);
    m_selectAllAction = m_batchMenu->addAction(QStringLiteral("Select &All"));
    // A line edit with the focus keeps Ctrl+A for its own text.
    m_selectAllAction->setShortcut(QKeySequence::SelectAll);
    m_batchMenu->addSeparator();
    m_convertAction = m_batchMenu->addAction(QStringLiteral("&Convert..."));
    m_exportListAction = m_batchMenu->addAction(QStringLiteral("&Export List..."));
    connect(m_selectAllAction, &QAction::triggered, this, &TOrvanelPreview::selectAllFiles);
    connect(m_convertAction, &QAction::triggered, this, &TOrvanelPreview::convertFiles);
    connect(m_exportListAction, &QAction::triggered, this, &TOrvanelPreview::exportList);
    connect(m_batchMenu, &QMenu::aboutToShow, this, [this] {
        m_convertAction->setEnabled(m_list.selectedCount() > 0 || m_list.searching());
        m_exportListAction->setEnabled(m_list.searching());
    });

    m_ui.ThumbPanel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui.ThumbPanel, &QWidget::customContextMenuRequested, this,
            &TOrvanelPreview::showGridMenu);
}

void TOrvanelPreview::showGridMenu(const QPoint& position) {
    // The Batch menu's aboutToShow does not fire for this menu, so the states are worked out here
    // too.
    m_convertAction->setEnabled(m_list.selectedCount() > 0 || m_list.searching());
    m_exportListAction->setEnabled(m_list.searching());
    // A temporary menu: the actions belong to the Batch menu or the window, and outlive it.
    QMenu menu(this);
    menu.addAction(m_selectAllAction);
    menu.addSeparator();
    menu.addAction(m_convertAction);
    menu.addAction(m_exportListAction);
    // The position is in ThumbPanel's own coordinates, while exec() takes screen ones; it returns
    // when the menu closes.
    menu.exec(m_ui.ThumbPanel->mapToGlobal(position));
}

void TOrvanelPreview::selectAllFiles() {
    m_list.selectAll();
    DrawThumbs();
}

QStringList TOrvanelPreview::selectedPaths() {
    QStringList paths;
    for (const int index : m_list.selectedIndices()) {
        paths.append(m_list.at(index)->Path);
    }
    return paths;
}

void TOrvanelPreview::convertFiles() {
    const QStringList selected = selectedPaths();
    std::function<QStringList()> matches;
    int matchCount = 0;
    if (m_list.searching()) {
        matchCount = m_list.count();
        // Every match, read from the catalog in blocks when asked for.
        matches = [this] {
            // Reads m_list at the time of the call, so creating the function fetches no match.
            QStringList paths;
            for (int i = 0; i < m_list.count(); ++i) {
                paths.append(m_list.at(i)->Path);
            }
            return paths;
        };
    }
    // With nothing selected, a search of 40 matches still opens the dialog; one of 0 matches does
    // not.
    if (selected.isEmpty() && matchCount == 0) {
        return;
    }
    ConvertDialog dialog(this, selected, matchCount, matches);
    ShowModal(dialog);
}

void TOrvanelPreview::exportList() {
    // The dialog takes the catalog by reference, so a null m_catalog has to stop here.
    if (!m_list.searching() || m_catalog == nullptr) {
        return;
    }
    const CatalogSearch* search = m_list.search();
    ExportListDialog dialog(this, *m_catalog, search->Query(), search->Sort());
    ShowModal(dialog);
}
