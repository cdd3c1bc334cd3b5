/*
 * Turns Windows-style hot-key registrations into passive key grabs on the X root window and turns
 * the key presses that come back into registration ids. Register translates the virtual key to a
 * keysym, then to key codes, grabs these with each lock variant and records the registration only
 * if all the grabs succeeded. Dispatch matches incoming presses against those records and grabs
 * everything anew when the keyboard mapping changes. Round trips to the server can pull events off
 * the socket early, so these are parked in a shared queue that Dispatch empties before it polls
 * the connection.
 */
#include "platform/hotkey/ZebX11HotKeyBackend.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

namespace {

// The core X protocol error number the server gives when another client already holds the same key
// and modifier grab.
constexpr std::uint8_t kBadAccess = 10;

// xcb hands out replies, events, errors and key-code lists as malloc blocks that the caller must
// release with free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The modifier masks that hold a keysym (Alt_L in Mod1 on most keyboards, Num_Lock in Mod2).
std::uint16_t MaskOfKeysym(xcb_connection_t* connection, xcb_key_symbols_t* symbols, xcb_keysym_t keysym,
                           std::uint16_t fallback) {
    // The list ends with XCB_NO_SYMBOL, and several keys may carry the same keysym.
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    if (!codes) return fallback;
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping) return fallback;
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping is a table of eight rows, one per modifier from Shift to Mod5, each perModifier
    // entries wide. The row index is the bit number of the mask: a match in row 3 gives 1 << 3 =
    // 8, which is Mod1, and one in row 4 gives 16, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = table[modifier * perModifier + i];
            // Rows are padded with zeros where a modifier has fewer keys than the table is wide.
            if (code == 0) continue;
            for (const xcb_keycode_t* c = codes.get(); *c != XCB_NO_SYMBOL; ++c) {
                if (*c == code) return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return fallback;
}

}  // namespace

std::uint32_t ZebVirtualKeyToKeysym(std::uint32_t vk) {
    if (vk >= 0x30 && vk <= 0x39) return vk;                // digits: XK_0 .. XK_9
    // Virtual letters use the upper-case codes while the grab looks for the lower-case keysym:
    // 0x43 gives 2 + XK_a, which is XK_c.
    if (vk >= 0x41 && vk <= 0x5A) return vk - 0x41 + XK_a;  // letters, unshifted
    // The function keysyms are consecutive, so 0x7B gives XK_F1 + 11, which is XK_F12. The range
    // ends at F16.
    if (vk >= 0x70 && vk <= 0x7F) return XK_F1 + (vk - 0x70);
    switch (vk) {
        case 0x08:
            return XK_BackSpace;
        case 0x09:
            return XK_Tab;
        case 0x0C:
            return XK_Clear;
        case 0x0D:
            return XK_Return;
        case 0x13:
            return XK_Pause;
        case 0x1B:
            return XK_Escape;
        case 0x20:
            return XK_space;
        case 0x21:
            return XK_Prior;
        case 0x22:
            return XK_Next;
        case 0x23:
            return XK_End;
        case 0x24:
            return XK_Home;
        case 0x25:
            return XK_Left;
        case 0x26:
            return XK_Up;
        case 0x27:
            return XK_Right;
        case 0x28:
            return XK_Down;
        case 0x2C:
            return XK_Print;
        case 0x2D:
            return XK_Insert;
        case 0x2E:
            return XK_Delete;
        case 0x2F:
            return XK_Help;
        case 0x91:
            return XK_Scroll_Lock;
        // From here on the codes are punctuation keys, named by their unshifted character on a US
        // keyboard. The grab later finds the key that carries this character on the current
        // layout.
        case 0xBA:
            return XK_semicolon;
        case 0xBB:
            return XK_equal;
        case 0xBC:
            return XK_comma;
        case 0xBD:
            return XK_minus;
        case 0xBE:
            return XK_period;
        case 0xBF:
            return XK_slash;
        case 0xC0:
            return XK_grave;
        case 0xDB:
            return XK_bracketleft;
        case 0xDC:
            return XK_backslash;
        case 0xDD:
            return XK_bracketright;
        case 0xDE:
            return XK_apostrophe;
        default:
            // Zero is no keysym; Grab turns it into kZebHotKeyErrorInvalidKey without asking the
            // server.
            return 0;
    }
}

