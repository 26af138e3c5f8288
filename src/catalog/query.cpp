// Reading catalog queries: a tokenizer and a recursive-descent reader.
#include "query.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

#include "catalog.h"
#include "labeltime.h"

namespace catalog {
namespace {

// Turns the text of a search into a tree of conditions, or into an error that names the column
// where reading stopped. The Tokenizer cuts the text into parentheses, OR, AND and complete
// conditions, and checks each condition's value as it goes. The Reader holds one token ahead and
// builds the tree from it, with AND binding tighter than OR. The first error ends the reading and
// passes up through every caller. Sort keys share the keyword rules but go through neither class.
const QString kOr = QStringLiteral("OR");
// "≥" and "≤" stand for ">=" and "<=".
const QChar kAtLeastSign(0x2265);
const QChar kAtMostSign(0x2264);
const QString kAnd = QStringLiteral("AND");

struct FactName {
    const char* name;
    FileFact fact;
};
// Names stand in upper case because FactNamed() compares exactly, with keywords readKeyword() has
// already upper-cased.
const FactName kFacts[] = {
    {"KIND", FileFact::Kind},
    {"FILE", FileFact::File},
    {"NAME", FileFact::Name},
    {"FOLDER", FileFact::Folder},
    {"SIZE", FileFact::Size},
    {"LINES", FileFact::Lines},
    {"LINE_SAMPLES", FileFact::LineSamples},
    {"SAMPLE_TYPE", FileFact::SampleType},
    {"REASON", FileFact::Reason},
};

// End is also a fresh Token's kind, so the tokenizer reports the end of the text without setting
// anything.
enum class TokenKind { Open, Close, Or, And, Condition, End };

// `condition` is filled in for the kind Condition; `column` is set for every token, so that errors
// can point at it.
struct Token {
    TokenKind kind = TokenKind::End;
    Condition condition;
    int column = 0;
};

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// ParseSortKey() cuts this prefix off again at the first ": ", so the two must change together.
QString at(int column, const QString& message) {
    return QStringLiteral("column %1: %2").arg(column).arg(message);
}

// ASCII only. The dot is absent because readKeyword() has split at dots before it asks.
bool isKeywordChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
           c == QLatin1Char('^') || c == QLatin1Char(':');
}

// A quote ends bare text too, so NAME="a b" first gives the run NAME= and then a quoted value.
bool endsBareText(QChar c) {
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"');
}

// Splits "IMAGE.LINES" into object and keyword, upper case; false (with the
// reason) when it is no keyword.
bool readKeyword(const QString& written, int column, QString* object, QString* keyword,
                 QString* error) {
    // The last part is the keyword and the rest the object: A.B.C gives object A.B and keyword C,
    // while LINES alone gives an empty object.
    const QStringList parts = written.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        // Catches .LINES, IMAGE. and A..B, as well as an empty text.
        if (part.isEmpty()) {
            *error = at(column, QStringLiteral("%1 is not a keyword: a part between dots is empty")
                                    .arg(quoted(written)));
            return false;
        }
        for (const QChar c : part) {
            if (!isKeywordChar(c)) {
                *error = at(column, QStringLiteral("%1 is not a keyword: %2 cannot stand in one")
                                        .arg(quoted(written), quoted(QString(c))));
                return false;
            }
        }
    }
    *keyword = parts.constLast().toUpper();
    *object = QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char('.')).toUpper();
    return true;
}

bool isNumber(const QString& value) {
    return QueryNumber(value).has_value();
}

