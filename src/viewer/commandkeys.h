// The viewer's keys: which command a key press asks for. The command keys
// (Page Up/Down, F11, Ctrl+...) are taken before the focused control sees
// them; the character keys (Z, L, R, +, -, H) are plain keys seen as typed,
// on the image tab only. No widget here: the form carries the commands out.
#pragma once

#include <QChar>
#include <Qt>

#include <optional>

enum class ViewerCommand {
    NextImage,
    PreviousImage,
    FullScreen,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    ZoomActual,
    Copy,
    Save,
    Export,
    ToggleMagnifier,
    MagnifierLeft,
    MagnifierRight,
    MagnifierIn,
    MagnifierOut,
    ToggleHistogram,
};

// Modifiers that make a key a command of its own (Alt+Z is not Z); Shift is
// not one of them ("+" is Shift+= on many keyboards).
constexpr Qt::KeyboardModifiers kCommandModifiers =
    Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;

// The command of a key with its modifiers (the keypad's disregarded), where
// the viewer shows the image tab or the label tab; none when the key is not
// a command key there.
std::optional<ViewerCommand> commandOfKey(int key, Qt::KeyboardModifiers modifiers,
                                          bool onImageTab);

// The command of a typed character (either case); none for any other.
std::optional<ViewerCommand> commandOfCharacter(QChar typed);
