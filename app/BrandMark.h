#pragma once

#include <QRectF>
#include <QtGlobal>

class QPainter;

// The program's logo as vector shapes: a dark rounded tile holding a lens whose opening glows from
// dark brown through orange to pale yellow, with two rings, a highlight and a sparkle. It fills the
// largest square centred in the rectangle and draws nothing into a rectangle without area.
void PaintBrandMark(QPainter& painter, const QRectF& rect);

// Each of the four 8-bit channels (alpha, red, green, blue) moved the fraction t from one colour to
// the other, rounded to the nearest integer.
quint32 Mix(quint32 from, quint32 to, double t);
