// The browser's file list: a directory's image files or a search's matches.
#include "thumblist.h"

#include "filescan.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

// Holds the browser's entries as a row of slots, filled at once for a directory and bit by bit for
// a search. listDirectory and showSearch both start from clear(); showSearch then sizes the row to
// the search's total and leaves the slots beyond the first page null. at() and readShown() fill
// those through readMatches, while made() and indexOf() only look at what is there. The selection
// is a set of indices, but the current file is also held by its path, so selectedIndex() can check
// that its remembered index still fits.
std::unique_ptr<ThumbEntry> ThumbEntry::listed(const QString& dir, const QString& name,
                                               const ImagePath& file) {
    return std::make_unique<ThumbEntry>(ThumbEntry{dir + name, nullptr, file});
}

// The entry keeps its own copy of the match, which readMatches may later overwrite with one that
// has the thumbnail.
std::unique_ptr<ThumbEntry> ThumbEntry::matched(const SearchMatch& match) {
    return std::make_unique<ThumbEntry>(
        ThumbEntry{match.file.text(), nullptr, match.file, std::make_unique<SearchMatch>(match)});
}

ThumbList::ThumbList() = default;
ThumbList::~ThumbList() = default;

// The read-problem handler is the one thing kept, so it need not be set again for each list.
void ThumbList::clear() {
    FThumbs.clear();
    m_search.reset();
    m_firstShown = 0;
    clearSelection();
    m_drawnCount = 0;
    m_damagedCount = 0;
    m_unreadableCount = 0;
    m_goneCount = 0;
}

void ThumbList::listDirectory(const QString& directory) {
    clear();
    const QString dir = IncludeTrailingSeparator(directory);
    // Which files are images is decided over the whole directory: a detached
    // label is listed by its data file, unless that is not beside it.
    std::vector<std::pair<QString, std::filesystem::path>> files;
    // Runs parallel to files: the indices ImageNamesToList returns are used for both.
    std::vector<std::string> names;
    ForEachOrdinaryFile(dir,
                        [&files, &names](const QString& name, const std::filesystem::path& path) {
                            files.emplace_back(name, path);
                            names.push_back(path.filename().string());
                        });
    // In natural name order (F2 before F10), whatever order the file system
    // gives them in.
    std::vector<std::size_t> listed = ImageNamesToList(names);
    // Only the indices are sorted, so the two vectors stay in step: names F10, F2 with indices 0,
    // 1 come out as 1, 0.
    std::sort(listed.begin(), listed.end(), [&names](std::size_t a, std::size_t b) {
        return NaturalNameLess(names[a], names[b]);
    });
    for (const std::size_t i : listed) {
        FThumbs.push_back(
            ThumbEntry::listed(dir, files[i].first, ImagePath::FromNative(files[i].second)));
    }
}

bool ThumbList::readFirstPage(catalog::Catalog& catalog, const QString& query, const QString& sort,
                              int count, FirstPage* page, QString* problem) {
    auto search = std::make_unique<CatalogSearch>(catalog, query, sort);
    std::vector<SearchMatch> first;
    if (!search->Read(0, count, true, &first, problem)) {
        return false;
    }
    // The page is filled only after the read succeeded; a refused search leaves it as it was.
    page->search = std::move(search);
    page->matches = std::move(first);
    return true;
}

void ThumbList::showSearch(FirstPage page) {
    // Must come before the new search is taken over, since it resets m_search.
    clear();
    m_search = std::move(page.search);
    // With a total of 1000 and 40 matches read, 40 slots get entries below and 960 stay null.
    FThumbs.resize(static_cast<std::size_t>(m_search->Total()));
    for (std::size_t i = 0; i < page.matches.size() && i < FThumbs.size(); ++i) {
        FThumbs[i] = ThumbEntry::matched(page.matches[i]);
    }
}

