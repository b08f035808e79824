#include "core/vault/key_file.h"

#include <gtest/gtest.h>

#include "platform/seal.h"
#include "platform/test_home.h"

namespace kova::vault {
namespace {

TEST(VaultKeyFile, TheUserSealerWrapsUnderTheVaultLabel) {
  test_support::TestHome home;
  auto protector = user_key_protector();
  EXPECT_EQ(protector->protection_kind(), 2);
  const std::vector<uint8_t> secret(48, 0x5A);
  auto wrapped = protector->protect(secret);
  ASSERT_TRUE(wrapped) << wrapped.error().text;
  EXPECT_EQ(std::search(wrapped->begin(), wrapped->end(), secret.begin(), secret.begin() + 8),
            wrapped->end());  // never in the clear
  EXPECT_EQ(protector->unprotect(*wrapped), secret);
  // Another label (another use of the same sealer) does not open it.
  EXPECT_FALSE(unseal_for_user("another label", *wrapped));
}

}  // namespace
}  // namespace kova::vault
