/*
 * Builds a page with a folder tree on the left and a photo's information panel beside it. The
 * catalogue and the photo are chosen separately through WidgetsOptions, and made-up data stands in
 * for whichever is not given, so a real photo can appear beside the sample folders. What the
 * widgets point to is held in one shared data object whose life is tied to the page.
 * EmbeddedPreview stays outside the unnamed namespace because the presets page calls it too.
 */
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

#include "core/KelvoError.h"
#include "library/FolderTreeBinder.h"
#include "library/LibraryInfo.h"
#include "photo/RawFile.h"
#include "photodata/FolderIndex.h"
#include "photodata/MetadataReader.h"
#include "photodata/PhotoMarksStore.h"
#include "tests/tools/WidgetsPages.h"

namespace {

// What the page keeps alive for its widgets.
struct TLibraryPageData {
  // Members are destroyed in reverse order: the binder goes before the index it points to, and the
  // temporary folder goes last.
  QTemporaryDir sample;
  std::unique_ptr<TFolderIndex> index;
  std::unique_ptr<TFolderTreeBinder> binder;
  std::unique_ptr<TPhotoMetadata> metadata;
};

// A catalogue of folders made for the page, one of them deleted so it shows as not found.
std::unique_ptr<TFolderIndex> SampleCatalog(const QString& root) {
  QDir(root).mkpath("Photos/2024/Summer");
  QDir(root).mkpath("Photos/2024/Winter");
  QDir(root).mkpath("Photos/2025");
  QDir(root).mkpath("Scans");
  auto index = std::make_unique<TFolderIndex>(root + "/Sample.json");
  for (const char* folder : {"Photos", "Photos/2024", "Photos/2024/Summer", "Photos/2024/Winter",
                             "Photos/2025", "Scans"})
    index->Add(root + "/" + folder);
  // The folder has to exist while it is added and be gone before the refresh, so the entry stays
  // in the catalogue with nothing behind it on disk.
  QDir(root + "/Scans").removeRecursively();
  index->Refresh();
  return index;
}

std::unique_ptr<TPhotoMetadata> SampleMetadata() {
  auto metadata = std::make_unique<TPhotoMetadata>();
  auto exif = std::make_unique<TMetaSection>(mkExif, MetaKindTitles[mkExif]);
  exif->Add("Make", "NIKON CORPORATION");
  exif->Add("Model", "NIKON Z 6_2");
  exif->Add("Lens", "NIKKOR Z 24-70mm f/4 S with a name long enough to be shortened");
  exif->Add("Focal Length", "50 mm");
  exif->Add("F Number", "f/2.8");
  exif->Add("ISO", "200");
  exif->Add("Exposure Time", "1/250 s");
  metadata->Add(std::move(exif));
  auto maker = std::make_unique<TMetaSection>(mkMaker, MetaKindTitles[mkMaker]);
  maker->Add("White Balance", "AUTO");
  maker->Add("Quality", "FINE");
  metadata->Add(std::move(maker));
  return metadata;
}

QImage SamplePicture() {
  QImage picture(256, 64, QImage::Format_RGB32);
  // The picture's size keeps each channel within 0 to 255, which matters because qRgb keeps only
  // the low 8 bits. At the last pixel, x = 255 and y = 63, green is 16065 / 64 = 251 and blue is
  // 255 - 127 = 128.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x, (x * y) / 64, 255 - x / 2));
  return picture;
}

// Color and Status index the key tables directly, so both must be valid enum values. Line breaks
// in the notes are escaped to keep the log entry on one line.
QString MarksText(const TPhotoMarks& marks) {
  return QStringLiteral("marks rating=%1 color=%2 status=%3 tags=[%4] notes=\"%5\"")
      .arg(marks.Rating)
      .arg(QLatin1String(MarkColorKeys[marks.Color]))
      .arg(QLatin1String(ReviewStatusKeys[marks.Status]))
      .arg(marks.Tags.join(", "))
      .arg(QString(marks.Notes).replace('\n', "\\n"));
}

}  // namespace

