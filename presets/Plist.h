#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

// A small reader of XML property lists, as ON1 presets carry their settings.

enum TPlistKind { pkDict, pkArray, pkString, pkNumber, pkData, pkBool };

// Nesting far beyond any real list is taken as damage: the reader recurses once per level.
inline constexpr int MaxPlistDepth = 512;

// One node; a node owns its children.
struct TPlist {
  TPlistKind Kind = pkDict;
  QString Text;       // a string node's value
  double Number = 0;  // a number node's value; 1 or 0 for a Boolean node
  QByteArray Bytes;   // a data node's value
  QStringList Keys;   // a dictionary's keys in document order (duplicates possible)
  std::vector<std::unique_ptr<TPlist>> Items;  // a dictionary's values in the order of Keys, or
                                               // an array's elements

  explicit TPlist(TPlistKind kind) : Kind(kind) {}

  // A dictionary's value of the first key equal to the given one, A to Z taken as a to z.
  const TPlist* Get(QAnyStringView key) const;
  // Values of a number node (Flag also of a Boolean node), else the default.
  double Real(QAnyStringView key, double defaultValue = 0) const;
  bool Flag(QAnyStringView key, bool defaultValue) const;
  // A string node's text, else empty.
  QString Str(QAnyStringView key) const;
};

// The root value of a property list text, or none; raises EConvertError on malformed structure
// (also for nesting deeper than MaxPlistDepth).
std::unique_ptr<TPlist> ParsePlist(QStringView text);

// A data node of at least 12 bytes: three little-endian single-precision numbers.
bool PlistColor(const TPlist* node, double& r, double& g, double& b);
