/*
 * Stores a widget's own opacity as a dynamic property and multiplies it up the parent chain.
 */
#include "core/ControlOpacity.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

constexpr const char* OpacityProperty = "kelvoOpacity";

}  // namespace

void SetOpacity(QWidget* widget, float opacity) {
  widget->setProperty(OpacityProperty, std::clamp(opacity, 0.0f, 1.0f));
  widget->update();
}

float Opacity(const QWidget* widget) {
  const QVariant value = widget->property(OpacityProperty);
  return value.isValid() ? value.toFloat() : 1.0f;
}

float AbsoluteOpacity(const QWidget* widget) {
  float opacity = 1;
  // The widget itself is included: 0.5 inside a 0.5 parent gives 0.25, and null gives 1.
  for (; widget; widget = widget->parentWidget())
    opacity *= Opacity(widget);
  return opacity;
}
