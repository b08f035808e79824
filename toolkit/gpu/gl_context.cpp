// GL contexts through SDL; functions are resolved by libepoxy once a context is current.

#include "toolkit/gpu/gl_context.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string_view>

namespace kova::ui {

struct GlContext::Impl {
  SDL_Window* window = nullptr;
  bool owns_window = false;
  bool owns_video = false;
  SDL_GLContext context = nullptr;

  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (owns_window && window) SDL_DestroyWindow(window);
    if (owns_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

namespace gl_context_detail {

bool failure_forced(std::string_view what) {
  const char* v = std::getenv("KOVA_TERMINAL_GPU_FAILURE");
  return v && std::string_view(v) == what;
}

Error context_error(const std::string& why) {
  return Error{ErrorKind::generic, "The graphics card drawing could not start: " + why,
               "تعذّر بدء الرسم عبر بطاقة الرسوميات: " + why};
}

void request_core_33() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Makes the context on `impl->window` and checks the version it got.
Result<std::unique_ptr<GlContext>> finish_context(std::unique_ptr<GlContext::Impl> impl) {
  request_core_33();
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) return tl::unexpected(context_error(std::string("no OpenGL 3.3 context: ") + SDL_GetError()));
  if (SDL_GL_MakeCurrent(impl->window, impl->context) != 0)
    return tl::unexpected(context_error(std::string("the OpenGL context cannot be made current: ") + SDL_GetError()));
  if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0)
    return tl::unexpected(context_error("the driver offers OpenGL " + std::to_string(epoxy_gl_version()) +
                                        ", 33 or later is needed"));
  // Frames are shown as soon as they are drawn; the loop paces itself.
  SDL_GL_SetSwapInterval(0);
  return std::make_unique<GlContext>(std::move(impl));
}

}  // namespace gl_context_detail

GlContext::GlContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlContext::~GlContext() = default;

Result<std::unique_ptr<GlContext>> GlContext::for_window(WindowId window) {
  using namespace gl_context_detail;  // NOLINT: local
  if (failure_forced("context")) return tl::unexpected(context_error("turned off by KOVA_TERMINAL_GPU_FAILURE"));
  SDL_Window* w = SDL_GetWindowFromID(window);
  if (!w) return tl::unexpected(context_error("no such window"));
  if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL))
    return tl::unexpected(context_error("the window was not opened for OpenGL"));
  auto impl = std::make_unique<Impl>();
  impl->window = w;
  return finish_context(std::move(impl));
}

Result<std::unique_ptr<GlContext>> GlContext::offscreen() {
  using namespace gl_context_detail;  // NOLINT: local
  if (failure_forced("context")) return tl::unexpected(context_error("turned off by KOVA_TERMINAL_GPU_FAILURE"));
  auto impl = std::make_unique<Impl>();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return tl::unexpected(context_error(std::string("the window system could not start: ") + SDL_GetError()));
  impl->owns_video = true;
  request_core_33();
  impl->window = SDL_CreateWindow("kova-offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!impl->window) return tl::unexpected(context_error(std::string("no hidden window: ") + SDL_GetError()));
  impl->owns_window = true;
  return finish_context(std::move(impl));
}

bool GlContext::make_current() { return SDL_GL_MakeCurrent(impl_->window, impl_->context) == 0; }
void GlContext::swap() { SDL_GL_SwapWindow(impl_->window); }

Size GlContext::drawable_size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {float(w), float(h)};
}

std::string GlContext::renderer_name() const {
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s ? s : "";
}

}  // namespace kova::ui
