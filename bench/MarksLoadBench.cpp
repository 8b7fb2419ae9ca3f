#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/BenchApp.h"
#include "photodata/DopFile.h"
#include "photodata/MarksLoader.h"
#include "photodata/PhotoFilter.h"
#include "photodata/PhotoMarksStore.h"
#include "photodata/XmpFile.h"

namespace {

constexpr int PhotoCount = 10000;

// A folder of 10,000 photos' sidecars as the library leaves them: every photo has a .dop with
// marks and three tags; every third also has an .xmp changed by another program since, so its
// rating, label and keywords are read and laid over the .dop's. Written directly, not through the
// atomic writer, so that setting up does not wait for 10,000 flushes.
class TSidecarFolder {
 public:
  TSidecarFolder() {
    for (int photo = 0; photo < PhotoCount; ++photo) {
      const QString path =
          fDir.filePath(QStringLiteral("DSC_%1.NEF").arg(photo, 5, 10, QChar('0')));
      fPaths.append(path);
      Write(DopFileFor(path),
            QStringLiteral("{\r\n  \"format\": 1,\r\n  \"meta\": {\r\n    \"rating\": %1,\r\n"
                           "    \"color\": \"green\",\r\n    \"tags\": [\r\n      \"tag %2\",\r\n"
                           "      \"trip\",\r\n      \"family\"\r\n    ]\r\n  },\r\n"
                           "  \"xmp\": {\r\n    \"time\": 1\r\n  }\r\n}")
                .arg(photo % 6)
                .arg(photo % 400)
                .toUtf8());
      if (photo % 3 == 0)
        Write(path.chopped(4) + QStringLiteral(".xmp"),
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
              "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\" "
              "xmp:Label=\"Blue\"><dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>sky</rdf:li>"
              "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>");
    }
  }
  const QStringList& Paths() const { return fPaths; }

 private:
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }

  QTemporaryDir fDir;
  QStringList fPaths;
};

const TSidecarFolder& Folder() {
  static const TSidecarFolder folder;
  return folder;
}

// The marks of a whole folder read on the calling thread, as the dialogs' filters do.
void BM_LoadMarksOf10000Photos(benchmark::State& st) {
  const QStringList& paths = Folder().Paths();
  for (auto _ : st) {
    QList<TPhotoMarks> marks = LoadMarksOf(paths);
    if (marks.size() != PhotoCount || marks[0].Rating != 4) st.SkipWithError("wrong marks");
    benchmark::DoNotOptimize(marks);
  }
  st.counters["photos/s"] =
      benchmark::Counter(double(PhotoCount) * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadMarksOf10000Photos)->Unit(benchmark::kMillisecond);

// The same through the filmstrip's marks loader: read on its worker, each result handed to the
// main thread's event loop, until all 10,000 have arrived.
void BM_MarksLoaderDelivers10000Photos(benchmark::State& st) {
  EnsureBenchApp();
  const QStringList& paths = Folder().Paths();
  for (auto _ : st) {
    int delivered = 0;
    TMarksLoader loader;
    loader.SetOnResult([&delivered](const QString&, const TPhotoMarks&) { ++delivered; });
    loader.SetWanted(paths);
    while (delivered < PhotoCount)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  st.counters["photos/s"] =
      benchmark::Counter(double(PhotoCount) * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MarksLoaderDelivers10000Photos)->Unit(benchmark::kMillisecond)->UseRealTime();

// One photo whose .xmp, from another program, holds 40,000 keywords: read and laid over the .dop,
// then written back as a change of the marks writes it. Both grow with the number of keywords,
// not with its square.
void BM_SidecarWith40000Keywords(benchmark::State& st) {
  constexpr int KeywordCount = 40000;
  QTemporaryDir dir;
  const QString photo = dir.filePath(QStringLiteral("DSC_0001.NEF"));
  QByteArray items;
  for (int i = 0; i < KeywordCount; ++i)
    items += "<rdf:li>keyword " + QByteArray::number(i) + "</rdf:li>\n";
  const QByteArray packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>\n" +
      items + "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>";
  for (auto _ : st) {
    QFile file(XmpFileFor(photo));
    if (file.open(QIODevice::WriteOnly)) file.write(packet);
    file.close();
    TMarksLoad load;
    TPhotoMarks marks = LoadPhotoMarks(photo, load);
    if (marks.Tags.size() != KeywordCount) st.SkipWithError("wrong keywords");
    marks.Rating = 3;
    if (!WriteXmpMarks(XmpFileFor(photo), marks)) st.SkipWithError("not written");
  }
}
BENCHMARK(BM_SidecarWith40000Keywords)->Unit(benchmark::kMillisecond);

}  // namespace