// Gives a null image when the preview cannot be read or has an unsupported layout; callers must
// allow for that. Only a thrown error is logged.
QImage EmbeddedPreview(const QString& path, const TWidgetsLog& log) {
  try {
    TRawFile file(path);
    const std::unique_ptr<TRawProcessedImage> preview = file.ExtractPreview();
    if (preview->IsJpeg())
      return QImage::fromData(QByteArray(reinterpret_cast<const char*>(preview->Data()),
                                         qsizetype(preview->DataSize())))
          .convertToFormat(QImage::Format_RGB32);
    // This QImage only wraps the preview's memory, and the conversion makes the copy that outlives
    // it. The row length is passed because QImage would otherwise expect rows padded to 4 bytes:
    // at width 101 a row here is 303 bytes, not 304.
    if (preview->IsBitmap() && preview->Bits() == 8 && preview->Colors() == 3)
      return QImage(preview->Data(), preview->Width(), preview->Height(), preview->Width() * 3,
                    QImage::Format_RGB888)
          .convertToFormat(QImage::Format_RGB32);
  } catch (const EKelvoError& e) {
    log("preview: " + e.Message());
  }
  return QImage();
}

QWidget* MakeLibraryPage(const TWidgetsLog& log) {
  auto* page = new QWidget;
  page->resize(1060, 1000);
  auto data = std::make_shared<TLibraryPageData>();
  // The empty slot exists for its capture, which keeps data alive as long as the connection. A
  // QWidget deletes its children before destroyed is emitted, so the tree and the panel are gone
  // before the index and metadata are freed.
  QObject::connect(page, &QObject::destroyed, [data] {});

  const QString catalog = WidgetsOptions().Catalog;
  if (catalog.isEmpty()) {
    data->index = SampleCatalog(data->sample.path());
  } else {
    data->index = std::make_unique<TFolderIndex>(catalog);
    data->index->Load();
    // A catalogue that fails to load is reported, and the page is still built on the index as it
    // stands.
    if (!data->index->LoadError().isEmpty()) log("catalog: " + data->index->LoadError());
  }
  auto* tree = new QTreeWidget(page);
  tree->setHeaderHidden(true);
  tree->setGeometry(0, 0, 280, 1000);
  data->binder = std::make_unique<TFolderTreeBinder>(data->index.get(), tree);
  data->binder->SetIndex(data->index.get());
  // The binder comes in as the argument. Capturing data here instead would make data own itself
  // through its binder, and it would never be freed.
  data->binder->OnSelect = [log](TFolderTreeBinder& sender) {
    log("folder " + sender.SelectedPath());
  };
  if (!data->index->LastFolder().isEmpty()) data->binder->SelectPath(data->index->LastFolder());

  auto* info = new TLibraryInfo(page);
  info->setGeometry(300, 0, 300, 1000);
  info->SetTagSuggestions({"beach", "family", "holiday", "mountains", "sea", "sunset", "travel"});
  const QString photo = WidgetsOptions().Photo;
  TPhotoMarks marks;
  bool editable = true;
  if (photo.isEmpty()) {
    data->metadata = SampleMetadata();
    info->ShowPhoto("DSC_0042.NEF", SamplePicture());
    marks.Rating = 3;
    marks.Color = mcAzure;
    marks.Status = rsInProgress;
    marks.Tags = {"sea", "holiday", "a rather long tag that wraps"};
    marks.Notes = "Shot from the pier.";
  } else {
    data->metadata = ReadPhotoMetadata(photo);
    info->ShowPhoto(QFileInfo(photo).fileName(), EmbeddedPreview(photo, log));
    // If the marks cannot be read, the panel shows default marks and editable stays true.
    try {
      TMarksLoad load;
      marks = LoadPhotoMarks(photo, load);
      editable = !load.ReadOnly;
    } catch (const EKelvoError& e) {
      log("marks: " + e.Message());
    }
  }
  info->ShowMetadata(data->metadata.get());
  info->ShowMarks(marks, editable);
  // Edits are printed, never saved.
  info->OnMarksChanged = [info, log] { log(MarksText(info->CurrentMarks())); };
  return page;
}
