// Window messages, notification codes, styles and command IDs of the headless
// window system under the dialogs. Values are the Win32 ones, so code that
// stores or compares them behaves the same.
#pragma once
#include "windows.h"

// Supplies the numbers that dialog code uses for messages, notifications, scroll actions, styles
// and button answers, plus the structs that travel with WM_NOTIFY. The groups are separate number
// spaces and values recur between them, so a number has a meaning only together with the field it
// came from. Some style groups mix single bits with small enumerated fields that must be masked
// before comparing.
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_USER 0x0400

#define BN_CLICKED 0
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// CBN_SELCHANGE and LBN_SELCHANGE are both 1, so the code alone does not tell a combo box from a
// list box.
#define CBN_SELCHANGE 1
#define CBN_CLOSEUP 8
#define LBN_SELCHANGE 1

#define SB_LINELEFT 0
#define SB_LINERIGHT 1
#define SB_PAGELEFT 2
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_LEFT 6
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define TB_THUMBPOSITION SB_THUMBPOSITION
#define TB_ENDTRACK SB_ENDSCROLL

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDHELP 9

#ifndef WS_GROUP
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#endif
#define WS_DISABLED 0x08000000u
#define WS_VISIBLE 0x10000000u
#define WS_CHILD 0x40000000u

#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
// The button type is a number in the low four bits, not a set of flags: BS_AUTORADIOBUTTON (0x9)
// contains the bit of BS_DEFPUSHBUTTON (0x1), so mask first, then compare for equality.
#define BS_TYPEMASK 0xFu
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2

#define ES_NUMBER 0x2000u
#define CBS_DROPDOWNLIST 0x3u
#define CBS_SORT 0x100u
#define LBS_SORT 0x2u
#define SS_ICON 0x3u

#define CB_ERR (-1)
#define LB_ERR (-1)

#define SW_HIDE 0
#define SW_SHOW 5

#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_TYPEMASK 0xFu
#define MB_ICONERROR 0x10u
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONQUESTION 0x20u
#define MB_ICONWARNING 0x30u
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONINFORMATION 0x40u
#define MB_DEFBUTTON1 0x000u
#define MB_DEFBUTTON2 0x100u
#define MB_DEFBUTTON3 0x200u
// Flags 0x124 split into type 0x4 (MB_YESNO), icon 0x20 (MB_ICONQUESTION) and default 0x100 (the
// second button, No).
#define MB_DEFMASK 0xF00u

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001L
#endif
#define LVNI_SELECTED 0x0002u
#define LVIS_SELECTED 0x0002u

// Sizing, notifications, list-view styles and tooltip texts.
#define WM_NOTIFY 0x004E
#define WM_SIZING 0x0214
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVCFMT_LEFT 0x0000
// The unsigned subtraction wraps to 0xFFFFFDEE, which keeps the comparison with the UINT in
// NMHDR::code free of sign conversions.
#define TTN_NEEDTEXTW (0U - 530U)
#define TTF_IDISHWND 0x0001
#ifndef NEXA_NMHDR_DEFINED
#define NEXA_NMHDR_DEFINED
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
#endif
// The header has to stay the first member, because a WM_NOTIFY handler receives an NMHDR pointer
// and casts it to this type.
struct TOOLTIPTEXTW {
    NMHDR hdr;
    LPWSTR lpszText;
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
