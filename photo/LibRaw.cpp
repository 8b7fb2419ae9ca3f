/*
 * Opens the LibRaw shared library at run time, binds its exports into a function table and shares
 * that table across the process. The first candidate that opens is taken; it must export every
 * bound function and report an accepted version, or it is unloaded and the reason kept. The first
 * call of LibRawApi or LibRawStatus does this under a lock, and later calls get the same outcome,
 * failure included. A probe of a scratch handle also records where the output parameters lie.
 */
#include "photo/LibRaw.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "core/BundledFiles.h"

namespace {

const char* const LibraryName = "libraw.so";
constexpr int NeededMinor = 22;
// The probe reads no further into the scratch handle than this.
constexpr std::size_t ProbeBytesMax = 262144;

// Markers exact in single precision, so the probe can compare their bytes.
constexpr float ProbeMuls[4] = {1.0625f, 2.1875f, 3.3125f, 4.4375f};
constexpr float ProbeBright = 7.5f;
constexpr int ProbeHighlight = 7;

// Where this build's headers put the fields behind the multipliers.
constexpr std::size_t MulsOffset = offsetof(libraw_output_params_t, user_mul);
constexpr std::size_t BrightFromMuls = offsetof(libraw_output_params_t, bright) - MulsOffset;
constexpr std::size_t HighlightFromMuls = offsetof(libraw_output_params_t, highlight) - MulsOffset;
// ProbeParamsOffset reads bright and highlight at these distances from a match; the last of them
// ends at byte 36, within the 40 bytes its loop keeps in range.
static_assert(BrightFromMuls == 16 && HighlightFromMuls == 32,
              "LibRaw's output parameters are not laid out as the binding expects");

// The table goes first, as its pointers lead into the module being closed.
void Unload(TLibRawLoad& load) {
  load.Api.reset();
  if (load.Module) dlclose(load.Module);
  load.Module = nullptr;
}

void* OpenCandidate(const QString& candidate) {
  // A bare name goes to the system's loader path; a path must name an existing file the search may
  // trust.
  const bool bare = !candidate.contains(QLatin1Char('/'));
  if (!bare && (!QFileInfo(candidate).isFile() || !BundledFileTrusted(candidate))) return nullptr;
  // RTLD_NOW makes an unresolved dependency fail here, where the next candidate can still be
  // tried, and not at some later call.
  return dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
}

// The process-wide state: loaded once, under the lock, then read-only.
struct TLibRawState {
  std::mutex Lock;
  bool Loaded = false;
  TLibRawLoad Load;
};

TLibRawState& State() {
  // Never destroyed: LibRaw stays mapped until the process ends, so images and handles that
  // outlive static destruction still free through it.
  static TLibRawState* state = new TLibRawState;
  return *state;
}

const TLibRawLoad& LoadOnce() {
  TLibRawState& state = State();
  std::lock_guard<std::mutex> guard(state.Lock);
  if (!state.Loaded) {
    // Set before the attempt, so a failed load is not repeated by later callers.
    state.Loaded = true;
    state.Load = LoadLibRaw(LibRawCandidates(ProgramFolder()));
  }
  return state.Load;
}

}  // namespace

