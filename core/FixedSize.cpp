#include "core/FixedSize.h"

#include <QEvent>
#include <QWidget>

namespace {

// Watches its parent widget and restores the size after the style had its say.
class TFixedSizeKeeper : public QObject {
 public:
  TFixedSizeKeeper(QWidget* widget, QSize size) : QObject(widget), fWidget(widget), fSize(size) {
    setObjectName(QStringLiteral("kelvoFixedSize"));
    widget->installEventFilter(this);
  }

  void SetSize(QSize size) {
    fSize = size;
    fWidget->setFixedSize(fSize);
  }

 protected:
  // The style sets its sizes while the widget handles these events, so the widget handles them
  // here first (QObject::event is public) and the size is set after; the event is then consumed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != fWidget ||
        (event->type() != QEvent::Polish && event->type() != QEvent::StyleChange))
      return false;
    static_cast<QObject*>(fWidget)->event(event);
    fWidget->setFixedSize(fSize);
    return true;
  }

 private:
  QWidget* fWidget;
  QSize fSize;
};

}  // namespace

void KeepFixedSize(QWidget* widget, QSize size) {
  auto* keeper = widget->findChild<TFixedSizeKeeper*>(QStringLiteral("kelvoFixedSize"),
                                                      Qt::FindDirectChildrenOnly);
  if (!keeper) keeper = new TFixedSizeKeeper(widget, size);
  keeper->SetSize(size);
}
