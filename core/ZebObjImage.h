#pragma once
// ZebObjImage: the element of a picture. Its source, size, rotation, registration point, fill mode,
// tile origin, clip rectangle and colour effects live in its image view; the element turns the
// words, rectangles, colours and HSL triples of widget files and scripts into the view's values and
// back. Texts that do not parse leave the view as it was, except a tint, which they clear.
// Without a view every getter answers its default and the setters change nothing.
// Owned by the widget runtime. Thread: the user-interface thread.
#include "core/QZString.h"
#include "core/ZebImageElementView.h"
#include "core/ZebObjView.h"

class ZebObjImage : public ZebObjView {
public:
    // An image element with a new image view from the installed factory.
    ZebObjImage();

    QZString GetSrc() const;
    void SetSrc(const QZString& source);
    // The loaded picture's own width and height.
    int GetSrcWidth() const;
    int GetSrcHeight() const;
    float GetRotation() const;
    void SetRotation(float degrees);
    // Setting one coordinate passes the other's current value with it.
    int GetHRegistrationPoint() const;
    void SetHRegistrationPoint(int x);
    int GetVRegistrationPoint() const;
    void SetVRegistrationPoint(int y);
    bool GetUseFileIcon() const;
    void SetUseFileIcon(bool useFileIcon);
    // "stretch" or "tile" (without case); other words are ignored.
    void SetFillModeByName(const QZString& name);
    QZString GetFillModeName() const;
    // "topLeft", "bottomLeft", "topRight" or "bottomRight" (without case); other words are ignored.
    void SetTileOriginByName(const QZString& name);
    QZString GetTileOriginName() const;
    // "x, y, width, height"; an empty text clips nothing. Read back empty without a clip.
    void SetClipRect(const QZString& rect);
    QZString GetClipRect() const;
    // "hue, saturation, lightness"; a text that does not parse clears the tint. Empty without one.
    void SetHSLTinting(const QZString& tint);
    QZString GetHSLTinting() const;
    // Only a text that parses changes the adjustment.
    void SetHSLAdjustment(const QZString& adjustment);
    QZString GetHSLAdjustment() const;
    // A colour text; empty clears it. Read back as "#RRGGBB", empty when none.
    void SetColorize(const QZString& color);
    QZString GetColorize() const;

    ZebImageElementView* GetImageView() const { return m_image.Get(); }

private:
    QZRef<ZebImageElementView> m_image;
};
