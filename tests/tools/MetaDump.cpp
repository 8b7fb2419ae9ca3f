// kelvo_metadump FILE...: prints the metadata rows the program reads from each file, one row per
// line as section, name and value separated by tabs, for debugging the readers and comparing them
// with other tools. With several files each file's rows follow a line "# FILE".

#include <QCoreApplication>
#include <QTextStream>

#include "photodata/MetadataReader.h"

namespace {

// One row per line, whatever the value holds.
QString OneLine(QString text) {
  return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
      .replace(QLatin1Char('\t'), QLatin1String("\\t"))
      .replace(QLatin1Char('\n'), QLatin1String("\\n"))
      .replace(QLatin1Char('\r'), QLatin1String("\\r"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList files = app.arguments().mid(1);
  QTextStream out(stdout);
  if (files.isEmpty()) {
    QTextStream(stderr) << "usage: kelvo_metadump FILE...\n";
    return 2;
  }
  for (const QString& file : files) {
    if (files.size() > 1) out << "# " << file << "\n";
    const auto metadata = ReadPhotoMetadata(file);
    for (const auto& section : metadata->Sections())
      for (const TMetaItem& item : section->Items())
        out << section->Title() << '\t' << OneLine(item.Name) << '\t' << OneLine(item.Value)
            << '\n';
  }
  return 0;
}
