// The application object.
#include "application.h"

#include "utils.h"

// QApplication keeps the reference to argc, so argc and argv must outlive this object.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
        // The event is reported as not handled, since its handler threw before finishing.
        return false;
    }
}

void TApplication::ShowException(const std::exception& error) {
    ShowError(QString::fromLocal8Bit(error.what()), QLatin1String(kApplicationTitle));
}

int RunGuarded(const std::function<void()>& body) {
    // Anything thrown that does not derive from std::exception still reaches the caller.
    try {
        body();
    } catch (const std::exception& error) {
        TApplication::ShowException(error);
    }
    return 0;
}
