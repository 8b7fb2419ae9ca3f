/*
 * Builds a page on which the program's icons, buttons, mark controls and popups can be seen and
 * tried by hand. MakeControlsPage stacks the sections under headings, and what the user does in
 * them is reported as a short line through the log callback. The demos and click handlers keep
 * their own copies of that callback. Popups open on the window that holds the clicked button, with
 * positions mapped into that window's coordinates, and the demo that created a popup also closes
 * and deletes it.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ContextMenu.h"
#include "controls/DevelopIcons.h"
#include "controls/DialogButtons.h"
#include "controls/IconButton.h"
#include "controls/ListPicker.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/MarkDots.h"
#include "library/MarkPicker.h"
#include "library/StarRating.h"
#include "library/StatusIcons.h"
#include "tests/tools/WidgetsPages.h"

namespace {

// The name is a bare pointer and is not copied, so it must point to text that lives as long as the
// entry, such as a literal.
struct TNamedIcon {
  const char* name;
  TIconPainter paint;
};

// Binds the tab so that DrawDevelopTabIcon, which takes one argument more, fits the common painter
// signature. The tab is captured by value because the painter outlives this call.
TIconPainter TabIcon(TDevelopTab tab) {
  return [tab](QPainter& p, const QRectF& r, quint32 c, float o) {
    DrawDevelopTabIcon(p, r, tab, c, o);
  };
}

TIconPainter GlyphIcon(TGeometryGlyph glyph) {
  return [glyph](QPainter& p, const QRectF& r, quint32 c, float o) {
    DrawGeometryGlyph(p, r, glyph, c, o);
  };
}

// The order of this list is the order on the sheet, filled row by row.
std::vector<TNamedIcon> AllIcons() {
  std::vector<TNamedIcon> icons;
  for (int tab = 0; tab < DevelopTabCount; ++tab)
    icons.push_back({DevelopTabIds[tab], TabIcon(TDevelopTab(tab))});
  // Matched to TGeometryGlyph by position, since the index is cast to the enum below: a change in
  // the enum's order needs the same change here, and a new glyph also needs a higher loop bound.
  const char* glyphs[] = {"rotateLeft", "rotateRight", "flipH", "flipV"};
  for (int glyph = 0; glyph < 4; ++glyph)
    icons.push_back({glyphs[glyph], GlyphIcon(TGeometryGlyph(glyph))});
  icons.push_back({"lock", DrawLockIcon});
  icons.push_back({"folder", DrawFolderIcon});
  icons.push_back({"import", DrawImportIcon});
  icons.push_back({"pencil", DrawPencilIcon});
  icons.push_back({"trash", DrawTrashIcon});
  icons.push_back({"reset", DrawResetIcon});
  // The eye and chevron functions take a state flag, so each state gets an entry of its own with
  // the flag fixed.
  icons.push_back({"eyeOn", [](QPainter& p, const QRectF& r, quint32 c, float o) {
                     DrawEyeIcon(p, r, true, c, o);
                   }});
  icons.push_back({"eyeOff", [](QPainter& p, const QRectF& r, quint32 c, float o) {
                     DrawEyeIcon(p, r, false, c, o);
                   }});
  icons.push_back({"chevronOpen", [](QPainter& p, const QRectF& r, quint32 c, float o) {
                     DrawChevronIcon(p, r, true, c, o);
                   }});
  icons.push_back({"chevronClosed", [](QPainter& p, const QRectF& r, quint32 c, float o) {
                     DrawChevronIcon(p, r, false, c, o);
                   }});
  return icons;
}

// Every icon at 16, 20 and 40 px, in columns, each under its name.
class TIconSheet : public QWidget {
  Q_OBJECT

 public:
  explicit TIconSheet(QWidget* parent = nullptr) : QWidget(parent), fIcons(AllIcons()) {
    // Rounds the row count up: 20 icons give 24 / 5 = 4 rows, 21 give 25 / 5 = 5 rows and a height
    // of 340. fIcons is already filled here, because members are initialised before the body runs.
    setFixedSize(ColumnWidth * Columns, RowHeight * int((fIcons.size() + Columns - 1) / Columns));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(DefaultFont(11));
    for (size_t i = 0; i < fIcons.size(); ++i) {
      // Icon 7 goes to column 2, row 1, so its cell starts at (260, 68).
      const int x = ColumnWidth * int(i % Columns), y = RowHeight * int(i / Columns);
      painter.setPen(QColor::fromRgba(ColorTextDim));
      painter.drawText(QRectF(x, y, ColumnWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromLatin1(fIcons[i].name));
      // The three sizes start at 0, 24 and 52 from the cell's left edge and end at 92, inside the
      // 130 px column. The largest reaches y + 60, inside the 68 px row. A further size needs
      // these constants checked again.
      int left = x;
      for (int size : {16, 20, 40}) {
        // Saved and restored around each icon, so a pen, brush or transform set by one painter
        // does not carry over to the next icon or name.
        painter.save();
        fIcons[i].paint(painter, QRectF(left, y + 20, size, size), ColorText, 1);
        painter.restore();
        left += size + 8;
      }
    }
  }

 private:
  static constexpr int Columns = 5;
  static constexpr int ColumnWidth = 130;
  static constexpr int RowHeight = 68;
  std::vector<TNamedIcon> fIcons;
};

// The five review status icons at 16 and 24 px.
class TStatusStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TStatusStrip(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(ReviewStatusCount * 36, 56);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int status = 0; status < ReviewStatusCount; ++status) {
      // The 4 px offset centres the small icon over the large one: both have their middle 12 px
      // into the 36 px cell. For status 2 they start at x = 76 and x = 72.
      DrawStatusIcon(painter, QRectF(36 * status + 4, 2, 16, 16), TReviewStatus(status), 1);
      DrawStatusIcon(painter, QRectF(36 * status, 26, 24, 24), TReviewStatus(status), 1);
    }
  }
};

// Colour dots, stars, status icons and the two mark pickers, which open on the window under their
// buttons. It owns the pickers and closes them before it goes.
class TMarksDemo : public QWidget {
  Q_OBJECT

 public:
  // The picker is made without a parent, so the destructor has to delete it.
  TMarksDemo(const TWidgetsLog& log) : fLog(log), fPicker(new TMarkPicker) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dots = new TMarkDots;
    // Pins the size the control has after construction, so the row's layout does not stretch it.
    dots->setFixedSize(dots->size());
    for (int color = 0; color < MarkColorCount; ++color)
      dots->SetColorName(TMarkColor(color),
                         Tr(QStringLiteral("marks.color.") + QLatin1String(MarkColorKeys[color])));
    // The callback carries no value and reads it from the control. Holding the raw pointer works
    // because the callback is stored in that same control.
    dots->OnChange = [this, dots] {
      fLog(QStringLiteral("dots ") + QLatin1String(MarkColorKeys[dots->Value()]));
    };
    auto* stars = new TStarRating;
    stars->setFixedSize(stars->size());
    stars->OnChange = [this, stars] { fLog(QStringLiteral("stars %1").arg(stars->Value())); };
    layout->addWidget(dots);
    layout->addSpacing(16);
    layout->addWidget(stars);
    layout->addSpacing(16);
    layout->addWidget(new TStatusStrip);
    layout->addSpacing(16);
    layout->addWidget(PickerButton("Colour mark…", pkColor));
    layout->addWidget(PickerButton("Review status…", pkStatus));
    layout->addStretch(1);
  }

  ~TMarksDemo() override {
    // Runs before the members go, while fColor, fStatus and fLog, which the picker's callback
    // uses, still exist. The QPointer is read again for the delete, so a picker already gone by
    // then leaves a null pointer, which delete accepts.
    if (fPicker) fPicker->Close();
    delete fPicker.data();
  }

 private:
  QPushButton* PickerButton(const QString& text, TPickerKind kind) {
    auto* button = new QPushButton(text);
    // With this as the context object, the connection ends when the demo is destroyed.
    connect(button, &QPushButton::clicked, this, [this, button, kind] {
      QWidget* window = button->window();
      // The button's rectangle in window coordinates: a 100 x 24 button at (20, 300) in the window
      // gives (20, 300, 100, 24).
      const QRectF anchor(button->mapTo(window, QPoint(0, 0)), button->size());
      // Refers to the member itself, so the callback below can still write through it after this
      // click handler has returned. The chosen value is then the current one at the next opening.
      int& current = kind == pkColor ? fColor : fStatus;
      fPicker->Open(window, kind, anchor, current, [this, kind, &current](int value) {
        current = value;
        fLog(kind == pkColor
                 ? QStringLiteral("picked colour ") + QLatin1String(MarkColorKeys[value])
                 : QStringLiteral("picked status ") + QLatin1String(ReviewStatusKeys[value]));
      });
    });
    return button;
  }

  TWidgetsLog fLog;
  QPointer<TMarkPicker> fPicker;
  int fColor = mcRed;
  int fStatus = rsUnset;
};

// A list picker of edit targets under its button, and the filmstrip's context menu opened where
// the zone is right-clicked. It owns both popups and closes them before it goes.
class TPopupsDemo : public QWidget {
  Q_OBJECT

 public:
  // Neither popup gets a parent here; the destructor deletes both.
  TPopupsDemo(const TWidgetsLog& log) : fLog(log), fList(new TListPicker), fMenu(new TContextMenu) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* targets = new QPushButton(Tr("develop.target.photo"));
    targets->setFixedWidth(160);
    connect(targets, &QPushButton::clicked, this, [this, targets] { OpenTargets(targets); });
    layout->addWidget(targets);
    layout->addSpacing(16);
    auto* zone = new QLabel("Right-click here: filmstrip menu (with edits)");
    zone->setFixedSize(300, 40);
    zone->setStyleSheet(QStringLiteral("background-color: #404040; padding-left: 8px;"));
    // This policy makes Qt emit customContextMenuRequested for the right click; without it the
    // handler below would not be called.
    zone->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(zone, &QWidget::customContextMenuRequested, this, [this, zone](QPoint at) {
      QWidget* window = zone->window();
      // The signal gives the position in the zone's own coordinates, hence the mapping to the
      // window.
      fMenu->Open(window, FilmstripMenuItems(true), zone->mapTo(window, at),
                  [this](const QString& key) { fLog("menu " + key); });
    });
    layout->addWidget(zone);
    auto* menuButton = new QPushButton("Filmstrip menu (no edits)…");
    connect(menuButton, &QPushButton::clicked, this, [this, menuButton] {
      QWidget* window = menuButton->window();
      // A button click brings no position to use, so the menu is placed at the button's lower left
      // corner.
      fMenu->Open(window, FilmstripMenuItems(false),
                  menuButton->mapTo(window, QPoint(0, menuButton->height())),
                  [this](const QString& key) { fLog("menu " + key); });
    });
    layout->addWidget(menuButton);
    layout->addStretch(1);
  }

  ~TPopupsDemo() override {
    // The casts bring the two popup types to their common base so that one loop can treat both. A
    // popup that is already destroyed shows up as null and is skipped.
    for (TPickerPopup* popup :
         {static_cast<TPickerPopup*>(fList.data()), static_cast<TPickerPopup*>(fMenu.data())}) {
      if (!popup) continue;
      // Closed while the demo's members and child buttons still exist, since the popups' callbacks
      // use them.
      popup->Close();
      delete popup;
    }
  }

 private:
  // Builds the items anew at each opening: "g" for the photo, then "m1", "m2" and "m3" for the
  // masks. These keys, not the shown texts, identify the choice, and fTarget starts as "g" to
  // match the first one.
  void OpenTargets(QPushButton* button) {
    std::vector<TListPickerItem> items = {{"g", Tr("develop.target.photo"), false}};
    for (int mask = 1; mask <= 3; ++mask)
      items.push_back(
          {QStringLiteral("m%1").arg(mask), TrFmt("develop.target.defaultMaskName", {mask}), true});
    QWidget* window = button->window();
    const QRectF anchor(button->mapTo(window, QPoint(0, 0)), button->size());
    // The callback runs after this method has returned, so it holds its own copy of items to find
    // the chosen text. It also stores the key, which makes the choice the current one at the next
    // opening.
    fList->Open(window, items, fTarget, anchor, [this, items, button](const QString& key) {
      fTarget = key;
      for (const TListPickerItem& item : items)
        if (item.Key == key) button->setText(item.Text);
      fLog("target " + key);
    });
  }

  TWidgetsLog fLog;
  QPointer<TListPicker> fList;
  QPointer<TContextMenu> fMenu;
  QString fTarget = QStringLiteral("g");
};

// One row with the same buttons twice, first enabled and then disabled, so that both looks can be
// compared.
QWidget* ButtonsRow(const TWidgetsLog& log) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  const TNamedIcon pictures[] = {{"import", DrawImportIcon},
                                 {"reset", DrawResetIcon},
                                 {"pencil", DrawPencilIcon},
                                 {"trash", DrawTrashIcon}};
  for (bool enabled : {true, false}) {
    for (const TNamedIcon& icon : pictures) {
      QPushButton* button =
          CreatePictureButton(row, icon.paint, QString::fromLatin1(icon.name), 28, 26);
      // A disabled button does not react to the mouse, so clicks on the second group log nothing.
      button->setEnabled(enabled);
      const QString name = QString::fromLatin1(icon.name);
      // The lambda copies log and name, because both the reference and the loop's string are gone
      // by the time of a click. There is no context object, so the connection lasts as long as the
      // button.
      QObject::connect(button, &QPushButton::clicked,
                       [log, name] { log("picture button " + name); });
      layout->addWidget(button);
    }
    QPushButton* folder = CreateIconButton(row, Tr("export.browse"), DrawFolderIcon, 28);
    folder->setEnabled(enabled);
    QObject::connect(folder, &QPushButton::clicked, [log] { log("icon button folder"); });
    layout->addWidget(folder);
    layout->addSpacing(24);
  }
  layout->addStretch(1);
  return row;
}

// The buttons are children of a frame of fixed size that has no layout object, so their places
// come from LayoutDialogButtons and do not follow a resize.
QWidget* DialogBar(const TWidgetsLog& log) {
  auto* frame = new QWidget;
  frame->setFixedSize(460, 70);
  // Without a selector the rule also reaches the frame's children, the two buttons included.
  frame->setStyleSheet(QStringLiteral("background-color: #303030;"));
  auto* ok = new QPushButton(Tr("dialog.ok"), frame);
  auto* cancel = new QPushButton(Tr("dialog.cancel"), frame);
  QObject::connect(ok, &QPushButton::clicked, [log] { log("dialog ok"); });
  QObject::connect(cancel, &QPushButton::clicked, [log] { log("dialog cancel"); });
  // Cancel is passed before ok, although ok is created first; creation order still sets the tab
  // order.
  LayoutDialogButtons(frame, 450, 12, {cancel, ok});
  return frame;
}

}  // namespace

// The returned page has no parent, so the caller takes it over. Each section becomes a child of
// the page through the layout and goes with it.
QWidget* MakeControlsPage(const TWidgetsLog& log) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Heading("Icons at 16, 20 and 40 px"));
  layout->addWidget(new TIconSheet);
  layout->addWidget(Heading("Picture and icon buttons, enabled and disabled"));
  layout->addWidget(ButtonsRow(log));
  layout->addWidget(Heading("Dialog buttons"));
  layout->addWidget(DialogBar(log));
  layout->addWidget(Heading("Marks: colour dots, stars, status icons and the mark pickers"));
  layout->addWidget(new TMarksDemo(log));
  layout->addWidget(Heading("List picker and the filmstrip's context menu"));
  layout->addWidget(new TPopupsDemo(log));
  // Takes up the spare height, so the sections stay together at the top of a tall window.
  layout->addStretch(1);
  return page;
}

#include "ControlsPage.moc"
