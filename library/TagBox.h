#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;

// The tags of one photo as wrapping chips, each with a cross that removes it. Paints and handles
// the mouse; its owner sets its place.
class TTagChips : public QWidget {
  Q_OBJECT

 public:
  struct TChipBox {
    QString Tag;
    QRectF Box;
    QRectF Cross;
    QString Shown;  // the tag fitted between the chip's text inset and its cross
  };

  explicit TTagChips(QWidget* parent = nullptr);

  // Takes the tags as they are and forgets the hover; the next Arrange places them.
  void SetTags(const QStringList& tags);
  // Places the chips in rows for the width and fits their texts; gives the height they take (0
  // without tags).
  float Arrange(float width);
  const std::vector<TChipBox>& Chips() const { return fChips; }
  int HoverCross() const { return fHoverCross; }

  std::function<void(const QString& tag)> OnRemove;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int CrossAt(QPointF pos) const;
  void SetHoverCross(int index);

  QStringList fTags;
  std::vector<TChipBox> fChips;
  int fHoverCross = -1;
};

// The rows of suggested tags under the tag edit box; never takes the focus.
class TTagSuggestions : public QWidget {
  Q_OBJECT

 public:
  explicit TTagSuggestions(QWidget* parent = nullptr);

  // Resets the selection and the hover.
  void SetItems(const QStringList& items);
  const QStringList& Items() const { return fItems; }
  float RowsHeight() const;
  // Moves the selection, clamped to the rows; from none either direction selects the first row.
  void MoveSelection(int delta);
  // The selected row's text, empty when none.
  QString Selected() const;
  int SelectedIndex() const { return fSelected; }
  int Hover() const { return fHover; }

  std::function<void(const QString& tag)> OnPick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int RowAt(QPointF pos) const;

  QStringList fItems;
  int fSelected = -1;
  int fHover = -1;
};

// Edits the tags of one photo: chips of the current tags, an edit box for new ones (a comma or
// semicolon, Enter and leaving the box add what was typed) and suggestions from the catalogue's
// known tags while the box has the focus. Tags are normalised and compared with A to Z folded; a
// known tag's spelling wins. Its height follows its content.
class TTagBox : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MaxTextLength = 320;
  static constexpr int MaxSuggestions = 6;

  explicit TTagBox(QWidget* parent = nullptr);

  void SetPlaceholder(const QString& text);
  QString Placeholder() const;
  bool Active() const;
  // Off also disables the crosses and drops the suggestions.
  void SetActive(bool active);
  // Takes the tags unchanged and empties the edit box; fires nothing.
  void SetTags(const QStringList& tags);
  const QStringList& Tags() const { return fTags; }
  // The tags offered as suggestions, in this order.
  void SetKnownTags(const QStringList& tags);

  QLineEdit* Edit() const { return fEdit; }
  TTagChips* Chips() const { return fChips; }
  TTagSuggestions* Suggestions() const { return fSuggestions; }

  // The user changed the tags.
  std::function<void()> OnChange;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddTags(const QString& text);
  void RemoveTag(const QString& tag);
  void Changed();
  void TextEdited();
  bool EditKey(int key);
  void EditLeft();
  void Pick(const QString& tag);
  void DropSuggestions();
  void RefreshSuggestions();
  void Relayout();

  QStringList fTags;
  QStringList fKnown;
  TTagChips* fChips;
  QLineEdit* fEdit;
  TTagSuggestions* fSuggestions;
};
