// The About dialog: the program's name, the running version, what ORN is for
// and three web links that open in the user's browser.
#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class TLinkLabel;

class TAboutOX : public QDialog {
    Q_OBJECT

public:
    // Run it with exec(); it has no buttons and is closed with its close box.
    explicit TAboutOX(QWidget* Owner);

    QLabel* Image1;
    QLabel* Label1;
    QLabel* VersionLabel;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    TLinkLabel* Label6;
    QLabel* Label7;
    TLinkLabel* Label8;
    QLabel* Label9;
    QLabel* Label2;
    QLabel* Label10;
    TLinkLabel* Label11;

protected:
    // Only the close box and the system menu close the dialog: Esc does not.
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    // The click of every link: opens the sender's caption, without its
    // spaces, through ShellOpen. A sender that is not a label is ignored.
    void Label6Click(QObject* Sender);
};
