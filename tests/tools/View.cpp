// kelvo_view [--gpu] [--lang CODE] [--shot OUT.png] [--size WxH] FILE: shows one photo in the
// image viewer as the main window would: the embedded preview at once, then the half-size develop
// with the photo's saved look, detail and geometry, and the full-size develop once zoomed past
// half size. Ctrl+0, Ctrl+1, Ctrl+plus and Ctrl+minus zoom; the wheel zooms about the pointer, a
// double click toggles 100 %, a drag pans. With --shot the window is rendered offscreen into the
// file once the develop (or a failure) arrived, and the program exits: 1 when the load failed.

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QKeySequence>
#include <QShortcut>
#include <QTextStream>
#include <cstring>
#include <memory>

#include "core/AppLocalization.h"
#include "core/Localizer.h"
#include "engine/DetailFilters.h"
#include "engine/GeometrySettings.h"
#include "engine/MaskedLook.h"
#include "photo/GpuRenderer.h"
#include "photo/ImageViewer.h"
#include "photo/PhotoLoader.h"
#include "photo/ShotWhiteBalance.h"
#include "photodata/DopFile.h"

namespace {

bool WantsShot(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--shot") == 0) return true;
  return false;
}

QImage PreviewImage(const TPhotoResult& result) {
  if (!result.JpegData.isEmpty()) return QImage::fromData(result.JpegData, "JPEG");
  if (result.Bgra.isEmpty() || result.Width <= 0 || result.Height <= 0) return {};
  QImage image(result.Width, result.Height, QImage::Format_RGB32);
  for (int y = 0; y < result.Height; ++y)
    std::memcpy(image.scanLine(y), result.Bgra.constData() + qsizetype(y) * result.Width * 4,
                size_t(result.Width) * 4);
  return image;
}

// The saved edits drawn onto each developed image, as the photo's look, detail and geometry.
void ApplySavedEdits(TImageViewer& viewer, const IEditState& state, const TPhotoResult& result) {
  const TRawMetadata& meta = result.Metadata;
  const TWhiteBalanceInfo whiteBalance =
      result.HasMetadata ? ShotWhiteBalance(meta) : DefaultWhiteBalance();
  const int nativeW = result.Linear->NativeWidth(), nativeH = result.Linear->NativeHeight();
  viewer.SetLook(CreateLookWithMasks(state, {}, nativeW, nativeH, whiteBalance));
  viewer.SetDetail(DetailSettingsFromState(state, {}));
  viewer.SetGeometry(CreateGeometry(nativeW, nativeH, GeometrySettingsFromState(state, {}), false));
}

}  // namespace

int main(int argc, char** argv) {
  if (WantsShot(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Kelvo image viewer on one photo");
  parser.addHelpOption();
  parser.addOption({"shot", "Render the window into a PNG file and exit.", "file"});
  parser.addOption({"size", "Size of the window.", "WxH", "1200x800"});
  parser.addOption({"lang", "Language code (en, it, fr, es, de).", "code", "en"});
  parser.addOption({"gpu", "Draw on the graphics card where it can."});
  parser.addPositionalArgument("file", "The RAW file.");
  parser.process(app);
  const QStringList size = parser.value("size").split(u'x');
  if (parser.positionalArguments().size() != 1 || size.size() != 2 || size[0].toInt() <= 0 ||
      size[1].toInt() <= 0)
    parser.showHelp(2);
  const QString path = parser.positionalArguments()[0];
  const QString shot = parser.value("shot");

  Localizer().SetTextProvider(LoadLanguageText);
  TAppLanguage language = alEnglish;
  TLocalizer::TryParseLanguageCode(parser.value("lang"), language);
  Localizer().SetLanguage(language);

  IEditState state;
  try {
    LoadDopEdit(path, state);
  } catch (const std::exception& error) {
    QTextStream(stderr) << "Saved edits not read: " << error.what() << Qt::endl;
  }
  if (!state) state = EmptyEditState();

  TImageViewer viewer;
  viewer.setWindowTitle(QStringLiteral("Kelvo view: ") + path);
  viewer.resize(size[0].toInt(), size[1].toInt());
  viewer.SetFitCaption(Tr(QStringLiteral("zoom.fit")));
  std::unique_ptr<TGpuRenderer> gpu;
  if (parser.isSet("gpu")) {
    gpu = std::make_unique<TGpuRenderer>();
    if (gpu->Init())
      viewer.SetGpu(gpu.get());
    else
      QTextStream(stderr) << "GPU: " << gpu->LastError() << Qt::endl;
  }
  const std::pair<QKeySequence, void (TImageViewer::*)()> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_0), &TImageViewer::ZoomFit},
      {QKeySequence(Qt::CTRL | Qt::Key_1), &TImageViewer::Zoom100},
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), &TImageViewer::ZoomIn},
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), &TImageViewer::ZoomIn},
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), &TImageViewer::ZoomOut}};
  for (const auto& [sequence, zoom] : keys)
    QObject::connect(new QShortcut(sequence, &viewer), &QShortcut::activated, &viewer,
                     [&viewer, zoom] { (viewer.*zoom)(); });

  int exitCode = 0;
  const auto finishShot = [&] {
    if (shot.isEmpty()) return;
    QImage image(viewer.size(), QImage::Format_ARGB32_Premultiplied);
    viewer.render(&image);
    if (!image.save(shot)) {
      QTextStream(stderr) << "Cannot write " << shot << Qt::endl;
      exitCode = 1;
    }
    app.quit();
  };

  TPhotoLoader loader;
  loader.SetOnResult([&](const TPhotoResult& result) {
    switch (result.Stage) {
      case psPreview: {
        const QImage preview = PreviewImage(result);
        if (preview.isNull()) viewer.SetMessage(Tr(QStringLiteral("photo.noPreview")));
        viewer.SetImage(preview, result.Rotation);
        break;
      }
      case psDeveloped:
        ApplySavedEdits(viewer, state, result);
        // The full size replaces the half size where the user is looking.
        viewer.SetLinear(result.Linear, !result.HalfSize);
        viewer.SetBusy(false);
        finishShot();
        break;
      case psFailed:
        viewer.Clear();
        viewer.SetMessage(result.ErrorMessage);
        viewer.SetBusy(false);
        exitCode = 1;
        finishShot();
        break;
    }
  });
  viewer.OnNeedFullSize = [&] {
    viewer.SetBusy(true);
    loader.Load(path, true, false, true);
  };
  viewer.SetBusy(true);
  loader.Load(path, true, true, false);
  if (shot.isEmpty()) viewer.show();
  return app.exec() == 0 ? exitCode : 1;
}
