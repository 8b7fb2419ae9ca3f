#pragma once

#include <QString>
#include <QStringView>
#include <memory>

// Regular expressions of the preset readers: PCRE2 on UTF-16 text, one flavour for all of them.
// \w, \d and \s are ASCII only; "single-line" lets "." match line breaks. Every match runs under
// RegexMatchLimit, and reaching it counts as no match, so a crafted text costs bounded work.

inline constexpr quint32 RegexMatchLimit = 1'000'000;

// A text prepared for matching: lone surrogates are replaced by U+FFFD (same length, so offsets
// stay those of the original), which lets the matcher skip its validity check on every call.
class TRegexSubject {
 public:
  explicit TRegexSubject(QStringView text);
  QStringView Text() const { return fText; }

 private:
  QString fText;
};

class TRegex;

// The groups of the last successful match; a group that did not take part is empty.
class TRegexMatch {
 public:
  explicit TRegexMatch(const TRegex& regex);
  ~TRegexMatch();
  TRegexMatch(const TRegexMatch&) = delete;
  TRegexMatch& operator=(const TRegexMatch&) = delete;

  QStringView Group(int index) const;
  qsizetype Start() const;
  qsizetype End() const;

 private:
  friend class TRegex;
  struct TData;
  std::unique_ptr<TData> fData;
};

class TRegex {
 public:
  // The pattern is the program's own; a pattern that does not compile raises EArgumentError.
  explicit TRegex(const char* pattern, bool singleLine = false);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  // The first match that starts at or after `from`; false when there is none.
  bool Match(const TRegexSubject& subject, qsizetype from, TRegexMatch& match) const;
  // The groups point into the subject, which must outlive the match.
  bool Match(const TRegexSubject&& subject, qsizetype from, TRegexMatch& match) const = delete;
  // Calls each(match) for every match in order, each search starting where the last match ended.
  // The readers' patterns never match an empty text; an empty match ends the walk.
  template <typename F>
  void ForEach(const TRegexSubject& subject, F&& each) const {
    TRegexMatch match(*this);
    qsizetype from = 0;
    while (Match(subject, from, match) && match.End() > match.Start()) {
      each(match);
      from = match.End();
    }
  }

 private:
  friend class TRegexMatch;
  struct TCode;
  std::unique_ptr<TCode> fCode;
};
