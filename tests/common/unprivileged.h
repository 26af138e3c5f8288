// Permission bits do not stop root: what is done in the lifetime of an
// Unprivileged runs as an ordinary user (nobody), and UnprivilegedPrefix runs
// a program as that user, so that unreadable and unwritable files behave in
// the tests as they do for a user.
#pragma once

#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

namespace testutils {

constexpr uid_t kNobodyUid = 65534;

class Unprivileged {
public:
    Unprivileged() : FWasRoot(geteuid() == 0) {
        if (FWasRoot) {
            EXPECT_EQ(seteuid(kNobodyUid), 0);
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
    bool FWasRoot;
};

// The command's prefix that runs a program as nobody when the tests run as
// root (through setpriv); empty otherwise, and empty with `possible` false
// when root cannot do it.
inline QStringList UnprivilegedPrefix(bool* possible) {
    *possible = true;
    if (geteuid() != 0) {
        return {};
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        *possible = false;
        return {};
    }
    return {setpriv, QStringLiteral("--reuid=%1").arg(kNobodyUid),
            QStringLiteral("--regid=%1").arg(kNobodyUid), QStringLiteral("--clear-groups"),
            QStringLiteral("--")};
}

}  // namespace testutils