// Hands out one token per call to next(). It refers to the query text without copying it, so the
// text must outlive the tokenizer.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : m_text(text) {}

    // The next token; false with `error` set when the text goes wrong.
    bool next(Token* token, QString* error) {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace()) {
            ++m_pos;
        }
        *token = Token{};
        token->column = column(m_pos);
        // Calling again at the end of the text gives End again.
        if (m_pos >= m_text.size()) {
            return true;
        }
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('(')) {
            ++m_pos;
            token->kind = TokenKind::Open;
            return true;
        }
        if (c == QLatin1Char(')')) {
            ++m_pos;
            token->kind = TokenKind::Close;
            return true;
        }
        token->kind = TokenKind::Condition;
        Condition& condition = token->condition;
        condition.column = token->column;
        // A quoted text on its own is a word to search for. It returns before the tests for OR and
        // AND, so "OR" in quotes is a word as well.
        if (c == QLatin1Char('"')) {
            condition.comparison = Comparison::Word;
            return readQuoted(&condition.value, error);
        }
        // The character here is no space, parenthesis or quote, so the run holds at least one
        // character and each call moves on.
        const int start = m_pos;
        while (m_pos < m_text.size() && !endsBareText(m_text[m_pos])) {
            ++m_pos;
        }
        const QString run = m_text.mid(start, m_pos - start);
        // The whole run must match, in any case: ORBIT and OR=1 are not operators.
        if (run.compare(kOr, Qt::CaseInsensitive) == 0) {
            token->kind = TokenKind::Or;
            return true;
        }
        if (run.compare(kAnd, Qt::CaseInsensitive) == 0) {
            token->kind = TokenKind::And;
            return true;
        }
        // The first comparison sign splits keyword from value.
        int sign = -1;
        int signLength = 1;
        // Stops at the first sign, so A=B=C compares A with the value B=C.
        for (int i = 0; i < run.size(); ++i) {
            const QChar s = run[i];
            if (s == QLatin1Char('=') || s == QLatin1Char('~') || s == kAtLeastSign ||
                s == kAtMostSign) {
                sign = i;
                break;
            }
            if (s == QLatin1Char('<') || s == QLatin1Char('>')) {
                // A lone < or > is refused rather than read as <= or >=.
                if (i + 1 < run.size() && run[i + 1] == QLatin1Char('=')) {
                    sign = i;
                    signLength = 2;
                    break;
                }
                *error =
                    at(column(start + i), QStringLiteral("%1 is not a comparison: write %2 or %3")
                                              .arg(quoted(QString(s)), quoted(QString(s) + '='),
                                                   quoted(QStringLiteral("="))));
                return false;
            }
        }
        if (sign < 0) {
            condition.comparison = Comparison::Word;
            condition.value = run;
            return true;
        }
        const QString signText = run.mid(sign, signLength);
        // Also guarantees that run[sign - 1] below exists.
        if (sign == 0) {
            *error = at(column(start),
                        QStringLiteral("%1 needs a keyword before it").arg(quoted(signText)));
            return false;
        }
        // "START_TIME!>=": the keyword itself, not the time the frame was taken.
        // ("!=" is no such thing: it would read as "not equal".)
        const bool ordered = signText == QLatin1String(">=") || signText == QLatin1String("<=") ||
                             signText == kAtLeastSign || signText == kAtMostSign;
        // With START_TIME!>=1979 the "!" is dropped from the keyword. With A!=B it stays, and
        // readKeyword() refuses it.
        const bool exact = ordered && run[sign - 1] == QLatin1Char('!');
        if (!readKeyword(run.left(exact ? sign - 1 : sign), column(start), &condition.object,
                         &condition.keyword, error)) {
            return false;
        }
        // Just "<=" and its one-character form are left for the last branch; a lone < or > has
        // already been refused.
        condition.comparison = signText == QLatin1String("=")   ? Comparison::Equals
                               : signText == QLatin1String("~") ? Comparison::Contains
                               : signText == QLatin1String(">=") || signText == kAtLeastSign
                                   ? Comparison::AtLeast
                                   : Comparison::AtMost;
        // A keyword with an object is always the label's own: LINES is the file's fact,
        // IMAGE.LINES is not.
        if (condition.object.isEmpty()) {
            condition.fact = FactNamed(condition.keyword);
        }
        const int signColumn = column(start + sign);
        condition.value = run.mid(sign + signLength);
        if (condition.value.isEmpty()) {
            // The quoted value must follow the sign directly; a space between them counts as a
            // missing value. An empty pair of quotes is accepted here as an empty value.
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('"')) {
                if (!readQuoted(&condition.value, error)) {
                    return false;
                }
            } else {
                *error = at(signColumn, QStringLiteral("%1 needs a value").arg(quoted(signText)));
                return false;
            }
        }
        // Must run before the fact can become FrameTime. That fact is not numeric, so check()
        // would take it for text and refuse >= and <=.
        if (!check(condition, signText, signColumn, error)) {
            return false;
        }
        // The time a frame was taken is the one searches and the default
        // order go by: START_TIME, else IMAGE_TIME, else a ..._START_TIME,
        // else STOP_TIME.
        if (!exact && condition.fact == FileFact::None && condition.object.isEmpty() &&
            condition.keyword == QLatin1String(kFrameTimeKeyword) &&
            condition.comparison != Comparison::Contains && QueryTime(condition.value)) {
            // A value that reads as no time leaves the condition on the plain keyword.
            condition.fact = FileFact::FrameTime;
        }
        return true;
    }

