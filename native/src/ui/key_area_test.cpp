#include "native/src/ui/key_area.h"

#include <gtest/gtest.h>

#include "toolkit/widget/test_widgets.h"
#include "toolkit/widget/user_interface.h"

namespace kova::ui {
namespace {

struct KeyAreaView {
  Renderer r;
  MemoryClipboard cb;
  UserInterface<std::string> ui{{200, 100}};
  std::vector<std::string> out;
  EventStatus send(const Event& e, Cursor cursor = Cursor::at({10, 10})) {
    const Event events[] = {e};
    return ui.update(events, cursor, r, cb, out).statuses.at(0);
  }
};

// Arrow keys behind a content that keeps its own left presses.
Element<std::string> arrows_over_probe() {
  return KeyArea<std::string>(testing::Probe<std::string>(Length::fixed(50), Length::fixed(50))
                                  .capture(true)
                                  .publish("content"))
      .on_key(NamedKey::ArrowUp, "up")
      .on_key(NamedKey::ArrowDown, "down");
}

TEST(KeyArea, PublishesItsKeysOnlyWhenTheContentLeavesThemUnhandled) {
  const struct {
    NamedKey key;
    EventStatus status;
    std::vector<std::string> out;
  } cases[] = {
      {NamedKey::ArrowDown, EventStatus::Captured, {"down"}},
      {NamedKey::ArrowUp, EventStatus::Captured, {"up"}},
      {NamedKey::Enter, EventStatus::Ignored, {}},
  };
  for (const auto& c : cases) {
    KeyAreaView v;
    v.ui.rebuild(arrows_over_probe(), v.r);
    EXPECT_EQ(v.send(event::KeyPressed{Key{c.key, {}, {}}, Modifiers{}, {}}), c.status);
    EXPECT_EQ(v.out, c.out);
  }
  KeyAreaView v;
  v.ui.rebuild(arrows_over_probe(), v.r);
  EXPECT_EQ(v.send(event::ButtonPressed{MouseButton::Left}), EventStatus::Captured);
  EXPECT_EQ(v.out, (std::vector<std::string>{"content"}));
}

}  // namespace
}  // namespace kova::ui
