// The program's message boxes and printf-style texts.
//
// Every message box of the program goes through ShowError, ShowInfo or
// ShowErrorText: a modal QMessageBox owned by the active window, plain text,
// one OK button. The return value is the button pressed (QMessageBox::Ok).
//
// Test seam: a message-box hook answers instead of a real box and sees every
// request. Tests usually just record:
//
//     MessageBoxRecorder boxes;                 // installed until scope end
//     ... code that shows messages ...
//     ASSERT_EQ(boxes.requests().size(), 1u);
//     EXPECT_EQ(boxes.requests()[0].caption, "Error");
//     EXPECT_EQ(boxes.requests()[0].icon, MessageIcon::Error);
//
// or answer with a function of their own:
//
//     ScopedMessageBoxHook hook([&](const MessageBoxRequest& r) { ...; return QMessageBox::Ok; });
#pragma once

#include "scopedhook.h"

#include <QString>

#include <functional>
#include <vector>

enum class MessageIcon { Error, Information };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MessageIcon icon;
};

// Returns the button pressed, as QMessageBox::exec() would.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

// Installs hook (null = the real QMessageBox) and returns the previous one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Installs a hook for its lifetime and puts the previous one back.
using ScopedMessageBoxHook = ScopedHook<MessageBoxHook, SetMessageBoxHook>;

// Records every message box shown during its lifetime and presses OK.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    const std::vector<MessageBoxRequest>& requests() const { return m_requests; }

private:
    std::vector<MessageBoxRequest> m_requests;
    ScopedMessageBoxHook m_hook;
};

// The error icon, the caption, one OK button.
int ShowError(const char* text, const char* caption);
void ShowError(const QString& text, const QString& caption);
// The information icon, the caption, one OK button.
int ShowInfo(const char* text, const char* caption);
// ShowError under the caption "Error".
int ShowErrorText(const char* text);
void ShowErrorText(const QString& text);

// printf-style formatting into a text of at most 4095 bytes; a longer result
// is cut there (never inside a UTF-8 sequence).
QString FormatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// A count with its thousands grouped by commas, the same in every locale
// ("1,234,567", "-1,000", "999").
QString groupedThousands(long long count);
