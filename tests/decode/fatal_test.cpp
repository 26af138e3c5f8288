// The decoder's fatal conditions end the process with status 1 after a message
// on standard output. Each case runs in a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "pdsreader.h"

namespace {

// Checks that the decoder ends the process with status 1 and an exact message on bad input, and
// that calls within its limits do neither. The tests hand a lambda to runInChild, which forks,
// sends the child's standard output into a pipe and returns the exit status with the text read.
// The lambda runs only in the child, so the exit leaves the test runner alive, and results reach
// the parent only through the pipe and the status.
struct ChildResult {
    int exitStatus = -1;
    std::string stdoutText;
};

ChildResult runInChild(const std::function<void()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return {};
    }
    // Text still buffered here would be copied by fork and flushed by the child into the pipe,
    // spoiling the exact comparison of the output.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        body();
        std::fflush(stdout);
        _exit(0);  // reached only when the body did not end the process
    }
    // The read loop ends only when no write end is open, so the parent must drop its own copy
    // first.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[256];
    ssize_t n;
    // Reading to the end before waitpid keeps a child with much output from blocking on a full
    // pipe.
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.stdoutText.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives -1, which matches neither expected status.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(Fatal, InvalidByteCountsInLineDecoder) {
    struct Case {
        std::int32_t count;
        std::int32_t capacity;
    };
    for (const Case c : {Case{0, 800}, Case{-1, 800}, Case{5, 0}, Case{5, -800}}) {
        const auto r = runInChild([c] {
            std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            std::uint8_t out[8] = {};
            dcmprs(in, out, c.count, c.capacity, nullptr);
        });
        EXPECT_EQ(r.exitStatus, 1) << c.count << " " << c.capacity;
        EXPECT_EQ(r.stdoutText, "\nInvalid byte count in dcmprs!\n");
    }
}

TEST(Fatal, NodeStoreExhausted) {
    const auto r = runInChild([] {
        PdsDecoder decoder;
        // The bound is inclusive: kNodePoolSize calls use up the store and one more must fail.
        for (int i = 0; i <= kNodePoolSize; ++i) {
            decoder.new_node(1);
        }
    });
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.stdoutText, "\nOut of memory in new_node!\n");
}

TEST(Fatal, ValidCallsDoNotExit) {
    const auto r = runInChild([] {
        std::uint8_t in[2] = {1, 2};
        std::uint8_t out[4] = {};
        const std::int32_t count = 2;
        const std::int32_t capacity = 4;
        dcmprs(in, out, count, capacity, nullptr);
        PdsDecoder decoder;
        for (int i = 0; i < kNodePoolSize; ++i) {
            decoder.new_node(1);
        }
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stdoutText, "");
}

}  // namespace
