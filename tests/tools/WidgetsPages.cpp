/*
 * Ties the page builders to their tab names in one table and holds the options the tool shares.
 */
#include "tests/tools/WidgetsPages.h"

#include <QLabel>

QLabel* Heading(const QString& text) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("color: #9a9a9a; padding-top: 10px;"));
  return label;
}

const std::vector<TWidgetsPage>& WidgetsPages() {
  static const std::vector<TWidgetsPage> pages = {
      {"controls", MakeControlsPage},   {"editing", MakeEditingPage}, {"library", MakeLibraryPage},
      {"filmstrip", MakeFilmstripPage}, {"presets", MakePresetsPage}, {"develop", MakeDevelopPage},
  };
  return pages;
}

TWidgetsOptions& WidgetsOptions() {
  // Built on the first call and returned by mutable reference, so later callers see what main
  // assigned.
  static TWidgetsOptions options;
  return options;
}
