// The indexing run: scan, compare, read on workers, write on the calling thread.
#include "indexer.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "folderlisting.h"
#include "labeltime.h"
#include "pathbytes.h"
#include "pdsframe.h"

namespace catalog {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How often the progress is reported at most.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Files read ahead of the writer, at most: enough to keep the workers busy
// while a transaction commits, few enough to bound the memory (and what a
// cancelled run still has to store).
constexpr std::size_t kMaxQueued = kFilesPerTransaction;

// Paths are kept by their bytes (see pathbytes.h): a name that is not
// UTF-8 is found again as the same file on the next run.
QString toQ(const fs::path& path) {
    // The inverse of toFs, so a path survives the trip into the catalog and back byte for byte;
    // the two must change together.
    return QString::fromStdU16String(PathTextOfBytes(path.native()));
}

fs::path toFs(const QString& path) {
    return fs::path(PathBytesOfText(path.toStdU16String()));
}

struct ScanEntry {
    QString path;
    FileStamp stamp;
};

// The raw count of the file clock. Its unit and starting point are those of the standard library,
// so it serves to tell whether a stamp changed, not as a date.
std::int64_t ticks(fs::file_time_type time) {
    return std::int64_t(time.time_since_epoch().count());
}

// Folders whose files cannot be known: what the catalog holds under them is
// kept. A folder that cannot be listed, and one that lists empty (a mount
// point whose disc is out looks just so), are among them; the second only
// matters where the catalog holds files under it.
struct Unseen {
    std::map<QString, QString> unreadable;  // folder -> why
    std::set<QString> empty;
};

// The image files of one folder and, recursively, of its sub-folders; the
// stamps of their detached labels from the same listing.
void scanFolder(const fs::path& folder, std::vector<ScanEntry>* entries, Unseen* unseen) {
    std::error_code ec;
    const FolderListing listing = listFolder(folder);
    if (listing.error) {
        // Only this branch of the tree is given up; the caller goes on with the folders beside it.
        unseen->unreadable.emplace(toQ(folder), QString::fromLocal8Bit(listing.error.message()));
        return;
    }
    // A folder that holds only sub-folders is not empty: its files are looked for further down,
    // and each sub-folder is judged by itself.
    if (listing.files.empty() && listing.folders.empty()) {
        unseen->empty.insert(toQ(folder));
    }
    const std::vector<std::string>& names = listing.files;
    for (const ListedImage& image : listImages(names)) {
        const fs::path path = folder / names[image.name];
        ScanEntry entry;
        entry.path = toQ(path);
        entry.stamp.size = std::int64_t(fs::file_size(path, ec));
        if (ec) {
            entry.stamp.size = -1;  // read again next time, whatever the catalog holds
        }
        entry.stamp.modified = ticks(fs::last_write_time(path, ec));
        // An image without a detached label keeps the default labelModified, so only a label file
        // of its own can make it count as changed.
        if (image.label != kNoLabel) {
            entry.stamp.labelModified = ticks(fs::last_write_time(folder / names[image.label], ec));
        }
        entries->push_back(std::move(entry));
    }
    std::vector<fs::path> folders;
    for (const std::string& name : listing.folders) {
        folders.push_back(folder / name);
    }
    // Sorted, so that the order of the walk, and with it the order of reading, does not hang on
    // the order in which the folders were listed.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& sub : folders) {
        scanFolder(sub, entries, unseen);
    }
}

// The folder that holds `path`, and each above it up to `root`, found among
// `folders`; "" when none is.
template <class Folders>
QString unseenAbove(const QString& path, const QString& root, const Folders& folders) {
    // Cuts one name off the end at a time and looks each folder up, the nearest first. With root
    // "/d/vol", "/d/vol/a/x.img" tries "/d/vol/a", then "/d/vol", and stops there since its length
    // is no longer above the root's. A path equal to the root, a single file given by name, tries
    // nothing.
    QString folder = path;
    while (folder.size() > root.size()) {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        // The only slash left is the leading one (or there is none): truncating would give an
        // empty text, so "/" itself is tried and the loop ends below.
        if (slash <= 0) {
            folder = QStringLiteral("/");
        } else {
            folder.truncate(slash);
        }
        if (folders.count(folder) > 0) {
            return folder;
        }
        if (slash <= 0) {
            break;
        }
    }
    return QString();
}

