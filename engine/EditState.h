#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "core/Json.h"

// The whole development of one photo: an immutable map from edit keys ("g.exposure", "m3.tint",
// "masks") to values. Every change makes a new state, so states are shared freely between
// sessions, histories, snapshots, looks and threads.

enum TEditValueKind { evNumber, evText, evJson };

struct TEditValue {
  TEditValueKind Kind = evNumber;
  double Num = 0;  // for evNumber
  QString Text;    // for evText, and the JSON text of evJson
};

// Same kind and, for numbers, within 1e-9; texts must be identical.
bool ValuesEqual(const TEditValue& a, const TEditValue& b);

struct TEditChange {
  QString Key;
  bool Remove = false;  // the change deletes the key; Value is ignored
  TEditValue Value;

  static TEditChange Number(const QString& key, double value);
  static TEditChange Text(const QString& key, const QString& text);
  static TEditChange Json(const QString& key, const QString& jsonText);
  static TEditChange Delete(const QString& key);
};
using TEditChanges = std::vector<TEditChange>;

class TEditState;
using IEditState = std::shared_ptr<const TEditState>;

class TEditState : public std::enable_shared_from_this<TEditState> {
 public:
  using TValues = std::map<QString, TEditValue>;  // ordered by UTF-16 code units

  // Takes the map; numbers that are not finite are dropped (an absent key means the default).
  explicit TEditState(TValues values);

  int Count() const { return int(fValues.size()); }
  bool IsEmpty() const { return fValues.empty(); }
  // All keys in ordinal order.
  QStringList Keys() const;
  bool Has(const QString& key) const { return fValues.count(key) != 0; }
  // The number under the key, or the default when absent or not a number.
  double Num(const QString& key, double defaultValue) const;
  // The text of a text or JSON value, or the default when absent or a number.
  QString Text(const QString& key, const QString& defaultValue) const;
  // False and a cleared value when absent.
  bool ValueOf(const QString& key, TEditValue& value) const;
  const TValues& Values() const { return fValues; }

  // Applies the changes in order. Returns this very state when no change differs from what it
  // holds; a number that is not finite is applied as a deletion.
  IEditState Apply(const TEditChanges& changes) const;
  // Same keys with equal values (numbers within 1e-9); evText and evJson of one text are the same.
  bool SameAs(const IEditState& other) const;
  // One member per key in ordinal order; JSON values nested as values where they parse.
  TJson ToJson() const;

 private:
  TValues fValues;
};

// The one shared empty state. Emptiness is tested with IsEmpty, never by identity.
IEditState EmptyEditState();

// Reads an object written by ToJson: numbers, strings, and objects or arrays (kept as their compact
// text); other members are skipped. No object, or nothing kept, gives the shared empty state.
IEditState EditStateFromJson(const TJson* object);
