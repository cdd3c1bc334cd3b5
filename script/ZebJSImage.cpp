/*
 * Carries script access to an image element: property reads and writes, the constructor, and the
 * methods fade, slide, moveTo and reload. A write first converts the script value and changes the
 * element only if that succeeds; a false result means an exception is already pending. The small
 * helpers above Get each cover one kind of conversion, and Set picks the helper and the element's
 * setter by property id. The methods get their image from ZebJSMethod and mostly pass it on to
 * functions shared with other classes.
 */
#include "script/ZebJSImage.h"

#include <cmath>

#include "core/QZHSL.h"
#include "core/ZebPathForms.h"
#include "script/ZebElementForwarders.h"
#include "script/ZebJSAnimationMethods.h"
#include "script/ZebJSConstruction.h"
#include "script/ZebJSHost.h"
#include "script/ZebJSMethod.h"

namespace {

// Turns beyond this many degrees are taken modulo a full turn: the view keeps a float.
constexpr double kMaxRotation = 1e9;

// The setter comes in as a member pointer, so the clip rectangle, fill mode, tile origin and
// colour properties share one conversion. If the conversion fails, the setter is not called.
bool SetText(ZebJSPropertyAccess& access, ZebObjImage& image, void (ZebObjImage::*set)(const QZString&)) {
    QZString text;
    if (!access.ToText(text)) return false;
    (image.*set)(text);
    return true;
}

// Scripts and the element use different path forms, so the text is converted before it is
// compared; Get converts the other way. A source width of 0 counts as not loaded, so assigning the
// same path again still reaches SetSrc in that case.
bool SetSource(ZebJSPropertyAccess& access, ZebObjImage& image) {
    QZString text;
    if (!access.ToText(text)) return false;
    const QZString source = ZebScriptPathToPlatform(text);
    // The same source of a loaded picture is not loaded again.
    if (source == image.GetSrc() && image.GetSrcWidth() != 0) return true;
    image.SetSrc(source);
    return true;
}

// Whole degrees, the largest not above the value; what is not a number turns nothing.
bool SetRotation(ZebJSPropertyAccess& access, ZebObjImage& image) {
    // Floor goes toward minus infinity: 45.9 becomes 45, but -0.5 becomes -1.
    double degrees = std::floor(access.ToNumber());
    // This has to come before the range test: an infinity would pass that test, and fmod of an
    // infinity is NaN.
    if (!std::isfinite(degrees)) degrees = 0.0;
    // The remainder keeps the sign of the angle: 1000000090 becomes 10 and -1000000090 becomes
    // -10. Smaller angles are passed on unreduced, so 720 stays 720.
    if (std::fabs(degrees) > kMaxRotation) degrees = std::fmod(degrees, 360.0);
    image.SetRotation(static_cast<float>(degrees));
    ZebJSForceRedraw();
    return true;
}

// Any nonzero integer turns the flag on. An unchanged flag returns early and spares a reload; a
// changed one is stored before the reload, so that the picture is loaded under the new setting.
bool SetUseFileIcon(ZebJSPropertyAccess& access, ZebObjImage& image) {
    int value = 0;
    if (!access.ToInt(value)) return false;
    const bool useFileIcon = value != 0;
    if (useFileIcon == image.GetUseFileIcon()) return true;
    image.SetUseFileIcon(useFileIcon);
    ZebReloadImage(image);
    return true;
}

// Setter is a free template parameter, so it accepts any member pointer that can be called with an
// int, whatever its exact signature. A value that ToBoundedInt refuses never reaches the image.
template <class Setter>
bool SetInteger(ZebJSPropertyAccess& access, ZebObjImage& image, Setter set) {
    int value = 0;
    if (!access.ToBoundedInt(value)) return false;
    (image.*set)(value);
    return true;
}

}  // namespace

bool ZebJSImageSpec::Get(ZebJSPropertyAccess& access, Native& image, int id) {
    switch (id) {
        case kSrc:
            return access.ReturnText(ZebPlatformPathToScript(image.GetSrc()));
        case kSrcWidth:
            return access.ReturnInt(image.GetSrcWidth());
        case kSrcHeight:
            return access.ReturnInt(image.GetSrcHeight());
        case kRotation:
            return access.ReturnNumber(image.GetRotation());
        case kHRegistrationPoint:
            return access.ReturnInt(image.GetHRegistrationPoint());
        case kVRegistrationPoint:
            return access.ReturnInt(image.GetVRegistrationPoint());
        case kUseFileIcon:
            return access.ReturnBool(image.GetUseFileIcon());
        case kClipRect:
            return access.ReturnText(image.GetClipRect());
        case kFillMode:
            return access.ReturnText(image.GetFillModeName());
        case kTileOrigin:
            return access.ReturnText(image.GetTileOriginName());
        case kColorize:
            return access.ReturnText(image.GetColorize());
        case kHSLTinting:
            return access.ReturnText(image.GetHSLTinting());
        case kHSLAdjustment: {
            // (0, 0, 0) adjusts nothing: no adjustment is set.
            const QZString adjustment = image.GetHSLAdjustment();
            // The comparison is made on the text form, with a default QZHSL supplying the neutral
            // text, so scripts read an empty string in that case.
            return access.ReturnText(adjustment == QZHSL().ToString() ? QZString() : adjustment);
        }
        default:
            return ZebJSGetObjectCommonProperty(&image, access, id);
    }
}

