// Runs a program on a pseudo-terminal, as a person at a terminal would, for
// the tests of what the programs draw there (progress lines, their erasing).
#pragma once

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testutils {

// Runs `program` with `args` on a terminal 100 columns wide and returns
// everything it wrote there; `status` receives its wait status.
inline std::string RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                 int* status) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 24;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    std::string output;
    if (pid < 0) {
        return output;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the program has gone and the terminal is closed
        }
        output.append(buffer, std::size_t(got));
    }
    close(master);
    waitpid(pid, status, 0);
    return output;
}

}  // namespace testutils
