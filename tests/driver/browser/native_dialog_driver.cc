/*
 * Drives a real Windows dialog from a second thread while the thread under test is blocked in the
 * dialog's modal loop. DialogScript records the thread that creates it, starts a worker that polls
 * that thread's windows for the dialog, and hands the script a NativeDialog around the window
 * found. Its methods read and operate controls through window messages: choices and text are sent,
 * so they are handled on return, while clicks and keys are posted, so the script stays free to
 * answer a message box they bring up. A DialogScript must therefore be created on the thread that
 * will open the dialog, and before the call that opens it; finish() joins the worker.
 */
#include "native_dialog_driver.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace kdxtest {

// The header's button ids are used for real dialog buttons, so they must equal the system's
// values.
static_assert(kOkButtonId == IDOK && kCancelButtonId == IDCANCEL);

namespace {

// Compared whole with the window title, so it must be spelled exactly as in the dialog resource.
constexpr const char *kDialogCaption = "Browse addres...";
// The system's class for dialogs. Message boxes have it too, which is why searches also go by
// caption or leave out a known window.
constexpr const char *kDialogClass = "#32770";
// A message box's text control.
constexpr int kMessageBoxTextId = 0xFFFF;
constexpr auto kPatience = std::chrono::seconds(10);

HWND asWindow(void *window) { return static_cast<HWND>(window); }

std::string windowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    // One character more than the length leaves room for the terminator that GetWindowTextA
    // writes. The reported length may exceed the real text, so the string is then cut to the count
    // copied: "17" needs a buffer of 3 and ends with size 2.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Search {
    HWND except;
    const char *caption; // null: any
    HWND found;
};

