#pragma once

#include <QStringView>

// A decimal number written with a point ("-0.55", "1.2", "1e3"), as the preset and filter tables
// hold them: the whole text must be the number, no locale applies, and "nan" or "inf" is no number.
bool ReadDecimal(QStringView text, double& value);
