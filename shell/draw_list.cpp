#include "shell/draw_list.h"

#include "common/exceptions.h"
#include "common/log.h"
#include "common/utf.h"

#include <stdexcept>

namespace skt {

using Kind = platform::PaintOp::Kind;

void DrawList::fill(const platform::Rect& rect, Colour brush) { ops_.push_back(DrawOp{Kind::fill, brush, rect, {}}); }

void DrawList::line(int x1, int y1, int x2, int y2, Colour pen) {
    ops_.push_back(DrawOp{Kind::line, pen, platform::Rect{x1, y1, x2, y2}, {}});
}

void DrawList::transparent() { ops_.push_back(DrawOp{Kind::transparent, Colour::black, {}, {}}); }

void DrawList::text(int x, int y, std::string_view text, Colour colour) {
    ops_.push_back(DrawOp{Kind::text, colour, platform::Rect{x, y, x, y}, std::string(text)});
}

void DrawList::label(int x, int y, std::string_view text, bool enabled) {
    this->text(x, y, text, enabled ? Colour::black : Colour::grey);
}

std::vector<platform::PaintOp> gf_toPaintOps(const DrawList& list) {
    std::vector<platform::PaintOp> ops;
    ops.reserve(list.ops().size());
    for (const DrawOp& op : list.ops()) {
        platform::PaintOp out{op.kind, op.colour, op.rect, {}};
        if (op.kind == Kind::text) {
            try {
                out.text = gf_utf8ToWide(op.text);
            } catch (const win32::Utf8ConversionException& e) {
                gf_logString(fmt::format("{} conversion exception {}, error code: {}", op.text, e.what(), e.errorCode()));
                continue;
            } catch (const std::overflow_error& e) {
                gf_logString(fmt::format("{} {}", op.text, e.what()));
                continue;
            }
        }
        ops.push_back(std::move(out));
    }
    return ops;
}

}  // namespace skt
