#pragma once

#include <QPointF>
#include <QString>

#include "engine/GeometrySettings.h"

class QPainter;

// What the image viewer draws over its picture, each a function of a painter and control units.

// Colours and sizes of the crop frame.
inline constexpr quint32 CropShade = 0xA0000000;
inline constexpr quint32 CropLine = 0xFFFFFFFF;
inline constexpr quint32 CropThirds = 0x66FFFFFF;
inline constexpr quint32 CropHandleOutline = 0xFF202020;
inline constexpr double CropHandleSize = 8;

// The zoom note's box, bottom left in the view.
inline constexpr quint32 NoteBox = 0xB8000000;
inline constexpr quint32 NoteText = 0xFFE0E0E0;
inline constexpr float NoteFontSize = 12;
inline constexpr double NoteMargin = 12;
inline constexpr double NotePadX = 10;
inline constexpr double NotePadY = 4;
inline constexpr double NoteHeight = 22;

// The busy spinner: a disc behind a track circle and a turning arc.
inline constexpr quint32 SpinnerDisc = 0xB8000000;
inline constexpr quint32 SpinnerTrack = 0x40FFFFFF;
inline constexpr double SpinnerRadius = 15;
inline constexpr double SpinnerDiscRadius = SpinnerRadius + 14;
inline constexpr double SpinnerStroke = 3;
inline constexpr double SpinnerSweep = 100;

// The message shown without a picture.
inline constexpr float MessageFontSize = 13;
inline constexpr double MessageInset = 24;

// The rounded percentage ("25%"), after the fit caption and two blanks in fit mode ("Fit  25%").
QString ZoomNoteText(double zoom, bool fit, const QString& fitCaption);

// Shade outside the frame over a width x height control, the frame, its thirds and eight handles.
// Nothing for a frame without area.
void PaintCropOverlay(QPainter& painter, const TRectD& frame, double width, double height);
// The box bottom left in a control height units high.
void PaintZoomNote(QPainter& painter, const QString& text, double height);
// The arc starts at angle degrees clockwise from three o'clock.
void PaintBusyIndicator(QPainter& painter, QPointF centre, float angle);
