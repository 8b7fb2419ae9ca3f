/*
 * Stands in for the strip's thumbnail and marks loaders, so that a test sees each request and
 * decides when a result arrives. The factories give the strip recorders that write into the fields
 * of one TRecordedLoaders; Deliver, Fail and DeliverMarks then call back through the handlers kept
 * there. TStripOnForm puts a shown strip on top of this and turns its callbacks into lines of text
 * in Events.
 */
#include "tests/library/FilmstripKit.h"

namespace {

template <typename TInterface, typename TEvent>
class TRecorder : public TInterface {
 public:
  // Holds references, not copies: the records outlive the loader, and TRecordedLoaders must
  // outlive every loader it made.
  TRecorder(std::vector<QStringList>& wanted, int& resets, TEvent& handler)
      : fWanted(wanted), fResets(resets), fHandler(handler) {}
  void SetOnResult(TEvent handler) override { fHandler = std::move(handler); }
  void SetWanted(const QStringList& paths) override { fWanted.push_back(paths); }
  void Reset() override { ++fResets; }

 private:
  std::vector<QStringList>& fWanted;
  int& fResets;
  TEvent& fHandler;
};

}  // namespace

TFilmstripLoaders TRecordedLoaders::Factory() {
  return {[this](int workers) -> std::unique_ptr<IFilmstripThumbnails> {
            WorkersMade.push_back(workers);
            return std::make_unique<TRecorder<IFilmstripThumbnails, TThumbnailEvent>>(
                Thumbs, ThumbResets, ThumbHandler);
          },
          [this]() -> std::unique_ptr<IFilmstripMarks> {
            return std::make_unique<TRecorder<IFilmstripMarks, TMarksEvent>>(Marks, MarksResets,
                                                                             MarksHandler);
          }};
}

// Leaves the reset counts, WorkersMade and the handlers alone, so deliveries still work
// afterwards.
void TRecordedLoaders::Clear() {
  Thumbs.clear();
  Marks.clear();
}

void TRecordedLoaders::Deliver(const QString& path, const QImage& surface, int rotation) {
  ThumbHandler(TThumbnailResult{path, surface, rotation, false, tsEmbedded});
}

void TRecordedLoaders::Fail(const QString& path) {
  ThumbHandler(TThumbnailResult{path, {}, 0, true, tsFailed});
}

void TRecordedLoaders::DeliverMarks(const QString& path, const TPhotoMarks& marks) {
  MarksHandler(path, marks);
}

QStringList PhotoPaths(int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i)
    paths.append(QStringLiteral("/photos/p%1.nef").arg(i));
  return paths;
}

QImage Solid(int width, int height, quint32 argb) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(argb);
  return image;
}

TStripOnForm::TStripOnForm(int width, int count) {
  Strip = new TFilmstrip(&Form, Loaders.Factory());
  Strip->setGeometry(10, 400, width, int(Strip->PreferredHeight()));
  Strip->show();
  Strip->OnChange = [this] { Events.append(QStringLiteral("change %1").arg(Strip->ItemIndex())); };
  Strip->OnMarkEdit = [this](int index, TMarkField field, int value) {
    // Indexed by field, so the order must follow the values of TMarkField.
    static const char* const names[] = {"rating", "color", "status"};
    Events.append(QStringLiteral("edit %1 %2 %3").arg(index).arg(names[field]).arg(value));
  };
  Strip->OnContextMenu = [this](int index, QPointF at) {
    Events.append(QStringLiteral("context %1 (%2,%3)").arg(index).arg(at.x()).arg(at.y()));
  };
  if (count > 0) Strip->SetFiles(PhotoPaths(count));
  // Drops the lists recorded while the strip was set up, so a test counts only its own requests.
  Loaders.Clear();
}
