#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "photodata/Metadata.h"

// A photo's metadata as foldable sections: a header with a chevron, the title and the number of
// rows, and under an open header one line per row, name left and value right, each shortened to
// its column. Its height follows its content, so the panel around it scrolls the whole table.
// Which kinds are open is kept for the life of the view, across photos.
class TMetadataView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int HeaderHeight = 28;
  static constexpr int RowHeight = 18;
  static constexpr int SectionGap = 4;

  struct TRow {
    QString Name, Value;
    QString ShownName, ShownValue;  // shortened to the columns of the last fit
  };
  struct TSection {
    TMetaKind Kind;
    QString Title;
    std::vector<TRow> Rows;
  };

  explicit TMetadataView(QWidget* parent = nullptr);

  // Copies the sections' texts (none for nullptr); the folded kinds stay as they are.
  void SetMetadata(const TPhotoMetadata* metadata);
  // Shows the one line that says the file has no metadata.
  void SetNoMetadata();
  void Clear() { SetMetadata(nullptr); }

  const std::vector<TSection>& Sections() const { return fSections; }
  bool IsFolded(TMetaKind kind) const { return fFolded[kind]; }
  bool NoMetadata() const { return fNoMetadata; }
  int HoverSection() const { return fHoverSection; }
  int HoverRow() const { return fHoverRow; }
  // The height the content takes.
  int ContentHeight() const;
  // The section and row under a y: row -1 is the header; (-1, -2) for a gap or below the last.
  void Locate(float y, int& section, int& row) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int SectionHeight(const TSection& section) const;
  void UpdateHeight();
  void FitAll();
  void SetHover(int section, int row);

  std::vector<TSection> fSections;
  std::array<bool, MetaKindCount> fFolded;
  bool fNoMetadata = false;
  float fFitWidth = -1;
  int fHoverSection = -1;
  int fHoverRow = -2;
};
