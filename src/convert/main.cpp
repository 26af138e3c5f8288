// orn-convert: converts PDS images, single files or whole directories, to
// PNG, TIFF, FITS, PGM or BMP files, or prints their labels or what each file is.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch.h"
#include "console.h"
#include "convertoptions.h"
#include "convertrun.h"
#include "inputscan.h"
#include "pdsimage.h"

namespace {

// Command-line entry of the converter: declares the options, checks them, gathers them in one
// ConvertOptions, then plans the jobs and runs them as a batch. The checks of the arguments come
// before the output directory is created, so a mistyped command leaves nothing on disk. Mistakes
// in the arguments end through usageError; a directory that cannot be made and failed jobs end
// with kExitFailed. The same options go to the planning, the batch and the closing summary, so
// they must be complete before the jobs are planned.
const char kUsage[] = "Usage: orn-convert [options] PATH...";

// Gives each usage mistake the same program name and usage line. The result is the exit code, so
// main returns it directly.
int usageError(const QString& problem) {
    return UsageError(QStringLiteral("orn-convert"), kUsage, problem);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before QCoreApplication::arguments() is asked for the command line below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orn-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts PDS images (compressed .imq and .ibg frames, uncompressed .img\n"
                       "frames with attached or detached .lbl labels) to PNG, TIFF, FITS, PGM\n"
                       "or BMP files.\n"
                       "PATH is a file, or a directory whose image files are converted."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption recursiveOption({QStringLiteral("r"), QStringLiteral("recursive")},
                                             QStringLiteral("Descend into sub-directories."));
    // With the default, value() gives "png" when the option is absent while isSet() stays false.
    // The check of the writing options below depends on that difference.
    const QCommandLineOption formatOption(
        {QStringLiteral("f"), QStringLiteral("format")},
        QStringLiteral("Output format: png (default), tiff, fits, pgm or bmp. PNG, TIFF and FITS "
                       "carry the label inside; PNG, TIFF, FITS and PGM keep 16-bit values."),
        QStringLiteral("format"), QStringLiteral("png"));
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write the outputs into <dir> (created if missing; with -r the "
                       "sub-directory layout is kept below it). Default: beside each input."),
        QStringLiteral("dir"));
    const QCommandLineOption labelOption(
        {QStringLiteral("l"), QStringLiteral("label")},
        QStringLiteral("Also write each label to NAME.txt beside the image."));
    const QCommandLineOption printLabelOption(
        QStringLiteral("print-label"),
        QStringLiteral("Write the labels to standard output instead of converting."));
    const QCommandLineOption infoOption(
        QStringLiteral("info"),
        QStringLiteral("Print what each file is (kind, frame size, sample type, where each part "
                       "of it lies, or why it is not read) instead of converting."));
    const QCommandLineOption labelInPgmOption(
        QStringLiteral("label-in-pgm"),
        QStringLiteral("Write the label into PGM files as comment lines."));
    const QCommandLineOption decoderOption(
        QStringLiteral("decoder"),
        QStringLiteral("How compressed lines are decoded: table (default, several codes a step) "
                       "or tree (one tree step a bit, as the viewer does). Both give the same "
                       "pixels."),
        QStringLiteral("kind"), QStringLiteral("table"));
    // The default goes through the same number check as a typed value. It passes even where the
    // cores cannot be counted, as idealThreadCount() then gives 1.
    const QCommandLineOption jobsOption(
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral(
            "Decode and write in <n> parallel workers (default: %1, the number of cores).")
            .arg(QThread::idealThreadCount()),
        QStringLiteral("n"), QString::number(QThread::idealThreadCount()));
    const QCommandLineOption keepOption(
        QStringLiteral("keep-existing"),
        QStringLiteral("Skip inputs whose output already exists (default: replace it)."));
    const QCommandLineOption strictOption(QStringLiteral("strict"),
                                          QStringLiteral("Count damaged files as failed."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Write nothing but errors."));
    parser.addOptions({recursiveOption, formatOption, outputOption, labelOption, printLabelOption,
                       infoOption, labelInPgmOption, decoderOption, jobsOption, keepOption,
                       strictOption, quietOption});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Image files and directories to convert."),
                                 QStringLiteral("PATH..."));

    // parse() only reports a mistake, where process() would print its own message and end the
    // program; this way the error takes the form usageError gives it.
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }
    // Answered before any value is checked, so a request for help works beside a wrong format or a
    // missing PATH. An empty result means neither was asked for and the run goes on.
    if (const std::optional<int> answered =
            AnswerHelpOrVersion(parser, QStringLiteral("orn-convert"), kUsage)) {
        return *answered;
    }

    ConvertOptions options;
    const auto format = ParseFormat(parser.value(formatOption));
    if (!format) {
        return usageError(QStringLiteral("unknown format '%1' (png, tiff, fits, pgm or bmp)")
                              .arg(parser.value(formatOption)));
    }
    options.format = *format;
    // toInt() gives 0 for text that is no number, so the flag tells "abc" from a typed 0. Both are
    // refused, as is "4x", and the message quotes what was typed.
    bool jobsOk = false;
    options.jobs = parser.value(jobsOption).toInt(&jobsOk);
    if (!jobsOk || options.jobs < 1) {
        return usageError(QStringLiteral("--jobs needs a whole number of at least 1, not '%1'")
                              .arg(parser.value(jobsOption)));
    }
    options.outputDir = parser.value(outputOption);
    options.recursive = parser.isSet(recursiveOption);
    options.writeLabel = parser.isSet(labelOption);
    options.printLabel = parser.isSet(printLabelOption);
    options.info = parser.isSet(infoOption);
    options.labelInPgm = parser.isSet(labelInPgmOption);
    // Compared in lower case, so "Tree" is accepted; the error message quotes the value as typed.
    const QString decoder = parser.value(decoderOption).toLower();
    if (decoder != QLatin1String("table") && decoder != QLatin1String("tree")) {
        return usageError(QStringLiteral("unknown decoder '%1' (table or tree)")
                              .arg(parser.value(decoderOption)));
    }
    // Only two words get past the check above, so whatever is not "tree" is "table".
    options.treeDecoder = decoder == QLatin1String("tree");
    // Writer and time are set once, before any job runs, so one run has a single moment for its
    // files however long it takes.
    options.software = ConverterSoftware();
    options.written = ConverterTimestamp();
    options.keepExisting = parser.isSet(keepOption);
    options.strict = parser.isSet(strictOption);
    options.quiet = parser.isSet(quietOption);
    // Must come before the next check, which names just one of the two modes in its message and
    // would blame --info when both are set.
    if (options.printLabel && options.info) {
        return usageError(QStringLiteral("--print-label and --info cannot be used together"));
    }
    if (!options.writesFiles()) {
        const QString what =
            options.info ? QStringLiteral("--info") : QStringLiteral("--print-label");
        // Options that only matter when files are written are refused rather than ignored. names()
        // keeps the order of declaration, short name first, so constLast() is the long one: "-f"
        // with --info is reported as "--format". The others, such as -r and -j, stay allowed.
        for (const QCommandLineOption& writing :
             {formatOption, outputOption, labelOption, keepOption, labelInPgmOption}) {
            if (parser.isSet(writing)) {
                return usageError(QStringLiteral("%1 writes no files: it cannot be used with --%2")
                                      .arg(what, writing.names().constLast()));
            }
        }
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        return usageError(QStringLiteral("no PATH given"));
    }

    Console console(QStringLiteral("orn-convert"), stdout, stderr, options.quiet, true);
    // With --info or --print-label an output directory was refused above, so none is created for a
    // run that writes nothing. Missing parent folders are made too, and a directory that already
    // exists is no error. The error_code form reports a failure here instead of throwing.
    if (!options.outputDir.isEmpty()) {
        std::error_code ec;
        std::filesystem::create_directories(NativePath(options.outputDir), ec);
        if (ec) {
            console.error(
                QStringLiteral("cannot create the output directory %1: %2")
                    .arg(options.outputDir, QString::fromLocal8Bit(ec.message().c_str())));
            return kExitFailed;
        }
    }
    // The list is planned in full before RunBatch gets its first job, so clashes between outputs
    // are known before anything is written.
    const BatchSummary summary = RunBatch(PlanJobs(paths, options), options, console);
    console.note(SummaryLine(summary, options));
    // One failed job is enough for the failing exit code, however many others succeeded.
    return summary.failed > 0 ? kExitFailed : kExitOk;
}