private:
    // The column of the character at `pos` (1-based, in characters: one
    // outside the BMP, two UTF-16 units, counts once).
    int column(int pos) {
        // The count continues from the last call, so going forward does not rescan the text. An
        // earlier position, such as an opening quote's, starts the count again.
        if (pos < m_counted) {
            m_counted = 0;
            m_lowSurrogates = 0;
        }
        for (; m_counted < pos && m_counted < m_text.size(); ++m_counted) {
            m_lowSurrogates += m_text[m_counted].isLowSurrogate() ? 1 : 0;
        }
        // With one two-unit character and a space before it, a letter at position 3 is in column
        // 3: 3 - 1 + 1.
        return pos - m_lowSurrogates + 1;
    }

    // A quoted text at m_pos: "" inside stands for one quote.
    bool readQuoted(QString* value, QString* error) {
        // Kept so that the error points at the opening quote and not at the end of the text.
        const int open = m_pos;
        ++m_pos;
        value->clear();
        for (;;) {
            if (m_pos >= m_text.size()) {
                *error = at(column(open), QStringLiteral("the quote opened here is not closed"));
                return false;
            }
            const QChar c = m_text[m_pos++];
            if (c != QLatin1Char('"')) {
                value->append(c);
            } else if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('"')) {
                // The text "a""b" in quotes so gives a"b; a quote not followed by another ends the
                // value.
                value->append(c);
                ++m_pos;
            } else {
                return true;
            }
        }
    }

    // What a comparison needs of its value.
    static bool check(const Condition& condition, const QString& signText, int signColumn,
                      QString* error) {
        const bool ordered = condition.comparison == Comparison::AtLeast ||
                             condition.comparison == Comparison::AtMost;
        const bool number = isNumber(condition.value);
        // Applies to every keyword, since ordering needs a number or a time on the right.
        if (ordered && !number && !QueryTime(condition.value)) {
            *error =
                at(signColumn, QStringLiteral("%1 compares numbers and times, and %2 is neither")
                                   .arg(quoted(signText), quoted(condition.value)));
            return false;
        }
        if (FactIsNumber(condition.fact) && condition.comparison == Comparison::Contains) {
            *error = at(
                signColumn,
                QStringLiteral("%1 is a number: use =, >= or <= with it").arg(condition.keyword));
            return false;
        }
        // Reached by = with text, and by >= or <= with a time that is no number: SIZE>=1979-03-05
        // passes the first test and fails here.
        if (FactIsNumber(condition.fact) && !number) {
            *error = at(condition.column, QStringLiteral("%1 is a number, and %2 is not")
                                              .arg(condition.keyword, quoted(condition.value)));
            return false;
        }
        // KIND>=5 gets this far because 5 is a number, but the fact itself is text.
        if (condition.fact != FileFact::None && !FactIsNumber(condition.fact) && ordered) {
            *error = at(signColumn,
                        QStringLiteral("%1 is text: use = or ~ with it").arg(condition.keyword));
            return false;
        }
        return true;
    }

    const QString& m_text;
    int m_pos = 0;
    int m_counted = 0;        // UTF-16 units column() has gone through
    int m_lowSurrogates = 0;  // the second halves of pairs among them
};

