// Finding and showing the help file.
#include "helpfile.h"

#include "helpwindow.h"
#include "shellopen.h"

#include <QDir>
#include <QFileInfo>

namespace {

// From the programs' folder to the documentation folder of the same prefix.
constexpr char kDocFromBin[] = "../share/doc/orn/";

}  // namespace

QString FindHelpFile(const QString& appDir) {
    const QDir dir(appDir);
    const QString beside = dir.filePath(QLatin1String(kHelpFileName));
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // cleanPath folds the ".." away: with appDir /usr/bin, the path tried and handed on is
    // /usr/share/doc/orn/ORN.htm.
    const QString docs =
        QDir::cleanPath(dir.filePath(QLatin1String(kDocFromBin) + QLatin1String(kHelpFileName)));
    if (QFileInfo::exists(docs)) {
        return docs;
    }
    return beside;
}

HelpWindow* ShowHelp(const QString& appDir, QWidget* parent) {
    const QString file = FindHelpFile(appDir);
    const int result = TryShellOpen(file);
    if (result > kShellLastFailure) {
        return nullptr;
    }
    // Only this result leads to the built-in window. Every other value up to kShellLastFailure is
    // reported with the path that was tried, which FindHelpFile supplies even when neither place
    // holds the file.
    if (result == kShellNoAssociation) {
        auto* window = new HelpWindow(file, parent);
        window->show();
        return window;
    }
    ShowShellOpenFailure(file, result);
    return nullptr;
}
