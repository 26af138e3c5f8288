// The words free words are looked up by.
#include "words.h"

namespace catalog {

std::vector<QString> wordsOf(const QString& text) {
    // Longer words are kept to their start: each is a key of an index, and a
    // PostgreSQL b-tree entry must stay under about 2,700 bytes. A query's
    // words are cut the same way, so a long word is still found.
    std::vector<QString> words;
    QString word;
    bool letter = false;
    const auto end = [&] {
        if (letter) {
            words.push_back(word.left(kMaxWordChars));
        }
        word.clear();
        letter = false;
    };
    for (const QChar c : text) {
        const bool isLetter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                              (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        if (isLetter || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            word.append(isLetter ? QChar(c.unicode() & ~0x20) : c);
            letter = letter || isLetter;
        } else {
            end();
        }
    }
    end();
    return words;
}

// The first text after every text that starts with `prefix` (ASCII letters
// and digits), for a range that finds the prefix.
QString pastPrefix(const QString& prefix) {
    QString past = prefix;
    past[past.size() - 1] = QChar(past[past.size() - 1].unicode() + 1);
    return past;
}

}  // namespace catalog
