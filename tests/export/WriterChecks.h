#pragma once

#include <gtest/gtest.h>

#include <QBuffer>

#include "core/KelvoError.h"
#include "export/ExportImage.h"

// What every file writer must do with a picture it cannot write: raise EArgumentError with the
// exact message before a single byte reaches the device.
template <class TWrite>
void ExpectRefusedBeforeWriting(TWrite write, const TExportBitmap& bitmap, const QString& message) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  try {
    write(bitmap, buffer);
    ADD_FAILURE() << "accepted: " << message.toStdString();
  } catch (const EArgumentError& e) {
    EXPECT_EQ(e.Message(), message);
  }
  EXPECT_TRUE(buffer.data().isEmpty()) << message.toStdString();
}

// The pictures every 8-bit writer refuses: 16-bit, empty, with fewer bytes than its size needs
// ("<format>: needs an 8 bit picture"), or one pixel wider or taller than maxSide ("<format>: the
// picture is too large for the format").
template <class TWrite>
void ExpectBadBitmapsRefused(TWrite write, const QString& format, int maxSide) {
  TExportBitmap short8 = NewExportBitmap(4, 4, 8);
  short8.Pixels.chop(1);
  const QString needs8 = format + QStringLiteral(": needs an 8 bit picture");
  const QString tooLarge = format + QStringLiteral(": the picture is too large for the format");
  const struct {
    TExportBitmap bitmap;
    QString message;
  } cases[] = {
      {NewExportBitmap(4, 4, 16), needs8},
      {NewExportBitmap(0, 4, 8), needs8},
      {NewExportBitmap(4, 0, 8), needs8},
      {short8, needs8},
      {NewExportBitmap(maxSide + 1, 1, 8), tooLarge},
      {NewExportBitmap(1, maxSide + 1, 8), tooLarge},
  };
  for (const auto& c : cases)
    ExpectRefusedBeforeWriting(write, c.bitmap, c.message);
}

// A device that refuses every byte makes the writer raise EInOutError.
template <class TWrite>
void ExpectRefusedDeviceRaises(TWrite write, const TExportBitmap& bitmap) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(write(bitmap, buffer), EInOutError);
}
