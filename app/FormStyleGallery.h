#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TDevelopPanel;
class TKelvoSlider;

// A test window for the program's style: the standard controls as the style draws them, in a
// mock-up of the main window with fixed sample texts (the same in every language), four value
// sliders and, with the switch develop, a live develop panel. The start makes it in place of the
// main window for the switch gallery; it opens no photo or catalogue and reads and writes no
// setting. Built in code; every control carries its name as its objectName.
class TFormStyleGallery : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 1280;
  static constexpr int ClientHeight = 800;

  // The parameters are the command line's (without the program's name).
  explicit TFormStyleGallery(const QStringList& parameters, QWidget* parent = nullptr);

  void FormCreate();
  // One value slider stacked under those added before.
  TKelvoSlider* AddSlider(const QString& caption, double min, double max, double defaultValue,
                          double step, int decimals, quint32 trackFrom, quint32 trackTo);

  // --- Read by tests ---
  QWidget* PanelRight() const { return fPanelRight; }
  TDevelopPanel* DevelopPanel() const { return fDevelop; }

 private:
  void BuildLayout();
  QWidget* BuildTopBar();
  QWidget* BuildFilmstrip();
  QWidget* BuildLeft();
  QWidget* BuildRight();

  QStringList fParameters;
  QWidget* fModeDevelop = nullptr;
  QWidget* fHostSliders = nullptr;
  QVBoxLayout* fSliderColumn = nullptr;
  QWidget* fPanelRight = nullptr;
  QVBoxLayout* fRightColumn = nullptr;
  TDevelopPanel* fDevelop = nullptr;
};
