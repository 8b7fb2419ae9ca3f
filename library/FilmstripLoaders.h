#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "photo/ThumbnailLoader.h"
#include "photodata/MarksLoader.h"

// The filmstrip's two background loaders as it uses them: a wanted list replaced as a whole, a
// reset for a new list of photos and a result handler called on the main thread. The strip makes
// them through the factory it is given, so tests can record what it asks for and deliver by hand.

class IFilmstripThumbnails {
 public:
  virtual ~IFilmstripThumbnails() = default;
  virtual void SetOnResult(TThumbnailEvent handler) = 0;
  virtual void SetWanted(const QStringList& paths) = 0;
  virtual void Reset() = 0;
};

class IFilmstripMarks {
 public:
  virtual ~IFilmstripMarks() = default;
  virtual void SetOnResult(TMarksEvent handler) = 0;
  virtual void SetWanted(const QStringList& paths) = 0;
  virtual void Reset() = 0;
};

struct TFilmstripLoaders {
  // A thumbnail loader with that many workers.
  std::function<std::unique_ptr<IFilmstripThumbnails>(int workers)> Thumbnails;
  std::function<std::unique_ptr<IFilmstripMarks>()> Marks;

  // TThumbnailLoader and TMarksLoader reading the marks store.
  static TFilmstripLoaders Real();
};

// The real loaders behind the strip's interfaces; a test may hold the thumbnail jobs through the
// hook and read marks through its own reader.
std::unique_ptr<IFilmstripThumbnails> RealThumbnails(int workers, TThumbnailStepHook hook = {});
std::unique_ptr<IFilmstripMarks> RealMarks(TMarksReader read = {});
