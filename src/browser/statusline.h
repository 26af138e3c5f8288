// The texts of the browser's status line: the list's counts, and the
// selected file's size, frame and name.
#pragma once

#include <QString>

class ThumbList;
struct DecodedFile;
struct ThumbEntry;

// Between the facts of the status line.
extern const QString kStatusSeparator;

// The count and the noun that fits it: "1 image", "1,024 images".
QString countOf(long long count, const char* one, const char* many);

// "24 images · 16 drawn · 2 damaged · 1 unreadable"; a search's: "5 matches
// · ... · 1 gone". As far as the list's cells have been drawn.
QString countsText(const ThumbList& list);
// The selected file's size and frame (its width and height, and for 16-bit
// frames how the samples are stored), then its name.
QString selectedText(const ThumbEntry& entry, const DecodedFile& decoded);
