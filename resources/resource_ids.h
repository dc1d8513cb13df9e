// Resource identifiers shared by the resource script and the code.
#pragma once

#define IDI_APP 1

#define IDR_SYS_CLOSE_NORMAL 101
#define IDR_SYS_CLOSE_HOVER 102
#define IDR_SYS_CLOSE_PRESSED 103
#define IDR_SYS_MIN_NORMAL 104
#define IDR_SYS_MIN_HOVER 105
#define IDR_SYS_MIN_PRESSED 106

#define IDR_ICON_LEAVES 110
#define IDR_ICON_TICK 111
#define IDR_ICON_PEACH 112
#define IDR_ICON_LEAVES_2X 113
#define IDR_ICON_TICK_2X 114
#define IDR_ICON_PEACH_2X 115

#define IDR_DONATION 120