QString LibRawText(const char* text, std::size_t maxSize) {
  if (!text) return QString();
  // strnlen stops at maxSize, so a fixed-size field without a terminating zero is not overrun.
  const QByteArray bytes(text, qsizetype(strnlen(text, maxSize)));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = utf8.decode(bytes);
  // Latin-1 gives every byte a character, so text that is not valid UTF-8 still yields a string.
  return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

QStringList LibRawCandidates(const QString& programFolder) {
  const QString name = QString::fromLatin1(LibraryName);
  QStringList candidates;
  for (const QString& folder : BundledFolders(programFolder))
    candidates << QDir(folder).filePath(name);
  // The bare name comes last: bundled copies win over the system's.
  candidates << name;
  return candidates;
}

bool LibRawVersionAccepted(int versionNumber) {
  // The minor number sits in bits 8 to 15 and the lowest byte is ignored: 0.22.1 arrives as 5633,
  // and 5633 >> 8 is 22.
  return (versionNumber >> 16) == 0 && ((versionNumber >> 8) & 255) == NeededMinor;
}

TLibRawLoad LoadLibRaw(const QStringList& candidates) {
  TLibRawLoad load;
  load.Problem = lrpNotFound;
  load.Detail = QStringLiteral("%1 not found").arg(QLatin1String(LibraryName));
  for (const QString& candidate : candidates) {
    load.Module = OpenCandidate(candidate);
    if (load.Module) break;
  }
  if (!load.Module) return load;

  load.Api = std::make_unique<TLibRawApi>();
  TLibRawApi& api = *load.Api;
  QString missing;
// Missing names are gathered over the whole list, so Detail reports them all at once.
#define KELVO_LIBRAW_BIND(name)                                               \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(load.Module, #name)); \
  if (!api.name) missing += QStringLiteral(" " #name);
  KELVO_LIBRAW_EXPORTS(KELVO_LIBRAW_BIND)
#undef KELVO_LIBRAW_BIND
  if (!missing.isEmpty()) {
    Unload(load);
    load.Problem = lrpBadLibrary;
    load.Detail = QStringLiteral("%1 does not export:%2").arg(QLatin1String(LibraryName), missing);
    return load;
  }

  const int version = api.libraw_versionNumber();
  // Copied into a QString before any Unload, because the text belongs to the library.
  load.FoundVersion = LibRawText(api.libraw_version());
  if (!LibRawVersionAccepted(version)) {
    Unload(load);
    load.Problem = lrpWrongVersion;
    load.Detail = QStringLiteral("LibRaw %1 found, %2.%3.x needed")
                      .arg(load.FoundVersion)
                      .arg(0)
                      .arg(NeededMinor);
    return load;
  }
  // A result of -1 does not fail the load; the table is still handed out.
  api.ParamsOffset = ProbeParamsOffset(api);
  load.Detail.clear();
  return load;
}

// Writes marker values through the library's own setters, then searches the handle's bytes for
// them. The offset found is that of user_mul within the handle, or -1 when there is no handle, no
// match or more than one.
int ProbeParamsOffset(const TLibRawApi& api) {
  libraw_data_t* handle = api.libraw_init(0);
  if (!handle) return -1;
  for (int i = 0; i < 4; ++i)
    api.libraw_set_user_mul(handle, i, ProbeMuls[i]);
  api.libraw_set_bright(handle, ProbeBright);
  api.libraw_set_highlight(handle, ProbeHighlight);

  // A handle is at least this build's libraw_data_t: that much is always readable.
  const auto* bytes = reinterpret_cast<const unsigned char*>(handle);
  const std::size_t limit = std::min(ProbeBytesMax, sizeof(libraw_data_t));
  long found = -1;
  int matches = 0;
  // Floats are aligned to 4 bytes, hence the step. A second match ends the search, since the place
  // is then ambiguous.
  for (std::size_t offset = 0; offset + 40 <= limit && matches < 2; offset += 4) {
    if (std::memcmp(bytes + offset, ProbeMuls, sizeof ProbeMuls) != 0) continue;
    if (++matches == 1) found = long(offset);
  }
  int result = -1;
  if (matches == 1) {
    float bright;
    int highlight;
    std::memcpy(&bright, bytes + found + BrightFromMuls, sizeof bright);
    std::memcpy(&highlight, bytes + found + HighlightFromMuls, sizeof highlight);
    // Both neighbours must hold their markers too, which shows that the fields behind the
    // multipliers lie where the headers say.
    if (bright == ProbeBright && highlight == ProbeHighlight) result = int(found);
  }
  api.libraw_close(handle);
  return result;
}

const TLibRawApi& LibRawApi() {
  const TLibRawLoad& load = LoadOnce();
  if (!load.Api) throw ELibRawUnavailable(load.Problem, load.FoundVersion, load.Detail);
  return *load.Api;
}

bool LibRawStatus(TLibRawProblem& problem, QString& foundVersion) {
  const TLibRawLoad& load = LoadOnce();
  problem = load.Problem;
  foundVersion = load.FoundVersion;
  return load.Api != nullptr;
}
