#pragma once

#include <QWidget>
#include <array>

// Sizes and fixed tables of the export dialog.

inline constexpr int ClientWidth = 666;
inline constexpr int ClientHeight = 680;
// The left page: a scroll box with its inner padding; controls are as wide as the page less the
// padding and the scroll bar, so they never move when the bar appears.
inline constexpr int PageWidth = 322;
inline constexpr int PagePadX = 12;
inline constexpr int PagePadTop = 8;
inline constexpr int PagePadBottom = 16;
inline constexpr int PageScrollBar = 10;
inline constexpr int PageContentWidth = PageWidth - 2 * PagePadX - PageScrollBar;
// Texts of the page are measured at the chip bar's layout width.
inline constexpr float MeasureWidth = 276;
inline constexpr float SwitchCaptionWidth = 224;
inline constexpr int SwitchCaptionRight = 52;
inline constexpr int ControlHeight = 26;
inline constexpr int LabeledGap = 8;
inline constexpr int BrowseGap = 4;
inline constexpr int HeaderHeight = 22;
// The right side: padding, the button row's right edge, and the preview column.
inline constexpr int ColumnPad = 12;
inline constexpr float ButtonsRight = 320;
inline constexpr int ColumnWidth = 300;
inline constexpr int PreviewHeight = 210;
inline constexpr int FilterTitleHeight = 20;
inline constexpr int SummaryHeight = 130;
// Disabled self-painted controls, the embed row and the position picker are drawn at this.
inline constexpr float DisabledOpacity = 0.4f;

inline constexpr std::array<int, 5> QuickLongSides = {1080, 1600, 2048, 3000, 4096};
inline constexpr std::array<int, 5> QuickDpis = {72, 96, 240, 300, 360};
// White, black, grey, orange, as 0xRRGGBB.
inline constexpr std::array<quint32, 4> MarkColors = {0xFFFFFF, 0x000000, 0x808080, 0xF28C28};
inline constexpr std::array<const char*, 4> SpaceKeys = {
    "export.space.srgb", "export.space.p3", "export.space.adobe", "export.space.prophoto"};
inline constexpr std::array<const char*, 8> FontNames = {
    "Segoe UI", "Arial",   "Helvetica",       "Verdana",
    "Tahoma",   "Georgia", "Times New Roman", "Courier New"};

// A box that holds controls of the page and paints nothing (Q_OBJECT keeps the style sheet's
// background off).
class TPageBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPageBox(QWidget* parent = nullptr) : QWidget(parent) {}
};
