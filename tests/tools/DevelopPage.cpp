#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "controls/DevelopPanel.h"
#include "engine/EditState.h"
#include "tests/tools/WidgetsPages.h"

namespace {

constexpr int PanelWidth = 300;
constexpr int PanelHeight = 760;

// A half-size linear image of a 6000 x 4000 photo: a sky-like gradient over a warm ground with a
// dark band, so that all four curves of the histogram show.
ILinearImage SyntheticPicture() {
  constexpr int w = 600, h = 400;
  auto image = TLinearImage::Create(w, h, w * 10, h * 10);
  quint16* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      const double u = double(x) / w, v = double(y) / h;
      double r, g, b;
      if (v < 0.55) {
        r = 0.15 + 0.2 * v, g = 0.3 + 0.25 * v, b = 0.75 - 0.3 * v;
      } else {
        r = 0.45 * u + 0.1, g = 0.25 * u + 0.08, b = 0.05;
      }
      if (std::abs(u - 0.3) < 0.04) r *= 0.2, g *= 0.2, b *= 0.2;
      p[0] = quint16(std::lround(std::min(1.0, r) * 65535));
      p[1] = quint16(std::lround(std::min(1.0, g) * 65535));
      p[2] = quint16(std::lround(std::min(1.0, b) * 65535));
    }
  return image;
}

// The panel over the synthetic picture, with buttons that add, rename and remove masks and change
// the exposure of the look the histogram is taken from. Every panel event is printed.
class TDevelopDemo : public QWidget {
 public:
  explicit TDevelopDemo(const TWidgetsLog& log)
      : fLog(log), fPanel(new TDevelopPanel(this)), fPicture(SyntheticPicture()) {
    fPanel->setFixedSize(PanelWidth, PanelHeight);
    fPanel->OnTabChange = [this](TDevelopPanel*, TDevelopTab tab) {
      fLog(QStringLiteral("tab ") + QLatin1String(DevelopTabIds[tab]));
    };
    fPanel->OnExpandedChange = [this](TDevelopPanel* panel) {
      fLog(QStringLiteral("expanded %1").arg(panel->Expanded()));
    };
    fPanel->OnNewMask = [this](TDevelopPanel*) {
      fLog("new mask");
      AddMask();
    };
    fPanel->AddTargetListener(
        [this](TDevelopPanel*, const QString& target) { fLog("target " + target); });
    for (int row = 0; row < DevelopSectionCount; ++row) {
      TPanelSection* section = fPanel->SectionAt(row);
      const QString key = TDevelopPanel::SectionKey(row);
      section->OnReset = [this, key](TPanelSection*) { fLog("reset " + key); };
      section->OnEffectChanged = [this, key](TPanelSection* s) {
        fLog(QStringLiteral("effect %1 %2").arg(key).arg(s->EffectOn()));
      };
    }
    fPanel->SectionAt(1)->SetModified(true);
    fPanel->SectionAt(2)->SetEffectOn(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fPanel, 0, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"Add mask", [this] { AddMask(); }},
        {"Rename last mask", [this] { RenameLastMask(); }},
        {"Remove first mask", [this] { RemoveFirstMask(); }},
        {"Target the last mask",
         [this] {
           if (!fMasks.empty()) fPanel->SetTarget(MaskTargetKey(fMasks.back().Id));
         }},
        {"Brighter", [this] { ChangeExposure(0.5); }},
        {"Darker", [this] { ChangeExposure(-0.5); }},
        {"Wide view", [this] { fPanel->SetExpanded(!fPanel->Expanded()); }},
        {"Focus color/mixer", [this] { fPanel->FocusTo("color/mixer"); }},
    };
    for (const auto& [text, action] : actions) {
      auto* button = new QPushButton(QString::fromLatin1(text));
      QObject::connect(button, &QPushButton::clicked, action);
      buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    AddMask();
    fMasks.back().Name = "Sky";
    fPanel->SetMasks(fMasks);
    fPanel->SetTarget("m1");
    ShowPicture();
  }

 private:
  void AddMask() {
    fMasks.push_back({++fLastId, QString()});
    fPanel->SetMasks(fMasks);
    fLog(QStringLiteral("masks: %1").arg(fMasks.size()));
  }
  void RenameLastMask() {
    if (fMasks.empty()) return;
    fMasks.back().Name = QStringLiteral("Renamed %1").arg(fMasks.back().Id);
    fPanel->SetMasks(fMasks);
  }
  void RemoveFirstMask() {
    if (fMasks.empty()) return;
    fMasks.erase(fMasks.begin());
    fPanel->SetMasks(fMasks);
  }
  void ChangeExposure(double step) {
    fExposure += step;
    fLog(QStringLiteral("exposure %1").arg(fExposure));
    ShowPicture();
  }
  void ShowPicture() {
    const IDevelopLook look = CreateLook(LookSettingsFromState(
        EmptyEditState()->Apply({TEditChange::Number("g.exposure", fExposure)}), "g", {}));
    fPanel->ShowImage(fPicture, look, nullptr);
  }

  TWidgetsLog fLog;
  TDevelopPanel* fPanel;
  ILinearImage fPicture;
  std::vector<TMaskInfo> fMasks;
  int fLastId = 0;
  double fExposure = 0;
};

}  // namespace

QWidget* MakeDevelopPage(const TWidgetsLog& log) {
  return new TDevelopDemo(log);
}
