#pragma once

#include <QtGlobal>
#include <array>

// The theme colours, 32-bit ARGB (alpha in the top byte). Every control and the style read these;
// none hard-codes a colour.
inline constexpr quint32 ColorCanvas = 0xFF1C1C1C;       // around the photo: "dark"
inline constexpr quint32 ColorCanvasMid = 0xFF6E6E6E;    // around the photo: "mid"
inline constexpr quint32 ColorCanvasBlack = 0xFF000000;  // around the photo: "black"
inline constexpr quint32 ColorWindow = 0xFF202020;
inline constexpr quint32 ColorPanel = 0xFF303030;
inline constexpr quint32 ColorControl = 0xFF404040;  // also the window border
inline constexpr quint32 ColorControlHi = 0xFF505050;
inline constexpr quint32 ColorBorder = 0xFF222222;  // borders and separators
inline constexpr quint32 ColorText = 0xFFE0E0E0;
inline constexpr quint32 ColorBrand = 0xFFF4F4F4;  // title, logo, active develop tab
inline constexpr quint32 ColorTextDim = 0xFF9A9A9A;
inline constexpr quint32 ColorAccent = 0xFFF28C28;
inline constexpr quint32 ColorAccentHover = 0xFFF5A24A;
inline constexpr quint32 ColorAccentDim = 0xFF8A5A26;
inline constexpr quint32 ColorStatusApproved = 0xFF3FC16B;
inline constexpr quint32 ColorStatusInProgress = 0xFF3AA9F5;
inline constexpr quint32 ColorStatusApproval = 0xFFF2D13B;
inline constexpr quint32 ColorStatusRejected = 0xFFE5484D;
inline constexpr quint32 ColorCloseHot = 0xFFC42B1C;      // title bar close button, hovered
inline constexpr quint32 ColorClosePressed = 0xFF8F2016;  // title bar close button, pressed

// The colour of each colour mark, indexed by TMarkColor: none (transparent), yellow, red, orange,
// green, azure, purple, white.
inline constexpr std::array<quint32, 8> MarkColorValues = {
    0x00000000, 0xFFF2D13B, 0xFFE5484D, 0xFFF26A2A, 0xFF3FC16B, 0xFF3AA9F5, 0xFFA06BF0, 0xFFF4F4F4};

// The canvas colour of each choice of the preference image.background (dark, mid, black).
inline constexpr std::array<quint32, 3> CanvasColors = {ColorCanvas, ColorCanvasMid,
                                                        ColorCanvasBlack};
