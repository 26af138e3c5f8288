// Searching the catalog for the browser.
#include "catalogsearch.h"

#include "catalog.h"
#include "greypalette.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace {

// The kinds are compared exactly and by case, so these words must match what the catalog stores.
constexpr char kRefused[] = "refused";
constexpr char kUnreadable[] = "unreadable";
// The catalog words a bad sort key for the command line; the browser names its chooser.
constexpr char kCommandLineSort[] = "--sort: ";
constexpr char kSortChooser[] = "Sort by: ";

}  // namespace

// The kind is tested before the reason: a refused file stays unreadable even with an empty reason,
// while for other kinds it is the reason alone that makes a file damaged.
FileState IndexedState(const QString& kind, const QString& reason) {
    if (kind == QLatin1String(kRefused) || kind == QLatin1String(kUnreadable)) {
        return FileState::Unreadable(reason);
    }
    return reason.isEmpty() ? FileState{} : FileState::Damaged(reason);
}

QString SinceText(SinceIndexed since) {
    switch (since) {
        case SinceIndexed::Changed:
            return QStringLiteral("changed since it was indexed");
        case SinceIndexed::Gone:
            return QStringLiteral("moved or deleted since it was indexed");
        case SinceIndexed::Unchanged:
            break;
    }
    return QString();
}

QImage IndexedThumbnail(const QImage& stored) {
    if (stored.isNull()) {
        return QImage();
    }
    // The row copy below needs one byte per pixel, so other formats are converted first.
    const QImage grey = stored.format() == QImage::Format_Grayscale8
                            ? stored
                            : stored.convertToFormat(QImage::Format_Grayscale8);
    // The grey ramp's index of a level is the level itself.
    QImage indexed(grey.width(), grey.height(), QImage::Format_Indexed8);
    indexed.setColorTable(MakeGreyPalette());
    // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes: a
    // width of 5 has a stride of 8, of which 5 bytes are pixels.
    for (int y = 0; y < grey.height(); ++y) {
        std::memcpy(indexed.scanLine(y), grey.constScanLine(y),
                    static_cast<std::size_t>(grey.width()));
    }
    return indexed;
}

SearchMatch MatchOf(const catalog::Match& match, bool thumbnailRead) {
    SearchMatch shown;
    shown.file = ImagePath(match.path);
    shown.indexed = IndexedState(match.kind, match.reason);
    switch (match.state) {
        case catalog::FileState::Unchanged:
            shown.since = SinceIndexed::Unchanged;
            break;
        case catalog::FileState::Changed:
            shown.since = SinceIndexed::Changed;
            break;
        case catalog::FileState::Missing:
            shown.since = SinceIndexed::Gone;
            break;
    }
    shown.thumbnail = IndexedThumbnail(match.thumbnail);
    // Kept beside the picture so that a null thumbnail that was asked for can be told from one
    // that was not read.
    shown.thumbnailRead = thumbnailRead;
    return shown;
}

CatalogSearch::CatalogSearch(catalog::Catalog& catalog, QString query, QString sort)
    : m_catalog(catalog), m_query(std::move(query)), m_sort(std::move(sort)) {}

bool CatalogSearch::Read(std::int64_t offset, int count, bool thumbnails,
                         std::vector<SearchMatch>* matches, QString* problem, bool* badRequest) {
    catalog::SearchRequest request;
    request.query = m_query;
    request.sort = m_sort;
    request.offset = offset;
    request.count = count;
    request.thumbnails = thumbnails;
    catalog::SearchPage page;
    catalog::Problem failure;
    // Cleared before the search, so a failed read leaves the list empty rather than holding the
    // previous page.
    matches->clear();
    const auto start = std::chrono::steady_clock::now();
    const bool found = m_catalog.search(request, &page, &failure);
    // Added before the outcome is looked at, so failed reads count towards the time too.
    m_readMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!found) {
        QString text = failure.text;
        // Swaps the option's name for the chooser's: "--sort: unknown key" becomes "Sort by:
        // unknown key". Other texts pass unchanged.
        if (text.startsWith(QLatin1String(kCommandLineSort))) {
            text = QLatin1String(kSortChooser) + text.mid(int(std::strlen(kCommandLineSort)));
        }
        *problem = text;
        // Written on failure only; after a successful read the caller's value is as it was.
        if (badRequest != nullptr) {
            *badRequest = failure.badRequest;
        }
        return false;
    }
    // Reached on success only, so a failed read keeps the total of the last good one.
    m_total = page.total;
    matches->reserve(page.matches.size());
    for (const catalog::Match& match : page.matches) {
        matches->push_back(MatchOf(match, thumbnails));
    }
    return true;
}
