#pragma once
// Shaping for callers that already hold the font system's write lock.

#include "toolkit/text/paragraph.h"

namespace kova::ui {

std::shared_ptr<ShapedBuffer> shape_text_locked(const std::string& text, const Font& font,
                                                float size, float line_height, Size bounds,
                                                Horizontal horizontal);

}  // namespace kova::ui
