// Drives the native address browser dialog as a user would, by window messages from a thread
// of its own, while the test's thread sits in the modal dialog: finds the dialog, reads and sets
// its controls, presses its buttons and answers its message boxes. Control ids are the
// resource's (driver/browser/browse_dialog_ids.h). Observations are returned, never asserted
// here: the test asserts them on its own thread once the dialog has closed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kdxtest {

// The dialog's buttons: the system's IDOK and IDCANCEL, for tests that see no system header.
inline constexpr int kOkButtonId = 1;
inline constexpr int kCancelButtonId = 2;

// A message box as the dialog showed it.
struct SeenMessageBox {
    enum class Icon { None, Information, Warning, Other };
    std::string caption;
    std::string text;
    Icon icon = Icon::None;
    bool cancelButton = false; // OK and Cancel, else OK alone
    bool ownedByDialog = false;
    bool operator==(const SeenMessageBox &) const = default;
};

// The open dialog, used on the driving thread only.
class NativeDialog {
public:
    explicit NativeDialog(void *window) : window_(window) {}

    void *window() const { return window_; }
    // The dialog's owner window (null for none).
    void *owner() const;
    std::string caption() const;

    std::string text(int id) const;
    bool enabled(int id) const;
    bool checked(int id) const;
    // A drop-down list's entries in the order it shows them, and the shown selection ("" for
    // none).
    std::vector<std::string> items(int id) const;
    std::string selected(int id) const;
    // The text limit of an edit field.
    int limit(int id) const;
    // The size of the dialog's client area in dialog units: width, height.
    std::pair<int, int> sizeInDialogUnits() const;
    // The texts of the dialog's static controls without an id of their own, in dialog order.
    std::vector<std::string> labels() const;

    // Picks a list's entry by its text as the user does (the list tells the dialog). False when
    // the list has no such entry.
    bool select(int id, const std::string &entry);
    // Replaces an edit field's text as typing does (the field tells the dialog).
    void type(int id, const std::string &text);
    // Moves the focus to a control as Tab or a click does.
    void focus(int id);
    // One click of a spin's arrow.
    void scroll(int id, bool up);
    // Clicks a button. Posted, since a click may open a message box.
    void click(int id);
    // Presses Return or Escape in a control, through the dialog's keyboard handling. Posted.
    void pressReturn(int id);
    void pressEscape(int id);

    // The width in pixels a drop-down list opens with, and the widest of its entries in the
    // list's font.
    int droppedWidth(int id) const;
    int widestEntry(int id) const;

    // Waits until `condition` holds (true) or a few seconds passed (false).
    static bool waitUntil(const std::function<bool()> &condition);
    // Waits for the next message box of the dialog's thread, records it and presses its OK.
    std::optional<SeenMessageBox> answerMessageBox();
    // Whether the dialog's window still exists.
    bool open() const;

private:
    void *window_;
};

// A visible top-level window of the calling thread, as a host's main window.
class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    void *handle() const { return window_; }
    // Whether the window takes input (a modal dialog that it owns disables it).
    bool enabled() const;

private:
    void *window_;
};

// Starts a thread that waits for the dialog "Browse addres..." opened by the thread that
// created this object, runs `script` on it and, when the script leaves the dialog open,
// cancels it (so that a failing script never leaves the test hanging). The destructor joins.
class DialogScript {
public:
    explicit DialogScript(std::function<void(NativeDialog &)> script);
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Waits for the thread; true when the dialog was found.
    bool finish();
    // True when the script had to cancel a dialog that it left open.
    bool cancelledLeftOpen() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kdxtest
