// Catalogues and folders in the main window: the catalogue combo box, the empty-tree hint and the
// folder line. The catalogue and folder commands are wired; their work is still to come.
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>

#include "app/FormMain.h"
#include "core/TextFold.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"

void TFormMain::OpenCatalog(const QString&) {}

void TFormMain::CloseCatalog() {}

void TFormMain::OpenCatalogDb() {}

void TFormMain::CloseCatalogDb() {}

void TFormMain::RememberCatalog(const QString&) {}

void TFormMain::FillCatalogCombo(const QString& select) {
  fUpdatingCombo = true;
  try {
    fComboCatalog->clear();
    if (fManager) fComboCatalog->addItems(fManager->Names());
    fComboCatalog->setCurrentIndex(-1);
    // Catalogue names are typed by people: A to Z match either case.
    for (int i = 0; i < fComboCatalog->count(); ++i)
      if (SameTextAscii(fComboCatalog->itemText(i), select)) fComboCatalog->setCurrentIndex(i);
  } catch (...) {
    fUpdatingCombo = false;
    throw;
  }
  fUpdatingCombo = false;
}

void TFormMain::ComboCatalogChange() {}

QString TFormMain::CatalogNameMessage(TCatalogNameError) const {
  return {};
}

void TFormMain::NewCatalogClick() {
  ShowNotImplemented(QStringLiteral("catalog.new.hint"));
}

void TFormMain::CatalogMenuClick() {
  ShowNotImplemented(QStringLiteral("catalog.menu.hint"));
}

void TFormMain::RenameCatalogClick() {
  ShowNotImplemented(QStringLiteral("catalog.menu.rename"));
}

void TFormMain::DeleteCatalogClick() {
  ShowNotImplemented(QStringLiteral("catalog.menu.delete"));
}

void TFormMain::SaveIndex() {}

void TFormMain::IndexChanged() {}

void TFormMain::UpdateEmptyHint() {
  if (fIndex) {
    fLabelEmpty->setText(Tr(QStringLiteral("folders.empty")));
    fLabelEmpty->setVisible(fIndex->Folders().isEmpty());
  } else {
    fLabelEmpty->setText(Tr(QStringLiteral("catalog.empty")));
    fLabelEmpty->setVisible(true);
  }
}

void TFormMain::FolderSelected() {}

void TFormMain::ShowFolder(const QString&) {}

void TFormMain::UpdateFolderLabel() {
  if (fFolderPath.isEmpty())
    fLabelFolder->setText(Tr(QStringLiteral("filmstrip.noFolder")));
  else if (fFolderMissing)
    fLabelFolder->setText(TrFmt(QStringLiteral("filmstrip.notFound"), {fFolderPath}));
  else
    fLabelFolder->setText(TrPlural(QStringLiteral("filmstrip.images"), fFiles.size(),
                                   {QFileInfo(fFolderPath).fileName(), fFiles.size()}));
}

void TFormMain::AddFolderClick() {
  ShowNotImplemented(QStringLiteral("menu.addFolder"));
}

void TFormMain::RemoveFolderClick() {
  ShowNotImplemented(QStringLiteral("folders.removeHint"));
}

void TFormMain::MenuRefreshClick() {
  ShowNotImplemented(QStringLiteral("menu.refreshFolders"));
}

void TFormMain::TreeFoldersKeyDown(int&) {}
