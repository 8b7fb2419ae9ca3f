// The dialogs of the presets, built on their own for a look at them (--dialog).
#include <QDir>

#include "presets/FormEditGroups.h"
#include "tests/tools/WidgetsPages.h"

// Chooses the dialog by name and returns null for an unknown one, so the caller has to check. The
// five paths, DSC_1.NEF to DSC_5.NEF in the temp folder, are only names: no files are created
// here. Just the sync dialog receives them; copy and preset get an empty list.
std::unique_ptr<QWidget> MakeWidgetsDialog(const QString& name) {
  QStringList folder;
  for (int i = 1; i <= 5; ++i)
    folder << QDir::temp().filePath(QStringLiteral("DSC_%1.NEF").arg(i));
  TPhotoFilter filter = OpenPhotoFilter();
  if (name == QLatin1String("editgroups-copy"))
    return std::make_unique<TFormEditGroups>(egmCopy, DefaultCopyGroups, filter, QStringList(),
                                             QStringLiteral("DSC_0.NEF"), nullptr);
  if (name == QLatin1String("editgroups-sync"))
    return std::make_unique<TFormEditGroups>(egmSync, DefaultCopyGroups, filter, folder,
                                             QStringLiteral("DSC_0.NEF"), nullptr);
  if (name == QLatin1String("editgroups-preset"))
    return std::make_unique<TFormEditGroups>(egmPreset, DefaultPresetGroups, filter, QStringList(),
                                             QString(), nullptr);
  return nullptr;
}
