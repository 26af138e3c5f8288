// The little the command-line tools need to know about the terminal they write to.
#pragma once

#include <cstdio>

// Whether `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);

// The width of the terminal behind `stream` in characters, or `fallback` when
// it cannot be told.
int TerminalColumns(std::FILE* stream, int fallback);
