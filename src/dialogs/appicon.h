// ORN's application icon, a ringed planet, in every size it is painted in.
// The browser sets it for the whole application; the About dialog shows it.
#pragma once

#include <QIcon>

QIcon OrnAppIcon();
