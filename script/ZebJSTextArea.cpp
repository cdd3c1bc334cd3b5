/*
 * Connects the script class TextArea to its native editable element. Set converts the assigned
 * value and passes it to the area, while Get asks the area for some properties and leaves others
 * to the value the script last assigned, so the two switches are deliberately not mirror images.
 * Ids that neither names go to the code shared by all elements. The methods work on focus,
 * selection and key presses; each sets its own return value, and false is returned when an
 * argument cannot be converted.
 */
#include "script/ZebJSTextArea.h"

#include "script/ZebJSConstruction.h"
#include "script/ZebJSConversions.h"
#include "script/ZebJSMethod.h"

namespace {

// A failed conversion returns before the setter runs, so the area keeps its old value.
bool SetText(ZebJSPropertyAccess& access, ZebObjTextArea& area,
             void (ZebObjTextArea::*set)(const QZString&)) {
    QZString value;
    if (!access.ToText(value)) return false;
    (area.*set)(value);
    return true;
}

// The setter's type is a template parameter, so member functions with differing signatures fit as
// long as they accept an int. The value is bounded first, since it serves as a size, count or
// opacity.
template <class Setter>
bool SetInteger(ZebJSPropertyAccess& access, ZebObjTextArea& area, Setter set) {
    int value = 0;
    if (!access.ToBoundedInt(value)) return false;
    (area.*set)(value);
    return true;
}

// An integer conversion, non-zero meaning true.
template <class Setter>
bool SetFlag(ZebJSPropertyAccess& access, ZebObjTextArea& area, Setter set) {
    int value = 0;
    // No bounding is needed, as the test below looks at nothing but zero: 0 gives false, while 1,
    // 2 and -1 give true.
    if (!access.ToInt(value)) return false;
    (area.*set)(value != 0);
    return true;
}

}  // namespace

bool ZebJSTextAreaSpec::Get(ZebJSPropertyAccess& access, Native& area, int id) {
    switch (id) {
        case kData:
            return access.ReturnText(area.GetText());
        case kEditable:
            return access.ReturnBool(area.GetEditable());
        case kFont:
            return access.ReturnText(area.GetFont());
        case kSize:
            return access.ReturnInt(area.GetSize());
        case kZebJSIdColor:
            return access.ReturnText(area.GetColor());
        case kSpellcheck:
            return access.ReturnBool(area.GetSpellcheck());
        case kScrollbar:
            return access.ReturnBool(area.GetScrollbar());
        // These six are written to the area by Set but not read back from it. NotHandled returns
        // true, so the read succeeds with the value last assigned: after lines = 5, SetLines has
        // received 5 and a read gives the script's own 5.
        case kStyle:
        case kZebJSIdBgOpacity:
        case kZebJSIdBgColor:
        case kLines:
        case kColumns:
        case kSecure:
            return access.NotHandled();
        default:
            return ZebJSGetObjectCommonProperty(&area, access, id);
    }
}

bool ZebJSTextAreaSpec::Set(ZebJSPropertyAccess& access, Native& area, int id) {
    switch (id) {
        case kData:
            return SetText(access, area, &ZebObjTextArea::SetText);
        case kEditable:
            return SetFlag(access, area, &ZebObjTextArea::SetEditable);
        case kFont: {
            QZString font;
            if (!access.ToText(font)) return false;
            // Setting the font already in use does nothing. A different one is stored and the area
            // is then marked changed explicitly, which no other case here does, so the two calls
            // belong together.
            if (font != area.GetFont()) {
                area.SetFont(font);
                area.SetChanged();
            }
            return true;
        }
        case kSize: {
            int size = 0;
            if (!access.ToBoundedInt(size)) return false;
            // The same size is dropped after conversion: with 12 in force, another 12 does not
            // reach SetSize.
            if (size != area.GetSize()) area.SetSize(size);
            return true;
        }
        case kStyle:
            return SetText(access, area, &ZebObjTextArea::SetStyle);
        case kZebJSIdColor:
            return SetText(access, area, &ZebObjTextArea::SetColor);
        case kZebJSIdBgOpacity:
            // Goes to the area each time, without a comparison with the current value.
            return SetInteger(access, area, &ZebObjTextArea::SetBgOpacity);
        case kZebJSIdBgColor:
            return SetText(access, area, &ZebObjTextArea::SetBgColor);
        case kLines:
            return SetInteger(access, area, &ZebObjTextArea::SetLines);
        case kColumns:
            return SetInteger(access, area, &ZebObjTextArea::SetColumns);
        case kSpellcheck:
            return SetFlag(access, area, &ZebObjTextArea::SetSpellcheck);
        case kScrollbar:
            return SetFlag(access, area, &ZebObjTextArea::SetScrollbar);
        case kSecure:
            return SetFlag(access, area, &ZebObjTextArea::SetSecure);
        default:
            return ZebJSSetCommonProperty(&area, access, id);
    }
}

bool ZebJSTextAreaSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "TextArea constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        // The registration function must be the one for text areas, matching the class in the
        // template argument.
        return ZebJSConstructView<ZebJSTextArea>(cx, args, "TextArea constructor",
                                                 &ZebWidgetRuntime::RegisterTextArea);
    });
}

bool ZebJSTextAreaSpec::Focus(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSTextArea>(cx, argc, vp, "focus",
                                      [&](const JS::CallArgs& args, JS::HandleObject, Native& area) {
                                          area.Focus();
                                          // In SpiderMonkey the result slot holds the called
                                          // function on entry, so a method with nothing to return
                                          // has to set undefined itself.
                                          args.rval().setUndefined();
                                          return true;
                                      });
}

bool ZebJSTextAreaSpec::Select(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSTextArea>(
        cx, argc, vp, "select", [&](const JS::CallArgs& args, JS::HandleObject, Native& area) {
            // Exactly two arguments change the selection; with any other number the call merely
            // reports it. So select(2, 5) selects and returns text, while select(2) ignores its
            // argument.
            if (args.length() == 2) {
                int start = 0;
                int end = 0;
                // Both ends are converted before the selection is touched, so a bad second
                // argument does not leave it half changed.
                if (!ZebJSValueToBoundedInt(cx, args[0], start) || !ZebJSValueToBoundedInt(cx, args[1], end))
                    return false;
                (void)area.Select(start, end);
            }
            // Read after the change, so the script gets the selection now in force. The result of
            // Select is ignored, and this text shows what the area really holds.
            return ZebJSStringValue(cx, area.GetSelection(), args.rval());
        });
}

bool ZebJSTextAreaSpec::ReplaceSelection(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSTextArea>(cx, argc, vp, "replaceSelection",
                                      [&](const JS::CallArgs& args, JS::HandleObject, Native& area) {
                                          // Set ahead of the branches, so the early return for a
                                          // wrong number of arguments also yields undefined.
                                          args.rval().setUndefined();
                                          if (args.length() != 1) return true;
                                          QZString text;
                                          // A failed conversion leaves the selected text in place.
                                          // An empty string is still passed on, since the length
                                          // of the text is not tested.
                                          if (!ZebJSValueToText(cx, args[0], text)) return false;
                                          (void)area.ReplaceSelection(text);
                                          return true;
                                      });
}

bool ZebJSTextAreaSpec::RejectKeyPress(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSTextArea>(cx, argc, vp, "rejectKeyPress",
                                      [&](const JS::CallArgs& args, JS::HandleObject, Native& area) {
                                          // Arguments are not looked at, so extra ones do no harm
                                          // to the call.
                                          area.RejectKeyPress();
                                          args.rval().setUndefined();
                                          return true;
                                      });
}
