// Not a test: asks a window's client whether it still answers, as a window manager does
// (_NET_WM_PING). The client answers from its event loop, so no answer within the time limit
// means its main thread is stuck.
//   wm_ping WINDOW MILLISECONDS
// Exits 0 on the answer, 1 when none came in time, 2 when the window or the display is gone.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t {XCB_ATOM_NONE};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: wm_ping WINDOW MILLISECONDS\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const long limit = std::strtol(argv[2], nullptr, 10);

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    // The answer is sent to the root window, for those who listen for its structure (Qt) or
    // redirect its sub-structure (the window manager).
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    // A stamp of our own, so that an answer to the window manager's ping is not taken.
    const auto stamp = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff);

    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    const xcb_void_cookie_t sent = xcb_send_event_checked(
        connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    if (xcb_generic_error_t *error = xcb_request_check(connection, sent)) {
        std::free(error);
        xcb_disconnect(connection);
        return 2; // no such window
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    int result = 1;
    while (result == 1) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *answer = reinterpret_cast<const xcb_client_message_event_t *>(event);
                if (answer->type == protocols && answer->data.data32[0] == ping
                    && answer->data.data32[1] == stamp && answer->data.data32[2] == window)
                    result = 0;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            result = 2;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (result != 1 || left <= 0)
            break;
        pollfd wait {xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left));
    }
    xcb_disconnect(connection);
    return result;
}
