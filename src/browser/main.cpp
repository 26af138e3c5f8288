// The program entry: the application object, the browser window, the loop.
// `orn PATH` opens a directory in the browser, or a file in the viewer with
// its directory in the browser behind it.
#include "appicon.h"
#include "application.h"
#include "imagefile.h"
#include "mainform.h"

int main(int argc, char** argv) {
    // Qt takes its own options (-platform, -style, ...) out of argv.
    TApplication app(argc, argv);
#ifdef Q_OS_WIN
    const ImagePath openPath(QCoreApplication::arguments().value(1));
#else
    // By its bytes, so that a name that is not valid text still opens.
    const ImagePath openPath =
        argc > 1 ? ImagePath::FromNative(std::filesystem::path(argv[1])) : ImagePath();
#endif
    return RunGuarded([&openPath] {
        QApplication::setWindowIcon(OrnAppIcon());
        TOrvanelPreview form(nullptr, openPath);
        QApplication::exec();
    });
}
