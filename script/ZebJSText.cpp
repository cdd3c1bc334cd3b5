/*
 * Connects the script class Text to its native text element. A property access arrives with a
 * numeric id: Get and Set handle the ids that need this element's own accessors and pass the rest
 * to the code shared by all elements. A false result means that a conversion or call failed, not
 * that the property is unknown. The constructor and the three methods unpack the script call and
 * leave the work to shared templates, giving them the function that suits a text.
 */
#include "script/ZebJSText.h"

#include "script/ZebElementForwarders.h"
#include "script/ZebJSAnimationMethods.h"
#include "script/ZebJSConstruction.h"
#include "script/ZebJSMethod.h"

namespace {

// Converts first and calls the setter afterwards, so a value that cannot become text leaves the
// element as it was. The member pointer lets one helper serve every text property below.
bool SetText(ZebJSPropertyAccess& access, ZebObjText& text, void (ZebObjText::*set)(const QZString&)) {
    QZString value;
    if (!access.ToText(value)) return false;
    (text.*set)(value);
    return true;
}

}  // namespace

bool ZebJSTextSpec::Get(ZebJSPropertyAccess& access, Native& text, int id) {
    switch (id) {
        // The names data and text share this id, so both read the same string.
        case kData:
            return access.ReturnText(text.GetText());
        case kFont:
            return access.ReturnText(text.GetFont());
        case kSize:
            return access.ReturnInt(text.GetSize());
        case kStyle:
            return access.ReturnText(text.GetStyleName());
        case kScrolling:
            return access.ReturnText(text.GetScrollingName());
        case kTruncation:
            return access.ReturnText(text.GetTruncationName());
        // The colour and background ids belong to the common set but are answered here from the
        // text's own getters; without these cases they would fall through to the shared code.
        case kZebJSIdColor:
            return access.ReturnText(text.GetColor());
        case kZebJSIdBgOpacity:
            return access.ReturnInt(text.GetBgOpacity());
        case kZebJSIdBgColor:
            return access.ReturnText(text.GetBgColor());
        default:
            return ZebJSGetObjectCommonProperty(&text, access, id);
    }
}

bool ZebJSTextSpec::Set(ZebJSPropertyAccess& access, Native& text, int id) {
    switch (id) {
        case kData:
            return SetText(access, text, &ZebObjText::SetText);
        case kFont:
            return SetText(access, text, &ZebObjText::SetFont);
        case kSize: {
            int size = 0;
            if (!access.ToBoundedInt(size)) return false;
            // Assigning the current size does nothing: with size 12, a further 12 is converted and
            // then dropped, while 14 reaches SetSize.
            if (size != text.GetSize()) text.SetSize(size);
            return true;
        }
        case kStyle:
            return SetText(access, text, &ZebObjText::SetStyle);
        case kScrolling:
            return SetText(access, text, &ZebObjText::SetScrollingByName);
        case kTruncation:
            return SetText(access, text, &ZebObjText::SetTruncationByName);
        case kZebJSIdColor:
            return SetText(access, text, &ZebObjText::SetColor);
        case kZebJSIdBgOpacity: {
            int opacity = 0;
            if (!access.ToBoundedInt(opacity)) return false;
            // Unlike size, this is passed on even when it equals the current opacity.
            text.SetBgOpacity(opacity);
            return true;
        }
        case kZebJSIdBgColor:
            return SetText(access, text, &ZebObjText::SetBgColor);
        default:
            return ZebJSSetCommonProperty(&text, access, id);
    }
}

bool ZebJSTextSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "Text constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        // The member pointer selects how the runtime registers the new element, so it has to match
        // the class named in the template argument.
        return ZebJSConstructView<ZebJSText>(cx, args, "Text constructor", &ZebWidgetRuntime::RegisterText);
    });
}

bool ZebJSTextSpec::Fade(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSText>(cx, argc, vp, "fade",
                                  [&](const JS::CallArgs& args, JS::HandleObject, Native& text) {
                                      return ZebJSFadeMethod(cx, args, text);
                                  });
}

bool ZebJSTextSpec::Slide(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSText>(cx, argc, vp, "slide",
                                  [&](const JS::CallArgs& args, JS::HandleObject, Native& text) {
                                      // The lambda borrows cx by reference, which holds because it
                                      // is used within this call.
                                      return ZebJSSlideMethod(cx, args, text, 1, &ZebSlideText);
                                  });
}

bool ZebJSTextSpec::MoveTo(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSText>(cx, argc, vp, "moveTo",
                                  [&](const JS::CallArgs& args, JS::HandleObject self, Native& text) {
                                      // Also hands over the script object itself, which fade and
                                      // slide leave unused.
                                      return ZebJSMoveToMethod(cx, args, self, text, &ZebMoveElementTo);
                                  });
}
