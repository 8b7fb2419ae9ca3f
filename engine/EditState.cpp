/*
 * Implements the edit state, a map from keys to numbers, texts or JSON texts that is never changed
 * once built. Apply returns another state and leaves this one alone, so holders such as undo steps
 * can share states without copying them. Numbers that are not finite are kept out on each way in:
 * the constructor, Apply and the JSON reader. ToJson and EditStateFromJson translate between a
 * state and a JSON object.
 */
#include "engine/EditState.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/KelvoError.h"

namespace {

// Absolute, not relative: 0.5 and 0.5000000001 count as equal, 0.5 and 0.50000001 do not.
constexpr double NumberTolerance = 1e-9;

bool IsStorable(const TEditValue& value) { return value.Kind != evNumber || std::isfinite(value.Num); }

}  // namespace

// A text and a JSON value with the same characters are different here, because the kinds are
// compared first.
bool ValuesEqual(const TEditValue& a, const TEditValue& b) {
  if (a.Kind != b.Kind) return false;
  if (a.Kind == evNumber) return std::abs(a.Num - b.Num) <= NumberTolerance;
  return a.Text == b.Text;
}

TEditChange TEditChange::Number(const QString& key, double value) {
  return TEditChange{key, false, TEditValue{evNumber, value, {}}};
}

TEditChange TEditChange::Text(const QString& key, const QString& text) {
  return TEditChange{key, false, TEditValue{evText, 0, text}};
}

TEditChange TEditChange::Json(const QString& key, const QString& jsonText) {
  return TEditChange{key, false, TEditValue{evJson, 0, jsonText}};
}

TEditChange TEditChange::Delete(const QString& key) { return TEditChange{key, true, TEditValue{}}; }

TEditState::TEditState(TValues values) : fValues(std::move(values)) {
  std::erase_if(fValues, [](const auto& item) { return !IsStorable(item.second); });
}

QStringList TEditState::Keys() const {
  QStringList keys;
  keys.reserve(qsizetype(fValues.size()));
  for (const auto& item : fValues) keys.append(item.first);
  return keys;
}

double TEditState::Num(const QString& key, double defaultValue) const {
  const auto it = fValues.find(key);
  return it != fValues.end() && it->second.Kind == evNumber ? it->second.Num : defaultValue;
}

// Serves both text and JSON values; only a number or an absent key gives the default.
QString TEditState::Text(const QString& key, const QString& defaultValue) const {
  const auto it = fValues.find(key);
  return it != fValues.end() && it->second.Kind != evNumber ? it->second.Text : defaultValue;
}

// On a miss the output is reset, so no value from an earlier call remains in it.
bool TEditState::ValueOf(const QString& key, TEditValue& value) const {
  const auto it = fValues.find(key);
  if (it == fValues.end()) {
    value = TEditValue{};
    return false;
  }
  value = it->second;
  return true;
}

IEditState TEditState::Apply(const TEditChanges& changes) const {
  // Copy on the first real difference; later changes see the effect of earlier ones.
  std::optional<TValues> copy;
  for (const TEditChange& change : changes) {
    // Setting a number that is not finite acts as a deletion, so the key falls back to its
    // default.
    const bool remove = change.Remove || !IsStorable(change.Value);
    // Looks at the copy once there is one, so setting a key and then deleting it in one list does
    // remove it.
    const TValues& current = copy ? *copy : fValues;
    const auto it = current.find(change.Key);
    const bool differs = remove ? it != current.end()
                                : it == current.end() || !ValuesEqual(it->second, change.Value);
    if (!differs) continue;
    if (!copy) copy.emplace(fValues);
    if (remove)
      copy->erase(change.Key);
    else
      (*copy)[change.Key] = change.Value;
  }
  // Without a difference the same object comes back, which costs no copy and lets SameAs answer by
  // pointer. It relies on the state being owned by a shared pointer; otherwise shared_from_this
  // throws.
  if (!copy) return shared_from_this();
  return std::make_shared<const TEditState>(std::move(*copy));
}

bool TEditState::SameAs(const IEditState& other) const {
  if (!other) return false;
  if (other.get() == this) return true;
  // With equal counts, finding each of these keys in the other state proves that it has no extra
  // ones.
  if (other->Count() != Count()) return false;
  // Stands for "no text here": if the other value is a number, Text returns this and the
  // comparison with an ordinary text fails.
  const QString sentinel(QChar(u'\0'));
  for (const auto& [key, value] : fValues) {
    if (!other->Has(key)) return false;
    if (value.Kind == evNumber) {
      const double theirs = other->Num(key, std::numeric_limits<double>::quiet_NaN());
      // Written as a negation so that NaN, which Num returns when the other value is no number,
      // counts as different; a plain > would be false for NaN.
      if (!(std::abs(theirs - value.Num) <= NumberTolerance)) return false;
    } else if (other->Text(key, sentinel) != value.Text) {
      return false;
    }
  }
  return true;
}

TJson TEditState::ToJson() const {
  TJson object = TJson::object();
  for (const auto& [key, value] : fValues) {
    const std::string name = key.toStdString();
    switch (value.Kind) {
      case evNumber: object[name] = value.Num; break;
      case evText: object[name] = value.Text.toStdString(); break;
      case evJson:
        try {
          object[name] = ParseJson(value.Text);
        } catch (const EJsonError&) {
          // Text that does not parse is written as a string, so one bad value does not stop the
          // rest from being written.
          object[name] = value.Text.toStdString();
        }
        break;
    }
  }
  return object;
}

// Built on first use and shared by all callers, which works because a state cannot change.
IEditState EmptyEditState() {
  static const IEditState empty = std::make_shared<const TEditState>(TEditState::TValues{});
  return empty;
}

// Anything but an object gives the empty state. Members that are true, false or null match no
// branch below and are skipped.
IEditState EditStateFromJson(const TJson* object) {
  if (!object || !object->is_object()) return EmptyEditState();
  TEditState::TValues values;
  for (auto it = object->begin(); it != object->end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const TJson& member = *it;
    if (JsonIsNumber(member)) {
      const double number = JsonNumber(member);
      if (std::isfinite(number))
        values[key] = TEditValue{evNumber, number, {}};
      else
        values.erase(key);  // an unusable number means the default, as if absent
    } else if (member.is_string()) {
      values[key] = TEditValue{evText, 0, JsonQString(member)};
    } else if (member.is_object() || member.is_array()) {
      // Kept as compact text, which ToJson parses again when it writes the value.
      values[key] = TEditValue{evJson, 0, JsonToText(member, JsonCompact)};
    }
  }
  if (values.empty()) return EmptyEditState();
  return std::make_shared<const TEditState>(std::move(values));
}
