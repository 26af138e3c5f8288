// The program entry: the application object, the browser window, the loop.
#include "appicon.h"
#include "application.h"
#include "mainform.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    return RunGuarded([] {
        QApplication::setWindowIcon(OrnAppIcon());
        TOrvanelPreview form;
        QApplication::exec();
    });
}
