#pragma once
// Space: an empty widget that only takes room.

#include "toolkit/widget/widget.h"

namespace kova::ui {

template <class Msg>
class Space final : public Widget<Msg> {
 public:
  Space(Length width, Length height) : width_(width), height_(height) {}
  static Space with_width(Length w) { return Space(w, Length::shrink()); }
  static Space with_height(Length h) { return Space(Length::shrink(), h); }

  Lengths size() const override { return {width_, height_}; }
  LayoutBox layout(StateTree&, Renderer&, const Limits& limits) override {
    return LayoutBox(limits.resolve(width_, height_, {0, 0}));
  }
  void draw(const StateTree&, Renderer&, const Theme&, const InheritedStyle&, const LayoutBox&,
            const Cursor&, const Rectangle&) const override {}

 private:
  Length width_, height_;
};

}  // namespace kova::ui
