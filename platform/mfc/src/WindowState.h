// The state behind a window handle of the headless window system.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include "afxdlg.h"

struct AfxMessageBoxRecord;

namespace nexa::ui {

enum class Kind { Dialog, Button, Edit, Static, ComboBox, ListBox, ListView, Slider, ScrollBar, ToolTip, Other };

struct Item {
    std::u16string text;
    DWORD_PTR data = 0;
    UINT state = 0;
    std::vector<std::u16string> subItems;
};

struct Posted {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Window {
    UINT id = 0;
    Kind kind = Kind::Other;
    std::u16string className;
    DWORD style = 0;
    std::u16string text;
    RECT rect{};
    bool enabled = true;
    bool visible = true;
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
    std::u16string toolTip;
    Window* parent = nullptr;
    std::vector<Window*> children;
    CWnd* attached = nullptr;
    std::unique_ptr<CWnd> wrapper;  // the lasting wrapper FromHandle made

    int check = 0;
    int limit = 0;
    int selStart = 0, selEnd = 0;
    std::vector<Item> items;
    std::vector<std::u16string> columns;
    std::vector<int> columnWidths;
    DWORD extendedStyle = 0;
    int curSel = -1;
    int rangeMin = 0, rangeMax = 100, pos = 0, ticFreq = 1, pageSize = 10, lineSize = 1;
    Window* buddy = nullptr;
    std::deque<Posted> posted;  // dialogs only
};

inline Window* W(HWND hwnd) { return reinterpret_cast<Window*>(hwnd); }
inline HWND H(Window* w) { return reinterpret_cast<HWND>(w); }

// Null for handles that are not live windows.
Window* Live(HWND hwnd);
Window* Create(Window* parent, const DLGITEMTEMPLATEDATA& item);
Window* CreateDialogWindow(const DLGTEMPLATEDATA& tpl);
void Destroy(Window* w);
Window* Child(Window* dialog, UINT id);
Window* DialogOf(Window* w);
Window* FocusWindow();
void SetFocusWindow(Window* w);
// Sends a notification from a control to its object and its parent.
void Notify(Window* control, UINT code);
void SetText(Window* w, std::u16string_view text);
int ButtonType(const Window* w);
bool IsRadio(const Window* w);
// The radio buttons of the group that `first` belongs to, in template order.
std::vector<Window*> RadioGroup(Window* first);
// The click of a user or of BM_CLICK: auto buttons change state, then BN_CLICKED.
void ClickButton(Window* button);
int InsertItem(Window* w, int index, std::u16string_view text);
int FindItem(const Window* w, int startAfter, std::u16string_view text, bool exact);
HFONT DefaultDialogFont();
// Records a message box, asks the driver (or the default button) and
// returns the answer.
int AskMessageBox(AfxMessageBoxRecord& box);
// Whether a message box of these flags has the button `answer`.
bool MessageBoxOffers(UINT flags, int answer);
// The calling thread's queue, for windows outside dialogs.
void PostToThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Records a dialog window as the newest pop-up.
void NotePopup(Window* dialog);

}  // namespace nexa::ui
