#pragma once
// A paint as a list of drawing operations, built by portable code from the
// display fields and executed by the OS side (GDI on Windows; recorded by the
// headless window natively). Texts stay UTF-8 here; gf_toPaintOps converts
// them for drawing.
#include "platform/window.h"

#include <string>
#include <string_view>
#include <vector>

namespace skt {

using platform::Colour;

struct DrawOp {
    platform::PaintOp::Kind kind = platform::PaintOp::Kind::fill;
    Colour colour = Colour::black;
    platform::Rect rect;  // fill: the area; line: from (left, top) to (right, bottom); text: at (left, top)
    std::string text;     // UTF-8
    friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

class DrawList {
public:
    void fill(const platform::Rect& rect, Colour brush);
    void line(int x1, int y1, int x2, int y2, Colour pen);
    void transparent();
    // lf_drawText: the text at (x, y) in the colour.
    void text(int x, int y, std::string_view text, Colour colour);
    // lf_drawLabel: black when enabled, grey when not.
    void label(int x, int y, std::string_view text, bool enabled);

    const std::vector<DrawOp>& ops() const { return ops_; }

private:
    std::vector<DrawOp> ops_;
};

// The list as the OS side draws it. A text without a UTF-16 form is left out
// and logged ("{text} conversion exception {message}, error code: {code}", or
// "{text} {message}" for a text too long to convert); the rest is kept.
std::vector<platform::PaintOp> gf_toPaintOps(const DrawList& list);

}  // namespace skt
