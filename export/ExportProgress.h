#pragma once

#include <functional>

#include "core/KelvoError.h"

// How an export reports how far one photo has come (0 to 1) and learns whether to go on: true goes
// on, false stops. Called from the export thread and from pool threads at once, so it must be
// thread-safe.
using TExportProgress = std::function<bool(double fraction)>;

// Raised wherever a progress call answered false; the exporter turns it into a cancelled outcome.
class EExportCancelled : public EKelvoError {
 public:
  EExportCancelled() : EKelvoError(QStringLiteral("cancelled")) {}
};
