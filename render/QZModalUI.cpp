/*
 * Routes modal requests to a presenter and supplies the built-in one, which uses Qt widgets. The
 * static entry points ask CurrentPresenter at call time, so a presenter set through SetPresenter
 * takes effect from the next request. The built-in methods share one order: AutoAnswer first, then
 * a check that widgets can exist, and a real dialog last. The first two exits write one line to
 * stderr and return without blocking. The pointer to the installed presenter is the state shared
 * between calls, and it has no lock.
 */
#include "render/QZModalUI.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/ZebImageSources.h"
#include "render/ZebQtString.h"

namespace {

constexpr const char* kModalVariable = "QUILLOMATICS_MODAL";
constexpr const char* kModalPathVariable = "QUILLOMATICS_MODAL_PATH";

// Null means the built-in presenter is in use. The pointer is borrowed, so an installed presenter
// must stay alive until another one, or nullptr, replaces it.
QZModalUI::Presenter* g_presenter = nullptr;

// Escapes quotes, backslashes and line breaks so that a text of several lines still gives one line
// on stderr and its end stays recognizable. For example, a text of two lines, Save and now, comes
// out as "Save\nnow". Other bytes pass unchanged, and reading stops at the first zero byte.
std::string Quoted(const QZString& text) {
    std::string out = "\"";
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        switch (*p) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += *p;
        }
    }
    return out + "\"";
}

// Both the shown box and its printed description take their buttons from here, so the number in an
// answer means the same button in both. The result has at least one entry, which the clamp in
// ShowMessageBox relies on.
std::vector<QZString> ButtonsOf(const QZModalUI::MessageBox& box) {
    if (box.buttons.empty()) return {QZString("OK")};
    return box.buttons;
}

void PrintLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

const char* KindName(QZModalUI::FileKind kind) {
    switch (kind) {
        case QZModalUI::FileKind::Open:
            return "open dialog";
        case QZModalUI::FileKind::Save:
            return "save dialog";
        case QZModalUI::FileKind::Folder:
            return "folder dialog";
    }
    // Reached only by a value outside the enumerators, since each named kind returns above.
    return "dialog";
}

// Engine maps to NoIcon because Qt has no standard icon for it; ShowMessageBox sets that picture
// itself afterwards.
QMessageBox::Icon ToQtIcon(QZModalUI::Icon icon) {
    switch (icon) {
        case QZModalUI::Icon::Information:
            return QMessageBox::Information;
        case QZModalUI::Icon::Warning:
            return QMessageBox::Warning;
        case QZModalUI::Icon::Error:
            return QMessageBox::Critical;
        case QZModalUI::Icon::Question:
            return QMessageBox::Question;
        case QZModalUI::Icon::None:
        case QZModalUI::Icon::Engine:
            break;
    }
    return QMessageBox::NoIcon;
}

