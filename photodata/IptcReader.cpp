/*
 * Walks IPTC datasets byte by byte and gathers their texts before writing any row, since a dataset
 * may come again later in the block. ParseIptc decodes each record-2 dataset, passes it through
 * IptcDateTime and merges it by number, then adds the rows under the names from IptcName.
 * FindIptcInPhotoshopBlock is the step before it for data wrapped in image resources: its result
 * is what ParseIptc expects. Lengths come from the data, so they are tested against the block
 * before use.
 */
#include "photodata/IptcReader.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <vector>

#include "photodata/ByteReaders.h"

namespace {

struct TIptcName {
  int Dataset;
  const char* Name;
};

const std::array<TIptcName, 48> IptcNames = {{
    {3, "Object Type Reference"},
    {4, "Object Attribute Reference"},
    {5, "Object Name"},
    {7, "Edit Status"},
    {8, "Editorial Update"},
    {10, "Urgency"},
    {12, "Subject Reference"},
    {15, "Category"},
    {20, "Supplemental Categories"},
    {22, "Fixture Identifier"},
    {25, "Keywords"},
    {26, "Content Location Code"},
    {27, "Content Location Name"},
    {30, "Release Date"},
    {35, "Release Time"},
    {37, "Expiration Date"},
    {38, "Expiration Time"},
    {40, "Special Instructions"},
    {42, "Action Advised"},
    {45, "Reference Service"},
    {47, "Reference Date"},
    {50, "Reference Number"},
    {55, "Date Created"},
    {60, "Time Created"},
    {62, "Digital Creation Date"},
    {63, "Digital Creation Time"},
    {65, "Originating Program"},
    {70, "Program Version"},
    {75, "Object Cycle"},
    {80, "By-line"},
    {85, "By-line Title"},
    {90, "City"},
    {92, "Sub-location"},
    {95, "Province/State"},
    {100, "Country Code"},
    {101, "Country"},
    {103, "Original Transmission Reference"},
    {105, "Headline"},
    {110, "Credit"},
    {115, "Source"},
    {116, "Copyright Notice"},
    {118, "Contact"},
    {120, "Caption/Abstract"},
    {121, "Local Caption"},
    {122, "Writer/Editor"},
    {130, "Image Type"},
    {131, "Image Orientation"},
    {135, "Language Identifier"},
}};

// IPTC's own texts are short; this bounds what repeated datasets can pile into one row.
constexpr qsizetype MaxIptcRowText = 65536;

// A text that reads as a whole number not below 0 (digits only, an optional leading "+").
bool IsUnsignedNumber(QStringView text) {
  // A lone "+" is left empty by this and then refused. Only ASCII digits pass, where
  // QChar::isDigit would accept those of other scripts.
  if (text.startsWith(QLatin1Char('+'))) text = text.mid(1);
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// UTF-8 declared by the block: a dataset whose bytes are not UTF-8 after all falls back to the
// plain rule rather than losing the datasets around it.
QString DecodeDeclaredUtf8(const QByteArray& data) {
  // Stateless makes a sequence cut off at the end of the data count as an error instead of being
  // kept for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString is what runs the decoder. With auto the decoding would be put off,
  // and hasError would be asked too early.
  QString text = decoder.decode(data);
  return decoder.hasError() ? DecodeText(data) : text;
}

struct TDataset {
  int Number;
  QString Text;
};

}  // namespace

QString IptcName(int dataset) {
  for (const TIptcName& row : IptcNames)
    if (row.Dataset == dataset) return QLatin1String(row.Name);
  return QStringLiteral("Dataset 2:%1").arg(dataset);
}

QString IptcDateTime(int dataset, const QString& text) {
  switch (dataset) {
    case 30:
    case 37:
    case 47:
    case 55:
    case 62:
      // 20240307 becomes 2024-03-07.
      if (text.size() == 8 && IsUnsignedNumber(text))
        return text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2);
      return text;
    case 35:
    case 38:
    case 60:
    case 63: {
      // Only the first six characters must be digits here, as an offset from UTC may follow.
      if (text.size() < 6 || !IsUnsignedNumber(QStringView(text).left(6))) return text;
      QString result =
          text.left(2) + QLatin1Char(':') + text.mid(2, 2) + QLatin1Char(':') + text.mid(4, 2);
      // Eleven characters are a time with its offset: 143005+0200 becomes 14:30:05 +02:00.
      if (text.size() == 11)
        result += QLatin1Char(' ') + text.mid(6, 3) + QLatin1Char(':') + text.mid(9, 2);
      return result;
    }
    default:
      return text;
  }
}

