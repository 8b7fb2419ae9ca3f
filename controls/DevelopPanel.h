#pragma once

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ListPicker.h"
#include "controls/PanelSection.h"
#include "controls/TabRail.h"
#include "controls/TargetBar.h"
#include "core/Localizer.h"
#include "engine/DevelopLook.h"
#include "engine/DevelopTypes.h"
#include "engine/Geometry.h"
#include "engine/LinearImage.h"
#include "photo/Histogram.h"

class QLabel;
class QScrollArea;
class THistogramView;

// The side panel of the Develop module: from top to bottom the histogram of the developed picture,
// the tab rail, the target bar, the mask banner and a scrolling column with the seventeen
// collapsible sections of the section table. It owns the develop tab, the edit target ("g" for
// the whole photo, "m" and a mask id for one mask) and the photo's mask list, and remembers which
// sections the user opened (for its lifetime only). It edits nothing: the develop bindings find
// their sections with Section, fill them, follow the target through target listeners and call
// FocusTo on undo and redo. Its own tab, target and wide-view changes notify their listeners
// whoever makes them; the sections, rail and bar fire nothing on program writes. Main thread only.

// The histogram is taken from a rendering this wide, and from at most HistogramMaxSamples pixels.
inline constexpr int PanelHistogramWidth = 480;
// A rendering that wide would hold more pixels than this for a very tall picture (a narrow crop)
// is made narrower, so that a slider move stays cheap for any crop.
inline constexpr qint64 PanelHistogramMaxPixels = 800000;
// Tag text of the placeholder labels the panel puts into every section until a binding fills it.
inline constexpr const char* PlaceholderTag = "soon";
// The dynamic property that holds a label's tag text.
inline constexpr const char* TagStringProperty = "tagString";

// The picture the histogram stands for: the geometry's output when one is given and its source
// size is the image's native size, else the image's native size. Empty without an image or with a
// native size of 0 or less.
QSize PanelPictureSize(const ILinearImage& image, const IGeometry& geometry);
// W x n with n = W h / w rounded (halves to even), at least 1, for a picture of w x h: W is 480,
// or, when that would exceed PanelHistogramMaxPixels, the widest (at least 1) that keeps W x n
// within them, and never wider than the picture itself.
QSize PanelHistogramRenderSize(QSize picture);
// Renders the image anew through the look and the geometry (the geometry is handed on even when
// its source size did not set the picture size) at W / w into the render size on black and
// counts the histogram of those pixels. False, with the histogram untouched, when the picture is
// empty.
bool ComputePanelHistogram(const ILinearImage& image, const IDevelopLook& look,
                           const IGeometry& geometry, THistogram& histogram);

class TDevelopPanel : public QWidget {
  Q_OBJECT

 public:
  using TTargetListener = std::function<void(TDevelopPanel* sender, const QString& target)>;

  explicit TDevelopPanel(QWidget* parent = nullptr);
  ~TDevelopPanel() override;

  TDevelopTab Tab() const { return fTab; }
  // Nothing for the current tab. Leaving for any tab but Color turns the wide view off first
  // (OnExpandedChange before OnTabChange); then the panel is updated and OnTabChange fires.
  void SetTab(TDevelopTab tab);
  const QString& Target() const { return fTarget; }
  // A mask target of a listed mask (kept as "m" and the id in decimal), else "g". A change
  // updates the panel and calls the target listeners in the order added.
  void SetTarget(const QString& target);
  // The value boxes of the panel's sliders forget a change typed and not applied: it was meant
  // for the session or target they showed before.
  void DiscardTyping();
  const std::vector<TMaskInfo>& Masks() const { return fMasks; }
  // Stores the list. A targeted mask that is gone sets the target "g" (listeners are called);
  // otherwise a list with other ids or names, position by position, updates the panel.
  void SetMasks(std::vector<TMaskInfo> masks);
  bool Expanded() const { return fExpanded; }
  // When different: stores and fires OnExpandedChange.
  void SetExpanded(bool expanded);

  // The section of the row with that tab and exactly that id; null when there is none.
  TPanelSection* Section(TDevelopTab tab, const QString& id) const;
  // The section of a row of the section table.
  TPanelSection* SectionAt(int row) const { return fSections[size_t(row)]; }
  // "base.wb": the row's tab id, "." and its section id.
  static QString SectionKey(int row);

  // A listener removed while the listeners are being called is not called any more.
  TListenerToken AddTargetListener(TTargetListener listener);
  void RemoveTargetListener(TListenerToken token);

  // "tab/section" or "tab": switches to the tab and opens that section, remembering it as open.
  // An unknown tab id does nothing; an unknown section only switches the tab.
  void FocusTo(const QString& focus);
  // Shows the histogram of the image developed through the look and the geometry, rendered anew
  // on every call on a pool thread while the window draws the photo (the histogram view waits
  // for it when it paints); clears it without an image or native size.
  void ShowImage(const ILinearImage& image, const IDevelopLook& look, const IGeometry& geometry);
  // Section titles and hints, placeholder texts, the bar's hints; empties the rail's hint.
  void ApplyLanguage();

  THistogramView* Histogram() const { return fHistogram; }
  TTabRail* Rail() const { return fRail; }
  TTargetBar* Bar() const { return fBar; }
  QLabel* Banner() const { return fBanner; }
  QScrollArea* Scroll() const { return fScroll; }
  TListPicker* Picker() const { return fPicker; }

  // After every change of tab, once the panel is updated.
  std::function<void(TDevelopPanel* sender, TDevelopTab tab)> OnTabChange;
  // After every change of Expanded, including the reset when leaving the Color tab.
  std::function<void(TDevelopPanel* sender)> OnExpandedChange;
  // After the plus button of the target bar has switched to the Masks tab.
  std::function<void(TDevelopPanel* sender)> OnNewMask;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TListenerEntry {
    TListenerToken token;
    std::shared_ptr<const TTargetListener> call;
  };

  void BuildSections();
  void LayoutSections();
  void LayoutChildren();
  void SectionToggled(TPanelSection* section, bool expanded, bool solo);
  void UpdateTabState();
  void UpdateBanner();
  void OpenTargetList();
  void NewMask();
  QString DisplayName(const QString& target) const;
  bool HasMask(int id) const;
  bool IsListening(TListenerToken token) const;

  THistogramView* fHistogram;
  TTabRail* fRail;
  TTargetBar* fBar;
  QLabel* fBanner;
  QScrollArea* fScroll;
  QWidget* fColumn;
  QPointer<TListPicker> fPicker;
  std::vector<TPanelSection*> fSections;
  QHash<QString, bool> fOpen;
  TDevelopTab fTab = dtBase;
  QString fTarget = QStringLiteral("g");
  std::vector<TMaskInfo> fMasks;
  std::vector<TListenerEntry> fTargetListeners;
  TListenerToken fLastToken = 0;
  bool fExpanded = false;
  bool fLayouting = false;
};
