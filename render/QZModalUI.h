#pragma once
// Stands in for the platform's modal boxes and prompts (message boxes, open, save and folder
// dialogs). Every box and prompt of the engine goes through this one service, so that a headless
// run never blocks on one. What it promises its callers:
// - ShowMessageBox shows a modal box with the given buttons in order and returns the number (from 1)
//   of the button chosen, or 0 when the box ended without a choice;
// - ChooseFile shows an open, save or folder dialog and returns the chosen path, or nothing;
// - AskCredentials asks for a user name and a password (shown as bullets) and returns both, or
//   nothing when cancelled; neither is printed or logged anywhere;
// - with QUILLOMATICS_MODAL=auto:N nothing is shown: each request is printed to stderr as one line
//   (title, text and buttons, or the dialog's kind and title) and answered by itself: a box with
//   button N (the last button when there are fewer), a dialog with the path in
//   QUILLOMATICS_MODAL_PATH when that is set, else cancelled, a credentials prompt cancelled. "auto"
//   alone means auto:1;
// - without QUILLOMATICS_MODAL, on a platform where nobody can answer (offscreen, minimal) or with
//   no GUI application at all, nothing is shown and nothing is chosen: each request is printed to
//   stderr as above and answered with no choice: a box with 0, a dialog and a credentials prompt
//   cancelled (QUILLOMATICS_MODAL_PATH is not used). A headless run thus says what it would have
//   asked, and a caller's safe path (cancel, keep) follows, never its first button;
// - a presenter installed by the application or a test replaces all of this.
// User-interface thread only.
#include <optional>
#include <vector>

#include "core/QZString.h"

class QZModalUI {
public:
    // Engine: the engine's own icon.
    enum class Icon { None, Information, Warning, Error, Question, Engine };

    struct MessageBox {
        QZString title;
        QZString text;
        std::vector<QZString> buttons;  // shown in this order; empty means a single "OK"
        Icon icon = Icon::None;
    };

    enum class FileKind { Open, Save, Folder };

    struct FileRequest {
        FileKind kind = FileKind::Open;
        QZString title;
        QZString suggestedPath;  // folder, or the proposed file name
        QZString filter;         // Qt form: "Widgets (*.widget *.zeb)"; empty for every file
        QZString defaultSuffix;  // appended by save dialogs when the name has none
        // Open and save dialogs: kept above every other window, for a dialog that opens over none of
        // the engine's windows (the tray's): it must not open behind what the user works in. Centred
        // on the screen, as every dialog without a parent is.
        bool onTop = false;
    };

    struct CredentialsRequest {
        QZString title;
        QZString text;      // who asks and for what (a server or a proxy, its name, its realm)
        QZString userName;  // proposed
    };

    struct Credentials {
        QZString userName;
        QZString password;
    };

    // What shows boxes and dialogs.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual int ShowMessageBox(const MessageBox& box) = 0;
        virtual std::optional<QZString> ChooseFile(const FileRequest& request) = 0;
        // A presenter that shows no credentials prompt cancels it.
        virtual std::optional<Credentials> AskCredentials(const CredentialsRequest& /*request*/) {
            return std::nullopt;
        }
    };

    static int ShowMessageBox(const MessageBox& box);
    static std::optional<QZString> ChooseFile(const FileRequest& request);
    static std::optional<Credentials> AskCredentials(const CredentialsRequest& request);

    // Installs a presenter (not owned; nullptr goes back to the built-in one); returns the previous.
    static Presenter* SetPresenter(Presenter* presenter);

    // The answer given without showing anything: N of QUILLOMATICS_MODAL=auto:N, 0 (no choice) on a
    // platform where nobody can answer, or nothing when boxes are to be shown. Exposed for tests.
    static std::optional<int> AutoAnswer();

    // The stderr line that describes a box and its answer. Exposed for tests.
    static QZString DescribeMessageBox(const MessageBox& box, int answer);
};
