/*
 * Keeps one picture and paints it at the place PictureRect computes afresh from the current widget
 * size.
 */
#include "export/ExportPreview.h"

#include <QPainter>
#include <algorithm>

TExportPreview::TExportPreview(QWidget* parent) : QWidget(parent) {}

void TExportPreview::SetPicture(const QImage& picture) {
  fPicture = picture;
  update();
}

QRectF TExportPreview::PictureRect() const {
  if (fPicture.isNull()) return {};
  // The smaller ratio fits both sides: 6000 x 3000 in a 400 x 300 box gives 400 x 200, placed 50
  // down.
  const double scale =
      std::min(double(width()) / fPicture.width(), double(height()) / fPicture.height());
  const double w = fPicture.width() * scale, h = fPicture.height() * scale;
  return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void TExportPreview::paintEvent(QPaintEvent*) {
  if (fPicture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), fPicture);
}
