#pragma once

#include <QString>
#include <stdexcept>

// The root of every failure the program raises; the message is what the user may be shown.
class EKelvoError : public std::runtime_error {
 public:
  explicit EKelvoError(const QString& message)
      : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const { return fMessage; }

 private:
  QString fMessage;
};

// A file could not be created, written, moved or replaced; carries the system's error text.
class EInOutError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A key or index that names nothing.
class EArgumentError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A stored number that is not the whole number it must be.
class EConvertError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A format text that does not fit its arguments.
class EFormatError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A text is not the JSON it should be.
class EJsonError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A call the object refuses in its present state or kind (a built-in preset cannot be deleted).
class EInvalidOperation : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// The text to show for any failure: our own message, else the library's.
inline QString ErrorMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const EKelvoError*>(&error)) return own->Message();
  return QString::fromLocal8Bit(error.what());
}
