/*
 * Takes one RAW file through the whole export on the calling thread. ExportPhotoWith sets the
 * order: settings are normalized, the photo is developed and rendered with its edits, then the
 * name is resolved and the encoder writes through WriteInPlace. Developing and encoding come from
 * the steps passed in, the rest is called directly. The target is looked up only after the render,
 * so the time between that check and the write stays short. Standard exceptions from any stage
 * meet in one handler, where OutcomeOfFailure turns them into the result.
 */
#include "export/ExportPhoto.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/FileUtils.h"
#include "core/TextFold.h"
#include "engine/ColorMath.h"
#include "export/ExifWriter.h"
#include "export/ExportNaming.h"
#include "export/ExportRender.h"
#include "export/GifWriter.h"
#include "export/IccProfile.h"
#include "export/JpegWriter.h"
#include "export/PngWriter.h"
#include "export/TiffWriter.h"
#include "export/WebpWriter.h"
#include "photo/PhotoResult.h"
#include "photo/ShotWhiteBalance.h"
#include "photodata/DopFile.h"
#include "photodata/FileMove.h"

namespace {

constexpr int RenameLast = 9999;
constexpr double DevelopedFraction = 0.12;
constexpr double RenderShare = 0.8;

// Any directory entry, also a folder or a link that leads nowhere: a name that is taken.
bool EntryExists(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A missing or unreadable sidecar, whatever the reader says of it, means no edits.
IEditState EditOf(const QString& rawPath) {
  IEditState state;
  try {
    LoadDopEdit(rawPath, state);
  } catch (const std::exception&) {
    // Drops whatever the loader had put there before it failed, so half-read edits are not
    // rendered.
    state = nullptr;
  }
  return state ? state : EmptyEditState();
}

// Gathers what the encoder embeds. The facts are filled in for every format; the format decides on
// profile and resolution, and the metadata level on which tags are written.
TEncodeInfo EncodeInfoFor(const TExportSettings& settings, const TRawMetadata& meta,
                          const TExportBitmap& bitmap) {
  TEncodeInfo info;
  if (settings.EmbedProfile && FormatHasProfile(settings.Format))
    info.IccProfile = BuildIccProfile(settings.Space);
  info.Dpi = FormatHasDpi(settings.Format) ? settings.Dpi : 0;
  TExifData& exif = info.ExifData;
  exif.Make = meta.Make;
  exif.Model = meta.Model;
  exif.Lens = meta.Lens;
  exif.Taken = meta.Taken;
  exif.Software = QStringLiteral("Kelvo");
  exif.Artist = settings.Author;
  exif.Copyright = settings.Copyright;
  exif.ExposureTime = meta.Shutter;
  exif.FNumber = meta.Aperture;
  exif.FocalLength = meta.FocalLength;
  // Clamped before the conversion, because a double outside the 32-bit range has no defined
  // integer result. The limit of 1e9 fits, and a negative speed becomes 0, which leaves the tag
  // out.
  exif.Iso = std::int32_t(std::nearbyint(std::clamp(double(meta.IsoSpeed), 0.0, 1e9)));
  // The size after crop and resize, not that of the RAW image.
  exif.Width = bitmap.Width;
  exif.Height = bitmap.Height;
  exif.SpaceIsSrgb = settings.Space == osSrgb;
  // GIF gets no metadata whatever the setting; at this level the block built below is empty.
  info.Metadata = settings.Format == efGif ? xmNone : settings.Metadata;
  info.Exif = BuildExifBlock(exif, info.Metadata);
  return info;
}

// Qt's text of the file's last failure, said as the system's failures are.
[[noreturn]] void RaiseFileError(const QString& what, const QString& fileName, const QFile& file) {
  throw EInOutError(QStringLiteral("%1 \"%2\": %3")
                        .arg(what, QDir::toNativeSeparators(fileName), file.errorString()));
}

// Writes the file under a ".part" name of its own beside the target, syncs and closes it, then
// moves it to the target: over an existing file only when replacing, else never over a file that
// appeared meanwhile. Any failure removes the ".part" file and leaves the target as it was.
// Returns the file's size.
qint64 WriteInPlace(const QString& target, bool replace,
                    const std::function<void(QIODevice&)>& write) {
  const QString suffix = QStringLiteral(".part");
  QString part;
  const int fd = CreateWriteFile(target, suffix, part, 0666);
  QFile file;
  qint64 bytes = 0;
  try {
    // Once opened, the QFile owns the descriptor and closes it, so nothing else may close it after
    // this point.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      RaiseFileError(QStringLiteral("Cannot create file"), part, file);
    }
    write(file);
    // The order matters: flush hands Qt's buffer to the system, fsync then forces it to disk, and
    // only after that may the file take the target's name. Otherwise a crash could leave the
    // target's name on incomplete data.
    if (!file.flush()) RaiseFileError(QStringLiteral("Cannot write file"), part, file);
    if (::fsync(file.handle()) != 0)
      RaiseSystemError(QStringLiteral("Cannot write file"), part, errno);
    bytes = file.size();
    file.close();
    // QFile::close returns nothing, so a failure while closing shows only in the error state.
    if (file.error() != QFileDevice::NoError)
      RaiseFileError(QStringLiteral("Cannot write file"), part, file);
    if (replace) {
      // A rename within one folder swaps the name in one step, so readers see either the old file
      // or the complete new one.
      if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        RaiseSystemError(QStringLiteral("Cannot replace file"), target, errno);
    } else {
      MoveFileNoReplace(part, target);
    }
  } catch (...) {
    // Does nothing when the file is already closed, as it is when the move itself failed.
    file.close();
    ::unlink(QFile::encodeName(part).constData());
    throw;
  }
  // Outside the try, because the ".part" name has become the target by now and there is nothing
  // left to undo.
  RemoveStaleWriteFiles(target, suffix);
  SyncFolder(QFileInfo(target).absolutePath());
  return bytes;
}

}  // namespace