ThumbEntry* ThumbList::at(int index) {
    if (index < 0 || index >= count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    auto& slot = FThumbs[static_cast<std::size_t>(index)];
    if (slot == nullptr) {
        // A match not read yet: the block of matches that holds it.
        const int first = index / kReadBlock * kReadBlock;
        // The block is aligned to kReadBlock and cut at the list's end: index 300 of 400 entries
        // reads 256 to 399.
        readMatches(first, std::min(count(), first + kReadBlock) - 1, false);
    }
    return slot.get();
}

ThumbEntry* ThumbList::made(int index) const {
    // Out of range is an answer here, not an error as in at(): selectedIndex() passes -1 when
    // nothing is current.
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return FThumbs[static_cast<std::size_t>(index)].get();
}

void ThumbList::setReadProblemHandler(std::function<void(const QString&)> handler) {
    m_readProblem = std::move(handler);
}

// Reads the matches first to last into their entries: those not read yet, and
// (with thumbnails) the stored thumbnails of those whose cells are not made.
// What cannot be read from the catalog becomes an entry that says why.
void ThumbList::readMatches(int first, int last, bool thumbnails) {
    if (m_search == nullptr || first > last) {
        return;
    }
    std::vector<SearchMatch> matches;
    QString problem;
    // A failed read does not return early: the loop below still has to give the null slots an
    // entry carrying the problem.
    if (!m_search->Read(first, last - first + 1, thumbnails, &matches, &problem) && m_readProblem) {
        m_readProblem(problem);
    }
    for (int index = first; index <= last; ++index) {
        auto& slot = FThumbs[static_cast<std::size_t>(index)];
        const std::size_t i = static_cast<std::size_t>(index - first);
        if (i >= matches.size()) {
            // The catalog changed since the search (or failed): no file here.
            if (slot == nullptr) {
                SearchMatch none;
                none.indexed = FileState::Unreadable(
                    problem.isEmpty() ? QStringLiteral("no longer in the catalog; search again")
                                      : problem);
                // Marks the thumbnail as read though there is none, so that readShown() does not
                // ask for it again on every draw.
                none.thumbnailRead = true;
                slot = std::make_unique<ThumbEntry>(ThumbEntry{
                    QString(), nullptr, ImagePath(), std::make_unique<SearchMatch>(none)});
            }
            continue;
        }
        // An entry already made is updated in place, so pointers handed out by at() stay good. Its
        // file is compared first, because the catalog may have changed and hold another file at
        // this position.
        if (slot == nullptr) {
            slot = ThumbEntry::matched(matches[i]);
        } else if (thumbnails && slot->Thumb == nullptr && slot->Stored != nullptr &&
                   slot->File == matches[i].file) {
            *slot->Stored = matches[i];
        }
    }
}

void ThumbList::readShown(int first, int last) {
    // The span from the first wanted entry to the last is read in one go: if 12 and 15 of a page
    // 10 to 19 are wanted, 12 to 15 are read. A directory's entries have no Stored, so none is
    // wanted. The indices are not checked; they must lie inside the list.
    int from = -1;
    int to = -1;
    for (int index = first; index <= last; ++index) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(index)].get();
        const bool wanted =
            entry == nullptr ||
            (entry->Thumb == nullptr && entry->Stored != nullptr && !entry->Stored->thumbnailRead);
        if (wanted) {
            from = from < 0 ? index : from;
            to = index;
        }
    }
    if (from >= 0) {
        readMatches(from, to, true);
    }
}

// Among the entries made so far (a search's matches not read yet are not looked at).
int ThumbList::indexOf(const ImagePath& file) const {
    for (int i = 0; i < count(); ++i) {
        const ThumbEntry* entry = FThumbs[static_cast<std::size_t>(i)].get();
        if (entry != nullptr && entry->File == file) {
            return i;
        }
    }
    return -1;
}

int ThumbList::selectedIndex() const {
    if (m_selectedFile.isEmpty()) {
        return -1;
    }
    // The remembered index is tried first; the search through the whole list runs only when it no
    // longer holds the file.
    const ThumbEntry* entry = made(m_selectedIndex);
    if (entry != nullptr && entry->File == m_selectedFile) {
        return m_selectedIndex;
    }
    return indexOf(m_selectedFile);
}

void ThumbList::select(int index) {
    // at() comes first: if it throws for a bad index, the selection is still unchanged.
    m_selectedFile = at(index)->File;
    m_selectedIndex = index;
    m_selected = {index};
    m_anchor = index;
}

void ThumbList::toggle(int index) {
    m_selectedFile = at(index)->File;
    m_selectedIndex = index;
    // erase returns 0 when the index was not selected, and then it is added. A file taken out
    // stays the current one all the same.
    if (m_selected.erase(index) == 0) {
        m_selected.insert(index);
    }
    m_anchor = index;
}

void ThumbList::extendTo(int index) {
    if (m_anchor < 0 || m_anchor >= count()) {
        select(index);
        return;
    }
    m_selectedFile = at(index)->File;
    m_selectedIndex = index;
    m_selected.clear();
    // The anchor does not move, so the next range starts from it again: with anchor 5, extending
    // to 8 selects 5 to 8, and then to 3 selects 3 to 5. Matches between the ends are selected
    // without being read.
    for (int i = std::min(m_anchor, index); i <= std::max(m_anchor, index); ++i) {
        m_selected.insert(i);
    }
}

void ThumbList::selectAll() {
    m_selected.clear();
    for (int i = 0; i < count(); ++i) {
        // Indices come in rising order, so the hint at the end makes each insertion cheap.
        m_selected.insert(m_selected.end(), i);
    }
}

void ThumbList::pick(int index, Pick how) {
    switch (how) {
        case Pick::Only:
            select(index);
            break;
        case Pick::Toggle:
            toggle(index);
            break;
        case Pick::Range:
            extendTo(index);
            break;
    }
}

std::vector<int> ThumbList::selectedIndices() const {
    return {m_selected.begin(), m_selected.end()};
}

void ThumbList::clearSelection() {
    m_selectedFile = ImagePath();
    m_selectedIndex = -1;
    m_selected.clear();
    m_anchor = -1;
}

// A cell whose condition changes is taken back with its old state and added with its new one, or
// the counts drift. Other conditions are not counted.
void ThumbList::countState(const FileState& state, int sign) {
    if (state.condition == FileCondition::Damaged) {
        m_damagedCount += sign;
    } else if (state.condition == FileCondition::Unreadable) {
        m_unreadableCount += sign;
    }
}
