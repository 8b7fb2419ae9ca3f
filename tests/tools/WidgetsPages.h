#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QLabel;
class QWidget;

// The pages of the widgets developer window. A page shows controls and reports what they do
// through the log, which prints each line on stdout.
using TWidgetsLog = std::function<void(const QString& line)>;

struct TWidgetsPage {
  const char* Name;
  std::function<QWidget*(const TWidgetsLog& log)> Make;
};

// A section title of a page.
QLabel* Heading(const QString& text);

QWidget* MakeControlsPage(const TWidgetsLog& log);
QWidget* MakeEditingPage(const TWidgetsLog& log);
// The folder tree and the information panel of a catalogue and a photo (--catalog, --photo),
// or of samples made for the page.
QWidget* MakeLibraryPage(const TWidgetsLog& log);
// A folder's photos in a filmstrip (--folder).
QWidget* MakeFilmstripPage(const TWidgetsLog& log);
// The preset and filter panels over a photo (--photo), or over a picture made for the page.
QWidget* MakePresetsPage(const TWidgetsLog& log);

// The RAW file's embedded preview as 8-bit RGB, a null picture when it has none or LibRaw cannot
// open it (the reason goes to the log).
QImage EmbeddedPreview(const QString& path, const TWidgetsLog& log);

// Files named on the command line for the pages; empty when not given.
struct TWidgetsOptions {
  QString Catalog;
  QString Photo;
  QString Folder;
};
TWidgetsOptions& WidgetsOptions();
// The develop panel beside an image viewer of the photo (--photo) or a synthetic picture, bound to
// an edit session through the bindings, with the viewer's overlay routed to the mask and red-eye
// bindings, and with undo and redo.
QWidget* MakeDevelopPage(const TWidgetsLog& log);

// A dialog of the presets built for --dialog: "editgroups-copy", "editgroups-sync" (over five
// photos of an empty folder) or "editgroups-preset"; none for another name.
std::unique_ptr<QWidget> MakeWidgetsDialog(const QString& name);

// Every page, in the order of the window's tabs.
const std::vector<TWidgetsPage>& WidgetsPages();
