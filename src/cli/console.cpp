// Console output of the command-line tools.
#include "console.h"

#include "terminal.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Writes a command-line tool's text to its output and error streams and keeps one redrawable
// progress line on the error stream. Messages and results both pass through clearProgress() first,
// which erases the line if m_lineShown says one is on screen; the next progress() call draws it
// afresh. Usage errors, help and version are answered by free functions that need no Console.
constexpr int kDefaultColumns = 80;
constexpr int kBarWidth = 20;
constexpr int kPercent = 100;
// The carriage return goes back to the first column and the escape sequence erases from there to
// the end of the line, so the cursor stays on the same line.
const char kEraseLine[] = "\r\033[K";
const QString kEllipsis = QStringLiteral("...");

}  // namespace

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int UsageError(const QString& program, const char* usage, const QString& problem) {
    // One arg() call fills all the places in a single pass, so a "%1" inside the problem text is
    // printed as it stands.
    Print(stderr, QStringLiteral("%1: %2\n%3\nTry '%1 --help' for more information.\n")
                      .arg(program, problem, QLatin1String(usage)));
    return kExitUsage;
}

std::optional<int> AnswerHelpOrVersion(const QCommandLineParser& parser, const QString& program,
                                       const char* usage) {
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        QString help = parser.helpText();
        // Only the text before the first newline is replaced, so the usage needs no newline of its
        // own.
        help.replace(0, help.indexOf(QLatin1Char('\n')), QLatin1String(usage));
        Print(stdout, help);
        return kExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        Print(stdout,
              QStringLiteral("%1 %2\n").arg(program, QCoreApplication::applicationVersion()));
        return kExitOk;
    }
    return std::nullopt;
}

Console::Console(const QString& program, std::FILE* out, std::FILE* err, bool quiet,
                 bool showProgress)
    : m_program(program),
      m_out(out),
      m_err(err),
      m_quiet(quiet),
      m_progress(showProgress && !quiet && IsTerminal(err)) {}

// The streams are left open for their owner, and must still be open here.
Console::~Console() {
    clearProgress();
}

void Console::error(const QString& text) {
    message(text);
}

void Console::warning(const QString& text) {
    if (!m_quiet) {
        message(QStringLiteral("warning: ") + text);
    }
}

void Console::note(const QString& text) {
    if (!m_quiet) {
        message(text);
    }
}

void Console::output(const std::string& bytes) {
    // Standard output may be the same terminal as the progress line.
    clearProgress();
    std::fwrite(bytes.data(), 1, bytes.size(), m_out);
    // Without the flush, buffered results could reach the terminal after the next progress line
    // and land on it.
    if (m_progress) {
        std::fflush(m_out);
    }
}

void Console::message(const QString& text) {
    clearProgress();
    // Labels already written must come before a message about a later file.
    std::fflush(m_out);
    std::fputs(
        (m_program + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
        m_err);
    std::fflush(m_err);
}

void Console::progress(const Progress& state) {
    if (!m_progress) {
        return;
    }
    // One column stays free so that the terminal never wraps the line.
    const QString line = ProgressLine(state, TerminalColumns(m_err, kDefaultColumns) - 1);
    std::fputs(kEraseLine, m_err);
    std::fputs(line.toLocal8Bit().constData(), m_err);
    std::fflush(m_err);
    m_lineShown = true;
}

void Console::clearProgress() {
    if (m_lineShown) {
        std::fputs(kEraseLine, m_err);
        std::fflush(m_err);
        m_lineShown = false;
    }
}

QString ProgressLine(const Progress& state, int columns) {
    // Division rounds down: 7 of 9 files give 77% and 15 marks of 20, and 100% appears only when
    // all are done. An empty run counts as full. done must not exceed total, or the number of
    // dashes turns negative.
    const int percent = state.total > 0 ? state.done * kPercent / state.total : kPercent;
    const int filled = state.total > 0 ? state.done * kBarWidth / state.total : kBarWidth;
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    const QString head = QStringLiteral("[%1] %2/%3 %4% %5 files/s ")
                             .arg(bar)
                             .arg(state.done)
                             .arg(state.total)
                             .arg(percent, 3)
                             .arg(state.filesPerSecond, 0, 'f', 1);
    QString name = state.current;
    const int room = columns - int(head.size());
    // With 79 columns and a head of 44 characters, 35 are left: a name of 50 becomes the ellipsis
    // and its last 32. When no more than the ellipsis would fit, the name is dropped and the head
    // itself is cut.
    if (room <= int(kEllipsis.size())) {
        // left() returns the whole string for a negative length, hence the lower bound of zero.
        return head.left(std::max(columns, 0));
    }
    if (name.size() > room) {
        name = kEllipsis + name.right(room - kEllipsis.size());
    }
    return head + name;
}
