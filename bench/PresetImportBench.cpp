/*
 * Builds large preset texts in memory and times how long the two preset parsers take on them. A
 * shared filler repeats one unit between a head and a tail until the text reaches the target size,
 * so the two texts of a pair differ in content and hardly in length. Both are built before the
 * timing loop, which reads the ordinary one and then the crafted one in each iteration.
 */
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <functional>

#include "presets/CrsReader.h"

// The foreign preset readers on crafted 8 MiB texts, each reported as a ratio ("xOrdinary") to an
// ordinary text of the same kind and size read in the same iteration: unclosed tone-curve
// openings in an XMP preset, a template setting line of millions of blanks and a template curve
// of two million numbers. Bounded work keeps each ratio small.

namespace {

constexpr qsizetype TextSize = 8 << 20;  // UTF-16 units, as the readers see them

// Stops before the unit that would pass TextSize, so the result falls short of it by less than one
// unit. A head and tail that already exceed TextSize are joined unfilled.
QString Filled(const QString& head, const QString& unit, const QString& tail) {
  QString text = head;
  text.reserve(TextSize + tail.size());
  while (text.size() + unit.size() + tail.size() <= TextSize)
    text += unit;
  return text + tail;
}

const QString XmpHead = QStringLiteral(
    "<x:xmpmeta><rdf:RDF><rdf:Description "
    "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
    "crs:Contrast2012=\"10\">");
const QString XmpTail = QStringLiteral("</rdf:Description></rdf:RDF></x:xmpmeta>");

QString OrdinaryXmp() {
  return Filled(XmpHead,
                QStringLiteral("<crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li>"
                               "<rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li></rdf:Seq>"
                               "</crs:ToneCurvePV2012>\n"),
                XmpTail);
}

// The only closing tag belongs to another element whose name merely starts with the same letters,
// so none of the nearly 400,000 openings finds its own end.
QString UnclosedXmp() {
  return Filled(XmpHead, QStringLiteral("<crs:ToneCurvePV2012>"),
                QStringLiteral("</crs:ToneCurvePV2012Red>") + XmpTail);
}

const QString TemplateHead = QStringLiteral(
    "s = {\n\ttitle = \"Bench\",\n\tvalue = {\n\t\tsettings = {\n\t\t\tProcessVersion = 1,\n");
const QString TemplateTail = QStringLiteral("\t\t},\n\t},\n}\n");

QString OrdinaryTemplate() {
  return Filled(TemplateHead, QStringLiteral("\t\t\tContrast2012 = 25,\n"), TemplateTail);
}

// The blanks stand between the value and its comma, which keeps them all on one line.
QString BlankSettingTemplate() {
  return Filled(TemplateHead + QStringLiteral("\t\t\tContrast2012 = 25"), QStringLiteral(" "),
                QStringLiteral(",\n") + TemplateTail);
}

QString LongCurveTemplate() {
  QString text = TemplateHead + QStringLiteral("\t\t\tToneCurvePV2012 = {\n");
  // Each pass adds five units, for example "3,1," and a newline for i = 3. The million passes take
  // 5,000,000 units, and blanks fill the rest up to TextSize.
  for (int i = 0; i < 1000000; ++i)
    text += QStringLiteral("%1,%2,\n").arg(i % 10).arg((i * 7) % 10);
  return Filled(text, QStringLiteral(" "), QStringLiteral("\t\t\t},\n") + TemplateTail);
}

double Seconds(const std::function<void()>& read) {
  const auto start = std::chrono::steady_clock::now();
  read();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunPair(benchmark::State& st, const QString& ordinary, const QString& crafted, bool xmp) {
  const auto read = [xmp](const QString& text) {
    // A fresh record for each read keeps one parse from adding to the results of another.
    TImportedPreset record;
    QString group;
    const bool ok = xmp ? ParseXmpPreset(text, QStringLiteral("bench"), record, group)
                        : ParseLrTemplatePreset(text, QStringLiteral("bench"), record);
    benchmark::DoNotOptimize(ok);
  };
  double plain = 0, worst = 0;
  for (auto _ : st) {
    plain += Seconds([&] { read(ordinary); });
    const double t = Seconds([&] { read(crafted); });
    // Only the crafted read counts as the benchmark's time; the ordinary one enters the ratio
    // alone.
    st.SetIterationTime(t);
    worst += t;
  }
  st.counters["xOrdinary"] = worst / plain;
}

void BM_XmpUnclosedToneCurves(benchmark::State& st) {
  RunPair(st, OrdinaryXmp(), UnclosedXmp(), true);
}
BENCHMARK(BM_XmpUnclosedToneCurves)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TemplateBlankSettingLine(benchmark::State& st) {
  RunPair(st, OrdinaryTemplate(), BlankSettingTemplate(), false);
}
BENCHMARK(BM_TemplateBlankSettingLine)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TemplateCurveOfTwoMillionNumbers(benchmark::State& st) {
  RunPair(st, OrdinaryTemplate(), LongCurveTemplate(), false);
}
BENCHMARK(BM_TemplateCurveOfTwoMillionNumbers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
