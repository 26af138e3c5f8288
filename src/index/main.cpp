// orn-index: indexes volumes into the catalog, searches it, and says what it
// holds.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalog.h"
#include "connection.h"
#include "console.h"
#include "indexer.h"
#include "matchlist.h"
#include "pathbytes.h"
#include "terminal.h"

namespace {

using namespace catalog;

// Runs one of three jobs per process: searching the catalog, printing its statistics, or indexing
// paths into it. The command line is checked as far as possible before the catalog is opened, so
// most usage mistakes never touch it. main then opens it for reading or writing as the job needs
// and hands it, with one Console, to runQuery, runStats or runIndex, whose result is the exit
// code. While indexing, Ctrl+C only sets a flag that the indexer is given to watch. For a server
// catalog, a watch is started before opening that can end the whole process.
constexpr double kBytesPerMiB = 1024.0 * 1024.0;

// Shown both for usage errors and by the help answer, so a new mode or option needs a change here
// as well as in the parser.
const char kUsage[] =
    "Usage: orn-index [options] PATH...\n"
    "       orn-index [options] --query QUERY [--columns K1,K2] [--csv] [--sort KEYWORD]\n"
    "       orn-index [options] --stats";
const QString kProgram = QStringLiteral("orn-index");

// Test hooks: after this many commits the process kills itself, as a user's
// kill would, or interrupts itself, as Ctrl+C would, to show what is kept and
// that the next run resumes.
const char kKillAfterCommitsVariable[] = "ORN_INDEX_KILL_AFTER_COMMITS";
// Both variables are read in runIndex and take effect only as whole numbers above 0; unset, 0 or
// other text leaves the hook off.
const char kInterruptAfterCommitsVariable[] = "ORN_INDEX_INTERRUPT_AFTER_COMMITS";

// Set by the signal handler and read by the indexer through callbacks.cancel. It is never cleared,
// which suits a process that indexes once.
std::atomic<bool> interrupted{false};

// Does no more than a signal handler may: it stores to an atomic and resets the signal. The
// indexing itself stops later, in normal code, when it sees the flag.
extern "C" void onInterrupt(int) {
    interrupted = true;
    // A second Ctrl+C ends the process at once.
    std::signal(SIGINT, SIG_DFL);
}

// A server that stops answering (frozen, or its machine gone) cannot end the
// statement it was given: after the statement timeout and this much more,
// orn-index gives up on it itself.
constexpr int kServerAnswerSeconds = 330;
// Test hook: another bound, in seconds.
const char kServerAnswerVariable[] = "ORN_INDEX_SERVER_ANSWER_SECONDS";
// The message given then (set once, before the watch starts).
std::string serverGaveNoAnswer;

// Ends the process with _Exit, which runs no destructors or exit handlers; those could wait on the
// very connection that hangs. The flush comes first because _Exit need not write out buffered
// text. The message is prepared in advance by watchServer.
extern "C" void onServerSilent(int waitedSeconds) {
    std::fprintf(stderr, "%s (waited %d s)\n", serverGaveNoAnswer.c_str(), waitedSeconds);
    std::fflush(stderr);
    // The main thread is blocked inside the driver: nothing more can be done there.
    std::_Exit(kExitFailed);
}

// Builds the message before starting the watch, since onServerSilent reads it without any lock. A
// hook value that is not a number, or is 0 or less, falls back to kServerAnswerSeconds.
void watchServer(const QString& location) {
    bool ok = false;
    const int hook = qEnvironmentVariableIntValue(kServerAnswerVariable, &ok);
    const int seconds = ok && hook > 0 ? hook : kServerAnswerSeconds;
    // The location may hold a password, which is removed before it can reach the terminal or a
    // log.
    serverGaveNoAnswer = QStringLiteral(
                             "orn-index: catalog %1: the server has not "
                             "answered: giving up (is it stopped or overloaded?)")
                             .arg(QUrl(location).toString(QUrl::RemovePassword))
                             .toLocal8Bit()
                             .toStdString();
    WatchServerAnswers(seconds, onServerSilent);
}

int usageError(const QString& problem) {
    return UsageError(QStringLiteral("orn-index"), kUsage, problem);
}

// Writes the matches through `print` and reports the rest through the console's warning, error and
// note calls. No match at all is still success, so a script must look at the output, not the exit
// code, to tell whether something was found.
int runQuery(Catalog& catalog, const QString& query, const QStringList& columns,
             const QString& sort, bool csv, Console& console) {
    MatchListCounts counts;
    Problem problem;
    // Paths go out as the bytes they are (see pathbytes.h), so that a script
    // opens the very file.
    const auto print = [&](const QString& line) {
        console.output(PathBytesOfText(line.toStdU16String()));
    };
    if (!WriteMatchList(catalog, query, sort, columns, csv, IsTerminal(stdout), print, &counts,
                        &problem)) {
        // Some mistakes in a request show only once the catalog is asked. They end as usage errors
        // like those main finds, while other problems count as failures.
        if (problem.badRequest) {
            return usageError(problem.text);
        }
        console.error(problem.text);
        return kExitFailed;
    }
    for (const QString& notice : counts.notices) {
        console.warning(notice);
    }
    // Reads "1 match" but "0 matches" and "3 matches". When some files differ from what was
    // indexed, their count follows in brackets, as in "3 matches (1 changed or gone since indexed:
    // index again to update)".
    const std::int64_t total = counts.total;
    QString note = QStringLiteral("%1 %2").arg(total).arg(total == 1 ? "match" : "matches");
    if (counts.notAsIndexed > 0) {
        note += QStringLiteral(" (%1 changed or gone since indexed: index again to update)")
                    .arg(counts.notAsIndexed);
    }
    console.note(note);
    return kExitOk;
}

// Gathers the whole report in one string and prints it at the end, so a failed stats call leaves
// only the error and no partial report.
int runStats(Catalog& catalog, Console& console) {
    CatalogStats stats;
    Problem problem;
    if (!catalog.stats(&stats, &problem)) {
        console.error(problem.text);
        return kExitFailed;
    }
    QStringList kinds;
    for (const auto& [kind, count] : stats.filesByKind) {
        kinds.push_back(QStringLiteral("%1 %2").arg(count).arg(kind));
    }
    QString text;
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // location is not taken for a placeholder.
    text += QStringLiteral("catalog: %1 (%2)\n")
                .arg(stats.location, catalog.backend() == Backend::SQLite
                                         ? QStringLiteral("SQLite")
                                         : QStringLiteral("PostgreSQL"));
    // The kinds follow in brackets only if there are some, so an empty catalog gives a plain
    // "files: 0".
    text +=
        QStringLiteral("files: %1%2\n")
            .arg(stats.files)
            .arg(kinds.isEmpty() ? QString()
                                 : QStringLiteral(" (%1)").arg(kinds.join(QLatin1String(", "))));
    text += QStringLiteral("damaged: %1\n").arg(stats.damaged);
    text += QStringLiteral("folders: %1\n").arg(stats.folders);
    text += QStringLiteral("thumbnails: %1\n").arg(stats.thumbnails);
    text += QStringLiteral("label values: %1\n").arg(stats.labelValues);
    // 1572864 bytes print as "1.5 MiB (1572864 bytes)"; the exact count stays for readers who need
    // more than one decimal.
    text += QStringLiteral("size: %1 MiB (%2 bytes)\n")
                .arg(double(stats.bytes) / kBytesPerMiB, 0, 'f', 1)
                .arg(stats.bytes);
    text += QStringLiteral("last indexed: %1\n")
                .arg(stats.lastIndexed.isEmpty() ? QStringLiteral("never") : stats.lastIndexed);
    console.output(text.toLocal8Bit().toStdString());
    return kExitOk;
}

// Wires the indexer's callbacks to the console, runs it with Ctrl+C redirected to the flag, then
// reports what went wrong and a summary. Problems with single files arrive during the run through
// fileNote; those with paths, folders and storing are listed afterwards.
int runIndex(Catalog& catalog, const IndexOptions& options, Console& console) {
    IndexCallbacks callbacks;
    callbacks.cancel = &interrupted;
    callbacks.progress = [&console](const Progress& p) { console.progress(p); };
    // Three cases: a file that was read but is damaged gives a warning, one that could not be read
    // gives an error, and one refused for another reason gives a warning that names its kind. Path
    // and reason go into one arg call, so a percent sign in a file name cannot upset the text.
    callbacks.fileNote = [&console](const QString& path, const QString& kind, const QString& reason,
                                    bool readable) {
        if (readable) {
            console.warning(QStringLiteral("%1: damaged: %2").arg(path, reason));
        } else if (kind == QLatin1String(FileKindName(FileKind::Unreadable))) {
            console.error(QStringLiteral("%1: %2").arg(path, reason));
        } else {
            console.warning(QStringLiteral("%1: %2: %3").arg(path, kind, reason));
        }
    };
    bool killOk = false;
    const int killAfter = qEnvironmentVariableIntValue(kKillAfterCommitsVariable, &killOk);
    bool interruptOk = false;
    const int interruptAfter =
        qEnvironmentVariableIntValue(kInterruptAfterCommitsVariable, &interruptOk);
    // The callback is set only when a hook is active, so ordinary runs carry none.
    if ((killOk && killAfter > 0) || (interruptOk && interruptAfter > 0)) {
        // Compares for equality, so a hook set to 3 acts when the count is 3 and not again at 4.
        // That matters for the interrupt, since a second SIGINT would end the process instead of
        // letting it stop in order.
        callbacks.committed = [=](int commits) {
            if (killOk && commits == killAfter) {
#ifdef SIGKILL
                // SIGKILL cannot be caught, so no cleanup runs, just as when a user kills the
                // process. Where the signal does not exist, _Exit comes closest.
                std::raise(SIGKILL);
#else
                std::_Exit(kExitFailed);
#endif
            }
            if (interruptOk && commits == interruptAfter) {
                // Reaches onInterrupt, because the handler is installed below before RunIndex can
                // make its first commit.
                std::raise(SIGINT);
            }
        };
    }
    // Installed only around the indexing: searches, statistics and the opening of the catalog keep
    // the default, where Ctrl+C ends the process at once.
    std::signal(SIGINT, onInterrupt);
    const IndexSummary summary = RunIndex(catalog, options, callbacks);
    // Restored before the report, as nothing reads the flag any more and Ctrl+C would otherwise
    // seem to be ignored.
    std::signal(SIGINT, SIG_DFL);
    // Must come before the messages below, or the first would land on the progress line.
    console.clearProgress();
    for (const QString& path : summary.missingPaths) {
        console.error(QStringLiteral("%1: no such file or folder (what the catalog holds under it "
                                     "is kept)")
                          .arg(path));
    }
    for (const QString& folder : summary.unlistedFolders) {
        console.error(folder);
    }
    for (const QString& file : summary.unstored) {
        console.error(file);
    }
    // A failure and an interruption are tested separately, so both are reported when both
    // occurred.
    if (!summary.failure.isEmpty()) {
        console.error(summary.failure);
    }
    if (summary.interrupted) {
        console.error(QStringLiteral("interrupted: the %1 files read are stored; run again to "
                                     "index the rest")
                          .arg(summary.indexed));
    }
    // Given after failed and interrupted runs too, so the user sees how far the run came. Seconds
    // have two decimals: 1.5 prints as "1.50".
    console.note(QStringLiteral("%1 files found: %2 indexed, %3 unchanged, %4 forgotten; %5 "
                                "refused, %6 damaged, %7 unreadable in %8 s")
                     .arg(summary.found)
                     .arg(summary.indexed)
                     .arg(summary.unchanged)
                     .arg(summary.forgotten)
                     .arg(summary.refused)
                     .arg(summary.damaged)
                     .arg(summary.unreadable)
                     .arg(summary.seconds, 0, 'f', 2));
    // The exit code rests on complete() alone, not on which messages were printed above.
    return summary.complete() ? kExitOk : kExitFailed;
}

}  // namespace

