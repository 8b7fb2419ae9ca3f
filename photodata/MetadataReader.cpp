#include "photodata/MetadataReader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <map>

#include "photodata/ByteReaders.h"
#include "photodata/FujiNote.h"
#include "photodata/IccReader.h"
#include "photodata/IptcReader.h"
#include "photodata/NikonNote.h"
#include "photodata/TiffParser.h"

namespace {

// Enough to recognise every container read here.
constexpr qint64 HeadBytes = 160;
constexpr QByteArrayView RafSignature("FUJIFILMCCD-RAW");
constexpr qint64 RafJpegOffsetAt = 84;
constexpr qint64 RafJpegLengthAt = 88;
constexpr QByteArrayView ExifSignature("Exif\0\0", 6);
constexpr QByteArrayView PhotoshopSignature("Photoshop 3.0\0", 14);
constexpr QByteArrayView IccSignature("ICC_PROFILE\0", 12);
constexpr qint64 IccChunkHeader = 14;

// What the TIFF directories handed on to the IPTC, ICC and maker-note readers.
struct TBlocks {
  QByteArray Iptc, Icc, Maker;
};

void ParseTiff(TByteSource& source, qint64 limit, TMetaSection& exif, TBlocks& blocks) {
  TTiffParser parser(source, 0, limit, exif);
  if (!parser.Parse()) return;
  blocks.Iptc = parser.Iptc();
  blocks.Icc = parser.Icc();
  blocks.Maker = parser.MakerNote();
}

// Reads what the file holds into the sections; failures end the reading and keep what was read.
void ReadSections(QIODevice& stream, std::array<std::unique_ptr<TMetaSection>, 4>& sections) {
  TReadBudget budget;
  TByteSource source(stream, budget);
  const qint64 size = source.Size();
  TBlocks blocks;
  try {
    QByteArray head;
    source.Read(0, std::min(HeadBytes, size), head);
    qint64 jpegStart = -1, jpegLength = 0;
    if (head.size() >= 8 && (HasPrefix(head, 0, "II") || HasPrefix(head, 0, "MM"))) {
      ParseTiff(source, size, *sections[mkExif], blocks);
    } else if (head.size() >= 92 && HasPrefix(head, 0, RafSignature)) {
      const qint64 offset = BigU32(head, RafJpegOffsetAt);
      const qint64 length = BigU32(head, RafJpegLengthAt);
      if (length != 0 && BytesInRange(size, offset, length)) {
        jpegStart = offset;
        jpegLength = length;
      }
    } else if (head.size() >= 3 && HasPrefix(head, 0, "\xFF\xD8")) {
      jpegStart = 0;
      jpegLength = size;
    }
    if (jpegStart >= 0) {
      TJpegBlocks jpeg;
      ScanJpeg(source, jpegStart, jpegLength, jpeg);
      if (!jpeg.Exif.isEmpty()) {
        TByteSource exifSource(jpeg.Exif, budget);
        ParseTiff(exifSource, jpeg.Exif.size(), *sections[mkExif], blocks);
      }
      // The JPEG's own segments take precedence over copies inside its EXIF data.
      if (!jpeg.Iptc.isEmpty()) blocks.Iptc = jpeg.Iptc;
      if (!jpeg.Icc.isEmpty()) blocks.Icc = jpeg.Icc;
    }
    if (!blocks.Maker.isEmpty() && DecodeMakerNote(blocks.Maker, *sections[mkMaker], budget))
      RemoveRow(*sections[mkExif], QStringLiteral("Maker Note"));
  } catch (const std::exception&) {
  }
  // Each block in its own handler: damage in one never costs the other its rows.
  try {
    if (!blocks.Iptc.isEmpty()) ParseIptc(blocks.Iptc, *sections[mkIptc]);
  } catch (const std::exception&) {
  }
  try {
    if (!blocks.Icc.isEmpty()) ParseIccProfile(blocks.Icc, *sections[mkIcc]);
  } catch (const std::exception&) {
  }
}

}  // namespace

