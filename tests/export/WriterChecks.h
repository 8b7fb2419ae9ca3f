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

// A device that refuses every byte makes the writer raise EInOutError.
template <class TWrite>
void ExpectRefusedDeviceRaises(TWrite write, const TExportBitmap& bitmap) {
  QBuffer buffer;
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(write(bitmap, buffer), EInOutError);
}