// Widgets need a QApplication, while AutoAnswer only looks for a QGuiApplication. A process with
// the plain GUI class on a real platform therefore gets past AutoAnswer and is stopped here. The
// cast gives null both for such an object and for no application.
bool CanShowWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Shows real boxes and dialogs, or answers by itself when the environment asks for it.
class BuiltInPresenter final : public QZModalUI::Presenter {
public:
    int ShowMessageBox(const QZModalUI::MessageBox& box) override {
        const std::vector<QZString> buttons = ButtonsOf(box);
        if (std::optional<int> automatic = QZModalUI::AutoAnswer()) {
            // Zero means no choice and must bypass the clamp, which would turn it into button 1.
            // With three buttons, auto:5 gives 3 and auto:2 gives 2.
            const int answer =
                *automatic == 0 ? 0 : std::clamp(*automatic, 1, static_cast<int>(buttons.size()));
            PrintLine(QZModalUI::DescribeMessageBox(box, answer).ToStdString());
            return answer;
        }
        if (!CanShowWidgets()) {
            PrintLine(QZModalUI::DescribeMessageBox(box, 0).ToStdString() +
                      " (no widget application to show it)");
            return 0;
        }
        QMessageBox dialog(ToQtIcon(box.icon), ZebToQString(box.title), ZebToQString(box.text));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (box.icon == QZModalUI::Icon::Engine) {
            // The same icon serves the title bar and, as a 48 by 48 pixmap, the place beside the
            // text that ToQtIcon left empty.
            const QIcon icon = ZebEngineIcon();
            dialog.setWindowIcon(icon);
            dialog.setIconPixmap(icon.pixmap(48, 48));
        }
        // Keeps the buttons in the caller's order, because the answer is computed from the
        // position in this list and not from where the style places a button.
        std::vector<QAbstractButton*> shown;
        for (const QZString& text : buttons)
            shown.push_back(dialog.addButton(ZebToQString(text), QMessageBox::ActionRole));
        // With a single button, Escape or closing the window counts as pressing it, so the answer
        // is 1 and not 0.
        if (shown.size() == 1) dialog.setEscapeButton(shown.front());
        dialog.exec();
        auto chosen = std::find(shown.begin(), shown.end(), dialog.clickedButton());
        // Indexes start at 0 and answers at 1: the second button has index 1 and gives 2. A
        // clicked button that is null or not in the list gives 0.
        return chosen == shown.end() ? 0 : static_cast<int>(chosen - shown.begin()) + 1;
    }

    std::optional<QZString> ChooseFile(const QZModalUI::FileRequest& request) override {
        if (std::optional<int> automatic = QZModalUI::AutoAnswer()) {
            // The given path is an answer someone chose, so it stands only where answers were asked for.
            const char* path = *automatic == 0 ? nullptr : std::getenv(kModalPathVariable);
            std::optional<QZString> answer;
            // A variable that is set but empty counts as unset, so the dialog is reported as
            // cancelled and no empty path is returned.
            if (path != nullptr && *path != '\0') answer = QZString(path);
            PrintLine(std::string(kModalVariable) + " " + KindName(request.kind) + ": title " +
                      Quoted(request.title) + " path " + Quoted(request.suggestedPath) + " -> " +
                      (answer ? Quoted(*answer) : std::string("cancelled")));
            return answer;
        }
        if (!CanShowWidgets()) {
            PrintLine(std::string(kModalVariable) + " " + KindName(request.kind) + ": title " +
                      Quoted(request.title) + " -> cancelled (no widget application to show it)");
            return std::nullopt;
        }
        const QString title = ZebToQString(request.title);
        const QString start = ZebToQString(request.suggestedPath);
        // Folders go through Qt's static helper, so filter, defaultSuffix and onTop have no effect
        // for this kind.
        if (request.kind == QZModalUI::FileKind::Folder) {
            const QString folder = QFileDialog::getExistingDirectory(nullptr, title, start);
            // The helper reports a cancelled dialog as an empty string, which becomes "nothing"
            // for the caller.
            if (folder.isEmpty()) return std::nullopt;
            return ZebFromQString(folder);
        }
        QFileDialog dialog(nullptr, title, start, ZebToQString(request.filter));
        if (request.onTop) dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (request.kind == QZModalUI::FileKind::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // AnyFile lets the user type a name that does not exist yet; the open branch below
            // requires an existing file instead.
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(ZebToQString(request.defaultSuffix));
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        // The list is checked for emptiness before front() is called on it, so an accepted dialog
        // without a selection counts as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return ZebFromQString(dialog.selectedFiles().front());
    }

    std::optional<QZModalUI::Credentials> AskCredentials(
        const QZModalUI::CredentialsRequest& request) override {
        // Built once for both silent exits. The proposed user name is left out of the line on
        // purpose of privacy: the request's title and text are the parts that get printed.
        const std::string described = std::string(kModalVariable) + " credentials prompt: title " +
                                      Quoted(request.title) + " text " + Quoted(request.text) +
                                      " -> cancelled";
        // Only the presence of an answer matters here, not its number: auto:1 cancels just as 0
        // does, since no button number could supply a name and password.
        if (QZModalUI::AutoAnswer()) {
            PrintLine(described);
            return std::nullopt;
        }
        if (!CanShowWidgets()) {
            PrintLine(described + " (no widget application to show it)");
            return std::nullopt;
        }
        QDialog dialog;
        dialog.setWindowTitle(ZebToQString(request.title));
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
        // The layout belongs to the dialog, and widgets added to it become the dialog's children.
        // They are destroyed with the dialog at the end of this method, so their texts must be
        // read before it returns.
        auto* form = new QFormLayout(&dialog);
        auto* text = new QLabel(ZebToQString(request.text));
        text->setWordWrap(true);
        form->addRow(text);
        auto* user = new QLineEdit(ZebToQString(request.userName));
        auto* password = new QLineEdit;
        password->setEchoMode(QLineEdit::Password);
        form->addRow(QObject::tr("User name:"), user);
        form->addRow(QObject::tr("Password:"), password);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Without these two connections the buttons would not end exec(), because the button box
        // only emits signals.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        (request.userName.IsEmpty() ? user : password)->setFocus();
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return QZModalUI::Credentials{ZebFromQString(user->text()), ZebFromQString(password->text())};
    }
};

QZModalUI::Presenter& CurrentPresenter() {
    // Created on the first request and kept until the program ends, so the returned reference
    // stays valid between calls.
    static BuiltInPresenter builtIn;
    return g_presenter != nullptr ? *g_presenter : builtIn;
}

}  // namespace

