// The browser's Export list dialog: the matches of the search shown written
// to a CSV file, a line a match with the columns chosen, as
// orn-index --query --csv prints them.
#pragma once

#include <QDialog>
#include <QString>

namespace catalog {
class Catalog;
}
class QLabel;
class QLineEdit;
class QPushButton;

class ExportListDialog : public QDialog {
    Q_OBJECT
public:
    // catalog must outlive the dialog; query and sort are the search's.
    ExportListDialog(QWidget* owner, catalog::Catalog& catalog, const QString& query,
                     const QString& sort);

    // The controls, for the tests.
    QLineEdit* columnsEdit = nullptr;  // keywords, separated by commas
    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QPushButton* exportButton = nullptr;
    QLabel* message = nullptr;  // what the export did, or why it failed

public slots:
    // Writes the file; true when it was written.
    bool exportList();

private:
    void browse();
    void updateActions();

    catalog::Catalog& m_catalog;
    QString m_query;
    QString m_sort;
};
