// The texts of the browser's status line.
#include "statusline.h"

#include "messages.h"
#include "thumblist.h"

#include <QEvent>
#include <QFileInfo>
#include <QPainter>
#include <QStringList>
#include <QStyle>

#include <filesystem>
#include <system_error>

// Builds the texts of the status line and draws them cut when they do not fit. countsText and
// selectedText gather their facts and put one separator between them. The label keeps the whole
// text and works out the cut one from its present width, for painting and for the hint alike, so
// the two agree.
const QString kStatusSeparator = QStringLiteral(" \u00B7 ");

QString countOf(long long count, const char* one, const char* many) {
    return groupedThousands(count) + u' ' + QLatin1String(count == 1 ? one : many);
}

QString countsText(const ThumbList& list) {
    const bool searching = list.searching();
    QString text = searching ? countOf(list.count(), "match", "matches")
                             : countOf(list.count(), "image", "images");
    // An empty list shows its count alone, "0 images" or "0 matches".
    if (list.count() > 0) {
        text += kStatusSeparator + groupedThousands(list.drawnCount()) + QStringLiteral(" drawn") +
                kStatusSeparator + groupedThousands(list.damagedCount()) +
                QStringLiteral(" damaged") + kStatusSeparator +
                groupedThousands(list.unreadableCount()) + QStringLiteral(" unreadable");
        if (searching) {
            text += kStatusSeparator + groupedThousands(list.goneCount()) + QStringLiteral(" gone");
        }
    }
    return text;
}

QString selectedText(const ThumbEntry& entry, const DecodedFile& decoded) {
    QStringList facts;
    std::error_code error;
    // With an error code the call does not throw; a size that cannot be had is left out of the
    // text.
    const std::uintmax_t size = std::filesystem::file_size(entry.File.native(), error);
    if (!error) {
        facts << countOf(static_cast<long long>(size), "byte", "bytes");
    }
    // Tested first, so that a match whose file has gone is described as such, whatever decoded
    // holds.
    if (entry.Stored != nullptr && entry.Stored->since == SinceIndexed::Gone) {
        facts << SinceText(SinceIndexed::Gone);
    } else if (decoded.state.condition == FileCondition::Unreadable) {
        facts << QStringLiteral("cannot be read");
    } else {
        facts << QStringLiteral("%1 \u00D7 %2").arg(decoded.width).arg(decoded.height);
        if (decoded.bits == 16) {
            facts << (decoded.sampleType.isEmpty()
                          ? QStringLiteral("16-bit")
                          : QStringLiteral("16-bit ") + decoded.sampleType);
        }
    }
    facts << QFileInfo(entry.Path).fileName();
    return facts.join(kStatusSeparator);
}

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

QString ElidedLabel::shownText() const {
    // The margin is taken off both sides, as in paintEvent: contents 200 wide with a margin of 4
    // leave 192 for the text.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width() - 2 * margin());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // QFrame's painting is called, not QLabel's, which would draw the whole text under the cut
    // one.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

// The hint is the whole text while the label shows it cut.
bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Set before QLabel handles the event, because the text or the width may have changed
        // since the last hint. An empty hint shows nothing.
        setToolTip(shownText() != text() ? text() : QString());
    }
    return QLabel::event(event);
}