struct ZebX11HotKeyBackend::State {
    struct Registration {
        std::uint32_t modifiers = 0;  // kZebHotKey* flags
        std::uint32_t virtualKey = 0;
        // The mask in force when the keys were grabbed, without lock bits. It is stored so that
        // Ungrab and IdOfPress use the value of the grab even if altMask changes later.
        std::uint16_t xModifiers = 0;
        std::vector<xcb_keycode_t> keycodes;  // grabbed, each with every lock variant
    };

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;
    std::uint16_t altMask = XCB_MOD_MASK_1;
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    // One id can own several combinations: registering an id again adds to its list, and
    // Unregister drops the whole list.
    std::map<int, std::vector<Registration>> registrations;
    std::deque<XcbReply<xcb_generic_event_t>> waiting;  // read during a round trip, not yet handled
    std::function<void()> wakeHook;

    // Also cleans up after a Connect that fails halfway, hence the null checks. The symbol table
    // was allocated on the connection, so it goes first.
    ~State() {
        if (symbols) xcb_key_symbols_free(symbols);
        if (connection) xcb_disconnect(connection);
    }

    void ReadModifierMasks() {
        altMask = MaskOfKeysym(connection, symbols, XK_Alt_L, XCB_MOD_MASK_1);
        numLockMask = MaskOfKeysym(connection, symbols, XK_Num_Lock, XCB_MOD_MASK_2);
    }

    // Control with Alt, where Alt sits in Mod1, gives 4 | 8 = 12.
    std::uint16_t XModifiers(std::uint32_t flags) const {
        std::uint16_t mask = 0;
        if (flags & kZebHotKeyAlt) mask |= altMask;
        if (flags & kZebHotKeyControl) mask |= XCB_MOD_MASK_CONTROL;
        if (flags & kZebHotKeyShift) mask |= XCB_MOD_MASK_SHIFT;
        return mask;
    }