// Runs on a worker. A file that cannot be read is no error here: it comes back as a record whose
// kind and reason say so, and is stored like the others. The loader and the frame belong to the
// calling worker and are used again for its next file.
IndexedFile readFile(FrameLoader& loader, Frame& frame, const ScanEntry& entry, bool thumbnails) {
    IndexedFile file;
    file.path = entry.path;
    file.stamp = entry.stamp;
    const fs::path path = toFs(entry.path);
    FileDescription description;
    if (thumbnails) {
        // Only the rows the thumbnail samples are decoded.
        const LoadResult result = loader.Load(path, frame, ThumbnailRows);
        description = result.description;
        // Damage is only learnt by decoding, so a run without thumbnails leaves the reason of a
        // readable file empty and counts none as damaged.
        if (result.readable()) {
            file.reason = QString::fromLatin1(result.damage);
            const Thumbnail thumb = ShrinkToThumbnail(frame);
            if (thumb.width > 0 && thumb.height > 0) {
                file.thumbnail = ThumbnailPng(thumb);
                file.thumbnailWidth = thumb.width;
                file.thumbnailHeight = thumb.height;
            }
        }
    } else {
        description = loader.Describe(path);
    }
    file.kind = QString::fromLatin1(FileKindName(description.kind));
    // For these two kinds the reason says why there is no image, and the dimensions stay unset.
    // For the others the reason, if there is one, is the damage noted above.
    if (description.kind == FileKind::Refused || description.kind == FileKind::Unreadable) {
        file.reason = QString::fromLatin1(description.reason);
    } else {
        file.lines = description.lines;
        file.lineSamples = description.samples;
        file.sampleType = QString::fromLatin1(description.sampleType);
    }
    FillFromLabel(description, &file);
    // Comes last, since it works from the finished record. Done here, the work is shared among the
    // workers instead of holding up the one thread that writes.
    file.prepared = PrepareToStore(file);
    return file;
}

// Files read by the workers, waiting for the writer.
class ReadQueue {
public:
    // `producers` must be the number of threads that will call producerDone, once each: take
    // reports the end only when the count has come down to 0.
    explicit ReadQueue(int producers) : m_producers(producers) {}

    void push(IndexedFile file) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks while the queue is full, so the writer has to go on taking until every producer
        // is done; a worker left waiting here could never be joined.
        m_room.wait(lock, [this] { return m_queue.size() < kMaxQueued; });
        m_queue.push_back(std::move(file));
        lock.unlock();
        m_ready.notify_one();
    }

    void producerDone() {
        {
            // The count changes under the mutex because take tests it there; otherwise the writer
            // could miss the last change and sleep out its full wait.
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_producers;
        }
        m_ready.notify_one();
    }

    // Waits up to `wait` for files; moves out all there are. False once every
    // producer is done and nothing is left.
    bool take(std::vector<IndexedFile>* out, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] { return !m_queue.empty() || m_producers == 0; });
        // Nothing came in time. True while a producer is left lets the caller report its progress
        // and call again.
        if (m_queue.empty()) {
            return m_producers > 0;
        }
        // Files left after the last producer ended are still handed out, with true; the call after
        // that returns false.
        while (!m_queue.empty()) {
            out->push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        lock.unlock();
        // The whole queue was emptied, so every worker waiting for room can go on, not just one.
        m_room.notify_all();
        return true;
    }

private:
    // Guards m_queue and m_producers.
    std::mutex m_mutex;
    // Signalled when a file arrives or a producer ends; the writer waits on it.
    std::condition_variable m_ready;
    // Signalled when the queue was emptied; the workers wait on it.
    std::condition_variable m_room;
    std::deque<IndexedFile> m_queue;
    int m_producers;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

