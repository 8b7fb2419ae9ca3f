/*
 * Holds the section titles and the container that owns a photo's sections and walks them in order
 * to find or count.
 */
#include "photodata/Metadata.h"

const std::array<const char*, MetaKindCount> MetaKindTitles = {"EXIF", "MAKER NOTE", "IPTC", "ICC"};

TMetaSection* TPhotoMetadata::Add(std::unique_ptr<TMetaSection> section) {
  fSections.push_back(std::move(section));
  // Stays valid when later sections are added: a growing vector moves the owning pointers, not the
  // sections.
  return fSections.back().get();
}

const TMetaSection* TPhotoMetadata::Find(TMetaKind kind) const {
  for (const auto& section : fSections)
    if (section->Kind() == kind) return section.get();
  return nullptr;
}

int TPhotoMetadata::ItemCount() const {
  int count = 0;
  for (const auto& section : fSections)
    count += int(section->Items().size());
  return count;
}
