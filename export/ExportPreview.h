#pragma once

#include <QImage>
#include <QWidget>

// The export dialog's preview: a picture fitted into the box, centred, aspect kept; nothing while
// it has none.
class TExportPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TExportPreview(QWidget* parent = nullptr);

  const QImage& Picture() const { return fPicture; }
  void SetPicture(const QImage& picture);
  // Where the picture is drawn in the box.
  QRectF PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage fPicture;
};
