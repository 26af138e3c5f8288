// The Options dialog: the output directory proposed when a bitmap is saved and
// the automatic-label flag, both in the section "General" of the settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TOptions : public QDialog {
    Q_OBJECT

public:
    // Shows the values stored at this moment. Run it with exec(): OK stores
    // both values and accepts; Cancel, Esc and the close box store nothing.
    explicit TOptions(QWidget* Owner);

    QLabel* Label1;
    QLineEdit* OutputDir;
    QCheckBox* AutoSave;
    QPushButton* OK;
    QPushButton* Button2;

public slots:
    void OKClick();
};
