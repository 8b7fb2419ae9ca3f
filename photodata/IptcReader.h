#pragma once

#include <QByteArray>
#include <QString>

#include "photodata/Metadata.h"

// IPTC-IIM data (the IPTC block of a TIFF file or of a JPEG's Photoshop segment) as rows of the
// IPTC section. Reads only; damaged data ends the walk and keeps the datasets met before it.

// Adds one row per record-2 dataset met, in the order of first appearance; a dataset met again
// (repeated keywords) has its texts joined by ", ".
void ParseIptc(const QByteArray& bytes, TMetaSection& section);

// The display name of a record-2 dataset; "Dataset 2:200" for one the table lacks.
QString IptcName(int dataset);

// Dates CCYYMMDD as "CCYY-MM-DD", times HHMMSS[+HHMM] as "HH:MM:SS[ +HH:MM]"; any other text
// stays as it is.
QString IptcDateTime(int dataset, const QString& text);

// The data of image resource 0x0404 (the IPTC block) of a Photoshop image-resource block; empty
// when the block holds none or is damaged before it.
QByteArray FindIptcInPhotoshopBlock(const QByteArray& bytes);
