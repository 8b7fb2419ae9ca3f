#pragma once

#include <QByteArray>

#include "export/ExportTypes.h"

// The ICC version 2.1 display profile of an output space, embedded unchanged by the writers:
// description, copyright, D50 white, the three colourants relative to D50, and one tone curve
// shared by the three channels (a 1024-entry table for sRGB and Display P3, an 8.8 gamma for Adobe
// RGB and ProPhoto). Every profile carries the same fixed date, so the bytes depend on the space
// alone.
QByteArray BuildIccProfile(TOutputSpace space);
