// Where the words of a command-line tool (orn-convert, orn-index) go: errors,
// warnings and the summary on standard error, results on standard output, and
// on a terminal a progress line that is redrawn in place and erased before
// anything else is written.
#pragma once

#include <QCommandLineParser>
#include <QString>

#include <cstdio>
#include <optional>
#include <string>

#include "progress.h"

// Exit statuses of the command-line tools.
constexpr int kExitOk = 0;      // everything done
constexpr int kExitFailed = 1;  // some files, or the catalog, failed
constexpr int kExitUsage = 2;   // wrong usage

// Writes text in the locale's encoding.
void Print(std::FILE* stream, const QString& text);
// A usage error of `program`: the problem, the usage line and where help is,
// on standard error. Returns kExitUsage.
int UsageError(const QString& program, const char* usage, const QString& problem);
// Answers --help (its first line the usage, not the program's full path) or
// --version when the parser has seen them, with the exit status; nothing
// when neither was asked for.
std::optional<int> AnswerHelpOrVersion(const QCommandLineParser& parser, const QString& program,
                                       const char* usage);

class Console {
public:
    // `program` starts every message. `showProgress` is honoured only when
    // `err` is a terminal and not `quiet`.
    Console(const QString& program, std::FILE* out, std::FILE* err, bool quiet, bool showProgress);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void error(const QString& text);    // always
    void warning(const QString& text);  // unless quiet
    void note(const QString& text);     // unless quiet
    void output(const std::string& bytes);

    bool showsProgress() const { return m_progress; }
    void progress(const Progress& state);
    void clearProgress();

private:
    void message(const QString& text);

    QString m_program;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_quiet;
    bool m_progress;
    bool m_lineShown = false;
};

// The text of one progress line, at most `columns` characters; the file name
// loses its start first when the line is too long.
QString ProgressLine(const Progress& state, int columns);