BOOL CALLBACK findTopLevel(HWND window, LPARAM parameter) {
    auto *search = reinterpret_cast<Search *>(parameter);
    if (window == search->except || className(window) != kDialogClass || !IsWindowVisible(window)) {
        // TRUE carries the enumeration on to the next window; FALSE further down ends it at the
        // first match.
        return TRUE;
    }
    if (search->caption != nullptr && windowText(window) != search->caption) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

// A visible dialog-class window of `thread` with `caption` (any caption when null), other than
// `except`.
HWND findDialogOf(DWORD thread, const char *caption, HWND except) {
    Search search{except, caption, nullptr};
    // The return value is of no use here: it is also FALSE when the callback stops at a match.
    // `found` stays null if there was none.
    EnumThreadWindows(thread, findTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

SeenMessageBox::Icon iconOf(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (className(child) != "Static" || (style & SS_TYPEMASK) != SS_ICON || !IsWindowVisible(child)) {
            continue;
        }
        const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        if (icon == nullptr) {
            continue;
        }
        // Loading a system icon with a null module gives a shared handle, so comparing handles is
        // enough to recognise the icon.
        if (icon == LoadIconA(nullptr, IDI_INFORMATION)) return SeenMessageBox::Icon::Information;
        if (icon == LoadIconA(nullptr, IDI_WARNING)) return SeenMessageBox::Icon::Warning;
        return SeenMessageBox::Icon::Other;
    }
    return SeenMessageBox::Icon::None;
}

} // namespace

void *NativeDialog::owner() const { return GetWindow(asWindow(window_), GW_OWNER); }

std::string NativeDialog::caption() const { return windowText(asWindow(window_)); }

std::string NativeDialog::text(int id) const { return windowText(GetDlgItem(asWindow(window_), id)); }

bool NativeDialog::enabled(int id) const { return IsWindowEnabled(GetDlgItem(asWindow(window_), id)) != FALSE; }

bool NativeDialog::checked(int id) const { return IsDlgButtonChecked(asWindow(window_), id) == BST_CHECKED; }

std::vector<std::string> NativeDialog::items(int id) const {
    HWND list = GetDlgItem(asWindow(window_), id);
    std::vector<std::string> entries;
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string entry(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
        // CB_GETLBTEXTLEN may report more than the entry's real length, so the string is cut at
        // the terminator.
        entry.resize(std::strlen(entry.c_str()));
        entries.push_back(entry);
    }
    return entries;
}

std::string NativeDialog::selected(int id) const {
    const LRESULT at = SendMessageA(GetDlgItem(asWindow(window_), id), CB_GETCURSEL, 0, 0);
    // Nothing selected gives an empty string, which a test can compare like an entry.
    if (at == CB_ERR) {
        return "";
    }
    return items(id).at(static_cast<std::size_t>(at));
}

int NativeDialog::limit(int id) const {
    return static_cast<int>(SendMessageA(GetDlgItem(asWindow(window_), id), EM_GETLIMITTEXT, 0, 0));
}

std::pair<int, int> NativeDialog::sizeInDialogUnits() const {
    RECT client{};
    GetClientRect(asWindow(window_), &client);
    // Mapping 1000 dialog units gives the scale in pixels, and adding half the divisor rounds to
    // the nearest unit. If 1000 units are 1500 pixels, a client width of 301 gives (301000 + 750)
    // / 1500 = 201.
    RECT thousand{0, 0, 1000, 1000};
    MapDialogRect(asWindow(window_), &thousand);
    return {static_cast<int>((client.right * 1000 + thousand.right / 2) / thousand.right),
            static_cast<int>((client.bottom * 1000 + thousand.bottom / 2) / thousand.bottom)};
}

std::vector<std::string> NativeDialog::labels() const {
    std::vector<std::string> texts;
    for (HWND child = GetWindow(asWindow(window_), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Labels share the id -1 and cannot be fetched by id, so they are gathered by walking the
        // child windows.
        if (GetDlgCtrlID(child) == -1) {
            texts.push_back(windowText(child));
        }
    }
    return texts;
}

bool NativeDialog::select(int id, const std::string &entry) {
    HWND list = GetDlgItem(asWindow(window_), id);
    const LRESULT at =
        SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    if (at == CB_ERR) {
        return false;
    }
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // CB_SETCURSEL does not notify the parent, so the notification a user's choice would cause is
    // sent by hand. Without it the dialog would not react to the new selection.
    SendMessageA(asWindow(window_), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return true;
}

void NativeDialog::type(int id, const std::string &text) {
    // The edit control reports the change to its parent by itself. The limit set for typed text
    // does not apply to WM_SETTEXT, so longer text gets through.
    SendMessageA(GetDlgItem(asWindow(window_), id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void NativeDialog::focus(int id) {
    // SetFocus works on windows of the calling thread's own input queue, so the dialog is asked to
    // move the focus itself. TRUE says that the first parameter is a window handle.
    SendMessageA(asWindow(window_), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(asWindow(window_), id)), TRUE);
}

void NativeDialog::scroll(int id, bool up) {
    const auto bar = reinterpret_cast<LPARAM>(GetDlgItem(asWindow(window_), id));
    // The bar's handle tells the dialog which spin control moved. The closing SB_ENDSCROLL
    // completes the sequence a real click on an arrow produces.
    SendMessageA(asWindow(window_), WM_VSCROLL, MAKEWPARAM(up ? SB_LINEUP : SB_LINEDOWN, 0), bar);
    SendMessageA(asWindow(window_), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), bar);
}

// Posted, because a sent click would not return while a message box it opened was still up, and
// the script could not go on to answer that box.
void NativeDialog::click(int id) { PostMessageA(GetDlgItem(asWindow(window_), id), BM_CLICK, 0, 0); }

namespace {

// Posted to the queue so that the dialog's message loop sees the keys and can turn Return and
// Escape into button commands; sent messages would bypass it. The high bits of the key-up mark a
// key that was down and is being released.
void press(HWND control, WPARAM key) {
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

} // namespace

void NativeDialog::pressReturn(int id) { press(GetDlgItem(asWindow(window_), id), VK_RETURN); }

void NativeDialog::pressEscape(int id) { press(GetDlgItem(asWindow(window_), id), VK_ESCAPE); }

int NativeDialog::droppedWidth(int id) const {
    return static_cast<int>(SendMessageA(GetDlgItem(asWindow(window_), id), CB_GETDROPPEDWIDTH, 0, 0));
}

int NativeDialog::widestEntry(int id) const {
    HWND list = GetDlgItem(asWindow(window_), id);
    HDC context = GetDC(list);
    // Text is measured in the font of the device context, so the list's own font is selected
    // first. The previous one is put back before the context is released.
    HGDIOBJ previous = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::string &entry : items(id)) {
        SIZE size{};
        GetTextExtentPoint32A(context, entry.c_str(), static_cast<int>(entry.size()), &size);
        widest = size.cx > widest ? static_cast<int>(size.cx) : widest;
    }
    SelectObject(context, previous);
    ReleaseDC(list, context);
    return widest;
}

// The condition is tested before the clock, so one that already holds succeeds at once. Otherwise
// it is polled about every 5 ms until kPatience has passed.
bool NativeDialog::waitUntil(const std::function<bool()> &condition) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<SeenMessageBox> NativeDialog::answerMessageBox() {
    const DWORD thread = GetWindowThreadProcessId(asWindow(window_), nullptr);
    HWND box = nullptr;
    // Another visible dialog of the same thread is taken for the message box, whatever its
    // caption. The result is empty if none appears in time.
    if (!waitUntil([&] { return (box = findDialogOf(thread, nullptr, asWindow(window_))) != nullptr; })) {
        return std::nullopt;
    }
    SeenMessageBox seen;
    seen.caption = windowText(box);
    seen.text = windowText(GetDlgItem(box, kMessageBoxTextId));
    seen.icon = iconOf(box);
    HWND cancel = GetDlgItem(box, IDCANCEL);
    seen.cancelButton = cancel != nullptr && IsWindowVisible(cancel);
    seen.ownedByDialog = GetWindow(box, GW_OWNER) == asWindow(window_);
    // Everything is read before this, as the box is gone once OK has been handled. Waiting for it
    // to vanish keeps the next search from finding the same box again.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    waitUntil([box] { return IsWindow(box) == FALSE; });
    return seen;
}

bool NativeDialog::open() const { return IsWindow(asWindow(window_)) != FALSE; }

TestWindow::TestWindow()
    : window_(CreateWindowExA(0, "STATIC", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                              200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}

// Windows lets a window be destroyed only by the thread that created it, so the object must end on
// the thread it was made on.
TestWindow::~TestWindow() {
    if (window_ != nullptr) {
        DestroyWindow(asWindow(window_));
    }
}

bool TestWindow::enabled() const { return IsWindowEnabled(asWindow(window_)) != FALSE; }

struct DialogScript::State {
    // Evaluated where the State is created, in the constructor of DialogScript and not on the
    // worker, so it names the thread that will run the dialog.
    DWORD dialogThread = GetCurrentThreadId();
    bool found = false;
    bool leftOpen = false;
    std::thread thread;
};

DialogScript::DialogScript(std::function<void(NativeDialog &)> script) : state_(std::make_unique<State>()) {
    // The worker uses the state through a plain pointer. That holds because the destructor joins
    // the worker before the state is released.
    State *state = state_.get();
    state->thread = std::thread([state, script = std::move(script)] {
        HWND window = nullptr;
        state->found = NativeDialog::waitUntil(
            [&] { return (window = findDialogOf(state->dialogThread, kDialogCaption, nullptr)) != nullptr; });
        if (!state->found) {
            return;
        }
        NativeDialog dialog(window);
        script(dialog);
        // A click that closes the dialog is posted: give it the time to be handled.
        if (NativeDialog::waitUntil([&] { return !dialog.open(); })) {
            return;
        }
        // The script has ended but the dialog has not closed. Open message boxes are answered
        // first, since they stand in front of the dialog; then it is cancelled so that the blocked
        // request returns and the test can go on.
        state->leftOpen = true;
        while (findDialogOf(state->dialogThread, nullptr, window) != nullptr) {
            dialog.answerMessageBox();
        }
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        NativeDialog::waitUntil([&] { return !dialog.open(); });
    });
}

// Joins even when a test leaves early through a failed assertion; destroying a thread that is
// still joinable would terminate the program.
DialogScript::~DialogScript() { finish(); }

// May be called again, as the join happens once. The result says whether the dialog was found, not
// whether the script's steps succeeded.
bool DialogScript::finish() {
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
    return state_->found;
}

// Written by the worker without a lock, so it is to be read after finish().
bool DialogScript::cancelledLeftOpen() const { return state_->leftOpen; }

} // namespace kdxtest
