#include "testing/test_ca.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kova::testing {

namespace test_ca_detail {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The OpenSSL error queue as one line, emptied as it is read.
std::string openssl_error_text(const char* what) {
  std::string text = what;
  while (unsigned long code = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    text += ": ";
    text += buf;
  }
  return text;
}

Result<PkeyPtr> make_p256_key() {
  PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!key) return fail(openssl_error_text("EC key generation failed"));
  return key;
}

bool add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A fresh certificate with a random positive serial, the given subject name
// and validity window, and the subject's public key; not yet signed.
Result<X509Ptr> new_cert(EVP_PKEY* subject_key, const std::string& common_name,
                         std::chrono::seconds from, std::chrono::seconds until) {
  X509Ptr cert(X509_new());
  if (!cert) return fail(openssl_error_text("X509_new failed"));
  X509_set_version(cert.get(), 2);
  unsigned char serial_bytes[16];
  if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1)
    return fail(openssl_error_text("no random serial"));
  serial_bytes[0] &= 0x7f;
  serial_bytes[0] |= 0x01;
  BIGNUM* bn = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
  const bool serial_ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  if (!serial_ok) return fail(openssl_error_text("serial not set"));
  if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(from.count())) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(until.count())))
    return fail(openssl_error_text("validity not set"));
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Kova Terminal tests"), -1, -1,
                             0);
  if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                  reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                                  -1, 0))
    return fail(openssl_error_text("common name refused"));
  if (X509_set_pubkey(cert.get(), subject_key) != 1)
    return fail(openssl_error_text("public key not set"));
  return cert;
}

Result<std::string> bio_text(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  if (n <= 0 || !data) return fail("empty PEM output");
  return std::string(data, static_cast<size_t>(n));
}

Result<std::string> cert_pem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
    return fail(openssl_error_text("certificate PEM failed"));
  return bio_text(bio.get());
}

Result<std::string> key_pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return fail(openssl_error_text("key PEM failed"));
  return bio_text(bio.get());
}

// Writes a new file readable by the owner only; an existing file is an error
// (the folder is ours, so that means a repeated name).
Result<void> write_private_file(const std::filesystem::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return fail("cannot create " + path.string() + ": " + std::strerror(errno), ErrorKind::io);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return fail("cannot write " + path.string() + ": " + std::strerror(err), ErrorKind::io);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0)
    return fail("cannot write " + path.string() + ": " + std::strerror(errno), ErrorKind::io);
  return {};
}

bool plain_file_stem(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return name != "ca";
}

std::string san_list(const std::vector<std::string>& hosts) {
  std::string out;
  for (const std::string& host : hosts) {
    unsigned char addr[16];
    const bool ip =
        inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    if (!out.empty()) out += ',';
    out += ip ? "IP:" : "DNS:";
    out += host;
  }
  return out;
}

}  // namespace test_ca_detail

struct TestCa::Impl {
  std::filesystem::path folder;
  std::filesystem::path ca_file;
  std::string ca_pem;
  test_ca_detail::PkeyPtr ca_key;
  test_ca_detail::X509Ptr ca_cert;
  IssuedCert server;

