#pragma once
// Inside the font system: library handles. Only the text sources include it.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/text/font_system.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace kova::ui {

struct FontSystem::Impl {
  struct Face {
    FaceInfo info;
    std::vector<unsigned char> owned;
    FT_Face ft = nullptr;
    hb_face_t* hb_face = nullptr;
    hb_font_t* hb_font = nullptr;  // scaled to units per em
    unsigned upem = 1000;
    float ascent_em = 0.8f, descent_em = 0.2f;
  };

  ~Impl();
  std::optional<size_t> best_face(std::string_view family, int weight, bool italic) const;
  bool covers(size_t face, uint32_t codepoint) const;
  // The first face of the fallback families that has the character; the primary when none has.
  size_t fallback_for(size_t primary, uint32_t codepoint) const;

  FT_Library ft = nullptr;
  std::vector<std::unique_ptr<Face>> faces;
  std::atomic<uint32_t> version{0};
  mutable std::unordered_map<std::string, size_t> face_cache;
};

}  // namespace kova::ui
