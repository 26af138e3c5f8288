// The application icon from the program's resources (:/icons/orn-<size>.png).
#include "appicon.h"

#include <QDirIterator>

namespace {

constexpr char kIconFolder[] = ":/icons";

}  // namespace

QIcon OrnAppIcon() {
    QIcon icon;
    QDirIterator sizes(QLatin1String(kIconFolder), {QStringLiteral("orn-*.png")});
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    return icon;
}
