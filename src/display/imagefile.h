// An image file as the browser lists it and the viewer shows it: its path,
// and what decoding it for display gave (its picture on black, its label and
// whether it is sound, damaged or unreadable, with the reason in words).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>

#include "pdsframe.h"

// A path as the file system holds it (its exact bytes, which need not be
// valid text) together with the text that shows it. Files are always opened
// by the bytes, so a name that is not valid in the locale's encoding still
// opens; the text shows it as well as the locale allows.
class ImagePath {
public:
    ImagePath() = default;
    // A path given as text (typed, or built by the program).
    explicit ImagePath(const QString& text);
    // A path as the file system gave it.
    static ImagePath FromNative(const std::filesystem::path& native);

    const QString& text() const { return m_text; }
    const std::filesystem::path& native() const { return m_native; }
    bool isEmpty() const { return m_native.empty(); }

    // Two paths are the same file name when their bytes are the same, even
    // if their texts look alike.
    friend bool operator==(const ImagePath& a, const ImagePath& b) {
        return a.m_native == b.m_native;
    }
    friend bool operator!=(const ImagePath& a, const ImagePath& b) { return !(a == b); }

private:
    QString m_text;
    std::filesystem::path m_native;
};

// What a file is, as far as showing it goes.
enum class FileCondition {
    Sound,       // decoded whole
    Damaged,     // decoded in part: what it did not supply is black
    Unreadable,  // nothing to show: it cannot be opened (or, of another format, is refused)
};

struct FileState {
    FileCondition condition = FileCondition::Sound;
    QString reason;  // in words; empty when sound

    static FileState Damaged(const QString& reason) { return {FileCondition::Damaged, reason}; }
    static FileState Unreadable(const QString& reason) {
        return {FileCondition::Unreadable, reason};
    }

    // The line shown beside the file's picture, label or hint:
    // "damaged: <reason>", "cannot be read: <reason>", or "" when sound.
    QString Describe() const;

    friend bool operator==(const FileState& a, const FileState& b) {
        return a.condition == b.condition && a.reason == b.reason;
    }
};

// Where a file is shown, its condition reads at a glance: the frame of its
// thumbnail, and the background of the line that gives the reason.
QColor FrameColour(FileCondition condition);   // blue, amber, red
QColor ReasonColour(FileCondition condition);  // pale amber, pale red

// One decode for display.
struct DecodedFile {
    FileState state;
    // The file's own label as its lines stand (label records end in "\r\n");
    // empty when none could be read. A file refused for its format keeps the
    // label that says why.
    QString label;
    // The frame as read: its size and the bits of a stored value; 0 for a file
    // that cannot be read. sampleType is the label's SAMPLE_TYPE (upper case),
    // "" when the label states none.
    int width = 0;
    int height = 0;
    int bits = 0;
    QString sampleType;
};

// Decodes the file for display onto `bitmap`, an 8-bit indexed image with the
// grey colour table, which takes the frame's own size (an 800 x 800 frame
// leaves an 800 x 800 bitmap as it is) and is black wherever the file supplies
// nothing, so that nothing of an earlier file shows. Files of every kind the
// frame loader reads are shown; refused and unreadable ones leave the bitmap
// as it was and say why. The damage words are the decoder's own
// (DamageSummary), as the converter reports them. When `frame` is given it
// receives the frame with its stored values.
DecodedFile DecodeOnBlack(const ImagePath& file, QImage* bitmap, Frame* frame = nullptr);

// A thumbnail for a grid cell of kThumbSide pixels: the picture CopyRect-style
// sampling of DecodeOnBlack's bitmap would give (each pixel the top-left
// level of its block, 8-bit indices of the grey levels, no colour table),
// decoded from only the rows it samples; null for a file that cannot be
// read. The state is the file's as far as those rows tell (damage.h words).
struct ThumbnailPicture {
    FileState state;
    QImage picture;
};
// Safe on any thread: each thread decodes with a loader of its own.
ThumbnailPicture DecodeThumbnail(const ImagePath& file);