// Recursive descent with m_token as the token not yet used. readOr() and readAnd() expect it to be
// the first of their part, and leave it at the first one they cannot use.
class Reader {
public:
    explicit Reader(const QString& text) : m_tokens(text) {}

    ParsedQuery read() {
        ParsedQuery result;
        if (!advance()) {
            result.error = m_error;
            return result;
        }
        // A blank query is no error: the result has neither a root nor a message.
        if (m_token.kind == TokenKind::End) {
            return result;
        }
        QueryNode root;
        if (!readOr(&root)) {
            result.error = m_error;
            return result;
        }
        // readOr() stops at End or at ")". No group is open at this level, so a ")" here is a
        // stray one.
        if (m_token.kind == TokenKind::Close) {
            result.error = at(m_token.column, QStringLiteral("\")\" has no \"(\" before it"));
            return result;
        }
        result.root = std::move(root);
        return result;
    }

private:
    bool advance() { return m_tokens.next(&m_token, &m_error); }

    // Places the error at the current token and returns false, so that callers can return it
    // directly.
    bool fail(const QString& message) {
        m_error = at(m_token.column, message);
        return false;
    }

    // A single child takes the place of its parent, so a lone condition in parentheses comes out
    // as that condition. `children` must not be empty.
    static QueryNode joined(QueryNode::Kind kind, std::vector<QueryNode> children) {
        if (children.size() == 1) {
            return std::move(children.front());
        }
        QueryNode node;
        node.kind = kind;
        node.children = std::move(children);
        return node;
    }

    // Reads alternatives separated by OR. a b OR c gives an Or of (a and b) and c.
    bool readOr(QueryNode* node) {
        std::vector<QueryNode> alternatives(1);
        if (m_token.kind == TokenKind::Or) {
            return fail(QStringLiteral("\"OR\" needs a condition before it"));
        }
        if (!readAnd(&alternatives.back())) {
            return false;
        }
        while (m_token.kind == TokenKind::Or) {
            if (!advance()) {
                return false;
            }
            // Tested here so that the message names the OR; readAnd() would merely say that a
            // condition is missing.
            if (m_token.kind == TokenKind::End || m_token.kind == TokenKind::Close ||
                m_token.kind == TokenKind::Or) {
                return fail(QStringLiteral("\"OR\" needs a condition after it"));
            }
            alternatives.emplace_back();
            if (!readAnd(&alternatives.back())) {
                return false;
            }
        }
        *node = joined(QueryNode::Kind::Or, std::move(alternatives));
        return true;
    }

    // Reads conditions and groups up to an OR, a ")" or the end. Neighbours without an AND between
    // them are joined just as if it were written.
    bool readAnd(QueryNode* node) {
        std::vector<QueryNode> all;
        for (;;) {
            if (m_token.kind == TokenKind::And) {
                if (all.empty()) {
                    return fail(QStringLiteral("\"AND\" needs a condition before it"));
                }
                if (!advance()) {
                    return false;
                }
                // Refuses a AND OR b, a AND AND b and an AND at the end.
                if (m_token.kind != TokenKind::Open && m_token.kind != TokenKind::Condition) {
                    return fail(QStringLiteral("\"AND\" needs a condition after it"));
                }
            }
            if (m_token.kind == TokenKind::Open) {
                // By the time a missing ")" shows, m_token has moved on, so the place of the "("
                // is kept here.
                const int open = m_token.column;
                // The reader recurses once a group: a bound keeps the stack
                // (and the SQL made from the query) small.
                if (m_depth == kMaxGroupDepth) {
                    // Tested before the group is counted, so exactly kMaxGroupDepth groups may be
                    // open at once.
                    return fail(QStringLiteral("groups are nested more than %1 deep here")
                                    .arg(kMaxGroupDepth));
                }
                if (!advance()) {
                    return false;
                }
                // Failures below leave the count raised, which does no harm because an error ends
                // the whole reading.
                ++m_depth;
                if (m_token.kind == TokenKind::Close) {
                    return fail(QStringLiteral("the parentheses hold no condition"));
                }
                all.emplace_back();
                if (!readOr(&all.back())) {
                    return false;
                }
                // Groups side by side do not add up: (a) (b) never goes deeper than 1.
                --m_depth;
                // readOr() has used every OR and condition, so a token other than ")" here is the
                // end of the text.
                if (m_token.kind != TokenKind::Close) {
                    m_error = at(open, QStringLiteral("\"(\" is not closed"));
                    return false;
                }
                if (!advance()) {
                    return false;
                }
            } else if (m_token.kind == TokenKind::Condition) {
                QueryNode leaf;
                leaf.condition = m_token.condition;
                all.push_back(std::move(leaf));
                if (!advance()) {
                    return false;
                }
            } else {
                break;
            }
        }
        // Reached when the query starts with ")" or ends right after "(".
        if (all.empty()) {
            return fail(QStringLiteral("a condition is missing here"));
        }
        *node = joined(QueryNode::Kind::And, std::move(all));
        return true;
    }

