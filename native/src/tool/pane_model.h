#pragma once
// A parsed answer of one pane read: shared, immutable, and tagged with the
// identity of its record type so that a reader can check what it holds.
#include <memory>
#include <typeinfo>
#include <utility>

namespace kova {

class PaneModel {
 public:
  PaneModel() = default;

  // Wraps a model; the model is never changed after this point.
  template <class T>
  static PaneModel of(std::shared_ptr<const T> model) {
    PaneModel m;
    m.type_ = &typeid(T);
    m.data_ = std::move(model);
    return m;
  }
  template <class T>
  static PaneModel make(T value) {
    return of<T>(std::make_shared<const T>(std::move(value)));
  }

  // Wraps a model already shared under its type's identity (an answer made
  // where the model's type is not known, such as the device answerer's).
  // Empty when either is missing.
  static PaneModel erased(std::shared_ptr<const void> model, const std::type_info* type) {
    PaneModel m;
    if (!model || !type) return m;
    m.type_ = type;
    m.data_ = std::move(model);
    return m;
  }

  // The model when it is exactly of type T, else null. No copy is made.
  template <class T>
  const T* get() const {
    return holds<T>() ? static_cast<const T*>(data_.get()) : nullptr;
  }
  // A shared handle on the model when it is of type T.
  template <class T>
  std::shared_ptr<const T> share() const {
    return holds<T>() ? std::static_pointer_cast<const T>(data_) : nullptr;
  }
  template <class T>
  bool holds() const {
    return type_ != nullptr && data_ && *type_ == typeid(T);
  }
  bool empty() const { return !data_; }
  const std::type_info* type() const { return type_; }
  // The model's address for readers that dispatch on `type()` themselves.
  const void* data() const { return data_.get(); }

 private:
  std::shared_ptr<const void> data_;
  const std::type_info* type_ = nullptr;
};

}  // namespace kova
