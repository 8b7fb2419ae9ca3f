/*
 * Makes a plain named QWidget that paints its style sheet's background.
 */
#include "app/PanelWidget.h"

#include <QWidget>

QWidget* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setAttribute(Qt::WA_StyledBackground);
  return panel;
}
