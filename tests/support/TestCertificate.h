#pragma once
// For tests that talk HTTPS to a server of their own on the loopback interface: a throw-away
// certificate authority (one self-signed certificate for 127.0.0.1) written as a CA file that only
// the test's transport options trust, and a loopback port with nothing behind it.
// Link OpenSSL to use it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <utility>

struct TTestCertificate {
  EVP_PKEY* Key = nullptr;
  X509* Cert = nullptr;
  QString CAFile;

  explicit TTestCertificate(const QString& AFolder, const char* AFileName = "ca.pem") {
    Key = EVP_EC_gen("P-256");
    Cert = X509_new();
    X509_set_version(Cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(Cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(Cert), 3600);
    X509_set_pubkey(Cert, Key);
    X509_NAME* name = X509_get_subject_name(Cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(Cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, Cert, Cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(Cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(Cert, Key, EVP_sha256());
    CAFile = AFolder + QLatin1Char('/') + QString::fromLatin1(AFileName);
    FILE* f = fopen(QFile::encodeName(CAFile).constData(), "w");
    PEM_write_X509(f, Cert);
    fclose(f);
  }
  ~TTestCertificate() {
    X509_free(Cert);
    EVP_PKEY_free(Key);
  }
  TTestCertificate(const TTestCertificate&) = delete;
  TTestCertificate& operator=(const TTestCertificate&) = delete;
};

// A loopback port with nothing behind it.
inline int ClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}
