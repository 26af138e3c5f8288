// The texts of the browser's status line: the list's counts, and the
// selected file's size, frame and name.
#pragma once

#include <QLabel>
#include <QString>

class ThumbList;
struct DecodedFile;
struct ThumbEntry;

// Between the facts of the status line.
extern const QString kStatusSeparator;

// The count and the noun that fits it: "1 image", "1,024 images".
QString countOf(long long count, const char* one, const char* many);

// "24 images · 16 drawn · 2 damaged · 1 unreadable"; a search's: "5 matches
// · ... · 1 gone". As far as the list's cells have been drawn.
QString countsText(const ThumbList& list);
// The selected file's size and frame (its width and height, and for 16-bit
// frames how the samples are stored), then its name.
QString selectedText(const ThumbEntry& entry, const DecodedFile& decoded);

// A part of the status line whose text, when it does not fit, is shown cut
// in the middle ("1,234 bytes · 800 × 8…LIMB10.IMQ"), so that both the size
// and the name's end stay in sight; its hint is then the whole text. text()
// is always the whole text.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent);
    // The text as it is drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
