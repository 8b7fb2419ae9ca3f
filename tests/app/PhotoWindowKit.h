#pragma once

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

#include "app/FormMain.h"
#include "photo/PhotoResult.h"
#include "tests/app/AppTestKit.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/TempFolder.h"

// The main window with a folder of generated RAW files and a record of what its photo loader was
// asked: the loader's worker notes each job's preview and develop steps.
class TPhotoWindowTest : public TMainWindowTest {
 protected:
  struct TStepSeen {
    TPhotoStep Step;
    QString Path;
    bool HalfSize;
    bool SkipPreview;
  };

  // The window with a loader that develops without the browsing delay.
  TFormMain& MakePhotoWindow();
  // A fixture file in the photo folder; its path.
  QString WriteRaw(const QString& name, const TRawFixture& fixture = {});
  // Runs events until the condition holds (bounded); false when it never did.
  bool WaitUntil(const std::function<bool()>& done);
  // Runs events until count jobs of the loader for the path have ended, and their results with
  // them; false when they never did.
  bool WaitDone(const QString& path, int count = 1);
  // The steps the loader's worker took so far, in order; Clear forgets them.
  std::vector<TStepSeen> Steps();
  void ClearSteps();
  int Count(TPhotoStep step, const QString& path);

  TTempFolder fPhotos;

 private:
  std::mutex fLock;
  std::vector<TStepSeen> fSteps;
};
