// The little the converter needs to know about the terminal it writes to.
#pragma once

#include <cstdio>

// Whether `stream` writes to a terminal.
bool IsTerminal(std::FILE* stream);

// The width of the terminal behind `stream` in characters, or `fallback` when
// it cannot be told.
int TerminalColumns(std::FILE* stream, int fallback);
