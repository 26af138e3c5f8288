// Permission bits do not stop root: what is done in the lifetime of an
// Unprivileged runs as an ordinary user (nobody), so that unreadable and
// unwritable files behave in the tests as they do for a user.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

namespace testutils {

class Unprivileged {
public:
    Unprivileged() : FWasRoot(geteuid() == 0) {
        if (FWasRoot) {
            EXPECT_EQ(seteuid(kNobody), 0);
        }
    }
    ~Unprivileged() {
        if (FWasRoot) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool FWasRoot;
};

}  // namespace testutils
