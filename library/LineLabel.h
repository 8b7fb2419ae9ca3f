#pragma once

#include <QString>
#include <QWidget>

// One line of text in one colour, leading-aligned and vertically centred, cut at a character with
// "…" when it does not fit.
class TLineLabel : public QWidget {
  Q_OBJECT

 public:
  // A font size of 0 keeps the widget's own font.
  TLineLabel(float fontSize, quint32 color, QWidget* parent = nullptr);

  const QString& Text() const { return fText; }
  void SetText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString fText;
  quint32 fColor;
};
