#include "core/lab/lab_digest.h"

#include <openssl/evp.h>

namespace kova::lab {

LabDigest::LabDigest() : ctx_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}

LabDigest::~LabDigest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void LabDigest::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), bytes.data(), bytes.size());
}

std::array<uint8_t, 32> LabDigest::finish() {
  std::array<uint8_t, 32> d{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), d.data(), &n);
  return d;
}

std::array<uint8_t, 32> lab_sha256(std::string_view bytes) {
  LabDigest d;
  d.update(bytes);
  return d.finish();
}

}  // namespace kova::lab