QString ExportFolderFor(const QString& rawPath, const TExportSettings& settings) {
  const QString photoFolder = QFileInfo(rawPath).absolutePath();
  switch (settings.Folder) {
    case xfSubfolder: {
      QString name = settings.Subfolder;
      // Without separators the name stays a single level below the photo's folder: "web/small"
      // gives "web_small".
      for (QChar& c : name)
        if (c == u'\\' || c == u'/' || c == u':') c = u'_';
      // "." would mean the photo's folder itself and ".." its parent.
      if (TrimText(name).isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("Export");
      return QDir(photoFolder).filePath(name);
    }
    case xfCustom:
      if (!TrimText(settings.CustomFolder).isEmpty()) return settings.CustomFolder;
      return photoFolder;
    default:
      return photoFolder;
  }
}

// The answer holds only for the moment of the check; WriteInPlace guards against a file that
// appears afterwards.
bool ResolveExportPath(const QString& folder, const QString& name, const QString& extension,
                       TExportConflict conflict, QString& target) {
  const QDir dir(folder);
  target = dir.filePath(name + u'.' + extension);
  if (!EntryExists(target) || conflict == xcOverwrite) return true;
  if (conflict == xcSkip) return false;
  // With IMG.jpg and "IMG (2).jpg" taken, the result is "IMG (3).jpg".
  for (int n = 2; n <= RenameLast; ++n) {
    target = dir.filePath(QStringLiteral("%1 (%2).%3").arg(name).arg(n).arg(extension));
    if (!EntryExists(target)) return true;
  }
  target.clear();
  throw EInOutError(QStringLiteral("Export: no free file name"));
}

void EncodeTo(const TExportBitmap& bitmap, const TEncodeInfo& info, const TExportSettings& settings,
              QIODevice& out) {
  switch (settings.Format) {
    case efJpeg:
      EncodeJpeg(bitmap, info, settings.Quality, settings.Chroma, out);
      break;
    case efPng:
      EncodePng(bitmap, info, settings.PngLevel, out);
      break;
    case efWebp:
      EncodeWebp(bitmap, info, settings.Quality, settings.WebpLossless, out);
      break;
    case efTiff:
      EncodeTiff(bitmap, info, settings.TiffCompression, out);
      break;
    // This encoder takes no info, so a GIF carries no profile, resolution or tags.
    case efGif:
      EncodeGif(bitmap, settings.GifColors, settings.GifDither, out);
      break;
  }
}

TDevelopedPhoto DevelopForExport(const QString& rawPath, const IRawCancelToken& token) {
  TRawFile file(rawPath, token);
  TDevelopedPhoto photo;
  photo.Metadata = file.Metadata();
  photo.Image = DevelopLinear(file, false);
  return photo;
}

TExportOutcome ExportPhotoWith(const TExportSteps& steps, const QString& rawPath, int sequence,
                               int count, const TExportSettings& settings,
                               const TTextRasterizer& rasterizer, const TExportProgress& progress,
                               const IRawCancelToken& token) {
  try {
    TExportSettings s = NormalizeExportSettings(settings);
    // Set before the render, which converts the pixels to this space: a GIF has no embedded
    // profile to name another one.
    if (s.Format == efGif) s.Space = osSrgb;
    // Asked before the costly develop step, so a missing encoder fails at once.
    if (s.Format == efWebp) {
      QString reason;
      if (!WebpAvailable(reason)) throw EKelvoError(reason);
    }
    const QString folder = ExportFolderFor(rawPath, s);
    // A folder that cannot be made shows as the failure to create the file.
    QDir().mkpath(folder);

    TDevelopedPhoto photo = steps.Develop(rawPath, token);
    if (progress && !progress(DevelopedFraction)) throw EExportCancelled();
    const IEditState state = EditOf(rawPath);
    const TRawMetadata& meta = photo.Metadata;
    const TWhiteBalanceInfo shot = ShotWhiteBalance(meta);
    // Stays empty when the caller gave no progress, which the render takes as nothing to report
    // to. The wrapper holds the caller's function by reference and must not outlive this call.
    TExportProgress renderProgress;
    if (progress)
      renderProgress = [&progress](double fraction) {
        return progress(DevelopedFraction + RenderShare * std::clamp(fraction, 0.0, 1.0));
      };
    // The image is moved so that the render can free it before its detail pass. photo.Image must
    // not be used after this, while meta still refers to the intact metadata.
    const TExportBitmap bitmap =
        RenderExport(std::move(photo.Image), state, shot, s, rasterizer, renderProgress);

    const TEncodeInfo info = EncodeInfoFor(s, meta, bitmap);
    const QString name = ExpandNameTemplate(s.NameTemplate, QFileInfo(rawPath).completeBaseName(),
                                            meta.Model, sequence, count, meta.Taken);
    TExportOutcome outcome;
    outcome.Source = rawPath;
    if (!ResolveExportPath(folder, name, QLatin1String(ExportFileExtensions[s.Format]), s.Conflict,
                           outcome.Target)) {
      outcome.Kind = okSkipped;
      return outcome;
    }
    // Under the skip and rename rules a file that took the name since the check makes this fail
    // instead of being overwritten.
    outcome.Bytes = WriteInPlace(outcome.Target, s.Conflict == xcOverwrite,
                                 [&](QIODevice& out) { steps.Encode(bitmap, info, s, out); });
    if (progress) progress(1);  // the file is in place: a late cancel changes nothing
    outcome.Kind = okDone;
    outcome.Width = bitmap.Width;
    outcome.Height = bitmap.Height;
    return outcome;
  } catch (const std::exception&) {
    return OutcomeOfFailure(rawPath, std::current_exception());
  }
}

TExportOutcome ExportPhoto(const QString& rawPath, int sequence, int count,
                           const TExportSettings& settings, const TTextRasterizer& rasterizer,
                           const TExportProgress& progress, const IRawCancelToken& token) {
  return ExportPhotoWith(TExportSteps(), rawPath, sequence, count, settings, rasterizer, progress,
                         token);
}

// The failure must not be null, since rethrowing a null pointer is undefined. Rethrowing gives the
// handlers the real type; the kind starts as failed and only a cancellation changes it.
TExportOutcome OutcomeOfFailure(const QString& rawPath, std::exception_ptr failure) {
  TExportOutcome outcome;
  outcome.Source = rawPath;
  outcome.Kind = okFailed;
  try {
    std::rethrow_exception(failure);
  } catch (const EExportCancelled& e) {
    outcome.Kind = okCancelled;
    outcome.Message = e.Message();
  } catch (const ERawError& e) {
    if (e.IsCancellation()) outcome.Kind = okCancelled;
    outcome.Message = e.Message();
  } catch (const EKelvoError& e) {
    outcome.Message = e.Message();
  } catch (const std::exception& e) {
    outcome.Message = QString::fromLocal8Bit(e.what());
  } catch (...) {
    outcome.Message = QStringLiteral("Unexpected failure");
  }
  return outcome;
}
