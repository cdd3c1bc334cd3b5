#pragma once
// ZebWidgetLoader: turns the text of a widget description into the widget. It parses the text with
// the engine's XML parser, applies the widget element's settings to the widget runtime, checks the
// engine version and platform the widget needs, and walks the widget element's children in
// document order: each scriptable element becomes an element object (with its view or window) that
// the runtime or its script object owns, actions and preferences go to the runtime, and every
// element object, preference and group gets its script object through the installed script-object
// factory. The load finishes with the report of elements nothing consumed, the built-in window
// preferences and the main window's share of views and global actions.
// Element names in descriptions are compared exactly; setting names of attributes exactly, of child
// elements without case. Every reader reads its settings first and then applies them in an order of
// its own (the element setters depend on it), and logs what it made.
// One loader per load; the document lives only during ReadWidget.
// Thread: the user-interface thread.
#include <vector>

#include "core/QZString.h"

class QZXMLNode;
class ZebObjAboutBox;
class ZebObject;
class ZebViewElement;
class ZebWidgetRuntime;
class ZebWindowElement;
struct QZTextShadow;

class ZebWidgetLoader {
public:
    // Results of ReadWidget.
    static constexpr int kLoaded = 0;
    static constexpr int kParseFailed = 1;
    static constexpr int kNeedsNewerEngine = 2;
    static constexpr int kNotAWidget = 3;
    static constexpr int kOtherPlatform = 4;

    // The highest integer a percentage setting ("50%") stands for.
    static constexpr int kPercentScale = 255;

    // Keeps the full forms of both paths: the description file (named in every script error line
    // and the file of inline actions) and the path the widget was opened with.
    ZebWidgetLoader(const QZString& descriptionPath, const QZString& widgetPath);
    ZebWidgetLoader(const ZebWidgetLoader&) = delete;
    ZebWidgetLoader& operator=(const ZebWidgetLoader&) = delete;

    // The whole load into the runtime. encoding is the preferred code page of the widget's script
    // files (-1 for none). Returns kLoaded, or kParseFailed (the parser's message is the error
    // text), kNeedsNewerEngine (requiredVersion receives the widget's minimumVersion), kNotAWidget
    // (no widget element) or kOtherPlatform; nothing of the widget is made in those cases.
    int ReadWidget(const QZString& text, ZebWidgetRuntime& runtime, const QZString& engineVersion,
                   QZString& requiredVersion, int encoding);
    const QZString& GetErrorText() const noexcept { return m_errorText; }

private:
    // --- value rules shared by the readers
    // The attribute (exact name), else the first child element of that name (without case, marked
    // handled) with its first text or CDATA child, else its last comment. False, with the value
    // empty, when that is empty: the element's own default stays then.
    bool ReadSetting(QZXMLNode& node, const char* name, QZString& value) const;
    // The same, and the integer it gives (see ReadInteger).
    bool ReadSetting(QZXMLNode& node, const char* name, QZString& value, int& number) const;
    bool ReadIntSetting(QZXMLNode& node, const char* name, int& number) const;
    // Like a setting, but a child element gives its first text child only; the number is read like
    // the runtime's atof.
    bool ReadRealSetting(QZXMLNode& node, const char* name, double& number) const;
    // The node's own first text or CDATA child, or "".
    static QZString ReadTextChild(const QZXMLNode& node);
    // The list is emptied; a non-empty attribute is its first entry, then every text child of each
    // child element of that name (without case, each marked handled) one more. The count.
    static int ReadList(QZXMLNode& node, const char* name, std::vector<QZString>& list);
    // The element's action for the event: the attribute, a child element of the event's name or,
    // when allowed, the node's own text. Stored on the element; false when there is none.
    bool ReadAction(QZXMLNode& node, const char* event, ZebObject& element, bool parentTextAllowed) const;
    // When the trimmed text names a readable regular file, its text (references decoded unless the
    // document is strict) goes to script and the result is true; otherwise script is the text and
    // the result false.
    bool ReadScriptFile(const QZString& text, QZString& script) const;
    // Gives the view the registered window of that name, or logs that there is none.
    void AttachToWindow(ZebViewElement& view, const QZString& windowName, const char* kind, int line) const;

    // The integer of a non-empty setting text: its leading number; a percentage of kPercentScale
    // when it is at least 1 and the text holds "%"; for 0, 1 for "yes" and "true" (without case).
    static int ReadInteger(const QZString& text);
    // The five predefined references, replaced one after the other over the whole text.
    static void DecodeReferences(QZString& text);

    // --- readers of the widget element's children
    void ReadChildren(QZXMLNode& widget);
    void ReadWindow(QZXMLNode& node);
    void ReadGrid(QZXMLNode& node);
    // The views: inside a window element (parent) or at the top level (no parent).
    void ReadImage(QZXMLNode& node, ZebWindowElement* parent);
    void ReadText(QZXMLNode& node, ZebWindowElement* parent);
    void ReadTextArea(QZXMLNode& node, ZebWindowElement* parent);
    // The window a view joins: its own "window" setting, or the parent's name (a setting given
    // as well is logged and ignored); the view is attached when there is a name.
    void JoinWindow(ZebViewElement& view, const QZString& windowSetting, bool hasWindowSetting,
                    ZebWindowElement* parent, const char* kind, int line) const;
    void ReadContextMenuItems(QZXMLNode& node, ZebObject& element);
    void ReadGlobalAction(QZXMLNode& node);
    void ReadHotKey(QZXMLNode& node);
    void ReadPreference(QZXMLNode& node);
    void ReadPreferenceGroup(QZXMLNode& node);
    void ReadAboutBox(QZXMLNode& node);
    void ReadAboutBoxTexts(QZXMLNode& node, ZebObjAboutBox& aboutBox);
    void ReadShadow(QZXMLNode& node, QZTextShadow& shadow);
    void ReadTimer(QZXMLNode& node);
    // Tests a name read from the file (logged when it is not valid or not new; the load goes on).
    void ValidateName(const QZString& name, int line) const;

    // --- the finish
    void Finish(QZXMLNode& widget);
    void ReportUnhandled(const QZXMLNode& widget) const;
    void AddWindowPreferences();
    void AddGeneralGroup();

    QZString m_descriptionPath;
    QZString m_widgetPath;
    int m_encoding = -1;
    QZString m_errorText;
    bool m_strict = false;

    // Only during ReadWidget.
    ZebWidgetRuntime* m_runtime = nullptr;
    // Which built-in window preferences the finish still adds (a preference of the widget's own
    // named windowLevel, lockWindowPosition or windowOpacity takes their place).
    bool m_wantWindowLevel = true;
    bool m_wantLockWindowPosition = true;
    bool m_wantWindowOpacity = true;
};