void ParseIptc(const QByteArray& bytes, TMetaSection& section) {
  std::vector<TDataset> datasets;  // in the order of first appearance
  bool utf8 = false;
  const qint64 size = bytes.size();
  const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
  qint64 pos = 0;
  // Five bytes are the shortest dataset: marker, record, number and a length of two bytes.
  while (size - pos >= 5) {
    // Bytes that are no marker are stepped over one at a time, so padding between datasets doesn't
    // end the walk.
    if (p[pos] != 0x1C) {
      ++pos;
      continue;
    }
    const int record = p[pos + 1];
    const int number = p[pos + 2];
    qint64 length = BigU16(bytes, pos + 3);
    qint64 start = pos + 5;
    // With the top bit set, the other 15 bits tell how many bytes hold the real length: 0x8004
    // followed by 00 01 00 00 means 65536. At most four are taken, which a qint64 holds without
    // overflow.
    if (length & 0x8000) {
      const qint64 lengthBytes = length & 0x7FFF;
      if (lengthBytes < 1 || lengthBytes > 4 || !BytesInRange(size, start, lengthBytes)) break;
      length = 0;
      for (qint64 i = 0; i < lengthBytes; ++i)
        length = (length << 8) | p[start + i];
      start += lengthBytes;
    }
    if (!BytesInRange(size, start, length)) break;
    const QByteArray data = bytes.mid(start, length);
    // Moved on before the tests below, so a dataset that is skipped by continue still advances the
    // walk.
    pos = start + length;

    // This escape sequence declares UTF-8. It affects only datasets after it, those before having
    // been decoded already.
    if (record == 1 && number == 90 && data == QByteArrayView("\x1B%G")) utf8 = true;
    if (record != 2 || number == 0) continue;
    const QString text =
        IptcDateTime(number, TrimText(utf8 ? DecodeDeclaredUtf8(data) : DecodeText(data)));
    // A linear search in a vector keeps the order of first appearance, which a sorted map would
    // lose. The size limit is tested before a text is appended, so the text that crosses it is
    // kept whole and later ones are dropped.
    auto it = std::find_if(datasets.begin(), datasets.end(),
                           [number](const TDataset& d) { return d.Number == number; });
    if (it == datasets.end())
      datasets.push_back({number, text});
    else if (it->Text.size() < MaxIptcRowText)
      it->Text += QLatin1String(", ") + text;
  }
  for (const TDataset& d : datasets)
    if (!d.Text.isEmpty()) section.Add(IptcName(d.Number), d.Text);
}

QByteArray FindIptcInPhotoshopBlock(const QByteArray& bytes) {
  const qint64 size = bytes.size();
  qint64 pos = 0;
  // Twelve bytes are the smallest resource: signature 4, id 2, empty name with padding 2, data
  // size 4.
  while (size - pos >= 12) {
    if (!HasPrefix(bytes, pos, "8BIM") && !HasPrefix(bytes, pos, "8B64")) return {};
    const int id = BigU16(bytes, pos + 4);
    // A name of 3 takes 4 bytes with its length byte, and one of 4 takes 6, the last being
    // padding.
    const qint64 nameLength = quint8(bytes[pos + 6]);
    // The length byte and the name together take an even number of bytes.
    const qint64 sizeAt = pos + 6 + ((nameLength + 2) & ~qint64(1));
    if (!BytesInRange(size, sizeAt, 4)) return {};
    const qint64 dataSize = BigU32(bytes, sizeAt);
    const qint64 dataAt = sizeAt + 4;
    if (!BytesInRange(size, dataAt, dataSize)) return {};
    if (id == 0x0404) return bytes.mid(dataAt, dataSize);
    // Data of odd length is followed by a padding byte: 5 bytes take 6. Should that byte be absent
    // at the end, the signed difference in the loop test turns negative and ends the loop.
    pos = dataAt + dataSize + (dataSize & 1);
  }
  return {};
}