void ScanJpeg(TByteSource& source, qint64 start, qint64 length, TJpegBlocks& blocks) {
  blocks = TJpegBlocks();
  QByteArray bytes;
  if (!BytesInRange(source.Size(), start, length) || !source.Read(start, 2, bytes) ||
      !HasPrefix(bytes, 0, "\xFF\xD8"))
    return;
  const qint64 end = start + length;
  std::map<int, QByteArray> chunks;  // ICC chunks by sequence number
  int chunkCount = 0;
  qint64 pos = start + 2;
  while (end - pos >= 4 && source.Read(pos, 4, bytes) && quint8(bytes[0]) == 0xFF) {
    const quint8 marker = quint8(bytes[1]);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    const qint64 segment = BigU16(bytes, 2);  // counts itself, not the marker
    if (segment < 2 || segment > end - pos - 2) break;
    if (marker == 0xE1 || marker == 0xE2 || marker == 0xED) {
      QByteArray payload;
      if (!source.Read(pos + 4, segment - 2, payload)) break;
      if (marker == 0xE1 && HasPrefix(payload, 0, ExifSignature)) {
        if (blocks.Exif.isEmpty()) blocks.Exif = payload.mid(ExifSignature.size());
      } else if (marker == 0xED && HasPrefix(payload, 0, PhotoshopSignature)) {
        if (blocks.Iptc.isEmpty())
          blocks.Iptc = FindIptcInPhotoshopBlock(payload.mid(PhotoshopSignature.size()));
      } else if (marker == 0xE2 && HasPrefix(payload, 0, IccSignature) &&
                 payload.size() > IccChunkHeader) {
        chunks[quint8(payload[12])] = payload.mid(IccChunkHeader);
        chunkCount = quint8(payload[13]);
      }
    }
    pos += segment + 2;
  }
  if (chunks.empty()) return;
  // Chunks are joined by number, whatever their order in the file; missing ones are left out.
  const int n = std::max(int(chunks.size()), chunkCount);
  for (int number = 1; number <= n; ++number) {
    const auto it = chunks.find(number);
    if (it != chunks.end()) blocks.Icc += it->second;
  }
}

bool DecodeMakerNote(const QByteArray& bytes, TMetaSection& section, TReadBudget& budget) {
  TByteSource source(bytes, budget);
  if (bytes.size() >= 19 && HasPrefix(bytes, 0, NikonNoteSignature)) {
    // A TIFF header of its own at byte 10; its offsets count from there.
    TTiffParser parser(source, NikonNoteTiffOffset, bytes.size() - NikonNoteTiffOffset, section);
    parser.ParseMakerTiff(mfNikon);
  } else if (bytes.size() >= 13 && HasPrefix(bytes, 0, FujiNoteSignature)) {
    // Little-endian whatever the file's order; offsets count from the start of the note.
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 offset =
        qint64(p[8]) | (qint64(p[9]) << 8) | (qint64(p[10]) << 16) | (qint64(p[11]) << 24);
    TTiffParser parser(source, 0, bytes.size(), section);
    parser.ParseMaker(offset, false);
  } else {
    return false;
  }
  return !section.Items().empty();
}

void RemoveRow(TMetaSection& section, const QString& name) {
  auto& items = section.Items();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&name](const TMetaItem& item) { return item.Name == name; }),
              items.end());
}

std::unique_ptr<TPhotoMetadata> ReadMetadataFromStream(QIODevice& stream) {
  std::array<std::unique_ptr<TMetaSection>, 4> sections;
  for (int kind = 0; kind < MetaKindCount; ++kind)
    sections[kind] =
        std::make_unique<TMetaSection>(TMetaKind(kind), QLatin1String(MetaKindTitles[kind]));
  ReadSections(stream, sections);
  auto result = std::make_unique<TPhotoMetadata>();
  for (auto& section : sections)
    if (!section->Items().empty()) result->Add(std::move(section));
  return result;
}

std::unique_ptr<TPhotoMetadata> ReadPhotoMetadata(const QString& path) {
  try {
    // Only regular files: opening a FIFO named like a photo would wait for a writer.
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
      return ReadMetadataFromStream(file);
  } catch (const std::exception&) {
  }
  return std::make_unique<TPhotoMetadata>();
}