QByteArray ThumbnailPng(const Thumbnail& thumb) {
    // The image uses the levels in place, without a copy. The fourth argument gives the bytes per
    // row: the rows are packed, while QImage would otherwise take each to be padded to a multiple
    // of 4 (a width of 150 read as 152) and skew the picture.
    const QImage image(thumb.levels.data(), thumb.width, thumb.height, thumb.width,
                       QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {

// Label text: UTF-8 where it is valid UTF-8 (pure ASCII is), Latin-1 otherwise.
QString labelText(const std::string& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Held in a QString, not `auto`: the decoder converts only when the result is turned into a
    // string, and hasError means something only after that. The bytes E9 74 are not valid UTF-8,
    // so they are read again as Latin-1 and give "ét".
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size())) : text;
}

// Textual kinds give their parsed text; the others, numbers and whole sequences among them, are
// kept as the label spells them.
QString valueText(const pds::LabelValue& v) {
    switch (v.kind) {
        case pds::ValueKind::Text:
        case pds::ValueKind::Symbol:
        case pds::ValueKind::Literal:
        case pds::ValueKind::Time:
            return labelText(v.text);
        default:
            return labelText(v.raw);
    }
}

std::optional<double> valueTime(const pds::LabelValue& v) {
    // Times are also written quoted.
    if (v.kind == pds::ValueKind::Time || v.kind == pds::ValueKind::Text) {
        // A quoted text that does not parse as a time is just text and gets none. Of the span a
        // time covers, its start is kept.
        if (const auto span = ParseLabelTime(v.text)) {
            return span->start;
        }
    }
    return std::nullopt;
}

// The values of a sequence or set, those of nested ones included.
void addItems(const pds::LabelValue& v, std::vector<LabelItem>* items) {
    // Depth first, in the order written: ((1, 2), 3) gives the items 1, 2 and 3. A nested sequence
    // adds no item of its own.
    for (const pds::LabelValue& item : v.items) {
        if (item.kind == pds::ValueKind::Sequence || item.kind == pds::ValueKind::Set) {
            addItems(item, items);
            continue;
        }
        LabelItem out;
        out.value = valueText(item);
        if (item.isNumber()) {
            out.number = item.number;
        }
        out.time = valueTime(item);
        items->push_back(std::move(out));
    }
}

}  // namespace

void FillFromLabel(const FileDescription& description, IndexedFile* file) {
    const std::vector<pds::LabelStatement>& statements = description.label.statements;
    file->labels.reserve(statements.size());
    for (const pds::LabelStatement& s : statements) {
        LabelEntry entry;
        entry.object = QString::fromLatin1(s.object);
        entry.keyword = QString::fromLatin1(s.keyword);
        const pds::LabelValue& v = s.value;
        entry.value = valueText(v);
        if (v.isNumber()) {
            entry.number = v.number;
        }
        entry.time = valueTime(v);
        // The entry's own value holds the sequence as written; the items hold its elements one by
        // one.
        if (v.kind == pds::ValueKind::Sequence || v.kind == pds::ValueKind::Set) {
            addItems(v, &entry.items);
        }
        file->labels.push_back(std::move(entry));
    }
    // The frame's time is the one whose keyword has the lowest rank. Ranks 2, 0, 1 in label order
    // choose the second; of equal ranks the first stays. Entries without a time, or with a
    // negative rank, are passed over.
    int best = -1;
    for (const LabelEntry& entry : file->labels) {
        const int rank = entry.time ? FrameTimeRank(entry.keyword) : -1;
        if (rank >= 0 && (best < 0 || rank < best)) {
            best = rank;
            file->time = entry.time;
            file->timeText = entry.value;
        }
    }
}

