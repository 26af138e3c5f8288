// Where the words of a command-line tool (orn-convert, orn-index) go: errors,
// warnings and the summary on standard error, results on standard output, and
// on a terminal a progress line that is redrawn in place and erased before
// anything else is written.
#pragma once

#include <QString>

#include <cstdio>
#include <string>

struct Progress {
    int done = 0;
    int total = 0;
    double filesPerSecond = 0;
    QString current;  // the file a worker started last
};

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

    bool showsProgress() const { return progress_; }
    void progress(const Progress& state);
    void clearProgress();

private:
    void message(const QString& text);

    QString program_;
    std::FILE* out_;
    std::FILE* err_;
    bool quiet_;
    bool progress_;
    bool lineShown_ = false;
};

// The text of one progress line, at most `columns` characters; the file name
// loses its start first when the line is too long.
QString ProgressLine(const Progress& state, int columns);
