// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDI_APP 1

// Each image comes in one rendered set per display scale: the id of its
// 100 % image plus the set's index (0: 100 %, 1: 125 %, 2: 150 %, 3: 200 %).
#define IDR_SET_COUNT 4

#define IDR_LEAVES_TITLE 200
#define IDR_SYS_CLOSE_NORMAL 210
#define IDR_SYS_CLOSE_HOVER 214
#define IDR_SYS_CLOSE_PRESSED 218
#define IDR_SYS_MIN_NORMAL 222
#define IDR_SYS_MIN_HOVER 226
#define IDR_SYS_MIN_PRESSED 230
#define IDR_ICON_LEAVES 240
#define IDR_ICON_TICK 244
#define IDR_ICON_PEACH 248

#define IDR_DONATION 120

// The manifest that asks for the common controls 6, made active around the
// windows that show them (the process's own manifest does not ask for them).
#define IDR_STYLED_CONTROLS_MANIFEST 17
