#pragma once
// Text: one paragraph, shaped through the paragraph kept in the retained state.

#include <functional>

#include "toolkit/text/paragraph.h"
#include "toolkit/widget/widget.h"

namespace kova::ui {

struct TextLook {
  std::string content;
  std::optional<Font> font;
  std::optional<float> size;
  LineHeight line_height = LineHeight::relative(1.3f);
  Length width = Length::shrink(), height = Length::shrink();
  Horizontal horizontal = Horizontal::Left;
  Vertical vertical = Vertical::Top;
  Shaping shaping = Shaping::Basic;
  Wrapping wrapping = Wrapping::Word;
};

// Shared by every message type (and the check box label).
LayoutBox text_layout(PlainParagraph& paragraph, const TextLook& look, Renderer& renderer,
                      const Limits& limits);
void text_draw(const PlainParagraph& paragraph, const TextLook& look, Renderer& renderer,
               Color color, const LayoutBox& layout, const Rectangle& viewport);

template <class Msg>
class Text final : public Widget<Msg> {
 public:
  explicit Text(std::string content) { look_.content = std::move(content); }

  KOVA_UI_SETTER(Text, font, Font, look_.font = std::move(v))
  KOVA_UI_SETTER(Text, size, float, look_.size = v)
  KOVA_UI_SETTER(Text, line_height, LineHeight, look_.line_height = v)
  KOVA_UI_SETTER(Text, width, Length, look_.width = v)
  KOVA_UI_SETTER(Text, height, Length, look_.height = v)
  KOVA_UI_SETTER(Text, align_x, Horizontal, look_.horizontal = v)
  KOVA_UI_SETTER(Text, align_y, Vertical, look_.vertical = v)
  KOVA_UI_SETTER(Text, shaping, Shaping, look_.shaping = v)
  KOVA_UI_SETTER(Text, wrapping, Wrapping, look_.wrapping = v)
  KOVA_UI_SETTER(
      Text, color, Color, class_ = [v](const Theme&) { return std::optional<Color>(v); })
  KOVA_UI_SETTER(Text, style, std::function<std::optional<Color>(const Theme&)>,
                 class_ = std::move(v))

  const TextLook& look() const { return look_; }

  Lengths size() const override { return {look_.width, look_.height}; }
  LayoutBox layout(StateTree& tree, Renderer& renderer, const Limits& limits) override {
    return text_layout(tree.state_as<PlainParagraph>(), look_, renderer, limits);
  }
  void draw(const StateTree& tree, Renderer& renderer, const Theme& theme,
            const InheritedStyle& style, const LayoutBox& layout, const Cursor&,
            const Rectangle& viewport) const override {
    std::optional<Color> c = class_ ? class_(theme) : std::nullopt;
    text_draw(tree.state_as<PlainParagraph>(), look_, renderer, c.value_or(style.text_color),
              layout, viewport);
  }
  StateTag tag() const override { return tag_of<PlainParagraph>(); }
  StatePtr state() const override { return make_state(PlainParagraph{}); }

 private:
  TextLook look_;
  std::function<std::optional<Color>(const Theme&)> class_;
};

template <class Msg>
Text<Msg> text(std::string content) {
  return Text<Msg>(std::move(content));
}

}  // namespace kova::ui
