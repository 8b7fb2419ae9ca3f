/*
 * Compiles a pattern once and searches prepared UTF-16 texts with it through PCRE2. TRegexSubject
 * repairs its own copy of the text first, because Match tells PCRE2 to skip the validity check.
 * Match then fills the given TRegexMatch with offsets and a view of the subject, and Group cuts
 * its results out of that view.
 */
#include "presets/Regex.h"

// Must stand before the include: it makes the unsuffixed pcre2 names mean the 16-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "core/KelvoError.h"

static_assert(sizeof(PCRE2_UCHAR16) == sizeof(QChar));

struct TRegex::TCode {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
};

struct TRegexMatch::TData {
  pcre2_match_data* data = nullptr;
  QStringView text;
};

TRegexSubject::TRegexSubject(QStringView text) : fText(text.toString()) {
  QChar* units = fText.data();
  const qsizetype size = fText.size();
  for (qsizetype i = 0; i < size; ++i) {
    // A whole pair is stepped over. D83D DE00 stays as it is, while D83D followed by "a" becomes
    // FFFD and "a".
    if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
      ++i;
    } else if (units[i].isSurrogate()) {
      units[i] = QChar::ReplacementCharacter;
    }
  }
}

TRegex::TRegex(const char* pattern, bool singleLine) : fCode(std::make_unique<TCode>()) {
  const auto wide = QString::fromLatin1(pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  fCode->code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(wide.utf16()), PCRE2_SIZE(wide.size()),
                    PCRE2_UTF | (singleLine ? PCRE2_DOTALL : 0), &error, &offset, nullptr);
  if (!fCode->code) {
    throw EArgumentError(QStringLiteral("Bad regular expression at %1: %2")
                             .arg(offset)
                             .arg(QString::fromLatin1(pattern)));
  }
  fCode->context = pcre2_match_context_create(nullptr);
  pcre2_set_match_limit(fCode->context, RegexMatchLimit);
}

TRegex::~TRegex() {
  pcre2_match_context_free(fCode->context);
  pcre2_code_free(fCode->code);
}

// The block has room for this pattern's groups. Used with a pattern of more groups, PCRE2 can
// return 0 for lack of room, which Match reports as no match.
TRegexMatch::TRegexMatch(const TRegex& regex) : fData(std::make_unique<TData>()) {
  fData->data = pcre2_match_data_create_from_pattern(regex.fCode->code, nullptr);
}

TRegexMatch::~TRegexMatch() {
  pcre2_match_data_free(fData->data);
}

QStringView TRegexMatch::Group(int index) const {
  if (index < 0 || quint32(index) >= pcre2_get_ovector_count(fData->data)) return {};
  // Group n starts at entry 2n and ends at 2n + 1: with 0, 5, 2, 4, group 1 is the two units from
  // offset 2.
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(fData->data);
  if (ovector[2 * index] == PCRE2_UNSET) return {};
  return fData->text.mid(qsizetype(ovector[2 * index]),
                         qsizetype(ovector[2 * index + 1] - ovector[2 * index]));
}

qsizetype TRegexMatch::Start() const {
  return qsizetype(pcre2_get_ovector_pointer(fData->data)[0]);
}

qsizetype TRegexMatch::End() const {
  return qsizetype(pcre2_get_ovector_pointer(fData->data)[1]);
}

bool TRegex::Match(const TRegexSubject& subject, qsizetype from, TRegexMatch& match) const {
  const QStringView text = subject.Text();
  if (from < 0 || from > text.size()) return false;
  match.fData->text = text;
  // The subject is valid UTF-16 by construction; any error, the match limit included, is no match.
  static const char16_t empty = 0;
  // An empty view may hold a null pointer, so PCRE2 gets a real address with length 0.
  const auto* units = text.isEmpty() ? &empty : text.utf16();
  const int rc =
      pcre2_match(fCode->code, reinterpret_cast<PCRE2_SPTR16>(units), PCRE2_SIZE(text.size()),
                  PCRE2_SIZE(from), PCRE2_NO_UTF_CHECK, match.fData->data, fCode->context);
  return rc > 0;
}
