/*
 * Wraps the concrete thumbnail and marks loaders in one forwarding template, so the strip can hold
 * them through its interfaces, and builds the default factory, whose two functions create a new
 * loader on each call.
 */
#include "library/FilmstripLoaders.h"

namespace {

template <typename TInterface, typename TLoader, typename TEvent>
class TRealLoader : public TInterface {
 public:
  // Forwarding keeps a moved hook or reader an rvalue all the way to the loader's own constructor.
  template <typename... TArgs>
  explicit TRealLoader(TArgs&&... args) : fLoader(std::forward<TArgs>(args)...) {}
  void SetOnResult(TEvent handler) override { fLoader.SetOnResult(std::move(handler)); }
  void SetWanted(const QStringList& paths) override { fLoader.SetWanted(paths); }
  void Reset() override { fLoader.Reset(); }

 private:
  TLoader fLoader;
};

}  // namespace

std::unique_ptr<IFilmstripThumbnails> RealThumbnails(int workers, TThumbnailStepHook hook) {
  return std::make_unique<TRealLoader<IFilmstripThumbnails, TThumbnailLoader, TThumbnailEvent>>(
      workers, std::move(hook));
}

std::unique_ptr<IFilmstripMarks> RealMarks(TMarksReader read) {
  return std::make_unique<TRealLoader<IFilmstripMarks, TMarksLoader, TMarksEvent>>(std::move(read));
}

TFilmstripLoaders TFilmstripLoaders::Real() {
  return {[](int workers) { return RealThumbnails(workers); }, [] { return RealMarks(); }};
}
