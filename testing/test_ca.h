#pragma once
// A certificate authority made at test time, so that tests run the clients
// under test with certificate verification on against local servers.
//
// The authority's key and certificates are fresh EC P-256 keys made when the
// test asks for them; their PEM files live in a private folder (0700, files
// 0600) under the system temporary folder, removed when the TestCa goes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kova::testing {

// What a TLS server presents: its certificate chain (leaf first) and its
// private key, both PEM.
struct TlsIdentity {
  std::string cert_chain_pem;
  std::string key_pem;
};

// A server certificate issued by a TestCa, in memory and on disk.
struct IssuedCert {
  TlsIdentity identity;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};

// What a server certificate names and how long it is valid. Each host that
// reads as an IPv4 or IPv6 address becomes an IP entry of the subject
// alternative names, any other a DNS entry.
struct ServerCertOptions {
  std::vector<std::string> hosts = {"127.0.0.1", "localhost"};
  std::string common_name = "localhost";
  // Validity relative to the moment of issue: an expired certificate is
  // {-48h, -24h}, one not valid yet {+24h, +48h}.
  std::chrono::seconds valid_from = std::chrono::hours(-1);
  std::chrono::seconds valid_until = std::chrono::hours(24 * 7);
};

class TestCa {
 public:
  // Makes the authority and one server certificate for 127.0.0.1 and
  // "localhost" (the default ServerCertOptions), and writes ca.pem,
  // server.pem and server.key into a new private folder. Fails with an
  // `io` error when the folder or a file cannot be written, `generic` when
  // OpenSSL refuses.
  static Result<TestCa> create(std::string common_name = "Kova Test CA");

  TestCa(TestCa&&) noexcept;
  TestCa& operator=(TestCa&&) noexcept;
  ~TestCa();  // removes the folder and everything in it

  const std::filesystem::path& folder() const;
  // The authority's certificate: the file a client under test is given as its
  // CA setting.
  const std::filesystem::path& ca_file() const;
  const std::string& ca_pem() const;

  // The default server certificate (127.0.0.1 and "localhost").
  const IssuedCert& server() const;

  // Issues another server certificate signed by this authority and writes it
  // as `<name>.pem` and `<name>.key` into the folder. `name` is a plain file
  // stem (letters, digits, '-', '_'); anything else is refused.
  Result<IssuedCert> issue_server(const ServerCertOptions& options, const std::string& name);

 private:
  struct Impl;
  explicit TestCa(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kova::testing
