// orn-thumbnail: the desktop's thumbnailer for PDS frames. A file manager runs
// it as `orn-thumbnail INPUT OUTPUT SIZE` (orn.thumbnailer) and shows the PNG
// it writes; exit status 0 when it wrote one, non-zero and no file otherwise.
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#include "console.h"
#include "thumbnailer.h"

namespace {

// Checks the command line of the thumbnailer and hands the work to WriteThumbnail. Arguments pass
// through in stages: parsing, help or version requests, the count of positionals, then the size;
// the first stage that objects or answers ends the program with its own exit status. Only a
// complete, valid set of arguments reaches the file work, whose failure is reported on stderr with
// the input's name.
const char kUsage[] = "Usage: orn-thumbnail [options] INPUT OUTPUT SIZE";

int usageError(const QString& problem) {
    return UsageError(QStringLiteral("orn-thumbnail"), kUsage, problem);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orn-thumbnail"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a grey PNG thumbnail of a PDS image (compressed .imq and .ibg\n"
                       "frames, uncompressed .img frames, detached .lbl labels) for file\n"
                       "managers. 16-bit and signed frames are stretched from their smallest\n"
                       "to their largest value, as the viewer first shows them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("The image file: a path or a file:// URI."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("The PNG file to write (replaced whole, or left "
                                                "untouched when no thumbnail is made)."));
    parser.addPositionalArgument(
        QStringLiteral("SIZE"),
        QStringLiteral("The most pixels on the thumbnail's longer side; smaller frames keep "
                       "their size."));
    // parse only records an error, where process would print its own message and exit; this way
    // usageError words the report.
    if (!parser.parse(QCoreApplication::arguments())) {
        return usageError(parser.errorText());
    }
    // Comes before the count of positionals, since a lone --help has none and would be refused
    // there.
    if (const std::optional<int> answered =
            AnswerHelpOrVersion(parser, QStringLiteral("orn-thumbnail"), kUsage)) {
        return *answered;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() != 3) {
        return usageError(QStringLiteral("INPUT, OUTPUT and SIZE are needed"));
    }
    bool isNumber = false;
    // toInt clears the flag for text such as "12.5" or "abc" and for numbers too large for an int;
    // "0" converts and is caught by the range test.
    const int side = args[2].toInt(&isNumber);
    if (!isNumber || side < 1) {
        return usageError(
            QStringLiteral("SIZE needs a whole number of at least 1, not '%1'").arg(args[2]));
    }
    const ThumbnailOutcome outcome = WriteThumbnail(args[0], args[1], side);
    if (!outcome.written) {
        // Both texts go into one arg call, so a "%2" inside a file name is not taken for the
        // second placeholder.
        Print(stderr, QStringLiteral("orn-thumbnail: %1: %2\n").arg(args[0], outcome.error));
        return kExitFailed;
    }
    return kExitOk;
}
