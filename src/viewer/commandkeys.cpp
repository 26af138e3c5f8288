// The viewer's key table: command keys and character keys.
#include "commandkeys.h"

namespace {

// Two constant tables drive two lookups: commandOfKey matches a key code with its modifiers and
// the current tab, while commandOfCharacter matches one typed character alone. Neither keeps
// state; both scan from the top and return the first row that fits, or nullopt. The character
// lookup knows neither tab nor modifiers, so its caller has to rule those out beforehand.
enum class KeyModifiers {
    None,
    Control,         // Ctrl, with or without Shift ("+" is Shift+= on many keyboards)
    ControlNoShift,  // Ctrl alone
};

struct CommandKey {
    int key;
    KeyModifiers modifiers;
    bool imageTabOnly;
    ViewerCommand command;
};

// On the label tab Ctrl+C is the label view's own: it copies its selection.
constexpr CommandKey kCommandKeys[] = {
    {Qt::Key_PageDown, KeyModifiers::None, true, ViewerCommand::NextImage},
    {Qt::Key_PageUp, KeyModifiers::None, true, ViewerCommand::PreviousImage},
    {Qt::Key_F11, KeyModifiers::None, false, ViewerCommand::FullScreen},
    {Qt::Key_Plus, KeyModifiers::Control, true, ViewerCommand::ZoomIn},
    {Qt::Key_Equal, KeyModifiers::Control, true, ViewerCommand::ZoomIn},
    {Qt::Key_Minus, KeyModifiers::Control, true, ViewerCommand::ZoomOut},
    {Qt::Key_0, KeyModifiers::Control, true, ViewerCommand::ZoomFit},
    {Qt::Key_1, KeyModifiers::Control, true, ViewerCommand::ZoomActual},
    {Qt::Key_C, KeyModifiers::ControlNoShift, true, ViewerCommand::Copy},
    {Qt::Key_S, KeyModifiers::ControlNoShift, false, ViewerCommand::Save},
    {Qt::Key_E, KeyModifiers::ControlNoShift, false, ViewerCommand::Export},
};

struct CharacterKey {
    char16_t upper;
    ViewerCommand command;
};

constexpr CharacterKey kCharacterKeys[] = {
    {u'Z', ViewerCommand::ToggleMagnifier}, {u'L', ViewerCommand::MagnifierLeft},
    {u'R', ViewerCommand::MagnifierRight},  {u'+', ViewerCommand::MagnifierIn},
    {u'-', ViewerCommand::MagnifierOut},    {u'H', ViewerCommand::ToggleHistogram},
};

}  // namespace

std::optional<ViewerCommand> commandOfKey(int key, Qt::KeyboardModifiers modifiers,
                                          bool onImageTab) {
    // Page Down on the keypad arrives with KeypadModifier set; left in place, it would fail the
    // comparison with NoModifier below.
    modifiers &= ~Qt::KeypadModifier;
    const bool control =
        (modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier));
    for (const CommandKey& command : kCommandKeys) {
        if (command.key != key || (command.imageTabOnly && !onImageTab)) {
            continue;
        }
        // None demands no modifier at all, so Shift+F11 finds nothing. Ctrl+Shift+= passes as
        // Control and zooms in, while Ctrl+Shift+S fails ControlNoShift.
        const bool taken = command.modifiers == KeyModifiers::None ? modifiers == Qt::NoModifier
                           : command.modifiers == KeyModifiers::Control
                               ? control
                               : control && !(modifiers & Qt::ShiftModifier);
        if (taken) {
            return command.command;
        }
    }
    return std::nullopt;
}

std::optional<ViewerCommand> commandOfCharacter(QChar typed) {
    const char16_t key = typed.unicode();
    // Folds ASCII letters alone: 'z' becomes 'Z', while '+', '-' and accented letters are compared
    // as typed.
    const char16_t upper = key >= u'a' && key <= u'z' ? key - u'a' + u'A' : key;
    for (const CharacterKey& character : kCharacterKeys) {
        if (character.upper == upper) {
            return character.command;
        }
    }
    return std::nullopt;
}
