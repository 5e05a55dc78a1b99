/*
 * Runs the address browser as a modal Win32 dialog over a BrowseModel. RunNativeBrowseDialog()
 * keeps a NativeBrowseDialog on its stack and hands its address to the dialog procedure, which
 * stores it in the window at WM_INITDIALOG and forwards messages to handle(). The handlers turn a
 * notification into a model call, and refresh() then rewrites the controls from the model.
 * Rewriting raises notifications of its own, so refreshing_ makes command() drop them. The
 * caller's initialise callback has to run before the first refresh(), because the lists and texts
 * come from the model it sets up.
 */
#include "driver/browser/browse_dialog_win32.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "driver/browser/browse_dialog_ids.h"

namespace kdx {
namespace {

// Posted when an edit field lost the focus: the field is checked once the focus has settled,
// and only when it went to another control of the dialog (not to a message box, another
// program or nowhere), as the Qt dialog does. wParam: the field's index in kFields.
constexpr UINT kCheckFieldMessage = WM_APP + 1;

// Ties one model field to its three control ids and to the two model controls whose enabled state
// the edit and the spin follow. The range text has no enabled state.
struct FieldControls {
    BrowseField field;
    int edit;
    int spin;
    int range;
    BrowseControl editControl;
    BrowseControl spinControl;
};
// The position in this table travels as wParam of kCheckFieldMessage, so command() and
// checkField() must index the same table.
constexpr std::array<FieldControls, 3> kFields{{
    {BrowseField::Address, IDC_BROWSE_ADDRESS, IDC_BROWSE_ADDRESS_SPIN, IDC_BROWSE_ADDRESS_RANGE,
     BrowseControl::AddressField, BrowseControl::AddressSpin},
    {BrowseField::Offset, IDC_BROWSE_OFFSET, IDC_BROWSE_OFFSET_SPIN, IDC_BROWSE_OFFSET_RANGE,
     BrowseControl::OffsetField, BrowseControl::OffsetSpin},
    {BrowseField::Bit, IDC_BROWSE_BIT, IDC_BROWSE_BIT_SPIN, IDC_BROWSE_BIT_RANGE, BrowseControl::BitField,
     BrowseControl::BitSpin},
}};

// The enumerator's value is also the index into shown_, so the values have to stay 0 to 2.
enum class List { Channel, Resource, SubType };
struct ListControls {
    List list;
    int id;
    BrowseControl control;
};
constexpr std::array<ListControls, 3> kLists{{
    {List::Channel, IDC_BROWSE_CHANNEL, BrowseControl::ChannelList},
    {List::Resource, IDC_BROWSE_RESOURCE, BrowseControl::ResourceList},
    {List::SubType, IDC_BROWSE_SUBTYPE, BrowseControl::SubTypeList},
}};

// The spins are scroll bars whose position never moves: only their arrows are used.
constexpr int kSpinRangeLast = 2;

// Lives for one modal run. Its message sink captures `this`, which is why it cannot be copied.
class NativeBrowseDialog {
public:
    NativeBrowseDialog(BrowseModel &model, const std::function<void()> &initialise)
        : model_(model), initialise_(initialise) {
        model_.setMessageSink([this](const BrowseMessage &message) { show(message); });
    }
    // The model outlives this object, so the sink is replaced by an empty one; the old one would
    // keep a dangling `this`.
    ~NativeBrowseDialog() {
        model_.setMessageSink([](const BrowseMessage &) {});
    }
    NativeBrowseDialog(const NativeBrowseDialog &) = delete;
    NativeBrowseDialog &operator=(const NativeBrowseDialog &) = delete;

    INT_PTR handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    const std::string &address() const { return address_; }

private:
    void initialiseDialog();
    void refresh();
    void showEntries(const ListControls &list);
    void widenChannelList();
    void command(int id, int code);
    void checkField(std::size_t index);
    void spin(HWND bar, int code);
    void show(const BrowseMessage &message) const;

    // A view of one model list. `entries` refers to a vector of the model and `selection` is an
    // index into it, not a position in the combo box.
    struct ListState {
        const std::vector<std::string> &entries;
        int selection; // -1 for none
    };
    ListState state(List list) const;
    void choose(List list, int index);
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

