#pragma once
// The error value every fallible function returns inside a tl::expected.

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace kova {

// What callers branch on; most errors are simply shown.
enum class ErrorKind {
  generic,
  io,         // a file or device could not be read or written
  parse,      // a document, frame or text is malformed
  not_found,  // the thing asked for does not exist
  network,    // a transport failure
  auth,       // the session expired or a sign-in was refused
  refused,    // a peer or a rule said no
  limit,      // a size, rate or budget limit was reached
  cancelled,
  timeout,
};

// A failure as a value. `text` is the user-facing English text (or the only
// text, for short lower-case core format errors); `text_ar` its Arabic twin when
// the message exists in both languages.
struct Error {
  ErrorKind kind = ErrorKind::generic;
  std::string text;
  std::string text_ar;

  // The text in the member's language: Arabic when asked for and present.
  const std::string& in(bool arabic) const { return arabic && !text_ar.empty() ? text_ar : text; }
};

template <class T>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(std::string text, ErrorKind kind = ErrorKind::generic) {
  return tl::unexpected<Error>(Error{kind, std::move(text), {}});
}

inline tl::unexpected<Error> fail(std::string en, std::string ar, ErrorKind kind) {
  return tl::unexpected<Error>(Error{kind, std::move(en), std::move(ar)});
}

}  // namespace kova
