#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/BenchApp.h"
#include "bench/BenchCompare.h"
#include "controls/ChipBar.h"
#include "export/FormExport.h"

// The export dialog's UpdateUi, which runs on every keystroke and slider step, on a folder of 2,000
// photos with a closed marks filter, after its one read of the marks, as a ratio ("ratio") to the
// same dialog with the open filter, which reads no marks at all: the filter must cost little more
// than the list it walks.

namespace {

TExportRequest FolderRequest(const QString& folder, int count) {
  TExportRequest request;
  for (int i = 0; i < count; ++i)
    request.FolderPaths << QStringLiteral("%1/DSC_%2.NEF").arg(folder).arg(i, 5, 10, QChar('0'));
  request.CurrentPath = request.FolderPaths.first();
  request.PreviewWidth = 256;
  request.PreviewHeight = 171;
  request.PreviewBgra.fill('\x60', qsizetype(256) * 171 * 4);
  return request;
}

void BM_ExportDialogUpdateClosedFilter(benchmark::State& st) {
  EnsureBenchApp();
  QTemporaryDir folder;  // photos without sidecars: every read finds nothing
  const TExportRequest request = FolderRequest(folder.path(), 2000);
  TExportSettings closed;
  closed.FilterMinRating = 0;
  closed.FilterStatuses = 31 & ~(1 << rsRejected);
  TFormExport filtered(request, closed, nullptr);
  TFormExport open(request, DefaultExportSettings(), nullptr);
  for (TFormExport* form : {&filtered, &open}) {
    // Whole folder, as a click on the second scope chip gives it.
    form->Controls().Scope->OnPick(1);
  }
  benchmark::DoNotOptimize(filtered.Paths().size());  // the one read of the marks
  CompareWithReference(
      st, [&] { filtered.UpdateUi(); }, [&] { open.UpdateUi(); });
}
BENCHMARK(BM_ExportDialogUpdateClosedFilter)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
