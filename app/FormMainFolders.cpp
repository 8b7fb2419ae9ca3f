// Folders in the main window: the folder tree's selection shown in the filmstrip, the folder line
// above it, and the add, remove and refresh commands.
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "library/FolderTreeBinder.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"
#include "photodata/PhotoFolder.h"

// An empty selection goes the same way: ShowFolder clears the strip for it, and the empty path is
// stored as the last folder.
void TFormMain::FolderSelected() {
  if (!fIndex) return;
  const QString path = fBinder->SelectedPath();
  ShowFolder(path);
  fIndex->SetLastFolder(path);
  // Written at once, so the next start opens the catalogue on this folder.
  SaveIndex();
}

// Path, missing flag and file list are set together before the label is updated, because
// UpdateFolderLabel chooses its text from all three. An empty path counts as no folder, not as a
// missing one, and a path that names a plain file counts as missing.
void TFormMain::ShowFolder(const QString& path) {
  fFolderPath = path;
  fFolderMissing = !path.isEmpty() && !QFileInfo(path).isDir();
  fFiles = path.isEmpty() || fFolderMissing ? QStringList() : ListRawFiles(path);
  fStrip->SetFiles(fFiles);
  UpdateFolderLabel();
  // Without files there is no index 0 to select, so LoadPhoto gets the empty path directly.
  if (fFiles.isEmpty())
    LoadPhoto(QString(), false);
  else
    fStrip->SelectIndex(0, true);
}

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
  if (!fIndex) return;
  const QString folder =
      ChooseFolder(this, Tr(QStringLiteral("folders.dialogTitle")), fLastBrowseDir);
  if (folder.isEmpty()) return;
  bool known = false;
  QString stored;
  try {
    // Asked before Add, since afterwards the folder would be known in either case.
    known = fIndex->Contains(folder);
    stored = fIndex->Add(folder);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("status.catalogError"), ErrorMessage(error));
    return;
  }
  // The parent is kept, so the next dialog opens beside the added folder: /photos/2024 gives
  // /photos.
  fLastBrowseDir = QFileInfo(stored).dir().path();
  // FolderSelected reads the path back from the binder, so it runs only once SelectPath has
  // returned true.
  if (fBinder->SelectPath(stored)) FolderSelected();
  SetResultArg(known ? QStringLiteral("status.folderKnown") : QStringLiteral("status.folderAdded"),
               stored);
}

void TFormMain::RemoveFolderClick() {
  if (!fIndex) return;
  const QString path = fBinder->SelectedPath();
  if (path.isEmpty()) {
    SetStatusKey(QStringLiteral("status.removeSelect"));
    return;
  }
  // The root folder has no last component: it is named by its whole path.
  QString name = QFileInfo(path).fileName();
  if (name.isEmpty()) name = path;
  if (!TFormDialog::Confirm(
          Tr(QStringLiteral("folders.dialog.removeTitle")),
          TrFmt(QStringLiteral("folders.dialog.removeMessage"), {name, fIndex->Name()}),
          Tr(QStringLiteral("folders.action.remove"))))
    return;
  fIndex->Remove(path);
  // The selection is read again after the removal, so the strip and the stored last folder follow
  // what the tree now selects.
  FolderSelected();
  SetResultArg(QStringLiteral("status.folderRemoved"), path);
}

void TFormMain::MenuRefreshClick() {
  if (!fIndex) return;
  fManager->Refresh();
  FillCatalogCombo(fIndex->Name());
  fIndex->Refresh();
  fBinder->Rebuild();
  // Comes after the rebuild to use the new tree's selection. Unlike FolderSelected, it leaves the
  // stored last folder alone.
  ShowFolder(fBinder->SelectedPath());
  SetStatusKey(QStringLiteral("status.foldersRefreshed"));
}

// Setting the key to 0 marks it as used, also when the user declines the removal.
void TFormMain::TreeFoldersKeyDown(int& key) {
  if (key != Qt::Key_Delete) return;
  RemoveFolderClick();
  key = 0;
}
