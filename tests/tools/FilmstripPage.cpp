/*
 * Shows a filmstrip of the RAW files in the chosen folder, or an empty one when no folder is
 * given. The file names are turned into full paths and handed to the strip after its callbacks are
 * set, so changes raised while it fills are logged too. Mark edits go round through the page: the
 * strip reports one field, and the handler writes the complete marks back.
 */
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "library/Filmstrip.h"
#include "photodata/PhotoFolder.h"
#include "tests/tools/WidgetsPages.h"

namespace {

constexpr int StripWidth = 1060;

}  // namespace
QWidget* MakeFilmstripPage(const TWidgetsLog& log) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  const QString folder = WidgetsOptions().Folder;
  QStringList paths;
  if (!folder.isEmpty())
    for (const QString& name : ListRawFiles(folder))
      paths.append(QDir(folder).filePath(name));
  layout->addWidget(Heading(folder.isEmpty()
                                ? QStringLiteral("Filmstrip (start with --folder DIR to fill it)")
                                : QStringLiteral("Filmstrip of %1 (%2 photos)")
                                      .arg(QDir::toNativeSeparators(folder))
                                      .arg(paths.size())));
  auto* strip = new TFilmstrip;
  strip->setFixedSize(StripWidth, int(strip->PreferredHeight()));
  auto* size = new QSpinBox;
  size->setRange(TFilmstrip::MinThumbSize, TFilmstrip::MaxThumbSize);
  size->setValue(strip->ThumbSize());
  size->setPrefix(QStringLiteral("Thumbnail size "));
  // The preferred height is read after the new thumbnail size is set, as the strip's height was
  // fixed before and would not follow by itself.
  QObject::connect(size, &QSpinBox::valueChanged, strip, [strip](int value) {
    strip->SetThumbSize(value);
    strip->setFixedHeight(int(strip->PreferredHeight()));
  });
  strip->OnChange = [log, strip] {
    log(QStringLiteral("filmstrip change %1 %2")
            .arg(strip->ItemIndex())
            .arg(strip->PathAt(strip->ItemIndex())));
  };
  // As the main window would after saving: the strip shows a mark only once its owner hands it
  // back. Nothing is saved here.
  strip->OnMarkEdit = [log, strip](int index, TMarkField field, int value) {
    // Indexed by the field, so the order must match the values of TMarkField.
    static const char* const names[] = {"rating", "color", "status"};
    log(QStringLiteral("filmstrip mark %1 %2 %3").arg(index).arg(names[field]).arg(value));
    TPhotoMarks marks;
    // Starts from the current marks, so that changing the rating, for example, keeps the colour
    // and status.
    strip->MarksAt(index, marks);
    if (field == mfRating) marks.Rating = value;
    if (field == mfColor) marks.Color = TMarkColor(value);
    if (field == mfStatus) marks.Status = TReviewStatus(value);
    strip->SetMarks(strip->PathAt(index), marks);
  };
  strip->OnContextMenu = [log](int index, QPointF at) {
    log(QStringLiteral("filmstrip context %1 at %2,%3").arg(index).arg(at.x()).arg(at.y()));
  };
  strip->SetFiles(paths);
  layout->addWidget(size, 0, Qt::AlignLeft);
  layout->addWidget(strip);
  layout->addStretch();
  return page;
}
