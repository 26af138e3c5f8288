// The application object of ORN: the program's title, and the handling of
// errors that escape an event handler or the start-up.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The application's title: the caption of the errors it shows. It is not
// Qt's application display name, which the platform would append to every
// window's caption.
constexpr char kApplicationTitle[] = "ORN";

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    // An error that escapes an event handler is shown, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error in a message box under the application's title.
    static void ShowException(const std::exception& error);
};

// Runs body and shows an error that escapes it; returns the program's exit
// code, 0 either way.
int RunGuarded(const std::function<void()>& body);