    Tokenizer m_tokens;
    Token m_token;
    QString m_error;
    int m_depth = 0;
};

}  // namespace

// Expects upper case and gives None for other names. No entry maps to FrameTime, which the
// tokenizer sets by itself.
FileFact FactNamed(const QString& keyword) {
    for (const FactName& f : kFacts) {
        if (keyword == QLatin1String(f.name)) {
            return f.fact;
        }
    }
    return FileFact::None;
}

// check() uses this to demand a numeric value and to refuse ~.
bool FactIsNumber(FileFact fact) {
    return fact == FileFact::Size || fact == FileFact::Lines || fact == FileFact::LineSamples;
}

// Four digits alone mean the whole year; other text goes to ParseLabelTime(), which has no form
// for a bare year.
std::optional<TimeSpan> QueryTime(const QString& value) {
    constexpr int kYearDigits = 4;
    if (value.size() == kYearDigits && std::all_of(value.begin(), value.end(), [](QChar c) {
            // isDigit() also accepts the digits of other scripts, so the code is limited to ASCII.
            return c.isDigit() && c.unicode() < 128;
        })) {
        const int year = value.toInt();
        const auto startOf = [](int y) {
            return double(QDateTime(QDate(y, 1, 1), QTime(0, 0), QTimeZone::utc())
                              .toMSecsSinceEpoch()) /
                   1000.0;
        };
        TimeSpan span;
        span.start = startOf(year);
        // Taken from the next year's start, so leap years come out right: 1979 lasts 31536000
        // seconds and 1980 lasts 31622400.
        span.length = startOf(year + 1) - span.start;
        return span;
    }
    return ParseLabelTime(value.toStdString());
}

std::optional<double> QueryNumber(const QString& value) {
    // The C locale fixes the point as decimal sign whatever the user's settings, and the option
    // refuses 1,000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double n = c.toDouble(value, &ok);
    // "inf" and "nan" can convert without an error, so finiteness is tested separately.
    if (!ok || !std::isfinite(n)) {
        return std::nullopt;
    }
    return n;
}

ParsedQuery ParseQuery(const QString& text) {
    return Reader(text).read();
}

// Reads KEYWORD, OBJECT.KEYWORD or either with a leading "-" for descending order. `error` is not
// written on success, so callers must pass it in empty. A blank text gives an empty key without an
// error.
SortKey ParseSortKey(const QString& text, QString* error) {
    SortKey key;
    QString written = text.trimmed();
    if (written.startsWith(QLatin1Char('-'))) {
        key.descending = true;
        written.remove(0, 1);
    }
    if (written.isEmpty()) {
        if (key.descending) {
            *error = QStringLiteral("\"-\" needs a keyword after it");
        }
        return key;
    }
    QString message;
    if (!readKeyword(written, 1, &key.object, &key.keyword, &message)) {
        // The column means nothing for a lone keyword.
        *error = message.mid(message.indexOf(QLatin1String(": ")) + 2);
        // Returns a fresh key, so neither the descending flag nor a partly read name gets out.
        return SortKey{};
    }
    // As in queries, a fact's name counts only without an object.
    if (key.object.isEmpty()) {
        key.fact = FactNamed(key.keyword);
    }
    return key;
}

}  // namespace catalog