    BrowseModel &model_;
    const std::function<void()> &initialise_;
    // Null until WM_INITDIALOG; item() depends on it.
    HWND dialog_ = nullptr;
    // While the controls are rewritten from the model, their notifications are ours, not the
    // user's.
    bool refreshing_ = false;
    // What each list shows; the channel list sorts, so an entry's item data is its index.
    std::array<std::vector<std::string>, 3> shown_;
    // Written when the model accepts; stays empty after a cancel.
    std::string address_;
};

NativeBrowseDialog::ListState NativeBrowseDialog::state(List list) const {
    switch (list) {
    case List::Channel: return {model_.channelEntries(), model_.channelSelection()};
    case List::Resource: return {model_.resourceEntries(), model_.resourceSelection()};
    case List::SubType: break;
    }
    return {model_.subTypeEntries(), model_.subTypeSelection()};
}

void NativeBrowseDialog::choose(List list, int index) {
    switch (list) {
    case List::Channel: model_.chooseChannel(index); return;
    case List::Resource: model_.chooseResource(index); return;
    case List::SubType: model_.chooseSubType(index); return;
    }
}

INT_PTR NativeBrowseDialog::handle(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // Has to be set before initialiseDialog(), which looks up controls through it.
        dialog_ = dialog;
        initialiseDialog();
        return TRUE; // the focus to the first control
    case WM_COMMAND: command(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_VSCROLL: spin(reinterpret_cast<HWND>(lParam), LOWORD(wParam)); return TRUE;
    case kCheckFieldMessage: checkField(static_cast<std::size_t>(wParam)); return TRUE;
    default: return FALSE;
    }
}

void NativeBrowseDialog::initialiseDialog() {
    initialise_();
    for (const FieldControls &f : kFields) {
        // With a range of 0 to 2 the thumb is put at 2 / 2 = 1, the middle, and spin() never moves
        // it.
        SetScrollRange(item(f.spin), SB_CTL, 0, kSpinRangeLast, FALSE);
        SetScrollPos(item(f.spin), SB_CTL, kSpinRangeLast / 2, FALSE);
    }
    refresh();
    widenChannelList();
}

void NativeBrowseDialog::refresh() {
    // SetWindowTextA sends EN_CHANGE before it returns. Without this flag command() would take our
    // own text for typing and call refresh() again from inside itself.
    refreshing_ = true;
    for (const ListControls &list : kLists) {
        showEntries(list);
        EnableWindow(item(list.id), model_.enabled(list.control));
    }
    for (const FieldControls &f : kFields) {
        HWND edit = item(f.edit);
        SendMessageA(edit, EM_SETLIMITTEXT, model_.textLimit(f.field), 0);
        char current[kBrowseAddressSize] = {};
        GetWindowTextA(edit, current, static_cast<int>(sizeof current));
        // Setting a text moves the caret to the start, so an equal text is left alone. While the
        // user types, the model normally holds just what the field shows and the caret stays put.
        if (model_.text(f.field) != current) {
            SetWindowTextA(edit, model_.text(f.field).c_str());
        }
        EnableWindow(edit, model_.enabled(f.editControl));
        EnableWindow(item(f.spin), model_.enabled(f.spinControl));
        SetDlgItemTextA(dialog_, f.range, model_.rangeLabel(f.field).c_str());
    }
    CheckDlgButton(dialog_, IDC_BROWSE_BIT_BOX, model_.bitChecked() ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(item(IDC_BROWSE_BIT_BOX), model_.enabled(BrowseControl::BitBox));
    refreshing_ = false;
}

void NativeBrowseDialog::showEntries(const ListControls &list) {
    HWND box = item(list.id);
    const ListState wanted = state(list.list);
    std::vector<std::string> &shown = shown_[static_cast<std::size_t>(list.list)];
    // refresh() runs after every keystroke, so the box is refilled only when the model's entries
    // differ from those last shown.
    if (shown != wanted.entries) {
        SendMessageA(box, CB_RESETCONTENT, 0, 0);
        for (std::size_t i = 0; i < wanted.entries.size(); ++i) {
            // The result is the position the box gave the entry, or a negative error code. In a
            // sorting box it can differ from i, so i is kept as item data.
            const LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wanted.entries[i].c_str()));
            if (at >= 0) {
                SendMessageA(box, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
            }
        }
        shown = wanted.entries;
    }
    const int chosen = wanted.selection;
    const LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    // CB_SETCURSEL takes -1 to clear the selection.
    WPARAM at = static_cast<WPARAM>(-1);
    // Finds the box position whose item data is the model's index: if entry 2 was sorted to the
    // top, a selection of 2 gives position 0.
    for (LRESULT i = 0; chosen >= 0 && i < count; ++i) {
        if (SendMessageA(box, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == chosen) {
            at = static_cast<WPARAM>(i);
            break;
        }
    }
    // With no selection CB_GETCURSEL returns CB_ERR, which is -1 and so equals the cast `at`.
    if (SendMessageA(box, CB_GETCURSEL, 0, 0) != static_cast<LRESULT>(at)) {
        SendMessageA(box, CB_SETCURSEL, at, 0);
    }
}

// The channel list opens wide enough for whole entries (long channel comments).
void NativeBrowseDialog::widenChannelList() {
    HWND box = item(IDC_BROWSE_CHANNEL);
    HDC context = GetDC(box);
    if (context == nullptr) {
        return;
    }
    // A fresh device context carries the system font; the widths must be measured in the font the
    // box draws with. The previous font is put back before the context is released.
    HGDIOBJ previous = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    for (const std::string &entry : model_.channelEntries()) {
        SIZE size{};
        if (GetTextExtentPoint32A(context, entry.c_str(), static_cast<int>(entry.size()), &size) && size.cx > widest) {
            widest = size.cx;
        }
    }
    SelectObject(context, previous);
    ReleaseDC(box, context);
    const LONG needed = widest + GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    // The list is widened when needed but never narrowed.
    if (needed > SendMessageA(box, CB_GETDROPPEDWIDTH, 0, 0)) {
        SendMessageA(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(needed), 0);
    }
}

void NativeBrowseDialog::command(int id, int code) {
    if (refreshing_) {
        return;
    }
    if (id == IDOK && code == BN_CLICKED) {
        // A refused address leaves the dialog open. The refresh is needed in both cases, because
        // the model's checks may have padded a field's text.
        if (const std::optional<std::string> address = model_.accept()) {
            address_ = *address;
            refresh();
            EndDialog(dialog_, IDOK);
            return;
        }
        refresh();
        return;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(dialog_, IDCANCEL);
        return;
    }
    if (id == IDC_BROWSE_BIT_BOX && code == BN_CLICKED) {
        // The model ignores the click when the box is disabled there; the refresh then restores
        // the tick it holds.
        model_.clickBitBox(IsDlgButtonChecked(dialog_, IDC_BROWSE_BIT_BOX) == BST_CHECKED);
        refresh();
        return;
    }
    for (const ListControls &list : kLists) {
        if (id == list.id && code == CBN_SELCHANGE) {
            const LRESULT at = SendMessageA(item(id), CB_GETCURSEL, 0, 0);
            // The box position is translated back to the model's index through the item data; no
            // selection goes on as -1.
            const LRESULT index =
                at == CB_ERR ? -1 : SendMessageA(item(id), CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
            choose(list.list, static_cast<int>(index));
            refresh();
            return;
        }
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (id != kFields[i].edit) {
            continue;
        }
        if (code == EN_CHANGE) {
            char text[kBrowseAddressSize] = {};
            GetWindowTextA(item(id), text, static_cast<int>(sizeof text));
            model_.editText(kFields[i].field, text);
            refresh();
        } else if (code == EN_KILLFOCUS) {
            PostMessageA(dialog_, kCheckFieldMessage, i, 0);
        }
        return;
    }
}

void NativeBrowseDialog::checkField(std::size_t index) {
    if (index >= kFields.size()) {
        return;
    }
    HWND edit = item(kFields[index].edit);
    HWND focus = GetFocus();
    // A field that was disabled since it lost the focus is not checked either, for instance after
    // another resource was chosen.
    if (focus == nullptr || focus == edit || !IsChild(dialog_, focus) || !IsWindowEnabled(edit)) {
        return;
    }
    model_.leaveField(kFields[index].field);
    refresh();
}

void NativeBrowseDialog::spin(HWND bar, int code) {
    // Page clicks and thumb drags are ignored. The upper arrow counts up by one, the lower one
    // down.
    if (code != SB_LINEUP && code != SB_LINEDOWN) {
        return;
    }
    for (const FieldControls &f : kFields) {
        if (bar == item(f.spin)) {
            model_.spin(f.field, code == SB_LINEUP ? 1 : -1);
            refresh();
            return;
        }
    }
}

void NativeBrowseDialog::show(const BrowseMessage &message) const {
    UINT type = message.buttons == BrowseMessage::Buttons::OkCancel ? MB_OKCANCEL : MB_OK;
    if (message.icon == BrowseMessage::Icon::Information) {
        type |= MB_ICONINFORMATION;
    } else if (message.icon == BrowseMessage::Icon::Warning) {
        type |= MB_ICONWARNING;
    }
    // The pressed button is not passed on: OK and Cancel have the same effect here.
    MessageBoxA(dialog_, message.text.c_str(), kBrowseMessageCaption, type);
}

INT_PTR CALLBACK BrowseAddressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    }
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG; the stored pointer is still null
    // then and they get the default handling.
    auto *self = reinterpret_cast<NativeBrowseDialog *>(GetWindowLongPtrA(dialog, DWLP_USER));
    return self != nullptr ? self->handle(dialog, message, wParam, lParam) : FALSE;
}

// The module whose resources hold the dialog: the one this code is linked into.
HINSTANCE ownModule() {
    HMODULE module = nullptr;
    // Looking the module up by an address inside it finds a DLL's own handle, where
    // GetModuleHandle(nullptr) would give the host program. The reference count is unchanged, so
    // nothing has to be released.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&BrowseAddressProc), &module);
    return module;
}

} // namespace

std::optional<std::string> RunNativeBrowseDialog(BrowseModel &model, void *ownerWindow,
                                                 const std::function<void()> &initialise) {
    HWND owner = static_cast<HWND>(ownerWindow);
    if (owner != nullptr && !IsWindow(owner)) {
        owner = nullptr; // a stale or made-up handle would keep the dialog from opening at all
    }
    NativeBrowseDialog dialog(model, initialise);
    const INT_PTR result = DialogBoxParamA(ownModule(), MAKEINTRESOURCEA(IDD_BROWSE_ADDRESS), owner, BrowseAddressProc,
                                           reinterpret_cast<LPARAM>(&dialog));
    // Covers a cancel as well as the 0 or -1 DialogBoxParamA returns when it fails.
    if (result != IDOK) {
        return std::nullopt;
    }
    return dialog.address();
}

} // namespace kdx
