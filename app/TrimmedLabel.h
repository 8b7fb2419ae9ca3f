#pragma once

#include <QLabel>

// A one-line label that cuts its text at a character with "…" when it does not fit, in its own
// alignment, colour and font as the style gives them.
class TTrimmedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TTrimmedLabel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
