#include "tests/tools/WidgetsPages.h"

const std::vector<TWidgetsPage>& WidgetsPages() {
  static const std::vector<TWidgetsPage> pages = {
      {"controls", MakeControlsPage},
      {"editing", MakeEditingPage},
  };
  return pages;
}
