#pragma once
// A fake HTTPS service on the loopback interface for the cloud tests: every request is recorded and
// answered from a script set per path. An answer may stall (send nothing until the test ends) or
// be larger than any cap. The certificate is made by the test and trusted only through the
// transport options.

#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestCertificate.h"
#include "TestSupport.h"
#include "platform/http/HttpTransfer.h"

#define CPPHTTPLIB_OPENSSL_SUPPORT
#include <httplib.h>

struct TFakeAnswer {
  int Status = 200;
  std::string Body;
  std::string ContentType = "application/json";
  bool Stall = false;      // headers, then nothing until the server stops
  qint64 Generated = 0;    // this many bytes of 'a' instead of Body
  bool Chunked = false;    // Generated without a length
  int TrickleMs = 0;       // headers, then one byte every this many ms until the server stops

  static TFakeAnswer Stalling() {
    TFakeAnswer a;
    a.Stall = true;
    return a;
  }
  static TFakeAnswer Trickling(int AEveryMs) {
    TFakeAnswer a;
    a.TrickleMs = AEveryMs;
    return a;
  }
  static TFakeAnswer Large(qint64 ABytes, bool AChunked) {
    TFakeAnswer a;
    a.Generated = ABytes;
    a.Chunked = AChunked;
    return a;
  }
};

struct TSeenRequest {
  std::string Method;
  std::string Path;
  std::string Target;  // path and query as sent
  std::string Body;
  httplib::Headers Headers;
};

class TFakeService {
public:
  explicit TFakeService(const TTestCertificate& ACert);
  ~TFakeService();
  QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(Port); }
  void Answer(const std::string& APath, TFakeAnswer AAnswer);
  std::vector<TSeenRequest> Seen();
  // Waits (with a generous deadline) until ACount requests have reached the server.
  bool WaitForRequests(size_t ACount);

  int Port = 0;

private:
  httplib::SSLServer FServer;
  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::map<std::string, TFakeAnswer> FAnswers;
  std::vector<TSeenRequest> FSeen;
  bool FStopping = false;
};

// Each test: its own home, a certificate authority and a fake service that only the test trusts.
class TCloudTest : public TTempHomeTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Patient time-outs: they only keep a broken test from hanging.
  void UseTestTransport(int ALowSpeedSeconds = 120);
  // Points the service hosts of the cloud client at the fake service.
  void UseFakeHosts();

  std::unique_ptr<TTestCertificate> Cert;
  std::unique_ptr<TFakeService> Service;
};
