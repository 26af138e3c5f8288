// Message boxes and printf-style texts.
#include "messages.h"

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// Both message box paths end in showMessage, which hands the request to the installed hook if
// there is one and otherwise runs a modal box and returns its button. The ShowError, ShowInfo and
// ShowErrorText functions only choose icon and caption; those taking char text decode it as UTF-8
// and return the button, those taking QString return nothing. The hook is one value shared by the
// whole process and swapped through SetMessageBoxHook. FormatText and groupedThousands build texts
// and show nothing.
constexpr char kErrorCaption[] = "Error";
constexpr std::size_t kFormatBufferSize = 4096;

// The static is built on first call, so a hook can be installed even while other globals are still
// being initialised.
MessageBoxHook& messageBoxHook() {
    static MessageBoxHook hook;
    return hook;
}

int showMessage(const MessageBoxRequest& request) {
    // A copy, so that a hook may replace itself while it runs.
    const MessageBoxHook hook = messageBoxHook();
    if (hook) {
        return hook(request);
    }
    const QMessageBox::Icon icon =
        request.icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, request.caption, request.text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Texts carry file names: never let markup in them be interpreted.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

int showMessage(const QString& text, const QString& caption, MessageIcon icon) {
    return showMessage(MessageBoxRequest{text, caption, icon});
}

// The length of text[0, length) without a UTF-8 sequence that was cut short.
std::size_t wholeUtf8Length(const char* text, std::size_t length) {
    // Step back over continuation bytes (10xxxxxx) to just past the last lead byte. If E2 82 is
    // left of a three-byte character at the end of 10 bytes, lead stops at 9, 2 bytes are present
    // where 3 are needed, and 8 is returned.
    std::size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return length;
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return length - (lead - 1) < needed ? lead - 1 : length;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(messageBoxHook(), std::move(hook));
}

// The lambda holds this. Since m_hook is declared after m_requests, it is destroyed first, and the
// hook is gone before the vector it writes to.
MessageBoxRecorder::MessageBoxRecorder()
    : m_hook([this](const MessageBoxRequest& request) {
          m_requests.push_back(request);
          return static_cast<int>(QMessageBox::Ok);
      }) {}

int ShowError(const char* text, const char* caption) {
    return showMessage(QString::fromUtf8(text), QString::fromUtf8(caption), MessageIcon::Error);
}

void ShowError(const QString& text, const QString& caption) {
    showMessage(text, caption, MessageIcon::Error);
}

int ShowInfo(const char* text, const char* caption) {
    return showMessage(QString::fromUtf8(text), QString::fromUtf8(caption),
                       MessageIcon::Information);
}

int ShowErrorText(const char* text) {
    return ShowError(text, kErrorCaption);
}

void ShowErrorText(const QString& text) {
    ShowError(text, QLatin1String(kErrorCaption));
}

QString FormatText(const char* format, ...) {
    char buffer[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (written < 0) {
        return QString();
    }
    const auto whole = static_cast<std::size_t>(written);
    // vsnprintf returns the full length without the terminator, so 4095 still fits whole, while
    // 4096 means the last byte was dropped.
    if (whole < kFormatBufferSize) {
        return QString::fromUtf8(buffer, static_cast<qsizetype>(whole));
    }
    const std::size_t kept = wholeUtf8Length(buffer, kFormatBufferSize - 1);
    return QString::fromUtf8(buffer, static_cast<qsizetype>(kept));
}

QString groupedThousands(long long count) {
    // The sign is taken off first, or -100 would become "-,100". Working from the right keeps
    // earlier positions valid: 1234567 gets commas at 4, then at 1.
    QString digits = QString::number(count).remove(u'-');
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, u',');
    }
    return count < 0 ? u'-' + digits : digits;
}
