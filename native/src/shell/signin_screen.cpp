#include <algorithm>

#include "native/src/shell/group_labels.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/shell/shell_styles.h"
#include "native/src/shell/shell_view.h"
#include "native/src/shell/text_widgets.h"
#include "toolkit/input/text_input.h"
#include "toolkit/widget/space.h"

namespace kova {

namespace signin_screen_detail {

using namespace pane_view;
using Msg = ShellMsg;

ui::Font display_face(bool ar) { return face(ar ? "Kova Display Arabic" : "Kova Display"); }

ui::Text<Msg> display_text(bool ar, std::string_view text, float size, ui::Color color) {
  return ui::Text<Msg>(ar ? ui::isolate_latin_runs(text) : std::string(text))
      .font(display_face(ar))
      .size(size)
      .color(color)
      .shaping(ui::Shaping::Advanced)
      .align_x(ar ? ui::Horizontal::Right : ui::Horizontal::Left);
}

ui::Alignment reading_start(bool ar) { return ar ? ui::Alignment::End : ui::Alignment::Start; }

// How the screen fits its window. At the usual sizes the hero is laid out
// as designed; in a lower or narrower window its headline is smaller, its
// gaps tighter and its tiles share the width (their captions wrap); with
// less than 300 px beside the card the hero is left out and the card takes
// the window, so no text is ever squeezed to a letter per line.
struct SignInFit {
  bool hero = true;
  float hero_padding_y = 64, hero_spacing = 36, headline = 54;
  bool tiles_share_width = false;
  float card_width = 520, card_padding_x = 48;
};

SignInFit sign_in_fit(ui::Size window) {
  SignInFit f;
  const float hero_width = window.width - 520 - 1;
  if (hero_width < 300) {
    f.hero = false;
    f.card_width = window.width;
    f.card_padding_x = std::clamp((window.width - 424) / 2, 16.0f, 48.0f);
    return f;
  }
  const float text_width = hero_width - 2 * 72;
  if (window.height < 760 || text_width < 560) {
    f.hero_padding_y = 40, f.hero_spacing = 24, f.headline = 40;
    f.tiles_share_width = text_width < 560;
  }
  if (window.height < 520 || text_width < 300) f.hero_padding_y = 24, f.hero_spacing = 16, f.headline = 30;
  return f;
}

ShellElement stat_tile(std::string_view value, std::string_view caption, bool share_width) {
  ui::Column<Msg> tile;
  tile.spacing(4)
      .push(ui::Text<Msg>(std::string(value))
                .font(face(kFaceFigures))
                .size(share_width ? 22 : 28)
                .color(kLight)
                .shaping(ui::Shaping::Advanced)
                .wrapping(ui::Wrapping::None))
      .push(bidi_text<Msg>(caption).size(12).color(kMuted));
  if (share_width) tile.width(ui::Length::fill());
  return tile;
}

ShellElement hero(bool ar, const SignInFit& fit) {
  const bool share = fit.tiles_share_width;
  std::vector<ShellElement> tiles;
  tiles.push_back(stat_tile("≤ 2 s", tr(ar, "age of any value", "أقصى عمر لأي قيمة"), share));
  tiles.push_back(
      stat_tile("0", tr(ar, "raw prints leave your computer", "سجلات خام تغادر جهازك"), share));
  tiles.push_back(stat_tile("EN · ع", tr(ar, "English and Arabic", "العربية والإنجليزية"), share));

  ui::Column<Msg> col;
  col.spacing(fit.hero_spacing)
      .padding(ui::Padding(fit.hero_padding_y, 72))
      .align(reading_start(ar))
      .width(ui::Length::fill())
      .height(ui::Length::fill());
  col.push(display_text(ar, tr(ar, "Kova Terminal", "منصة KOVA"), 18, kLight));
  col.push(ui::Space<Msg>(ui::Length::shrink(), ui::Length::fill()));
  col.push(display_text(ar,
                        tr(ar, "The whole options tape, live, on your desk.",
                             "شريط الخيارات كاملاً، مباشرةً، على مكتبك."),
                        fit.headline, kWhiteText)
               .width(ui::Length::fill()));
  auto tile_row = row_in_reading_order<Msg>(std::move(tiles), ar).spacing(share ? 24 : 40);
  if (share) tile_row.width(ui::Length::fill());
  col.push(std::move(tile_row));
  col.push(ui::Space<Msg>(ui::Length::shrink(), ui::Length::fill()));
  col.push(bidi_text<Msg>(tr(ar, "Market data for learning and analysis. Not advice.",
                               "بيانات سوق للتعلّم والتحليل، وليست نصيحة."))
               .size(12)
               .color(kMuted));
  return col;
}

}  // namespace signin_screen_detail

ShellElement sign_in_field(std::string_view label, const std::string& value, bool secure,
                           std::function<ShellMsg(std::string)> on_input, float corner_radius) {
  namespace d = signin_screen_detail;
  // An address or a password reads left to right from the field's start
  // whatever letters are typed into it.
  auto input = ui::TextInput<ShellMsg>("", value)
                   .id(secure ? "signin.password" : "signin.email")
                   .secure(secure)
                   .size(14)
                   .line_height(ui::LineHeight::relative(1.3f))
                   .padding(ui::Padding(12, 14))
                   .align_x(ui::Horizontal::Left)
                   .direction(ui::TextDirection::LeftToRight)
                   .on_change(std::move(on_input))
                   .on_submit(ShellMsg{shell_msg::SignIn{}})
                   .style([corner_radius](const ui::Theme&, ui::TextInputStatus status) {
                     ui::TextInputStyle st;
                     st.background = ui::Background{shell_colors::kBackdrop};
                     st.border = ui::Border{status == ui::TextInputStatus::Focused ? shell_colors::kBlue : shell_colors::kRule,
                                            1, corner_radius};
                     st.value = shell_colors::kLight;
                     st.placeholder = shell_colors::kMuted;
                     st.icon = shell_colors::kMuted;
                     st.selection = shell_colors::kBlue.with_alpha(0.35f);
                     return st;
                   });
  return ui::Column<ShellMsg>()
      .spacing(6)
      .width(ui::Length::fill())
      .align(holds_rtl_letters(label) ? ui::Alignment::End : ui::Alignment::Start)
      .push(bidi_text<ShellMsg>(label).size(12).color(shell_colors::kMuted))
      .push(std::move(input));
}

namespace signin_screen_detail {

ShellElement card(const ShellState& s, bool ar, const SignInFit& fit) {
  ui::Column<Msg> col;
  col.spacing(18).max_width(424).width(ui::Length::fill()).align(reading_start(ar));
  col.push(display_text(ar, tr(ar, "Sign in", "تسجيل الدخول"), 26, kWhiteText));
  col.push(
      bidi_text<Msg>(tr(ar, "Your Quellmark account: the same email and password as the website.",
                          "حسابك في Quellmark: نفس البريد وكلمة المرور في الموقع."))
          .size(12)
          .color(kMuted));
  const float radius = ui::current_theme().radius_small;
  col.push(sign_in_field(tr(ar, "Email", "البريد الإلكتروني"), s.typed_email, false,
                         [](std::string t) { return Msg{shell_msg::EmailEdited{std::move(t)}}; }, radius));
  col.push(sign_in_field(tr(ar, "Password", "كلمة المرور"), s.typed_password, true,
                         [](std::string t) { return Msg{shell_msg::PasswordEdited{std::move(t)}}; }, radius));

  const std::string_view label = s.signing_in ? tr(ar, "Signing in…", "جارٍ تسجيل الدخول…")
                                              : tr(ar, "Sign in", "تسجيل الدخول");
  auto label_text = ui::Text<Msg>(ar ? ui::isolate_latin_runs(label) : std::string(label))
                        .font(ar ? face(kFaceArabic) : face(kFaceLatin, ui::Weight::Semibold))
                        .size(14)
                        .shaping(ui::Shaping::Advanced)
                        .width(ui::Length::fill())
                        .align_x(ui::Horizontal::Center);
  col.push(ui::Button<Msg>(std::move(label_text))
               .width(ui::Length::fill())
               .padding(ui::Padding(13))
               .on_press_maybe(s.signing_in ? std::nullopt
                                            : std::optional<Msg>(Msg{shell_msg::SignIn{}}))
               .style([](const ui::Theme& t, ui::ButtonStatus st) {
                 ui::ButtonStyle b;
                 b.background = ui::Background{
                     st == ui::ButtonStatus::Hovered ? kBlue.with_alpha(0.85f) : kBlue};
                 b.text_color = t.on_accent;
                 b.border.radius = t.radius_small;
                 return b;
               }));
  col.push(bidi_text<Msg>(s.signin_error).size(13).color(kRed));

  std::vector<ShellElement> link_row;
  link_row.push_back(ui::Space<Msg>(ui::Length::fill(), ui::Length::shrink()));
  link_row.push_back(
      ui::Button<Msg>(bidi_text<Msg>(ar ? "English" : "العربية").size(12).color(kMuted))
          .padding(ui::Padding(0))
          .on_press(Msg{shell_msg::SwitchLanguage{}})
          .style([](const ui::Theme&, ui::ButtonStatus) {
            ui::ButtonStyle b;
            b.text_color = kMuted;
            return b;
          }));
  col.push(row_in_reading_order<Msg>(std::move(link_row), ar).width(ui::Length::fill()));

  return ui::Container<Msg>(std::move(col))
      .width(ui::Length::fixed(fit.card_width))
      .height(ui::Length::fill())
      .padding(ui::Padding(48, fit.card_padding_x))
      .center()
      .style(fill_style(kCard));
}

// The text's lines start at the right edge in Arabic.
ShellElement notice_box(std::string_view text, ui::Color color, bool ar) {
  return ui::Container<Msg>(bidi_text<Msg>(text)
                                .size(13)
                                .color(color)
                                .width(ui::Length::fill())
                                .align_x(ar ? ui::Horizontal::Right : ui::Horizontal::Left))
      .width(ui::Length::fill())
      .padding(ui::Padding(12))
      .style([](const ui::Theme& t) {
        ui::ContainerStyle s;
        s.background = ui::Background{kHover};
        s.border = ui::Border{kRule, 1, t.radius_small};
        return s;
      });
}

ShellElement notice_button(std::string_view label, Msg msg, bool primary) {
  auto text =
      bidi_text<Msg>(label).size(14).width(ui::Length::fill()).align_x(ui::Horizontal::Center);
  return ui::Button<Msg>(std::move(text))
      .width(ui::Length::fill())
      .padding(ui::Padding(9))
      .on_press(std::move(msg))
      .style(primary ? ui::ButtonClass(ui::primary_button_style)
                     : ui::ButtonClass(ui::secondary_button_style));
}

}  // namespace signin_screen_detail

ShellElement signin_screen(const ShellState& s, ui::Size window) {
  namespace d = signin_screen_detail;
  const bool ar = s.arabic();
  const d::SignInFit fit = d::sign_in_fit(window);
  std::vector<ShellElement> parts;
  if (fit.hero) {
    parts.push_back(d::hero(ar, fit));
    parts.push_back(vertical_rule<ShellMsg>());
  }
  parts.push_back(d::card(s, ar, fit));
  return ui::Container<ShellMsg>(row_in_reading_order<ShellMsg>(std::move(parts), ar)
                                     .width(ui::Length::fill())
                                     .height(ui::Length::fill()))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .style(fill_style(shell_colors::kBackdrop));
}

ShellElement notice_screen(const ShellState& s) {
  namespace d = signin_screen_detail;
  const bool ar = s.arabic();
  ui::Column<ShellMsg> col;
  col.spacing(12).width(ui::Length::fixed(420)).align(d::reading_start(ar));
  col.push(bidi_text<ShellMsg>(d::tr(ar, "Welcome to KOVA Platform", "مرحباً بك في منصة KOVA"))
               .size(20)
               .color(shell_colors::kLight));
  col.push(bidi_text<ShellMsg>(
               d::tr(ar, "Advanced Financial Analysis Tools", "أدوات التحليل المالي المتقدمة"))
               .size(13)
               .color(shell_colors::kMuted));
  col.push(d::notice_box(d::tr(ar,
                                 "Legal Notice: All tools and analyses provided on this platform "
                                 "are for educational and analytical "
                                 "purposes only. KOVA does not take any responsibility for "
                                 "financial decisions made by users. Users "
                                 "acknowledge that they use this platform at their own risk and "
                                 "that all investments involve risk.",
                                 "تنبيه قانوني: جميع الأدوات والتحليلات المقدمة على هذه المنصة هي "
                                 "لأغراض تعليمية وتحليلية فقط. KOVA لا "
                                 "تتحمل أي مسؤولية عن القرارات المالية التي يتخذها المستخدمون. يقر "
                                 "المستخدمون بأنهم يستخدمون هذه المنصة "
                                 "على مسؤوليتهم الخاصة وأن جميع الاستثمارات تنطوي على مخاطر."),
                         shell_colors::kLight, ar));
  col.push(d::notice_box(
      d::tr(ar,
              "This platform does not constitute financial or investment advice. Please consult "
              "with a qualified financial advisor before making any investment decisions.",
              "هذه المنصة لا تشكل نصيحة مالية أو استثمارية. يرجى استشارة مستشار مالي مؤهل قبل "
              "اتخاذ أي قرارات استثمارية."),
      shell_colors::kRed, ar));
  col.push(d::notice_button(d::tr(ar, "Accept & Continue", "أوافق وأستمر"),
                            ShellMsg{shell_msg::AcceptNotice{}}, true));
  col.push(d::notice_button(d::tr(ar, "Decline & Exit", "رفض والخروج"),
                            ShellMsg{shell_msg::DeclineNotice{}}, false));

  // An element, not a container: a container given a container would take it
  // over (its move constructor) and the card's own look would be replaced.
  ShellElement card =
      ui::Container<ShellMsg>(std::move(col)).padding(ui::Padding(22)).style(card_container_style);
  return ui::Container<ShellMsg>(std::move(card))
      .width(ui::Length::fill())
      .height(ui::Length::fill())
      .center()
      .style(fill_style(shell_colors::kBackdrop));
}

}  // namespace kova