int QZModalUI::ShowMessageBox(const MessageBox& box) { return CurrentPresenter().ShowMessageBox(box); }

std::optional<QZString> QZModalUI::ChooseFile(const FileRequest& request) {
    return CurrentPresenter().ChooseFile(request);
}

std::optional<QZModalUI::Credentials> QZModalUI::AskCredentials(const CredentialsRequest& request) {
    return CurrentPresenter().AskCredentials(request);
}

// The built-in presenter is represented by nullptr in the result too, so a caller can restore the
// earlier state by passing the returned value back.
QZModalUI::Presenter* QZModalUI::SetPresenter(Presenter* presenter) {
    Presenter* previous = g_presenter;
    g_presenter = presenter;
    return previous;
}

// The environment is looked at before the platform, so auto:2 also holds on the offscreen
// platform. A value that does not begin with "auto" is ignored and the platform decides.
std::optional<int> QZModalUI::AutoAnswer() {
    const char* value = std::getenv(kModalVariable);
    if (value != nullptr && std::strncmp(value, "auto", 4) == 0) {
        const char* rest = value + 4;
        if (*rest == '\0') return 1;
        if (*rest == ':') {
            char* end = nullptr;
            const long number = std::strtol(rest + 1, &end, 10);
            // The number must be present, fill the rest of the value and lie in 1 to 1000, which
            // also keeps the cast to int exact. So auto:3 gives 3, while auto:, auto:0, auto:2x
            // and auto:1001 go on to the message below and give 1.
            if (end != rest + 1 && *end == '\0' && number >= 1 && number <= 1000)
                return static_cast<int>(number);
        }
        PrintLine(std::string(kModalVariable) + "=" + value + " is not auto:N with N from 1; answering 1");
        return 1;
    }
    // Nobody could answer a box on these platforms, so showing one would only hang the process. Nor
    // may the engine answer for the user: a first button may well be "Empty Trash" or "Replace".
    if (qGuiApp == nullptr) return 0;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return 0;
    return std::nullopt;
}

// Formats without showing or deciding anything; the answer is written as given, unchecked against
// the buttons. Buttons Yes and No with answer 2 end the line with: buttons ["Yes", "No"] -> 2.
QZString QZModalUI::DescribeMessageBox(const MessageBox& box, int answer) {
    std::string line = std::string(kModalVariable) + " message box: title " + Quoted(box.title) + " text " +
                       Quoted(box.text) + " buttons [";
    const std::vector<QZString> buttons = ButtonsOf(box);
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0) line += ", ";
        line += Quoted(buttons[i]);
    }
    line += "] -> " + std::to_string(answer);
    return QZString(std::string_view(line));
}