IndexSummary RunIndex(Catalog& catalog, const IndexOptions& options,
                      const IndexCallbacks& callbacks) {
    const Clock::time_point start = Clock::now();
    IndexSummary summary;
    // Asked by the workers as well as by this thread; without a cancel flag the run cannot be
    // cancelled.
    const auto cancelled = [&] { return callbacks.cancel && callbacks.cancel->load(); };

    // What is there, and what the catalog holds of it.
    std::vector<ScanEntry> entries;
    // Ids in the catalog of the files to forget.
    std::vector<std::int64_t> gone;
    // Paths already taken, over all the paths given: with "/d" and "/d/a" both given, a file under
    // "/d/a" is found twice but read once.
    std::set<QString> seen;
    std::unordered_map<QString, StoredFile> stored;
    for (const QString& given : options.paths) {
        std::error_code ec;
        // Made absolute, with "." and ".." resolved in the text alone, so that the same folder
        // given in another way meets the same stored paths. Symbolic links are not followed here.
        const fs::path root = fs::absolute(toFs(given), ec).lexically_normal();
        fs::path rootPath = root;
        // After a trailing slash the file name is empty. The slash has to go, as unseenAbove
        // compares folders written without one; the root "/" keeps its own.
        if (rootPath.has_filename() == false && rootPath.has_parent_path() &&
            rootPath != rootPath.root_path()) {
            rootPath = rootPath.parent_path();  // "a/b/" names the folder a/b
        }
        const QString rootText = toQ(rootPath);
        std::vector<ScanEntry> found;
        Unseen unseen;
        if (fs::is_directory(rootPath, ec)) {
            scanFolder(rootPath, &found, &unseen);
        } else if (fs::exists(rootPath, ec)) {
            // A file given by name is taken as it is, without the choice listImages makes in a
            // folder.
            ScanEntry entry;
            entry.path = rootText;
            if (const auto stamp = StampOf(rootText)) {
                entry.stamp = *stamp;
            } else {
                entry.stamp.size = -1;
            }
            found.push_back(std::move(entry));
        } else {
            // Skipped before the catalog is asked, so nothing held under a missing path can end up
            // among the files to forget.
            summary.missingPaths.push_back(given);
            continue;
        }
        std::vector<StoredFile> held;
        Problem problem;
        // Nothing has been changed in the catalog yet and no worker runs, so the run can simply
        // return.
        if (!catalog.filesUnder(rootText, &held, &problem)) {
            summary.failure = problem.text;
            summary.seconds = secondsSince(start);
            return summary;
        }
        // Everything found under this one path, also what an earlier path already brought in; with
        // `seen` alone such a file could not be told from one that is gone.
        std::set<QString> here;
        for (ScanEntry& entry : found) {
            here.insert(entry.path);
            if (seen.insert(entry.path).second) {
                entries.push_back(std::move(entry));
            }
        }
        // A file is forgotten only when its folder was listed and it was not there.
        std::set<QString> reported;
        // Each stored file not found now is either kept, because a folder above it could not be
        // known, or forgotten. A folder that cannot be listed goes before an empty one, and
        // `reported` names each folder once however many files it holds.
        for (StoredFile& file : held) {
            if (here.count(file.path) == 0) {
                const QString unreadable = unseenAbove(file.path, rootText, unseen.unreadable);
                const QString empty = unseenAbove(file.path, rootText, unseen.empty);
                if (!unreadable.isEmpty()) {
                    if (reported.insert(unreadable).second) {
                        summary.unlistedFolders.push_back(
                            QStringLiteral("%1: cannot be listed (%2): what the catalog holds "
                                           "under it is kept")
                                .arg(unreadable, unseen.unreadable.at(unreadable)));
                    }
                } else if (!empty.isEmpty()) {
                    if (reported.insert(empty).second) {
                        summary.unlistedFolders.push_back(
                            QStringLiteral("%1: empty, as a volume that is not mounted is: what "
                                           "the catalog holds under it is kept (remove the "
                                           "folder to forget it)")
                                .arg(empty));
                    }
                } else {
                    gone.push_back(file.id);
                }
            } else {
                stored.emplace(file.path, std::move(file));
            }
        }
    }
    // Overlapping paths can bring the same id twice, and unique drops only neighbours: 7, 3, 7
    // becomes 3, 7, 7 and then 3, 7. The count of forgotten files below relies on it.
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    summary.found = int(entries.size());

    std::vector<ScanEntry> toRead;
    for (ScanEntry& entry : entries) {
        const auto held = stored.find(entry.path);
        // An unreadable file is tried again: what kept it from being read may be gone.
        if (held != stored.end() && held->second.stamp == entry.stamp &&
            held->second.kind != QLatin1String(FileKindName(FileKind::Unreadable))) {
            ++summary.unchanged;
        } else {
            toRead.push_back(std::move(entry));
        }
    }

    Problem problem;
    // Done before the workers start, so that a failure can return without threads to join.
    if (!catalog.forget(gone, &problem)) {
        summary.failure = problem.text;
        summary.seconds = secondsSince(start);
        return summary;
    }
    summary.forgotten = int(gone.size());

    // Workers read; this thread writes.
    const int total = int(toRead.size());
    int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    // No more workers than files: 8 jobs for 3 files make 3. With no files this gives 1, but then
    // none is started.
    jobs = std::max(1, std::min(jobs, total));
    // The index of the next file to read; each increment hands one file to one worker.
    std::atomic<std::size_t> next{0};
    // Set by the writer when the catalog fails; the workers see it before their next file.
    std::atomic<bool> stop{false};
    // One past the index a worker last began with; used only to name a file in the progress.
    std::atomic<std::size_t> started{0};
    // As many producers as threads started below.
    ReadQueue queue(total > 0 ? jobs : 0);
    std::vector<std::thread> workers;
    if (total > 0) {
        for (int w = 0; w < jobs; ++w) {
            // The thread uses this function's variables by reference, so every worker has to be
            // joined before the function returns.
            workers.emplace_back([&] {
                FrameLoader loader;
                // A whole volume: the table decoder, which gives the tree
                // walk's pixels several times as fast.
                loader.decoder().setLineDecoder(LineDecoderKind::Table);
                Frame frame;
                // A worker finishes the file it has begun; an index claimed after a stop or cancel
                // is dropped, and the next run finds that file still to be read.
                for (std::size_t i = next++; i < toRead.size() && !stop && !cancelled();
                     i = next++) {
                    started = i + 1;
                    queue.push(readFile(loader, frame, toRead[i], options.thumbnails));
                }
                // Reached however the loop ended; without it take would never report the end.
                queue.producerDone();
            });
        }
    }

    std::vector<IndexedFile> batch;
    std::vector<IndexedFile> arrived;
    Clock::time_point lastReport;
    // The rate counts from here, leaving out the time spent scanning and comparing.
    const Clock::time_point readStart = Clock::now();
    bool more = total > 0;
    int received = 0;
    const auto flush = [&] {
        // After a failure nothing more is stored; what still arrives is thrown away.
        if (batch.empty() || !summary.failure.isEmpty()) {
            batch.clear();
            return;
        }
        std::vector<UnstoredFile> refusedByDatabase;
        if (!catalog.store(batch, &problem, &refusedByDatabase)) {
            summary.failure = problem.text;
            // Only tells the workers to stop. The loop below goes on emptying the queue, so that a
            // worker waiting for room gets through and ends.
            stop = true;
            batch.clear();
            return;
        }
        // Files the database refused while the rest of the batch was stored: they are listed as
        // unstored, and neither counted as indexed nor passed to fileNote.
        std::set<QString> leftOut;
        for (const UnstoredFile& file : refusedByDatabase) {
            leftOut.insert(file.path);
            summary.unstored.push_back(QStringLiteral("%1: cannot be stored in the catalog: %2")
                                           .arg(file.path, file.reason));
        }
        for (const IndexedFile& file : batch) {
            if (leftOut.count(file.path) > 0) {
                continue;
            }
            ++summary.indexed;
            const bool readable = file.kind == QLatin1String(FileKindName(FileKind::Compressed)) ||
                                  file.kind == QLatin1String(FileKindName(FileKind::Uncompressed));
            // A file falls in one group at most: refused, unreadable, or damaged, which is a
            // readable file with a reason.
            if (file.kind == QLatin1String(FileKindName(FileKind::Refused))) {
                ++summary.refused;
            } else if (!readable) {
                ++summary.unreadable;
            } else if (!file.reason.isEmpty()) {
                ++summary.damaged;
            }
            if (callbacks.fileNote && !file.reason.isEmpty()) {
                callbacks.fileNote(file.path, file.kind, file.reason, readable);
            }
        }
        batch.clear();
        ++summary.commits;
        if (callbacks.committed) {
            callbacks.committed(summary.commits);
        }
    };
    // Ends only when every worker is done and the queue is empty, also after a cancel or a
    // failure.
    while (more) {
        arrived.clear();
        more = queue.take(&arrived, kProgressInterval);
        received += int(arrived.size());
        for (IndexedFile& file : arrived) {
            batch.push_back(std::move(file));
            // Tested for each file, not for each arrival: with 180 files waiting and 120 arriving,
            // the 70th fills a transaction of 250 and the other 50 start the next.
            if (int(batch.size()) >= kFilesPerTransaction) {
                flush();
            }
        }
        // take returns after kProgressInterval even when no file came, so reports go on during a
        // slow read.
        if (callbacks.progress && Clock::now() - lastReport >= kProgressInterval) {
            const double elapsed = secondsSince(readStart);
            const std::size_t last = std::min<std::size_t>(started, toRead.size());
            callbacks.progress({received, total, elapsed > 0 ? received / elapsed : 0,
                                last > 0 ? toRead[last - 1].path : QString()});
            lastReport = Clock::now();
        }
    }
    // The last, partly filled batch; after a cancel, this is where files already read are still
    // stored.
    flush();
    // Does not block for long: the loop above ended because each worker had called producerDone.
    for (std::thread& worker : workers) {
        worker.join();
    }
    // A cancel that came after the last file was stored interrupted nothing.
    summary.interrupted = cancelled() && summary.indexed < total;
    // Also done for a cancelled run, but not after a failure, whose reason is kept.
    if (summary.failure.isEmpty() && !catalog.markIndexed(&problem)) {
        summary.failure = problem.text;
    }
    summary.seconds = secondsSince(start);
    return summary;
}

}  // namespace catalog
