// A label that shows a web address as a link: blue, underlined, the hand
// cursor, its caption always plain text; a click is reported by clicked().
#pragma once

#include <QLabel>

class TLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLinkLabel(const QString& caption, QWidget* parent);

signals:
    // A left-button press and release both over the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FPressed = false;
};
