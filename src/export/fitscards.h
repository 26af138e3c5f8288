// FITS header cards for a PDS label: its keywords as typed cards, and the
// whole label, line by line, in COMMENT cards that give it back exactly. The
// FITS writer puts them into the primary header; they are built here, apart
// from cfitsio, as plain text.
//
// A card is 80 characters of printable ASCII (0x20 to 0x7E); the cards here
// are returned without their padding blanks.
//
// Keyword cards
// -------------
// Each statement of the label, in label order, becomes one card (or a string
// card and its CONTINUE cards):
//
//   top-level keyword of 1 to 8 letters,   NAME    = value / comment
//   digits, "_", "-", not a FITS keyword
//   any other keyword                      HIERARCH OBJECT PATH KEYWORD = value / comment
//                                          (the object path's names, then the keyword,
//                                          blank-separated; pointers keep their "^")
//
//   PDS value                              FITS value
//   integer (also based, 2#1111#)          integer; a based one shows as written in the comment
//   real                                   real, as written where FITS reads it so
//   symbol TRUE or FALSE                   logical T or F
//   other symbol, 'literal', "text",       string: quotes doubled; line breaks in text with
//   date and time, sequence, set           their surrounding blanks become one blank (as PDS
//                                          reads them); sequences and sets as written
//   a number's unit                        "[UNIT]" as the card's comment (the FITS habit)
//
// A string longer than one card continues on CONTINUE cards (the long-string
// convention; the writer then adds LONGSTRN = 'OGIP 1.0'). Statements that fit
// no card (a name used before, a name too long for any card, a value FITS
// cannot hold such as text with bytes beyond ASCII or a value the label
// reader could not read) become COMMENT cards "PATH.KEYWORD = value as
// written", bytes outside printable ASCII escaped as below. OBJECT and GROUP
// blocks show as COMMENT cards "OBJECT = NAME" ... "END_OBJECT = NAME".
//
// The label block
// ---------------
// The whole label, byte for byte, follows as COMMENT cards:
//
//   COMMENT PDS3 label, N lines, each ended by CR LF      (or "each ended by LF";
//                                                         either may add "except the
//                                                         last"; or "line ends escaped")
//   COMMENT |first line                 "|" starts a line, "+" continues the line
//   COMMENT |a line too long for one card goes on in      before it; the text
//   COMMENT +the next card                                after the marker is the
//   COMMENT PDS3 label ends                               line's next bytes
//
// In the text, "\HH" (two upper-case hexadecimal digits) stands for the byte
// HH: every byte outside 0x20..0x7E, the backslash itself (\5C), and a blank
// that would otherwise end a card (readers drop a card's trailing blanks) are
// written so; an escape is never split between cards. Lines are split after
// each LF. When every line ends in CR LF (or every line in LF), perhaps but
// the last, which then has no line end ("except the last"), the ending is not
// written; otherwise every line's own ending is written as escapes (\0D\0A,
// \0A, nothing for a last line without one). A reader rebuilds the label by
// joining the lines, each followed by the stated ending. An empty label has no
// block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pdslabel.h"

namespace pdsexport {

constexpr std::size_t kCardChars = 80;
constexpr std::size_t kCommentChars = 72;  // columns 9 to 80 of a COMMENT card

// The first and last card texts of the label block (after "COMMENT ").
inline constexpr char kLabelBlockStart[] = "PDS3 label, ";
inline constexpr char kLabelBlockEnd[] = "PDS3 label ends";

// Whether a top-level keyword may stand as a card's own name: 1 to 8 of
// A-Z, 0-9, "_", "-", and not a keyword FITS itself defines.
bool IsPlainFitsName(std::string_view keyword);

// A string value card (or cards, with CONTINUE) for the name field
// `nameField` (e.g. "OBJECT  = " or "HIERARCH A B = "). `value` must be
// printable ASCII. Sets *continued when CONTINUE cards were needed.
std::vector<std::string> StringCards(std::string_view nameField, std::string_view value,
                                     std::string_view comment, bool* continued);

// "NAME    = " for a plain name.
std::string PlainNameField(std::string_view name);

// Free text as COMMENT cards of at most 72 characters, bytes outside
// printable ASCII escaped as \HH.
std::vector<std::string> CommentCards(std::string_view text);

// The label's statements as cards (see above). Sets *continued when any card
// needed CONTINUE cards.
std::vector<std::string> KeywordCards(const pds::PdsLabel& label, bool* continued);

// The label block (see above); empty for an empty label.
std::vector<std::string> LabelBlockCards(std::string_view label);

}  // namespace pdsexport
