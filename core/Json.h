#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// JSON trees are nlohmann ordered_json (members keep their order). This file is the one place that
// turns trees into text and text into trees, so every file the program writes has one of the exact
// layouts below, and number literals read from a file are written back as they were.
using TJson = nlohmann::ordered_json;

struct TJsonStyle {
  bool indented;          // two blanks per level, one member or element per line, ": " after names
  const char* lineBreak;  // between the lines of an indented text
  bool escapeNonAscii;    // every UTF-16 unit above 127 as \uXXXX
  bool openEmpty;         // an empty array or object of an indented text over two lines
  bool shortEscapes;      // \b \t \n \f \r as such; otherwise every code below 32 as \u00XX
};

// One line, no white space; every character below 32 and every UTF-16 unit above 127 escaped. The
// form of edit-state JSON values and of the masks and red-eye lists.
inline constexpr TJsonStyle JsonCompact{false, "", true, false, true};
// The same with no short escapes, so every control character is a \u escape (export.json).
inline constexpr TJsonStyle JsonCompactUnits{false, "", true, false, false};
// The program's own indented files (settings, catalogues, sidecars): CR LF, non-ASCII as it is.
inline constexpr TJsonStyle JsonIndentedCrLf{true, "\r\n", false, false, true};
// Indented with line feeds and non-ASCII as it is (the language tables).
inline constexpr TJsonStyle JsonIndentedLf{true, "\n", false, false, true};
// The preset files: as JsonIndentedCrLf, but an empty array or object is its opening bracket, a
// line break, the outer indentation and its closing bracket.
inline constexpr TJsonStyle JsonIndentedCrLfOpenEmpty{true, "\r\n", false, true, true};

// Deeper nesting than any file of ours ever has is taken as damage.
inline constexpr int MaxJsonDepth = 256;

std::string JsonToUtf8(const TJson& value, const TJsonStyle& style);
QString JsonToText(const TJson& value, const TJsonStyle& style);

// Parses a whole JSON text (one UTF-8 byte-order mark is skipped). A float whose literal is not the
// text FormatJsonFloat gives for its value ("0.2500", "1e-5", "1e999") is kept as a number literal
// node, so writing the tree gives the same literal back. Raises EJsonError, also for a NUL byte, a
// second byte-order mark or a number outside JSON's grammar, so nothing that is not JSON is ever
// carried into a file the program writes.
TJson ParseJson(std::string_view utf8);
TJson ParseJson(const QString& text);

// A number written exactly as the given literal text (which must be a valid JSON number).
TJson JsonNumberLiteral(std::string_view literal);

// Numbers of every kind, including literal nodes. JsonNumber gives NaN for anything else and may
// give an infinity for a literal such as 1e999.
bool JsonIsNumber(const TJson& value);
double JsonNumber(const TJson& value);
// The exact text of a number as it would be written.
std::string JsonNumberText(const TJson& value);

// General format with 15 significant digits, a capital E exponent below 1E-4 and from 1E15 on, and
// ".0" appended to a whole number: 25 is "25.0", 0.00001 is "1E-5".
std::string FormatJsonFloat(double value);

// Appends a member to an object (a null tree becomes one) that does not hold that name yet. Unlike
// operator[], it does not walk all members first, so building a large object takes linear time.
void JsonAppendMember(TJson& object, std::string name, TJson value);

inline TJson JsonString(const QString& text) { return TJson(text.toStdString()); }
// The string of a string node; empty for any other node.
QString JsonQString(const TJson& value);
