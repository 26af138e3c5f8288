// Directory scan and output naming of the converter.
#include "inputscan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <filesystem>

#include "folderlisting.h"
#include "pdsimage.h"

namespace {

namespace fs = std::filesystem;

// Turns paths into convert jobs without reading an image. A Planner takes the paths one by one,
// expands directories through the folder listing, names the outputs of each file and drops files
// it already has. Its finish() then checks the outputs over the whole list, since only then is
// every input known, and hands the jobs out. A problem does not stop the planning: it travels in
// the job it belongs to. PlanJobs and PlanJobsInto both end in this check and differ in who
// chooses the output folder.
const QString kLabelExtension = QStringLiteral(".txt");

QString fromNative(const fs::path& path) {
    return QFile::decodeName(path.native().c_str());
}

// A path as one key for every way of writing it.
QString pathKey(const QString& path) {
    // Absolute rather than canonical, because the key is also taken of outputs that need not exist
    // yet. Links are not followed; "a/../b.img" and "b.img" give the same key.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

class Planner {
public:
    explicit Planner(const ConvertOptions& options) : m_options(options) {}

    void addPath(const QString& path) {
        if (QFileInfo(path).isDir()) {
            // Without an output directory the scanned directory is its own output root, so results
            // land beside their inputs. With "out", a recursive scan of "d" sends the outputs of
            // "d/s/a.img" to "out/s"; the name "d" itself does not appear.
            const QString outRoot = m_options.outputDir;
            scanDirectory(path, outRoot.isEmpty() ? path : outRoot);
        } else {
            const QString dir = QFileInfo(path).path();
            addFile(path, m_options.outputDir.isEmpty() ? dir : m_options.outputDir);
        }
    }

    // Call once, after the last path: the check needs the full set of inputs, and the job list is
    // moved out of the planner.
    std::vector<ConvertJob> finish() {
        if (m_options.writesFiles()) {
            guardOutputs();
        }
        return std::move(m_jobs);
    }

    // Adds one file, its outputs going to outDir.
    void addFile(const QString& input, const QString& outDir) {
        // The first mention wins, its output folder included; a later one is dropped without a
        // problem.
        if (m_seenInputs.contains(pathKey(input))) {
            return;
        }
        m_seenInputs.insert(pathKey(input));
        ConvertJob job;
        job.input = input;
        if (m_options.writesFiles()) {
            const QString name = QFileInfo(input).fileName();
            const QDir out(outDir);
            job.output = out.filePath(ReplaceExtension(name, FormatExtension(m_options.format)));
            if (m_options.writeLabel) {
                job.labelOutput = out.filePath(ReplaceExtension(name, kLabelExtension));
            }
        }
        m_jobs.push_back(job);
    }

private:
    // Adds the image files of `dir`, and with recursion those below it, their
    // outputs going to `outDir` and the matching sub-directories of it.
    void scanDirectory(const QString& dir, const QString& outDir) {
        const FolderListing listing = listFolder(NativePath(dir));
        // The failure becomes a job of its own, so it is reported in its place among the others.
        // Names read before the error are not used.
        if (listing.error) {
            ConvertJob job;
            job.input = dir;
            job.problem = QStringLiteral("cannot list the directory: ") +
                          QString::fromLocal8Bit(listing.error.message().c_str());
            m_jobs.push_back(job);
            return;
        }
        QStringList subdirs;
        if (m_options.recursive) {
            // Links to directories are not listed: they could lead in a circle.
            for (const std::string& name : listing.folders) {
                subdirs.append(fromNative(name));
            }
        }
        QStringList files;
        // The indices point into listing.files in its listed order, so the names are picked out
        // before anything is sorted.
        for (const std::size_t i : ImageNamesToList(listing.files)) {
            files.append(fromNative(listing.files[i]));
        }
        // A folder is listed in whatever order the file system gives; sorting makes the order of
        // the jobs, and so which of two clashing jobs is refused, the same on each run.
        std::sort(files.begin(), files.end());
        std::sort(subdirs.begin(), subdirs.end());
        const QDir in(dir);
        const QDir out(outDir);
        for (const QString& name : files) {
            addFile(QDir::cleanPath(in.filePath(name)), outDir);
        }
        for (const QString& name : subdirs) {
            scanDirectory(QDir::cleanPath(in.filePath(name)), out.filePath(name));
        }
    }

    // Two jobs writing one file would leave whichever finished last, and a job
    // writing over an input would change a file another job reads: both are
    // refused before anything runs, so that the result never depends on timing.
    void guardOutputs() {
        QHash<QString, QString> writtenBy;
        for (ConvertJob& job : m_jobs) {
            // A directory that could not be listed has no output, and its empty name must not be
            // taken for a target.
            if (!job.problem.isEmpty()) {
                continue;
            }
            QStringList targets = {job.output};
            if (!job.labelOutput.isEmpty()) {
                targets.append(job.labelOutput);
            }
            for (const QString& target : targets) {
                const QString key = pathKey(target);
                // Holds the inputs of later jobs too, so the order of the paths does not matter
                // here.
                if (m_seenInputs.contains(key)) {
                    job.problem =
                        QStringLiteral("its output %1 would replace an input file").arg(target);
                } else if (writtenBy.contains(key)) {
                    job.problem = QStringLiteral("its output %1 is also the output of %2")
                                      .arg(target, writtenBy.value(key));
                }
                if (!job.problem.isEmpty()) {
                    break;
                }
            }
            // Names are claimed only once all targets of the job are free, so a refused job keeps
            // none from a later one. With a.img and a.imq in one folder, the first claims the
            // shared output and the second is refused.
            if (job.problem.isEmpty()) {
                for (const QString& target : targets) {
                    writtenBy.insert(pathKey(target), job.input);
                }
            }
        }
    }

    // A reference: the options must outlive the planner.
    const ConvertOptions& m_options;
    std::vector<ConvertJob> m_jobs;
    QSet<QString> m_seenInputs;
};

}  // namespace

QString ReplaceExtension(const QString& name, const QString& extension) {
    // Only the last dot counts, and the extension brings its own: "a.b.img" with ".txt" gives
    // "a.b.txt", "F1" gives "F1.txt".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + extension;
}

std::vector<ConvertJob> PlanJobs(const QStringList& paths, const ConvertOptions& options) {
    Planner planner(options);
    for (const QString& path : paths) {
        planner.addPath(path);
    }
    return planner.finish();
}

// Calls addFile directly, so a directory among files is not expanded. outDirs needs an entry for
// each file, as it is indexed by the file's position.
std::vector<ConvertJob> PlanJobsInto(const QStringList& files, const std::vector<QString>& outDirs,
                                     const ConvertOptions& options) {
    Planner planner(options);
    for (qsizetype i = 0; i < files.size(); ++i) {
        planner.addFile(files[i], outDirs[static_cast<std::size_t>(i)]);
    }
    return planner.finish();
}
