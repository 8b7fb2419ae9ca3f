#pragma once

#include <functional>

class TFormMain;
class TFormStyleGallery;

// What tests and tools may add to a start.
struct TStartHooks {
  // Called with the main window once it is shown and the command line's actions are queued, just
  // before the message loop runs.
  std::function<void(TFormMain& window)> Started;
  // The same for the style gallery when it stands in place of the main window.
  std::function<void(TFormStyleGallery& gallery)> GalleryStarted;
};

// The program's start: the application object (unless one exists), the style, the language, the
// main window (or, with the switch gallery, the style gallery alone), the command line's actions,
// then the message loop until the window closes; the window is freed before returning. A failure
// before the loop is reported (ReportFailure) and gives 1 with no window shown; otherwise the
// loop's exit code.
int StartKelvo(int& argc, char** argv, const TStartHooks& hooks = {});
