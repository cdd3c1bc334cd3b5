#pragma once
// The forwarders through which script methods reach the views and widget windows of elements: each
// finds the element's view (or window) of the rendering layer and does nothing when it has none.
// Durations are in tenths of a second, 0 meaning one tenth; fades, moves and slides run on the
// calling thread and return when they have finished, the window drawn after every step. Coordinates
// arrive as script numbers and are truncated to integers, held within what the views take.
// Thread: the user-interface thread.

class ZebObject;
class ZebWindowElement;

// The image view's slide by percent of its frame in the direction bits (up 0x1, down 0x2, left 0x4,
// right 0x10, reset 0x20).
void ZebSlideImage(ZebObject& element, int directions, int percent, int tenths);
// The text view's slide, with the same bits.
void ZebSlideText(ZebObject& element, int directions, int percent, int tenths);
// The image view forgets its picture and loads it again when next drawn.
void ZebReloadImage(ZebObject& element);
// The view's fade from opacity from x 255 to to x 255 (fractions 0 to 1).
void ZebFadeElement(ZebObject& element, double from, double to, int tenths);
// The view's eased move to (x, y).
void ZebMoveElementTo(ZebObject& element, double x, double y, int tenths);
// The widget window's eased move to (x, y).
void ZebMoveWindowTo(ZebWindowElement& window, double x, double y, int tenths);
