// Small rules on paths given as text that the browser and the viewer share:
// the nearest folder that exists, a name without its trailing dots, and the
// default name of a file written from a shown one.
#pragma once

#include <QString>

// `path` itself when it is a folder, else the nearest folder above it that
// exists; the root (or `path` itself when nothing above it exists) at worst.
QString nearestExistingFolder(QString path);

// `name` without the dots it ends in ("out.." is "out"; "." is "").
QString withoutTrailingDots(QString name);

// The name a file written from `fileName` starts from: the file name cut at
// its last dot ("C1234567.IMQ" is "C1234567", "a.b.imq" is "a.b"); a name
// without a dot stays whole. Only the file name counts: a dot in a folder
// name is not an extension.
QString withoutExtension(const QString& fileName);