// Checks run from cheap to costly: syntax, help and version, options that do not fit together,
// values, the query's form, and only then the catalog. Each failed check returns at once with a
// usage error.
int main(int argc, char** argv) {
    // Must exist before the arguments are read below, since QCoreApplication::arguments() needs
    // the application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion(QStringLiteral(ORN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Indexes PDS image volumes into ORN's catalog and searches it.\n"
        "PATH is a folder (searched to any depth) or a file. Indexing again reads only\n"
        "files that changed and forgets files that are gone.\n"
        "Queries: KEYWORD=value, KEYWORD~text, KEYWORD>=value, KEYWORD<=value, free words;\n"
        "a blank means and, OR means or, parentheses group; see the README."));
    parser.addHelpOption();
    parser.addVersionOption();
    // The help text shows the location that would really be used, worked out when the program
    // starts.
    const QCommandLineOption catalogOption(
        QStringLiteral("catalog"),
        QStringLiteral("The catalog: an SQLite file, or postgresql://user@host:port/database "
                       "(default: $ORN_CATALOG, or %1).")
            .arg(DefaultCatalogLocation()),
        QStringLiteral("file"));
    const QCommandLineOption noThumbnailsOption(
        QStringLiteral("no-thumbnails"),
        QStringLiteral("Read labels only: no thumbnails, and damage is not looked for."));
    // The default makes value() return a number even when the option is absent, so the check for a
    // misplaced --jobs must use isSet.
    const QCommandLineOption jobsOption(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Read files in <n> parallel workers (default: %1, the number of cores).")
            .arg(QThread::idealThreadCount()),
        QStringLiteral("n"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption queryOption(QStringLiteral("query"),
                                         QStringLiteral("Print the files that match <query>."),
                                         QStringLiteral("query"));
    const QCommandLineOption columnsOption(
        QStringLiteral("columns"),
        QStringLiteral("With --query: print these keywords' values after each path."),
        QStringLiteral("keywords"));
    const QCommandLineOption csvOption(QStringLiteral("csv"),
                                       QStringLiteral("With --query: print CSV with a header."));
    const QCommandLineOption sortOption(
        QStringLiteral("sort"),
        QStringLiteral("With --query: sort by <keyword> (a leading - reverses; default: "
                       "START_TIME, or IMAGE_TIME or STOP_TIME where it is missing, then the "
                       "file name)."),
        QStringLiteral("keyword"));
    const QCommandLineOption statsOption(QStringLiteral("stats"),
                                         QStringLiteral("Say what the catalog holds."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Write nothing but errors and results."));
    parser.addOptions({catalogOption, noThumbnailsOption, jobsOption, queryOption, columnsOption,
                       csvOption, sortOption, statsOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Folders and files to index."),
                                 QStringLiteral("PATH..."));

    // parse() rather than process(), which would print Qt's own messages and exit by itself; here
    // errors, help and version go through this tool's functions and exit codes.
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }
    // Answered before the other checks, so that --help works without a PATH or beside options that
    // do not go together.
    if (const std::optional<int> answered =
            AnswerHelpOrVersion(parser, QStringLiteral("orn-index"), kUsage)) {
        return *answered;
    }

    const QStringList paths = parser.positionalArguments();
    const bool query = parser.isSet(queryOption);
    const bool stats = parser.isSet(statsOption);
    if (query && stats) {
        return usageError(QStringLiteral("--query and --stats cannot be used together"));
    }
    if ((query || stats) && !paths.isEmpty()) {
        return usageError(QStringLiteral("--%1 takes no PATH (index first, then ask)")
                              .arg(query ? QStringLiteral("query") : QStringLiteral("stats")));
    }
    if (!query) {
        // These options would have no effect outside a search, so they are refused rather than
        // ignored. constLast() picks the last name given to an option, which is the long one:
        // "jobs" for j and jobs in the similar loop below.
        for (const QCommandLineOption& option : {columnsOption, csvOption, sortOption}) {
            if (parser.isSet(option)) {
                return usageError(
                    QStringLiteral("--%1 goes with --query").arg(option.names().constLast()));
            }
        }
    }
    if (query || stats) {
        for (const QCommandLineOption& option : {noThumbnailsOption, jobsOption}) {
            if (parser.isSet(option)) {
                return usageError(
                    QStringLiteral("--%1 goes with indexing").arg(option.names().constLast()));
            }
        }
    }
    if (!query && !stats && paths.isEmpty()) {
        return usageError(QStringLiteral("no PATH given"));
    }
    IndexOptions options;
    options.paths = paths;
    options.thumbnails = !parser.isSet(noThumbnailsOption);
    // Text such as "4x" fails the conversion, and 0 or a negative number fails the lower bound.
    // This runs for searches too, where the default number of cores passes.
    bool jobsOk = false;
    options.jobs = parser.value(jobsOption).toInt(&jobsOk);
    if (!jobsOk || options.jobs < 1) {
        return usageError(QStringLiteral("--jobs needs a whole number of at least 1, not '%1'")
                              .arg(parser.value(jobsOption)));
    }
    QStringList columns;
    if (parser.isSet(columnsOption)) {
        // "A, B" gives the columns A and B in that order. An empty part, as in "A,,B" or after a
        // trailing comma, is refused, since it is more likely a slip than a wish.
        for (const QString& c : parser.value(columnsOption).split(QLatin1Char(','))) {
            if (c.trimmed().isEmpty()) {
                return usageError(QStringLiteral("--columns has an empty keyword"));
            }
            columns.push_back(c.trimmed());
        }
    }

    // A request that CheckRequest rejects ends here, before a catalog is opened or a server
    // contacted.
    if (query) {
        SearchRequest request;
        request.query = parser.value(queryOption);
        request.sort = parser.value(sortOption);
        const QString wrong = CheckRequest(request);
        if (!wrong.isEmpty()) {
            return usageError(wrong);
        }
    }

    Console console(kProgram, stdout, stderr, parser.isSet(quietOption), !query && !stats);
    const QString location =
        parser.isSet(catalogOption) ? parser.value(catalogOption) : DefaultCatalogLocation();
    // Started before Catalog::Open, because connecting can hang on a silent server just as a
    // statement can.
    if (IsServerLocation(location)) {
        watchServer(location);
    }
    QStringList notices;
    Problem problem;
    // Searching and counting never create, rename or write anything.
    const std::unique_ptr<Catalog> catalog = Catalog::Open(
        location, &notices, &problem, query || stats ? OpenMode::Read : OpenMode::Write);
    // Printed before the check for failure, so that notices gathered by an unsuccessful opening
    // are shown ahead of its error.
    for (const QString& notice : notices) {
        console.warning(notice);
    }
    if (!catalog) {
        console.error(problem.text);
        return kExitFailed;
    }
    if (query) {
        return runQuery(*catalog, parser.value(queryOption), columns, parser.value(sortOption),
                        parser.isSet(csvOption), console);
    }
    if (stats) {
        return runStats(*catalog, console);
    }
    // Only indexing is left here, and the checks above have made sure there is at least one path.
    // The catalog is closed when its pointer goes out of scope, after the job has returned its
    // exit code.
    return runIndex(*catalog, options, console);
}
