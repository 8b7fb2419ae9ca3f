// Catalogues in the main window: opening and closing one with its index database, the combo box,
// and the new, rename and delete commands with their name checks.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include "app/FormDialog.h"
#include "app/FormMain.h"
#include "core/Settings.h"
#include "core/TextFold.h"
#include "library/FolderTreeBinder.h"
#include "photodata/CatalogDb.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"

// Moves the window from one catalogue to another and keeps the index, its database and the folder
// tree in step. OpenCatalog closes the old catalogue, loads the index, opens the database whose
// path comes from the index's file, then fills the tree and shows its selected folder. A null
// fIndex is the state without a catalogue, reached by an empty name or a failed opening. The new,
// rename and delete commands work through fManager and turn its exceptions into status texts.
// Later index changes arrive in IndexChanged, which saves before it redraws.
void TFormMain::OpenCatalog(const QString& name) {
  CloseCatalog();
  if (!name.isEmpty()) {
    try {
      fIndex = fManager->OpenCatalog(name);
      // Set only once the manager has returned the index, so nothing that happens while it loads
      // triggers a save.
      fIndex->OnChange = [this](TFolderIndex&) { IndexChanged(); };
      if (!fIndex->LoadError().isEmpty())
        SetStatusArg(QStringLiteral("status.catalogUnreadable"), fIndex->LoadError());
    } catch (const std::exception& error) {
      // The steps below still run, so the tree, the hint and the remembered name all change to the
      // state without a catalogue.
      fIndex.reset();
      SetStatusArg(QStringLiteral("status.catalogError"), ErrorMessage(error));
    }
  }
  OpenCatalogDb();
  fBinder->SetIndex(fIndex.get());
  if (fIndex) fBinder->SelectPath(fIndex->LastFolder());
  // Takes the path the tree reports as selected, not LastFolder, so the photos shown match the
  // tree even if that folder could not be selected.
  ShowFolder(fBinder->SelectedPath());
  RememberCatalog(fIndex ? fIndex->Name() : QString());
  UpdateEmptyHint();
  SyncControls();
}

// Marks are flushed while the index and database still exist. The binder was given a raw pointer
// to the index, so it lets go before the index is freed.
void TFormMain::CloseCatalog() {
  FlushMarks();
  CloseCatalogDb();
  fBinder->SetIndex(nullptr);
  fIndex.reset();
}

// A failure does not reach the caller: the catalogue stays open with fDb null, so a non-null fDb
// after this call is a database whose Open succeeded.
void TFormMain::OpenCatalogDb() {
  CloseCatalogDb();
  if (!fIndex) return;
  fDb = std::make_unique<TCatalogDb>(TCatalogDb::DatabaseFileFor(fIndex->FileName()));
  try {
    fDb->Open();
    if (fDb->Recovered()) SetStatusKey(QStringLiteral("status.indexRecovered"));
  } catch (const ECatalogDbTooNew&) {
    fDb.reset();
    SetStatusKey(QStringLiteral("status.indexTooNew"));
  } catch (const std::exception& error) {
    fDb.reset();
    SetStatusArg(QStringLiteral("status.indexError"), ErrorMessage(error));
  }
}

void TFormMain::CloseCatalogDb() {
  // Closing checkpoints the write-ahead log into the database file.
  fDb.reset();
}

// The name is set before the save is tried, so a failed write leaves it in the settings object for
// this run.
void TFormMain::RememberCatalog(const QString& name) {
  fSettings.SetCatalogName(name);
  try {
    fSettings.Save();
  } catch (const std::exception&) {
    SetStatusKey(QStringLiteral("status.settingsSaveFailed"));
  }
}

// The flag makes ComboCatalogChange ignore the signals of the refill, which would otherwise open
// catalogues. The index starts at -1, so a name that matches no item leaves nothing selected.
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
    // Left set, the flag would make the combo box ignore the user's choices from then on.
    fUpdatingCombo = false;
    throw;
  }
  fUpdatingCombo = false;
}

void TFormMain::ComboCatalogChange() {
  if (fUpdatingCombo || fComboCatalog->currentIndex() < 0) return;
  OpenCatalog(fComboCatalog->currentText());
}

QString TFormMain::CatalogNameMessage(TCatalogNameError code) const {
  // The error code is the index into the key table, so both must keep the same order. A null or
  // empty key gives an empty message.
  const char* key = CatalogNameErrorKeys[size_t(code)];
  return key && *key ? Tr(QLatin1String(key)) : QString();
}

