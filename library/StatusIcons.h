#pragma once

#include <QPointF>
#include <QRectF>
#include <QtGlobal>

#include "photodata/MarkTypes.h"

class QPainter;

// The colour of a review status: its status colour, ColorTextDim for rsUnset.
quint32 StatusColor(TReviewStatus status);

// Fills a pie slice with the painter's brush: from twelve o'clock clockwise over the sweep in
// degrees, drawn as a polygon of round(sweep / 10) steps (at least 4).
void FillSlice(QPainter& painter, QPointF centre, float radius, float sweep, float opacity);

// The icon of a review status in the largest disc that fits the rectangle (1 px inside): a dashed
// ring (unset), a disc with a tick (approved), a ring with a three-quarter slice (in progress), a
// ring with clock hands (pending approval), a disc with a cross (rejected).
void DrawStatusIcon(QPainter& painter, const QRectF& rect, TReviewStatus status, float opacity);
