// Paths the browser is asked to open, on the command line or dropped on its
// window: a directory is browsed; a file is shown in the viewer, with its
// directory in the browser behind it and the file selected there.
#pragma once

#include "imagefile.h"

#include <QString>

enum class OpenKind {
    Nothing,      // no path was given
    Directory,    // browse `directory`
    File,         // browse `directory`, select and view `file`
    Missing,      // no such file or directory
    NotOpenable,  // there, but neither a directory nor an ordinary file (a FIFO, a device, ...)
};

struct OpenTarget {
    OpenKind kind = OpenKind::Nothing;
    // The directory to browse, absolute and clean, as the directory list
    // shows it (without a separator at its end, except the root).
    QString directory;
    // The file: `directory`, a separator and the file's name, the name's
    // bytes exactly as given, so that it is the same path as the directory's
    // entry of that name.
    ImagePath file;
};

// What `path` (relative paths from the current directory; symbolic links
// followed to tell what they lead to, but kept in the path) asks to open.
OpenTarget ResolveOpenPath(const ImagePath& path);

// The message for a path that cannot be opened (Missing, NotOpenable), naming
// the path as it was given; "" for the other kinds.
QString OpenFailureText(OpenKind kind, const ImagePath& path);
