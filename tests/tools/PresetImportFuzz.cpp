// libFuzzer target over the foreign preset readers: the first byte of an input chooses the reader
// (Camera Raw XMP, Lightroom template, Capture One style, ON1 file, bare property list), the rest
// is the text as UTF-8. Any text must give a record or a refusal without a crash, a sanitizer
// report, a hang or a huge allocation. Built and run by tests/tools/fuzz-presets, not by the
// normal build.
//
// With KELVO_FUZZ_WRITE_SEEDS=FOLDER the program writes the test fixtures (KELVO_FUZZ_FIXTURES)
// there as the starting corpus, the ON1 file with its property lists in Base64, and stops.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>

#include "core/KelvoError.h"
#include "presets/CostyleReader.h"
#include "presets/CrsReader.h"
#include "presets/On1Reader.h"

namespace {

enum TReader : char { rdXmp, rdTemplate, rdStyle, rdOnp, rdPlist, rdCount };

QByteArray Fixture(const QString& folder, const QString& name) {
  QFile file(folder + u'/' + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteSeeds(const QString& folder) {
  const QString fixtures = qEnvironmentVariable("KELVO_FUZZ_FIXTURES");
  QDir().mkpath(folder);
  QString onp = QString::fromUtf8(Fixture(fixtures, QStringLiteral("presets.onp")));
  const QRegularExpression reference(QStringLiteral("\"@([\\w.-]+)\""));
  for (auto match = reference.match(onp); match.hasMatch(); match = reference.match(onp)) {
    const QByteArray base64 = Fixture(fixtures, match.captured(1)).toBase64();
    onp.replace(match.capturedStart(), match.capturedLength(),
                u'"' + QString::fromLatin1(base64) + u'"');
  }
  const std::pair<TReader, QByteArray> seeds[] = {
      {rdXmp, Fixture(fixtures, QStringLiteral("preset.xmp"))},
      {rdTemplate, Fixture(fixtures, QStringLiteral("template-crlf.lrtemplate"))},
      {rdStyle, Fixture(fixtures, QStringLiteral("style.costyle"))},
      {rdOnp, onp.toUtf8()},
      {rdPlist, Fixture(fixtures, QStringLiteral("on1-toning.plist"))},
      {rdPlist, Fixture(fixtures, QStringLiteral("on1-bw.plist"))},
  };
  int index = 0;
  for (const auto& [reader, text] : seeds) {
    QFile file(folder + QStringLiteral("/seed-%1").arg(index++));
    if (file.open(QIODevice::WriteOnly)) file.write(char(reader) + text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const QString seeds = qEnvironmentVariable("KELVO_FUZZ_WRITE_SEEDS");
  if (!seeds.isEmpty()) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  TImportedPreset record;
  QString group;
  switch (TReader(data[0] % rdCount)) {
    case rdXmp:
      ParseXmpPreset(text, QStringLiteral("fuzz"), record, group);
      break;
    case rdTemplate:
      ParseLrTemplatePreset(text, QStringLiteral("fuzz"), record);
      break;
    case rdStyle:
      ParseCostylePreset(text, QStringLiteral("fuzz"), record);
      break;
    case rdOnp: {
      std::vector<TImportedPreset> presets;
      ParseOnpPresets(text, QStringLiteral("fuzz"), presets, group);
      break;
    }
    default:
      try {
        const auto list = ParsePlist(text);
        TMapper mapper;
        MapOn1(list.get(), mapper);
      } catch (const EConvertError&) {
      }
  }
  return 0;
}
