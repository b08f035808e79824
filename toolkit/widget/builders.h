#pragma once
// The named builders views are assembled with. Each starts from an empty Row
// or Column and pushes in order, enclosing the lengths with every child's hint.
// They serve both message types: the shell's and the tool panes'.

#include "toolkit/widget/container.h"
#include "toolkit/widget/row.h"
#include "toolkit/widget/space.h"
#include "toolkit/widget/text.h"

namespace kova::ui {

template <class Msg>
Row<Msg> row_of_4(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d));
}
template <class Msg>
Row<Msg> row_of_5(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d, Element<Msg> e) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e));
}
template <class Msg>
Row<Msg> row_of_6(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d, Element<Msg> e,
                  Element<Msg> f) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e),
                     std::move(f));
}
template <class Msg>
Row<Msg> row_of_7(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d, Element<Msg> e,
                  Element<Msg> f, Element<Msg> g) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e),
                     std::move(f), std::move(g));
}
template <class Msg>
Row<Msg> row_of_8(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d, Element<Msg> e,
                  Element<Msg> f, Element<Msg> g, Element<Msg> h) {
  return row_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e),
                     std::move(f), std::move(g), std::move(h));
}
template <class Msg>
Column<Msg> column_of_4(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d) {
  return column_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d));
}
template <class Msg>
Column<Msg> column_of_5(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d,
                        Element<Msg> e) {
  return column_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e));
}
template <class Msg>
Column<Msg> column_of_6(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d,
                        Element<Msg> e, Element<Msg> f) {
  return column_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e),
                        std::move(f));
}
template <class Msg>
Column<Msg> column_of_7(Element<Msg> a, Element<Msg> b, Element<Msg> c, Element<Msg> d,
                        Element<Msg> e, Element<Msg> f, Element<Msg> g) {
  return column_of<Msg>(std::move(a), std::move(b), std::move(c), std::move(d), std::move(e),
                        std::move(f), std::move(g));
}

// One widget of a known kind appended (boxed with that kind's operations).
template <class Msg>
Row<Msg> row_push_row(Row<Msg> row, Row<Msg> child) {
  return std::move(row).push(std::move(child));
}
template <class Msg>
Row<Msg> row_push_column(Row<Msg> row, Column<Msg> child) {
  return std::move(row).push(std::move(child));
}
template <class Msg>
Row<Msg> row_push_container(Row<Msg> row, Container<Msg> child) {
  return std::move(row).push(std::move(child));
}
template <class Msg>
Row<Msg> row_push_boxed_container(Row<Msg> row, Element<Msg> boxed) {
  return std::move(row).push(std::move(boxed));
}
template <class Msg>
Row<Msg> row_push_text(Row<Msg> row, Text<Msg> child) {
  return std::move(row).push(std::move(child));
}
template <class Msg>
Row<Msg> row_push_space(Row<Msg> row, Space<Msg> child) {
  return std::move(row).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_column(Column<Msg> c, Column<Msg> child) {
  return std::move(c).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_row(Column<Msg> c, Row<Msg> child) {
  return std::move(c).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_wrapping_row(Column<Msg> c, WrappingRow<Msg> child) {
  return std::move(c).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_container(Column<Msg> c, Container<Msg> child) {
  return std::move(c).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_text(Column<Msg> c, Text<Msg> child) {
  return std::move(c).push(std::move(child));
}
template <class Msg>
Column<Msg> column_push_space(Column<Msg> c, Space<Msg> child) {
  return std::move(c).push(std::move(child));
}

// The shell's spellings of the same builders.
template <class Msg>
Row<Msg> shell_row_push_text(Row<Msg> row, Text<Msg> child) {
  return row_push_text(std::move(row), std::move(child));
}
template <class Msg>
Column<Msg> shell_column_push_row(Column<Msg> c, Row<Msg> child) {
  return column_push_row(std::move(c), std::move(child));
}
template <class Msg>
Column<Msg> shell_column_push_container(Column<Msg> c, Container<Msg> child) {
  return column_push_container(std::move(c), std::move(child));
}
template <class Msg>
Column<Msg> shell_column_push_text(Column<Msg> c, Text<Msg> child) {
  return column_push_text(std::move(c), std::move(child));
}

// A container around a row, its lengths the row's fluid forms.
template <class Msg>
Container<Msg> container_of_row(Row<Msg> row) {
  return Container<Msg>(Element<Msg>(std::move(row)));
}

}  // namespace kova::ui
