#include <benchmark/benchmark.h>

#include <vector>

#include "photodata/ExifTags.h"
#include "photodata/ExifValueText.h"

namespace {

struct TEntry {
  TIfdKind Ifd;
  quint16 Tag;
  TTagValue Value;
};

TTagValue Ints(std::vector<qint64> ints) {
  TTagValue v;
  v.Kind = tvInt;
  v.Ints = std::move(ints);
  return v;
}

TTagValue Ratios(std::vector<std::pair<qint64, qint64>> ratios) {
  TTagValue v;
  v.Kind = tvRational;
  for (const auto& [n, d] : ratios) {
    v.Ints.push_back(n);
    v.Dens.push_back(d);
  }
  return v;
}

TTagValue Text(const char* text) {
  TTagValue v;
  v.Kind = tvText;
  v.Text = QString::fromLatin1(text);
  return v;
}

TTagValue Bytes(QByteArray bytes) {
  TTagValue v;
  v.Kind = tvBytes;
  v.Bytes = std::move(bytes);
  return v;
}

// The IFD0, Exif, interoperability and GPS entries of a typical camera file, in directory order.
std::vector<TEntry> TypicalDirectory() {
  std::vector<qint64> transfer(768);
  for (size_t i = 0; i < transfer.size(); ++i)
    transfer[i] = qint64(i * 85);
  return {
      {ikMain, 0x00FE, Ints({0})},
      {ikMain, 0x010F, Text("NIKON CORPORATION")},
      {ikMain, 0x0110, Text("NIKON Z 6_2")},
      {ikMain, 0x0112, Ints({1})},
      {ikMain, 0x011A, Ratios({{300, 1}})},
      {ikMain, 0x011B, Ratios({{300, 1}})},
      {ikMain, 0x0128, Ints({2})},
      {ikMain, 0x012D, Ints(transfer)},
      {ikMain, 0x0131, Text("Ver.01.10")},
      {ikMain, 0x0132, Text("2024:05:06 12:34:56")},
      {ikMain, 0x013B, Text("Ann Example")},
      {ikMain, 0x8298, Text("Ann Example")},
      {ikMain, 0x8769, Ints({8192})},
      {ikMain, 0x8825, Ints({9000})},
      {ikExif, 0x829A, Ratios({{10, 2500}})},
      {ikExif, 0x829D, Ratios({{28, 10}})},
      {ikExif, 0x8822, Ints({3})},
      {ikExif, 0x8827, Ints({400})},
      {ikExif, 0x8830, Ints({2})},
      {ikExif, 0x9000, Bytes("0231")},
      {ikExif, 0x9003, Text("2024:05:06 12:34:56")},
      {ikExif, 0x9004, Text("2024:05:06 12:34:56")},
      {ikExif, 0x9010, Text("+02:00")},
      {ikExif, 0x9101, Bytes(QByteArray("\x01\x02\x03\x00", 4))},
      {ikExif, 0x9201, Ratios({{797, 100}})},
      {ikExif, 0x9202, Ratios({{3, 1}})},
      {ikExif, 0x9204, Ratios({{-1, 3}})},
      {ikExif, 0x9205, Ratios({{3, 1}})},
      {ikExif, 0x9207, Ints({5})},
      {ikExif, 0x9208, Ints({0})},
      {ikExif, 0x9209, Ints({0x10})},
      {ikExif, 0x920A, Ratios({{500, 10}})},
      {ikExif, 0x927C, Bytes(QByteArray(38000, '\x01'))},
      {ikExif, 0x9286, Bytes(QByteArray("ASCII\0\0\0Spring", 14))},
      {ikExif, 0x9290, Text("12")},
      {ikExif, 0xA000, Bytes("0100")},
      {ikExif, 0xA001, Ints({1})},
      {ikExif, 0xA002, Ints({6048})},
      {ikExif, 0xA003, Ints({4024})},
      {ikExif, 0xA005, Ints({9500})},
      {ikExif, 0xA217, Ints({2})},
      {ikExif, 0xA300, Bytes("\x03")},
      {ikExif, 0xA301, Bytes("\x01")},
      {ikExif, 0xA302, Bytes(QByteArray("\x00\x02\x00\x02\x00\x01\x01\x02", 8))},
      {ikExif, 0xA401, Ints({0})},
      {ikExif, 0xA402, Ints({0})},
      {ikExif, 0xA403, Ints({0})},
      {ikExif, 0xA404, Ratios({{1, 1}})},
      {ikExif, 0xA405, Ints({50})},
      {ikExif, 0xA406, Ints({0})},
      {ikExif, 0xA408, Ints({0})},
      {ikExif, 0xA409, Ints({0})},
      {ikExif, 0xA40A, Ints({0})},
      {ikExif, 0xA431, Text("6012345")},
      {ikExif, 0xA432, Ratios({{24, 1}, {70, 1}, {28, 10}, {28, 10}})},
      {ikExif, 0xA434, Text("NIKKOR Z 24-70mm f/2.8 S")},
      {ikInterop, 0x0001, Text("R98")},
      {ikInterop, 0x0002, Bytes("0100")},
      {ikGps, 0x00, Ints({2, 3, 0, 0})},
      {ikGps, 0x01, Text("N")},
      {ikGps, 0x02, Ratios({{48, 1}, {51, 1}, {2412, 100}})},
      {ikGps, 0x03, Text("E")},
      {ikGps, 0x04, Ratios({{2, 1}, {21, 1}, {750, 100}})},
      {ikGps, 0x05, Ints({0})},
      {ikGps, 0x06, Ratios({{3512, 10}})},
      {ikGps, 0x07, Ratios({{10, 1}, {34, 1}, {56, 1}})},
      {ikGps, 0x12, Text("WGS-84")},
      {ikGps, 0x1D, Text("2024:05:06")},
  };
}

// What the directory walk does per entry: skip, name, value text.
void BM_FormatExifDirectoryRows(benchmark::State& state) {
  const std::vector<TEntry> entries = TypicalDirectory();
  for (auto _ : state) {
    int rows = 0;
    for (const TEntry& e : entries) {
      if (ExifTagIgnored(e.Ifd, e.Tag)) continue;
      QString name = ExifTagName(e.Ifd, e.Tag);
      if (name.isEmpty()) name = UnnamedTagName(e.Ifd, e.Tag);
      const QString text = FormatExifValue(e.Ifd, e.Tag, e.Value);
      benchmark::DoNotOptimize(name);
      rows += !text.isEmpty();
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(entries.size()));
}
BENCHMARK(BM_FormatExifDirectoryRows);

}  // namespace
