// Indexing: finding the image files under the paths given, reading each one's
// label (and, with thumbnails, decoding it once), and storing what was read
// in the catalog. A worker per core reads files, each with its own loader;
// the calling thread alone writes the catalog, in transactions of
// kFilesPerTransaction files, so that an interrupted run loses nothing it has
// committed and the next run goes on from there.
//
// A run is incremental: a file whose size and modification time (and those of
// its detached label) are what the catalog holds is not read again; files the
// catalog holds under the paths given that are no longer there are
// forgotten, and only those: a file is forgotten only when its folder was
// listed without error and it was not in it. A path that does not exist, a
// folder that cannot be listed and an empty folder the catalog holds files
// under are reported, and what the catalog holds under them is kept (an
// unmounted volume is not a deleted one).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "catalog.h"
#include "pdsfile.h"
#include "pdsframe.h"

#include "progress.h"

namespace catalog {

// Files stored by one transaction.
constexpr int kFilesPerTransaction = 250;

struct IndexOptions {
    QStringList paths;       // folders (searched to any depth) and files
    bool thumbnails = true;  // decode each file once for its thumbnail (and its damage)
    int jobs = 0;            // workers; 0: one per core
};

// What a run did.
struct IndexSummary {
    int found = 0;       // image files under the paths
    int indexed = 0;     // read and stored in this run
    int unchanged = 0;   // already in the catalog as they are
    int forgotten = 0;   // gone, and dropped from the catalog
    int refused = 0;     // stored with the reason they are not read
    int damaged = 0;     // stored with their damage
    int unreadable = 0;  // stored as unreadable, with the reason
    int commits = 0;
    QStringList missingPaths;  // paths given that do not exist
    // Folders whose files could not be known (unreadable, or empty as an
    // unmounted volume is) while the catalog holds files under them, each
    // with why; those files are kept.
    QStringList unlistedFolders;
    // Files read that the database refused to store ("path: why"); they
    // are read again by the next run.
    QStringList unstored;
    bool interrupted = false;  // cancelled: what was read is stored, the rest left for next time
    QString failure;           // the catalog failed: why; the run stopped there
    double seconds = 0;
    // Whether every file could be read and stored.
    bool complete() const {
        return failure.isEmpty() && !interrupted && unreadable == 0 && missingPaths.isEmpty() &&
               unlistedFolders.isEmpty() && unstored.isEmpty();
    }
};

// What a run tells its caller, on the calling thread.
struct IndexCallbacks {
    // Now and then while files are read (at most ten times a second).
    std::function<void(const Progress&)>
        progress;  // done: files read (each stored by the next commit)
    // A file stored as refused, damaged or unreadable, with its kind and reason.
    std::function<void(const QString& path, const QString& kind, const QString& reason,
                       bool damaged)>
        fileNote;
    // After each transaction, with the number of transactions so far.
    std::function<void(int commits)> committed;
    // Set (from any thread) to stop: files already read are stored, then the run returns.
    const std::atomic<bool>* cancel = nullptr;
};

// Indexes `options.paths` into `catalog` (opened on the calling thread).
IndexSummary RunIndex(Catalog& catalog, const IndexOptions& options,
                      const IndexCallbacks& callbacks);

// A thumbnail as the catalog stores it: a grey PNG.
QByteArray ThumbnailPng(const Thumbnail& thumb);

// The label statements of a file as the catalog stores them, and when the
// frame was taken (FrameTimeRank); shared by the indexer and the tests.
void FillFromLabel(const FileDescription& description, IndexedFile* file);

}  // namespace catalog
