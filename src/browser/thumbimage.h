// One thumbnail of the browser's grid: a small painted picture that knows
// its entry (Tag), shows its file's path (and, for a damaged or unreadable
// file, the reason on a line below) as a plain-text hint and reports clicks
// and double-clicks. An unreadable file's cell has no picture, only its frame.
//
// The picture is kept as 8-bit indices with the colour table of the image it
// was sampled from (about 10 KB for 100 x 100, the table shared between all
// thumbnails), and the frame is drawn over it when painted, so that a
// directory of thousands of thumbnails stays small in memory.
#pragma once

#include "imagefile.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// text as a tool tip shows it: as plain text (markup characters escaped),
// each of its lines on one line however long.
QString PlainTextHint(const QString& text);

class TThumbImage : public QWidget {
    Q_OBJECT
public:
    explicit TThumbImage(QWidget* owner);

    int Tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    // Shown as plain text when the mouse rests on the thumbnail.
    const QString& Hint() const { return FHint; }
    void setHint(const QString& hint) { FHint = hint; }

    // What the file is. A damaged or unreadable file's reason is shown on a
    // line of its own below the hint; an unreadable file has no picture.
    const FileState& State() const { return FState; }
    void setState(const FileState& state);
    // A line more below the reason (a search's match: "moved or deleted since
    // it was indexed"); "" for none.
    const QString& Remark() const { return FRemark; }
    void setRemark(const QString& remark) { FRemark = remark; }
    // The hint as shown: the path, then the reason and the remark if any.
    QString ShownHint() const;

    // Shrinks the whole of source (an 8-bit indexed image of any size) onto
    // the picture: each picture pixel takes one source pixel, the top-left one
    // of its block, with no averaging. The blocks are square, their side
    // chosen so that the larger side of the source fits the control (an
    // 800 x 800 source: 8 x 8 blocks filling a 100 x 100 control); a picture
    // narrower or shorter than the control is shown in its middle.
    void CopyRect(const QImage& source);
    // Shows picture (8-bit indexed, no larger than the control) as it is: a
    // thumbnail made earlier, such as one the catalog stored.
    void SetPicture(const QImage& picture);
    // Draws a one-pixel outline on the picture's outermost rows and columns
    // (the control's, while it has no picture).
    void FrameRect(const QColor& pen);

    // The picture without its frame, and where it lies in the control.
    const QImage& Picture() const { return FPicture; }
    QRect PictureRect() const;

signals:
    void clicked(QObject* sender);
    void doubleClicked(QObject* sender);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int FTag = 0;
    QString FHint;
    FileState FState;
    QString FRemark;
    QImage FPicture;
    QColor FFrame;          // invalid: no frame
    bool FPressed = false;  // a single press is down, so its release clicks
};
