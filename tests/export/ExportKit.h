#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "export/ExportPhoto.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/TempFolder.h"

// What the exporter, thread and progress window tests share.

// A 96 x 64 fixture RAW file written into the folder under the name; its path.
inline QString WriteFixture(const TTempFolder& folder, const QString& name) {
  const QString path = folder.File(name);
  TRawFixture().Write(path);
  return path;
}

// The names in a folder, "." and ".." left out, sorted.
inline QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A develop step without LibRaw: a flat grey full-size image and a little shot data.
inline TDevelopedPhoto FlatPhoto(int width, int height) {
  TDevelopedPhoto photo;
  photo.Metadata.Make = QStringLiteral("Kelvo");
  photo.Metadata.Model = QStringLiteral("Flat");
  auto image = TLinearImage::Create(width, height, width, height);
  std::fill_n(image->Pixels(), qsizetype(width) * height * 3, quint16(12000));
  photo.Image = image;
  return photo;
}

// Lets a test hold threads at named points and release them, and wait until a thread has
// reached one. Waits are bounded, so a fault fails the test instead of hanging it.
class TGate {
 public:
  // Called by the held thread: notes the point and waits until it is opened.
  void Pass(const QString& point) {
    std::unique_lock<std::mutex> lock(fLock);
    fReached.insert(point);
    fChanged.notify_all();
    fChanged.wait_for(lock, std::chrono::seconds(30), [&] { return fOpen.count(point) != 0; });
  }
  // Notes the point without holding.
  void Note(const QString& point) {
    std::lock_guard<std::mutex> lock(fLock);
    fReached.insert(point);
    fChanged.notify_all();
  }
  void Open(const QString& point) {
    std::lock_guard<std::mutex> lock(fLock);
    fOpen.insert(point);
    fChanged.notify_all();
  }
  // True once the point was reached.
  bool AwaitReached(const QString& point) {
    std::unique_lock<std::mutex> lock(fLock);
    return fChanged.wait_for(lock, std::chrono::seconds(30),
                             [&] { return fReached.count(point) != 0; });
  }
  bool Reached(const QString& point) {
    std::lock_guard<std::mutex> lock(fLock);
    return fReached.count(point) != 0;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  std::set<QString> fReached;
  std::set<QString> fOpen;
};

// A scripted outcome for the per-photo call.
inline TExportOutcome Outcome(TExportOutcomeKind kind, const QString& source,
                              const QString& target = {}, const QString& message = {}) {
  TExportOutcome outcome;
  outcome.Kind = kind;
  outcome.Source = source;
  outcome.Target = target;
  outcome.Message = message;
  return outcome;
}

using TPhotoCall = decltype(TExportSteps::Photo);

// Steps whose per-photo call is the script.
inline TExportSteps Scripted(TPhotoCall photo) {
  TExportSteps steps;
  steps.Photo = std::move(photo);
  return steps;
}

// Reports 0.5 and holds photo number held at the gate point of its number; then, as the exporter
// does, ends cancelled when the progress says stop, else done into "/out/<name>.jpg".
inline TPhotoCall HoldingPhoto(TGate& gate, int held) {
  return [&gate, held](const TExportSteps&, const QString& path, int sequence, int,
                       const TExportSettings&, const TTextRasterizer&,
                       const TExportProgress& progress, const IRawCancelToken&) {
    progress(0.5);
    if (sequence == held) gate.Pass(QString::number(sequence));
    if (!progress(0.5)) return Outcome(okCancelled, path, {}, "cancelled");
    return Outcome(okDone, path, "/out/" + QFileInfo(path).completeBaseName() + ".jpg");
  };
}

// Notes "running" and works until the run's cancel token is set, as a LibRaw decode does (failing
// after 30 s instead of hanging a test that never cancels).
inline TPhotoCall UntilTokenCancelled(TGate& gate) {
  return [&gate](const TExportSteps&, const QString& path, int, int, const TExportSettings&,
                 const TTextRasterizer&, const TExportProgress&, const IRawCancelToken& token) {
    gate.Note("running");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!token->GetCancelled())
      if (std::chrono::steady_clock::now() > deadline) return Outcome(okFailed, path);
    return Outcome(okCancelled, path, {}, "Cancelled");
  };
}
