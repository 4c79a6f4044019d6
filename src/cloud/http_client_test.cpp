#include "cloud/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cloud/ca_bundle.h"
#include "cloud/http_exchange.h"
#include "util/handle.h"
#include "util/result_testing.h"

namespace qv {
namespace {

using X509Ptr = Handle<X509, X509_free>;
using KeyPtr = Handle<EVP_PKEY, EVP_PKEY_free>;
using BioPtr = Handle<BIO, BIO_free>;
using ExtensionPtr = Handle<X509_EXTENSION, X509_EXTENSION_free>;

// A self-signed certificate for 127.0.0.1 with its key.
struct SelfSigned {
  SelfSigned() {
    // The version field is zero-based: 2 means X.509 v3, which the extensions added below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Validity starts a minute in the past, so a check made at once does not see a certificate
    // that is not yet valid, and it lasts an hour.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equal to subject makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      ExtensionPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
      X509_add_ext(cert.get(), ext.get(), -1);
    }
    // Signing comes last; any later change to the certificate would break the signature.
    X509_sign(cert.get(), key.get(), EVP_sha256());
  }
  std::string pem() const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), cert.get());
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so the returned length bounds the string.
    long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
  }
  // key is declared before cert, and members initialise in declaration order, so the key exists
  // before the constructor body uses it.
  KeyPtr key{EVP_EC_gen("P-256")};
  X509Ptr cert{X509_new()};
};

TEST(BuiltinCaBundle, HoldsTheDistributionsPublicRootsAsReadableCertificates) {
  std::string_view bundle = builtin_ca_bundle();
  BioPtr bio(BIO_new_mem_buf(bundle.data(), static_cast<int>(bundle.size())));
  int count = 0;
  while (X509Ptr cert{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) ++count;
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/usr/share/ca-certificates/mozilla")) {
    if (entry.path().extension() == ".crt") ++files;
  }
  EXPECT_GT(count, 100);
  // Equal counts mean one certificate per .crt file, with none dropped and none added.
  EXPECT_EQ(count, files);
}

TEST(HttpClientTls, TrustsOnlyTheBuiltInRoots) {
  SelfSigned self;
  httplib::SSLServer server(self.cert.get(), self.key.get());
  server.Get("/api/docs-hub/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  // A non-positive port means the bind failed.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // listen_after_bind blocks until server.stop(); the join at the end keeps the captured server
  // alive for the thread's whole run.
  std::thread thread([&] { server.listen_after_bind(); });
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/api/docs-hub/me";

  // Make the certificate trusted wherever a program could pick trust up at run time.
  auto trust = std::filesystem::temp_directory_path() / ("qv-tls-" + std::to_string(getpid()));
  std::filesystem::create_directories(trust);
  const auto pem_file = trust / "self.pem";
  std::ofstream(pem_file) << self.pem();
  setenv("SSL_CERT_FILE", pem_file.c_str(), 1);
  setenv("SSL_CERT_DIR", trust.c_str(), 1);
  setenv("CURL_CA_BUNDLE", pem_file.c_str(), 1);

  auto client = HttpClient::create();
  ASSERT_QV_OK(client);
  // The word "certificate" in the error ties the refusal to verification rather than to
  // connecting.
  auto refused = HttpExchange::open(*client, HttpRequest{"GET", url, {}, {}, {}});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("certificate"), std::string::npos)
      << refused.error().message;

  // The same server is reachable once its certificate is what the client trusts: the refusal
  // above was about trust, and nothing else.
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, pem_file.c_str());
  curl_easy_setopt(
      h, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
  EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
  curl_easy_cleanup(h);

  unsetenv("SSL_CERT_FILE");
  unsetenv("SSL_CERT_DIR");
  unsetenv("CURL_CA_BUNDLE");
  std::filesystem::remove_all(trust);
  // stop() makes listen_after_bind return, so join can finish.
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace qv