  ~Impl() {
    if (!folder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  }
};

TestCa::TestCa(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestCa::TestCa(TestCa&&) noexcept = default;
TestCa& TestCa::operator=(TestCa&&) noexcept = default;
TestCa::~TestCa() = default;

const std::filesystem::path& TestCa::folder() const { return impl_->folder; }
const std::filesystem::path& TestCa::ca_file() const { return impl_->ca_file; }
const std::string& TestCa::ca_pem() const { return impl_->ca_pem; }
const IssuedCert& TestCa::server() const { return impl_->server; }

Result<TestCa> TestCa::create(std::string common_name) {
  using namespace test_ca_detail;
  auto impl = std::make_unique<Impl>();

  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  std::string templ = (tmp / "kova-test-ca-XXXXXX").string();
  if (!::mkdtemp(templ.data()))
    return fail("cannot create a private folder in " + tmp.string() + ": " + std::strerror(errno),
                ErrorKind::io);
  impl->folder = templ;  // from here on the folder goes with impl

  auto key = make_p256_key();
  if (!key) return tl::unexpected(key.error());
  impl->ca_key = std::move(*key);
  auto cert = new_cert(impl->ca_key.get(), common_name, std::chrono::hours(-1),
                       std::chrono::hours(24 * 30));
  if (!cert) return tl::unexpected(cert.error());
  impl->ca_cert = std::move(*cert);
  X509* ca = impl->ca_cert.get();
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  if (!add_ext(ca, ca, NID_basic_constraints, "critical,CA:TRUE") ||
      !add_ext(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !add_ext(ca, ca, NID_subject_key_identifier, "hash"))
    return fail(openssl_error_text("CA extensions refused"));
  if (X509_sign(ca, impl->ca_key.get(), EVP_sha256()) <= 0)
    return fail(openssl_error_text("CA signing failed"));
  auto pem = cert_pem(ca);
  if (!pem) return tl::unexpected(pem.error());
  impl->ca_pem = std::move(*pem);
  impl->ca_file = impl->folder / "ca.pem";
  if (auto w = write_private_file(impl->ca_file, impl->ca_pem); !w)
    return tl::unexpected(w.error());

  TestCa result(std::move(impl));
  auto server = result.issue_server(ServerCertOptions{}, "server");
  if (!server) return tl::unexpected(server.error());
  result.impl_->server = std::move(*server);
  return result;
}

Result<IssuedCert> TestCa::issue_server(const ServerCertOptions& options, const std::string& name) {
  using namespace test_ca_detail;
  if (!plain_file_stem(name)) return fail("not a plain file name: \"" + name + "\"");
  if (options.hosts.empty()) return fail("a server certificate needs at least one host");

  auto key = make_p256_key();
  if (!key) return tl::unexpected(key.error());
  auto cert = new_cert(key->get(), options.common_name, options.valid_from, options.valid_until);
  if (!cert) return tl::unexpected(cert.error());
  X509* leaf = cert->get();
  X509* ca = impl_->ca_cert.get();
  X509_set_issuer_name(leaf, X509_get_subject_name(ca));
  const std::string san = san_list(options.hosts);
  if (!add_ext(leaf, ca, NID_basic_constraints, "critical,CA:FALSE") ||
      !add_ext(leaf, ca, NID_key_usage, "critical,digitalSignature") ||
      !add_ext(leaf, ca, NID_ext_key_usage, "serverAuth") ||
      !add_ext(leaf, ca, NID_subject_alt_name, san.c_str()) ||
      !add_ext(leaf, ca, NID_subject_key_identifier, "hash") ||
      !add_ext(leaf, ca, NID_authority_key_identifier, "keyid:always"))
    return fail(openssl_error_text("server certificate extensions refused"));
  if (X509_sign(leaf, impl_->ca_key.get(), EVP_sha256()) <= 0)
    return fail(openssl_error_text("server certificate signing failed"));

  IssuedCert issued;
  auto chain = cert_pem(leaf);
  if (!chain) return tl::unexpected(chain.error());
  auto private_key = key_pem(key->get());
  if (!private_key) return tl::unexpected(private_key.error());
  issued.identity.cert_chain_pem = std::move(*chain);
  issued.identity.key_pem = std::move(*private_key);
  issued.cert_file = impl_->folder / (name + ".pem");
  issued.key_file = impl_->folder / (name + ".key");
  if (auto w = write_private_file(issued.key_file, issued.identity.key_pem); !w)
    return tl::unexpected(w.error());
  if (auto w = write_private_file(issued.cert_file, issued.identity.cert_chain_pem); !w)
    return tl::unexpected(w.error());
  return issued;
}

}  // namespace kova::testing
