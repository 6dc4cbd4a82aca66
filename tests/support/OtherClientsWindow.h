#pragma once
// Another program's window on the X server (another till, another program): a client of its own,
// which counts the keys the X server sends it.
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kiostra::test {

class OtherClientsWindow {
public:
    explicit OtherClientsWindow(const std::string& title = "another program", int x = 50, int y = 50)
            : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(x), int16_t(y), 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~OtherClientsWindow() { xcb_disconnect(connection_); }
    OtherClientsWindow(const OtherClientsWindow&) = delete;
    OtherClientsWindow& operator=(const OtherClientsWindow&) = delete;

    xcb_window_t id() const { return window_; }
    // Takes the keyboard as a window brought forward does; true once the X server gave it.
    bool takeTheKeyboard()
    {
        return QTest::qWaitFor(
            [this] {
                xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
                return hasTheKeyboard();
            },
            3000);
    }
    bool hasTheKeyboard()
    {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const bool has = focus && focus->focus == window_;
        free(focus);
        return has;
    }
    // The key presses the X server has sent the window so far.
    int keysPressed()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS)
                ++pressed_;
            free(e);
        }
        return pressed_;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    int pressed_ = 0;
};

} // namespace kiostra::test
