/*
 * Times turning a camera file's directory entries into display rows of name and value text. The
 * entries are built once from fixed values, then each iteration runs the whole list through the
 * ignore check, the name look-up and the value formatter. No file is read, so the figure covers
 * only the tag tables and text formatting.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "photodata/ExifTags.h"
#include "photodata/ExifValueText.h"
#include "tests/photodata/TagValues.h"

namespace {

// One directory entry. The directory kind has to travel with the tag because numbers repeat
// between directories: 0x0001 and 0x0002 occur below under both ikInterop and ikGps, with
// different meanings.
struct TEntry {
  TIfdKind Ifd;
  quint16 Tag;
  TTagValue Value;
};

// The IFD0, Exif, interoperability and GPS entries of a typical camera file, in directory order.
std::vector<TEntry> TypicalDirectory() {
  // 768 values are three runs of 256. The largest, 767 * 85 = 65195, still fits an unsigned 16-bit
  // sample.
  std::vector<qint64> transfer(768);
  for (size_t i = 0; i < transfer.size(); ++i)
    transfer[i] = qint64(i * 85);
  // Starts from an empty integer value and then moves the long list into it, as the other entries
  // spell their few numbers inline.
  TTagValue transferValue = IntValue({});
  transferValue.Ints = std::move(transfer);
  // Tags ascend within each directory. Byte values that contain zeros pass an explicit length,
  // since a plain C string would end at the first zero: "ASCII", three zeros and "Spring" make 5 +
  // 3 + 6 = 14 bytes. The rationals are numerator and denominator pairs, so {10, 2500} is 1/250.
  return {
      {ikMain, 0x00FE, IntValue({0})},
      {ikMain, 0x010F, TextValue("NIKON CORPORATION")},
      {ikMain, 0x0110, TextValue("NIKON Z 6_2")},
      {ikMain, 0x0112, IntValue({1})},
      {ikMain, 0x011A, RationalList({{300, 1}})},
      {ikMain, 0x011B, RationalList({{300, 1}})},
      {ikMain, 0x0128, IntValue({2})},
      {ikMain, 0x012D, transferValue},
      {ikMain, 0x0131, TextValue("Ver.01.10")},
      {ikMain, 0x0132, TextValue("2024:05:06 12:34:56")},
      {ikMain, 0x013B, TextValue("Ann Example")},
      {ikMain, 0x8298, TextValue("Ann Example")},
      {ikMain, 0x8769, IntValue({8192})},
      {ikMain, 0x8825, IntValue({9000})},
      {ikExif, 0x829A, RationalList({{10, 2500}})},
      {ikExif, 0x829D, RationalList({{28, 10}})},
      {ikExif, 0x8822, IntValue({3})},
      {ikExif, 0x8827, IntValue({400})},
      {ikExif, 0x8830, IntValue({2})},
      {ikExif, 0x9000, BytesValue("0231")},
      {ikExif, 0x9003, TextValue("2024:05:06 12:34:56")},
      {ikExif, 0x9004, TextValue("2024:05:06 12:34:56")},
      {ikExif, 0x9010, TextValue("+02:00")},
      {ikExif, 0x9101, BytesValue(QByteArray("\x01\x02\x03\x00", 4))},
      {ikExif, 0x9201, RationalList({{797, 100}})},
      {ikExif, 0x9202, RationalList({{3, 1}})},
      {ikExif, 0x9204, RationalList({{-1, 3}})},
      {ikExif, 0x9205, RationalList({{3, 1}})},
      {ikExif, 0x9207, IntValue({5})},
      {ikExif, 0x9208, IntValue({0})},
      {ikExif, 0x9209, IntValue({0x10})},
      {ikExif, 0x920A, RationalList({{500, 10}})},
      {ikExif, 0x927C, BytesValue(QByteArray(38000, '\x01'))},
      {ikExif, 0x9286, BytesValue(QByteArray("ASCII\0\0\0Spring", 14))},
      {ikExif, 0x9290, TextValue("12")},
      {ikExif, 0xA000, BytesValue("0100")},
      {ikExif, 0xA001, IntValue({1})},
      {ikExif, 0xA002, IntValue({6048})},
      {ikExif, 0xA003, IntValue({4024})},
      {ikExif, 0xA005, IntValue({9500})},
      {ikExif, 0xA217, IntValue({2})},
      {ikExif, 0xA300, BytesValue("\x03")},
      {ikExif, 0xA301, BytesValue("\x01")},
      {ikExif, 0xA302, BytesValue(QByteArray("\x00\x02\x00\x02\x00\x01\x01\x02", 8))},
      {ikExif, 0xA401, IntValue({0})},
      {ikExif, 0xA402, IntValue({0})},
      {ikExif, 0xA403, IntValue({0})},
      {ikExif, 0xA404, RationalList({{1, 1}})},
      {ikExif, 0xA405, IntValue({50})},
      {ikExif, 0xA406, IntValue({0})},
      {ikExif, 0xA408, IntValue({0})},
      {ikExif, 0xA409, IntValue({0})},
      {ikExif, 0xA40A, IntValue({0})},
      {ikExif, 0xA431, TextValue("6012345")},
      {ikExif, 0xA432, RationalList({{24, 1}, {70, 1}, {28, 10}, {28, 10}})},
      {ikExif, 0xA434, TextValue("NIKKOR Z 24-70mm f/2.8 S")},
      {ikInterop, 0x0001, TextValue("R98")},
      {ikInterop, 0x0002, BytesValue("0100")},
      {ikGps, 0x00, IntValue({2, 3, 0, 0})},
      {ikGps, 0x01, TextValue("N")},
      {ikGps, 0x02, RationalList({{48, 1}, {51, 1}, {2412, 100}})},
      {ikGps, 0x03, TextValue("E")},
      {ikGps, 0x04, RationalList({{2, 1}, {21, 1}, {750, 100}})},
      {ikGps, 0x05, IntValue({0})},
      {ikGps, 0x06, RationalList({{3512, 10}})},
      {ikGps, 0x07, RationalList({{10, 1}, {34, 1}, {56, 1}})},
      {ikGps, 0x12, TextValue("WGS-84")},
      {ikGps, 0x1D, TextValue("2024:05:06")},
  };
}

// What the directory walk does per entry: skip, name, value text.
void BM_FormatExifDirectoryRows(benchmark::State& state) {
  const std::vector<TEntry> entries = TypicalDirectory();
  for (auto _ : state) {
    int rows = 0;
    for (const TEntry& e : entries) {
      // Comes first, so an ignored entry costs neither a name look-up nor any formatting.
      if (ExifTagIgnored(e.Ifd, e.Tag)) continue;
      QString name = ExifTagName(e.Ifd, e.Tag);
      // An empty name means the tag has no known one; the substitute is built from the directory
      // and number, so a row still gets a label.
      if (name.isEmpty()) name = UnnamedTagName(e.Ifd, e.Tag);
      const QString text = FormatExifValue(e.Ifd, e.Tag, e.Value);
      benchmark::DoNotOptimize(name);
      // Counting the non-empty texts makes the loop use each formatted value, and the count is
      // handed to DoNotOptimize below so the work can't be dropped.
      rows += !text.isEmpty();
    }
    benchmark::DoNotOptimize(rows);
  }
  // Items are directory entries, with ignored ones and those giving empty text included, so the
  // rate is entries walked per second and not rows produced.
  state.SetItemsProcessed(state.iterations() * int64_t(entries.size()));
}
BENCHMARK(BM_FormatExifDirectoryRows);

}  // namespace
