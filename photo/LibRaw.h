#pragma once

#include <libraw/libraw.h>

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>

#include "core/KelvoError.h"

// The run-time binding of LibRaw 0.22. The library is never linked: it is looked for once per run
// beside the program, in "libs" folders and on the system's loader path, bound by name, checked for
// its version and then shared read-only by every thread.

// Why LibRaw cannot be used.
enum TLibRawProblem { lrpNotFound, lrpWrongVersion, lrpBadLibrary };

// LibRaw is missing, of another version, or lacks a function we call.
class ELibRawUnavailable : public EKelvoError {
 public:
  ELibRawUnavailable(TLibRawProblem problem, const QString& foundVersion, const QString& detail)
      : EKelvoError(detail), fProblem(problem), fFoundVersion(foundVersion) {}
  TLibRawProblem Problem() const { return fProblem; }
  // Empty when no version was read.
  const QString& FoundVersion() const { return fFoundVersion; }

 private:
  TLibRawProblem fProblem;
  QString fFoundVersion;
};

// Every function we call, in the order they are bound (and named when missing).
// clang-format off
#define KELVO_LIBRAW_EXPORTS(X) \
  X(libraw_init) X(libraw_close) X(libraw_strerror) \
  X(libraw_version) X(libraw_versionNumber) X(libraw_open_file) \
  X(libraw_unpack) X(libraw_unpack_thumb) X(libraw_unpack_thumb_ex) \
  X(libraw_dcraw_process) X(libraw_dcraw_make_mem_image) X(libraw_dcraw_make_mem_thumb) \
  X(libraw_dcraw_clear_mem) X(libraw_get_decoder_info) X(libraw_get_iparams) \
  X(libraw_get_imgother) X(libraw_get_lensinfo) X(libraw_get_raw_width) \
  X(libraw_get_raw_height) X(libraw_get_iwidth) X(libraw_get_iheight) \
  X(libraw_get_cam_mul) X(libraw_get_pre_mul) X(libraw_get_rgb_cam) \
  X(libraw_set_demosaic) X(libraw_set_output_color) X(libraw_set_output_bps) \
  X(libraw_set_gamma) X(libraw_set_no_auto_bright) X(libraw_set_user_mul) \
  X(libraw_set_bright) X(libraw_set_highlight) X(libraw_set_progress_handler)
// clang-format on

// The entry-point table: one pointer per export, named as the export.
struct TLibRawApi {
#define KELVO_LIBRAW_FIELD(name) decltype(&::name) name = nullptr;
  KELVO_LIBRAW_EXPORTS(KELVO_LIBRAW_FIELD)
#undef KELVO_LIBRAW_FIELD

  // Byte offset, from the start of a handle, of the output parameters' four user multipliers
  // (followed by brightness, the half-size switch and the highlight mode); -1 when the probe did
  // not find them where this build's libraw_data_t puts them, and half-size development is off.
  int ParamsOffset = -1;
};

// The table of the usable library, loading it on the first call of the run. Raises
// ELibRawUnavailable, with the same values on every call, when the library cannot be used.
const TLibRawApi& LibRawApi();

// True when the library is usable; never raises for an unusable one. foundVersion is the version
// text read from the library (empty when none was loaded or an export was missing).
bool LibRawStatus(TLibRawProblem& problem, QString& foundVersion);

// A text LibRaw gives in the system's 8-bit encoding, up to its NUL or maxSize bytes: UTF-8, read
// as Latin-1 when it is not valid UTF-8. Null gives an empty text.
QString LibRawText(const char* text, std::size_t maxSize = std::size_t(-1));

// --- The steps of the one-time load, exposed so that each can be checked on its own. ---

// The files tried in order: the program's folder, its "libs" folder, "libs/linux64" of up to six
// parent folders, then the bare name for the system's loader path.
QStringList LibRawCandidates(const QString& programFolder);

// LibRaw 0.22.x of any patch level, from libraw_versionNumber.
bool LibRawVersionAccepted(int versionNumber);

// The outcome of loading: a bound table, or the reason none could be made.
struct TLibRawLoad {
  std::unique_ptr<TLibRawApi> Api;  // null when unusable
  void* Module = nullptr;           // dlopen handle of the usable library
  TLibRawProblem Problem = lrpNotFound;
  QString Detail;
  QString FoundVersion;
};

// Loads, binds, checks and probes the first candidate that loads. A refused library is unloaded.
TLibRawLoad LoadLibRaw(const QStringList& candidates);

// Finds the user multipliers in a scratch handle by writing marker values through the setters;
// the answer for TLibRawApi::ParamsOffset.
int ProbeParamsOffset(const TLibRawApi& api);
