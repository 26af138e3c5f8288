// The words free words are looked up by, as they are stored and as a query's
// free word is split.
#pragma once

#include <QString>

#include <vector>

namespace catalog {

// Words stored and looked up, at most (in characters): a longer one is cut.
constexpr int kMaxWordChars = 512;

// Runs of letters and digits that hold a letter, in upper case. Runs of
// digits alone (parts of numbers and times) are not words; a free word made
// of them is looked for in every value.
std::vector<QString> wordsOf(const QString& text);

// The first text after every text that starts with `prefix` (ASCII letters
// and digits), for a range that finds the prefix.
QString pastPrefix(const QString& prefix);

}  // namespace catalog