void TFormMain::NewCatalogClick() {
  QString name;
  if (!TFormDialog::AskText(
          Tr(QStringLiteral("catalog.dialog.newTitle")),
          Tr(QStringLiteral("catalog.dialog.namePrompt")),
          Tr(QStringLiteral("catalog.action.create")), {},
          [this](const QString& text) { return CatalogNameMessage(fManager->CheckName(text)); },
          name))
    return;
  try {
    // The name the manager returns replaces the typed one, so the combo box, the opening and the
    // status line all use the name as created.
    name = fManager->CreateCatalog(name);
    FillCatalogCombo(name);
    OpenCatalog(name);
    SetResultArg(QStringLiteral("status.catalogCreated"), name);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("status.catalogError"), ErrorMessage(error));
  }
}

void TFormMain::CatalogMenuClick() {
  if (!fIndex) return;
  fPopupCatalog->popup(fButtonCatalogMenu->mapToGlobal(QPoint(0, fButtonCatalogMenu->height())));
}

void TFormMain::RenameCatalogClick() {
  if (!fIndex) return;
  const QString current = fIndex->Name();
  QString name;
  if (!TFormDialog::AskText(
          Tr(QStringLiteral("catalog.dialog.renameTitle")),
          Tr(QStringLiteral("catalog.dialog.namePrompt")),
          Tr(QStringLiteral("catalog.action.rename")), current,
          [this, current](const QString& text) {
            return CatalogNameMessage(fManager->CheckName(text, current));
          },
          name))
    return;
  // Exact text: a change of letter case is a rename.
  if (name == current) return;
  // The database path derives from the index's file name, so the database is closed across the
  // rename. The index object itself stays the same, and the binder's pointer to it remains valid.
  CloseCatalogDb();
  try {
    fManager->RenameCatalog(*fIndex, name);
    FillCatalogCombo(fIndex->Name());
    RememberCatalog(fIndex->Name());
    SetResultArg(QStringLiteral("status.catalogRenamed"), fIndex->Name());
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("status.catalogError"), ErrorMessage(error));
  }
  // Also runs after a failed rename, so the catalogue gets its database back either way.
  OpenCatalogDb();
}

void TFormMain::DeleteCatalogClick() {
  if (!fIndex) return;
  const QString name = fIndex->Name();
  if (!TFormDialog::Confirm(Tr(QStringLiteral("catalog.dialog.deleteTitle")),
                            TrFmt(QStringLiteral("catalog.dialog.deleteMessage"), {name}),
                            Tr(QStringLiteral("catalog.action.delete"))))
    return;
  // Has to happen here: when OpenCatalog flushes again further down, this catalogue's index and
  // database are already gone.
  FlushMarks();
  CloseCatalogDb();
  // The local owner keeps the index alive for DeleteCatalog while fIndex is already null for the
  // rest of the window.
  const std::unique_ptr<TFolderIndex> document = std::move(fIndex);
  fBinder->SetIndex(nullptr);
  try {
    fManager->DeleteCatalog(*document);
  } catch (const std::exception& error) {
    // After a failed delete the catalogue may or may not still exist, so the manager is refreshed
    // and asked before it is reopened. The error is shown last, so that messages from reopening do
    // not replace it.
    fManager->Refresh();
    FillCatalogCombo(name);
    OpenCatalog(fManager->Exists(name) ? name : QString());
    SetStatusArg(QStringLiteral("status.catalogError"), ErrorMessage(error));
    return;
  }
  const QString next = fManager->Names().isEmpty() ? QString() : fManager->Names().first();
  FillCatalogCombo(next);
  OpenCatalog(next);
  SetResultArg(QStringLiteral("status.catalogDeleted"), name);
}

void TFormMain::SaveIndex() {
  // Cleared on each call, even without an index, so one failed save does not hold back result
  // messages after a later save succeeds.
  fSaveFailed = false;
  if (!fIndex) return;
  try {
    fIndex->Save();
  } catch (const std::exception& error) {
    fSaveFailed = true;
    SetStatusArg(QStringLiteral("status.saveFailed"), ErrorMessage(error));
  }
}

// SaveIndex catches its own errors, so the tree and hint follow the changed index even when it
// could not be written.
void TFormMain::IndexChanged() {
  SaveIndex();
  fBinder->Rebuild();
  UpdateEmptyHint();
}

void TFormMain::UpdateEmptyHint() {
  if (fIndex) {
    fLabelEmpty->setText(Tr(QStringLiteral("folders.empty")));
    fLabelEmpty->setVisible(fIndex->Folders().isEmpty());
  } else {
    fLabelEmpty->setText(Tr(QStringLiteral("catalog.empty")));
    fLabelEmpty->setVisible(true);
  }
}