    // The server fires a grab only when the modifier state matches exactly, so each lock state
    // needs a grab of its own. For Control (4) with Num Lock in Mod2 the four masks are 4, 6, 20
    // and 22.
    std::vector<std::uint16_t> LockVariants() const {
        return {0, XCB_MOD_MASK_LOCK, numLockMask,
                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask)};
    }

    // Must name the same masks as the grab did. The lock variants come from the current
    // numLockMask, so this has to run before that mask is read again.
    void Ungrab(const Registration& r) {
        for (xcb_keycode_t code : r.keycodes) {
            for (std::uint16_t lock : LockVariants()) {
                xcb_ungrab_key(connection, code, root, static_cast<std::uint16_t>(r.xModifiers | lock));
            }
        }
    }

    // Grabs the registration's keys with every lock variant: 0, or the error number after releasing
    // whatever part of it was grabbed.
    int Grab(Registration& r) {
        r.xModifiers = XModifiers(r.modifiers);
        r.keycodes.clear();
        const xcb_keysym_t keysym = ZebVirtualKeyToKeysym(r.virtualKey);
        XcbReply<xcb_keycode_t> codes(keysym ? xcb_key_symbols_get_keycode(symbols, keysym) : nullptr);
        // Leaves before any request is sent, with keycodes empty, so a later Ungrab of this
        // registration does nothing.
        if (!codes || *codes == XCB_NO_SYMBOL) return kZebHotKeyErrorInvalidKey;
        for (const xcb_keycode_t* c = codes.get(); *c != XCB_NO_SYMBOL; ++c) r.keycodes.push_back(*c);

        // All requests go out before the first answer is awaited, which saves a round trip per
        // grab. A keysym on two keys makes 2 x 4 = 8 requests.
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : r.keycodes) {
            for (std::uint16_t lock : LockVariants()) {
                cookies.push_back(xcb_grab_key_checked(connection, 1, root,
                                                       static_cast<std::uint16_t>(r.xModifiers | lock), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        int error = 0;
        // Every cookie is checked even after a failure, so that no answer is left unclaimed; the
        // first error decides the result.
        for (xcb_void_cookie_t cookie : cookies) {
            XcbReply<xcb_generic_error_t> failure(xcb_request_check(connection, cookie));
            if (failure && error == 0) {
                error = failure->error_code == kBadAccess ? kZebHotKeyErrorAlreadyRegistered
                                                          : kZebHotKeyErrorInvalidKey;
            }
        }
        if (error != 0) {
            // Ungrabbing releases only this client's grabs, never the other client's.
            Ungrab(r);
            Sync();
        }
        KeepQueuedEvents();
        return error;
    }

    // Waits until the server has handled every request sent so far, so that a released grab is free
    // for other clients by the time the caller goes on.
    void Sync() {
        // The server handles a client's requests in order, so the answer to this cheap query shows
        // that the earlier ones are done. Its content is not used.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // The round trips above may have read events from the socket into xcb's queue, where a poll on
    // the descriptor cannot see them: keep them for Dispatch and ask for one.
    void KeepQueuedEvents() {
        bool kept = false;
        // Takes only events already in memory and never reads the socket. Each event is owned by
        // the queue from here on.
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
            waiting.emplace_back(event);
            kept = true;
        }
        // One call is enough for several events, since Dispatch empties the whole queue.
        if (kept && wakeHook) wakeHook();
    }

    // Compares the flags and code as the caller gave them, across all ids, so the same id cannot
    // register a combination twice either.
    bool Holds(std::uint32_t modifiers, std::uint32_t virtualKey) const {
        for (const auto& [id, list] : registrations) {
            for (const Registration& r : list) {
                if (r.modifiers == modifiers && r.virtualKey == virtualKey) return true;
            }
        }
        return false;
    }

    // The id a key press belongs to, 0 when none.
    int IdOfPress(xcb_keycode_t code, std::uint16_t state) const {
        // Lock and mouse-button bits are masked out, because the press reports them too. Control
        // with Caps Lock and Num Lock on arrives as 4 + 2 + 16 = 22 and is compared as 4.
        const std::uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altMask;
        const std::uint16_t pressed = state & relevant;
        for (const auto& [id, list] : registrations) {
            for (const Registration& r : list) {
                if (r.xModifiers != pressed) continue;
                for (xcb_keycode_t k : r.keycodes) {
                    if (k == code) return id;
                }
            }
        }
        return 0;
    }

    // The order matters: the old grabs are released with the old lock mask, then the masks are
    // read, then the keys are looked up and grabbed under the new mapping.
    void Regrab() {
        for (auto& [id, list] : registrations) {
            for (Registration& r : list) Ungrab(r);
        }
        ReadModifierMasks();
        for (auto& [id, list] : registrations) {
            // A key that no longer exists, or one another client took meanwhile, stays without a grab
            // until the next mapping change.
            for (Registration& r : list) Grab(r);
        }
        xcb_flush(connection);
    }
};

std::unique_ptr<ZebX11HotKeyBackend> ZebX11HotKeyBackend::Connect(const std::string& display,
                                                                  std::string* error) {
    auto state = std::make_unique<State>();
    int screenNumber = 0;
    state->connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for; the
    // destructor of State disconnects it in either case.
    if (xcb_connection_has_error(state->connection)) {
        if (error) *error = "cannot connect to the X display \"" + display + "\"";
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(state->connection));
    // The display name may select a screen, as \":0.1\" selects screen 1; the iterator has to be
    // stepped there one by one.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        if (error) *error = "the X display has no screen";
        return nullptr;
    }
    state->root = screens.data->root;
    state->symbols = xcb_key_symbols_alloc(state->connection);
    if (!state->symbols) {
        if (error) *error = "cannot read the keyboard mapping";
        return nullptr;
    }
    // Must come before the first Register, whose grabs are built from these masks.
    state->ReadModifierMasks();
    return std::unique_ptr<ZebX11HotKeyBackend>(new ZebX11HotKeyBackend(std::move(state)));
}

ZebX11HotKeyBackend::ZebX11HotKeyBackend(std::unique_ptr<State> state) : m_state(std::move(state)) {}

ZebX11HotKeyBackend::~ZebX11HotKeyBackend() {
    for (auto& [id, list] : m_state->registrations) {
        for (State::Registration& r : list) m_state->Ungrab(r);
    }
    // Ungrab requests are only buffered; this sends them before m_state closes the connection.
    xcb_flush(m_state->connection);
}

int ZebX11HotKeyBackend::Register(int id, std::uint32_t modifiers, std::uint32_t virtualKey) {
    if (xcb_connection_has_error(m_state->connection)) return kZebHotKeyErrorNotSupported;
    if (m_state->Holds(modifiers, virtualKey)) return kZebHotKeyErrorAlreadyRegistered;
    State::Registration r;
    r.modifiers = modifiers;
    r.virtualKey = virtualKey;
    // A failed grab has already released its parts, so nothing is recorded and the id keeps its
    // earlier combinations.
    if (const int error = m_state->Grab(r); error != 0) return error;
    m_state->registrations[id].push_back(std::move(r));
    return 0;
}

void ZebX11HotKeyBackend::Unregister(int id) {
    auto it = m_state->registrations.find(id);
    if (it == m_state->registrations.end()) return;
    for (State::Registration& r : it->second) m_state->Ungrab(r);
    // A press of this id that is still waiting now matches no registration, and Dispatch drops it.
    m_state->registrations.erase(it);
    m_state->Sync();
    // The wait in Sync may have read key presses meant for other ids.
    m_state->KeepQueuedEvents();
}

int ZebX11HotKeyBackend::GetFileDescriptor() const { return xcb_get_file_descriptor(m_state->connection); }

void ZebX11HotKeyBackend::SetWakeHook(std::function<void()> hook) { m_state->wakeHook = std::move(hook); }

bool ZebX11HotKeyBackend::Dispatch() {
    while (true) {
        XcbReply<xcb_generic_event_t> event;
        // Parked events were read earlier than anything still on the connection, so they go first
        // to keep the order. The queue is looked at again on each turn because Regrab can add to
        // it.
        if (!m_state->waiting.empty()) {
            event = std::move(m_state->waiting.front());
            m_state->waiting.pop_front();
        } else {
            event.reset(xcb_poll_for_event(m_state->connection));
        }
        if (!event) break;
        // The top bit only marks events sent with SendEvent; without the mask such an event would
        // match no case.
        switch (event->response_type & 0x7F) {
            case XCB_KEY_PRESS: {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                // The search through the registrations has ended and the id is a copy, so nothing
                // here still points into the map when the press is delivered.
                if (const int id = m_state->IdOfPress(press->detail, press->state); id != 0) DeliverPress(id);
                break;
            }
            case XCB_MAPPING_NOTIFY: {
                auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
                // The symbol table caches the old mapping and must be refreshed first, or Regrab
                // would look up outdated key codes.
                xcb_refresh_keyboard_mapping(m_state->symbols, mapping);
                // A change of the mouse-button mapping moves no keys, so the grabs stay as they
                // are.
                if (mapping->request != XCB_MAPPING_POINTER) m_state->Regrab();
                break;
            }
            default:
                break;  // releases, errors of unchecked requests: nothing to do
        }
    }
    // A poll returns null both when no event is left and when the connection has failed; this
    // tells the two apart.
    return xcb_connection_has_error(m_state->connection) == 0;
}
