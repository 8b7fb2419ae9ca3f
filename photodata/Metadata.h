#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

// The metadata stored inside a photo file, as the information panel shows it: sections of display
// rows. Built by one reader thread, then only read on the main thread.

enum TMetaKind { mkExif, mkMaker, mkIptc, mkIcc };
inline constexpr int MetaKindCount = 4;
// The fixed English title of each section kind.
extern const std::array<const char*, MetaKindCount> MetaKindTitles;

// One display row. The name doubles as a key: the shot summary finds rows by exact name.
struct TMetaItem {
  QString Name;
  QString Value;
};

class TMetaSection {
 public:
  TMetaSection(TMetaKind kind, const QString& title) : fKind(kind), fTitle(title) {}

  TMetaKind Kind() const { return fKind; }
  const QString& Title() const { return fTitle; }
  const std::vector<TMetaItem>& Items() const { return fItems; }
  std::vector<TMetaItem>& Items() { return fItems; }
  // Appends one row; the readers bound the count, the section does not.
  void Add(const QString& name, const QString& value) { fItems.push_back({name, value}); }

 private:
  TMetaKind fKind;
  QString fTitle;
  std::vector<TMetaItem> fItems;
};

class TPhotoMetadata {
 public:
  using TSections = std::vector<std::unique_ptr<TMetaSection>>;

  // Readers add only sections that hold rows, in the order EXIF, MAKER NOTE, IPTC, ICC.
  const TSections& Sections() const { return fSections; }
  TMetaSection* Add(std::unique_ptr<TMetaSection> section);
  // The first section of that kind, or nullptr.
  const TMetaSection* Find(TMetaKind kind) const;
  // Rows of all sections together.
  int ItemCount() const;

 private:
  TSections fSections;
};
