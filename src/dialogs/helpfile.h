// Finding and showing the help file ORN.htm: beside the program (a build, or
// an install that keeps it there) or in the documentation folder a package
// puts it in (<prefix>/share/doc/orn beside <prefix>/bin).
#pragma once

#include <QString>

class QWidget;

// The name of the help file.
inline constexpr char kHelpFileName[] = "ORN.htm";

// The help file for a program in `appDir` (ending in the separator or not):
// appDir/ORN.htm when it exists, else appDir/../share/doc/orn/ORN.htm when
// that exists, else appDir/ORN.htm (so that the failure names the usual place).
QString FindHelpFile(const QString& appDir);

// Opens the help with the desktop's program for it. When no program opens
// it, the help is shown in a help window of ORN's own (returned; it deletes
// itself when closed); every other failure is shown as ShellOpen shows it,
// and null is returned.
class HelpWindow;
HelpWindow* ShowHelp(const QString& appDir, QWidget* parent = nullptr);