// Width and height are caught here, ahead of the common setter that takes the other shared
// properties; their reads still go through the common getter. The source's own width and height
// have no case because the property table declares them read-only.
bool ZebJSImageSpec::Set(ZebJSPropertyAccess& access, Native& image, int id) {
    switch (id) {
        // The size is set whether it changed or not, which has the view lay the picture out again.
        case kZebJSIdWidth:
            return SetInteger(access, image, &ZebObjImage::SetWidth);
        case kZebJSIdHeight:
            return SetInteger(access, image, &ZebObjImage::SetHeight);
        case kSrc:
            return SetSource(access, image);
        case kRotation:
            return SetRotation(access, image);
        case kHRegistrationPoint:
            return SetInteger(access, image, &ZebObjImage::SetHRegistrationPoint);
        case kVRegistrationPoint:
            return SetInteger(access, image, &ZebObjImage::SetVRegistrationPoint);
        case kUseFileIcon:
            return SetUseFileIcon(access, image);
        case kClipRect:
            return SetText(access, image, &ZebObjImage::SetClipRect);
        case kFillMode:
            return SetText(access, image, &ZebObjImage::SetFillModeByName);
        case kTileOrigin:
            return SetText(access, image, &ZebObjImage::SetTileOriginByName);
        case kColorize:
            return SetText(access, image, &ZebObjImage::SetColorize);
        case kHSLTinting:
            return SetText(access, image, &ZebObjImage::SetHSLTinting);
        case kHSLAdjustment:
            return SetText(access, image, &ZebObjImage::SetHSLAdjustment);
        default:
            return ZebJSSetCommonProperty(&image, access, id);
    }
}

bool ZebJSImageSpec::Construct(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSNativeCall(cx, "Image constructor", [&] {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        // Only a completed construction goes on to request the redraw; a failure leaves with its
        // exception pending.
        if (!ZebJSConstructView<ZebJSImage>(cx, args, "Image constructor", &ZebWidgetRuntime::RegisterImage))
            return false;
        ZebJSForceRedraw();
        return true;
    });
}

// ZebJSMethod resolves the script's this before the lambda runs, so the body can use image without
// a null check. Calling fade on some other object gives undefined and no error.
bool ZebJSImageSpec::Fade(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSImage>(cx, argc, vp, "fade",
                                   [&](const JS::CallArgs& args, JS::HandleObject, Native& image) {
                                       return ZebJSFadeMethod(cx, args, image);
                                   });
}

bool ZebJSImageSpec::Slide(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSImage>(cx, argc, vp, "slide",
                                   [&](const JS::CallArgs& args, JS::HandleObject, Native& image) {
                                       // The image-specific step is ZebSlideImage, handed to the
                                       // shared slide code as a function.
                                       return ZebJSSlideMethod(cx, args, image, 2, &ZebSlideImage);
                                   });
}

bool ZebJSImageSpec::MoveTo(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSImage>(cx, argc, vp, "moveTo",
                                   [&](const JS::CallArgs& args, JS::HandleObject self, Native& image) {
                                       // Unlike fade and slide, this passes on the script object
                                       // as well as the native image; ZebJSMethod keeps self
                                       // rooted while the body runs.
                                       return ZebJSMoveToMethod(cx, args, self, image, &ZebMoveElementTo);
                                   });
}

bool ZebJSImageSpec::Reload(JSContext* cx, unsigned argc, JS::Value* vp) {
    return ZebJSMethod<ZebJSImage>(cx, argc, vp, "reload",
                                   [&](const JS::CallArgs& args, JS::HandleObject, Native& image) {
                                       // Reloads unconditionally, whereas assigning src skips an
                                       // unchanged source that is already loaded. A script that
                                       // wants the same path read again has to come through here.
                                       ZebReloadImage(image);
                                       args.rval().setUndefined();
                                       return true;
                                   });
}
