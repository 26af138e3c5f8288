// Terminal queries, one branch per platform.
#include "terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// Both queries ask the system about the descriptor behind the stream, keeping no state between
// calls.
bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

int TerminalColumns(std::FILE* stream, int fallback) {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(handle, &info)) {
        // Both edges are inclusive: columns 0 to 79 give 79 - 0 + 1 = 80.
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
#else
    winsize size{};
    // The call can succeed with a width of 0 when no size was set; that too gets the fallback.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    return fallback;
}
