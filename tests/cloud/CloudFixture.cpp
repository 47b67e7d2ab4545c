/*
 * Runs an HTTPS server on its own thread and lets a test script what each path answers. The
 * request handler records the request and copies the scripted answer under FMutex, then wakes
 * waiting tests and builds the reply without holding the lock. A test sets its answers before it
 * sends requests and reads the record afterwards. The fixture creates certificate, service and
 * transport options in that order, since each needs the one before, and UseFakeHosts needs the
 * running service for its port.
 */
#include "CloudFixture.h"

#include <chrono>

#include "platform/Registry.h"
#include "speech/UKCloudGoogleTTS.h"

TFakeService::TFakeService(const TTestCertificate& ACert) : FServer(ACert.Cert, ACert.Key) {
  auto handler = [this](const httplib::Request& ARequest, httplib::Response& AResponse) {
    TFakeAnswer answer;
    {
      std::lock_guard lock(FMutex);
      FSeen.push_back({ARequest.method, ARequest.path, ARequest.target, ARequest.body, ARequest.headers});
      const auto it = FAnswers.find(ARequest.path);
      if (it != FAnswers.end()) answer = it->second;
      else answer.Status = 404;
    }
    FChanged.notify_all();
    AResponse.status = answer.Status;
    // The first match wins: a stall beats a trickle, a trickle beats generated bytes, and Body is
    // sent only when none of these is set.
    if (answer.Stall) {
      AResponse.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink&) {
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [this] { return FStopping; });
        return false;
      });
    } else if (answer.TrickleMs > 0) {
      const auto every = std::chrono::milliseconds(answer.TrickleMs);
      AResponse.set_chunked_content_provider("text/plain", [this, every](size_t, httplib::DataSink& ASink) {
        {
          std::unique_lock lock(FMutex);
          // The wait is also the interval: it gives false after AnswerMs-style silence and true
          // only on stopping, while wake-ups from other requests just resume it.
          if (FChanged.wait_for(lock, every, [this] { return FStopping; })) return false;
        }
        return ASink.write(" ", 1);
      });
    } else if (answer.Generated > 0) {
      const size_t total = size_t(answer.Generated);
      // Called again and again with the bytes sent so far.
      auto provide = [total](size_t AOffset, httplib::DataSink& ASink) {
        static const std::string block(64 * 1024, 'a');
        if (AOffset >= total) {
          ASink.done();
          return true;
        }
        // For 100000 bytes the calls send 65536, then 34464, and the third call ends the reply.
        return ASink.write(block.data(), std::min(block.size(), total - AOffset));
      };
      if (answer.Chunked)
        AResponse.set_chunked_content_provider("text/plain", provide);
      else
        AResponse.set_content_provider(total, "text/plain",
                                       [provide](size_t AOffset, size_t, httplib::DataSink& ASink) { return provide(AOffset, ASink); });
    } else {
      AResponse.set_content(answer.Body, answer.ContentType.c_str());
    }
  };
  // The server's own 5 s write limit would end a large reply to a client slowed by the sanitizers or a
  // busy machine, which then sees a cut reply instead of what the test asks about.
  FServer.set_write_timeout(120, 0);
  FServer.Get(R"(.*)", handler);
  FServer.Post(R"(.*)", handler);
  FServer.Get("/ready", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  Port = FServer.bind_to_any_port("127.0.0.1");
  FThread = std::thread([this] { FServer.listen_after_bind(); });
  // stop() before the accept loop runs would be lost; one answered request proves the loop runs.
  httplib::SSLClient probe("127.0.0.1", Port);
  // The probe does not know the test's authority and only has to show that the server answers.
  probe.enable_server_certificate_verification(false);
  probe.Get("/ready");
  std::lock_guard lock(FMutex);
  FSeen.clear();
}

TFakeService::~TFakeService() {
  {
    // Setting the flag under the lock keeps a provider from missing the wake-up between its check
    // and its sleep. Stalled replies must be released before the join, or the server thread could
    // not finish.
    std::lock_guard lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
  FServer.stop();
  FThread.join();
}

void TFakeService::Answer(const std::string& APath, TFakeAnswer AAnswer) {
  std::lock_guard lock(FMutex);
  FAnswers[APath] = std::move(AAnswer);
}

std::vector<TSeenRequest> TFakeService::Seen() {
  std::lock_guard lock(FMutex);
  return FSeen;
}

bool TFakeService::WaitForRequests(size_t ACount) {
  std::unique_lock lock(FMutex);
  // ACount is counted from the start of the service, not from this call.
  return FChanged.wait_for(lock, std::chrono::seconds(120), [&] { return FSeen.size() >= ACount; });
}

void TCloudTest::SetUp() {
  TTempHomeTest::SetUp();
  Cert = std::make_unique<TTestCertificate>(Home->Path());
  Service = std::make_unique<TFakeService>(*Cert);
  UseTestTransport();
}

void TCloudTest::TearDown() {
  // The home goes last because the certificate was made in its folder.
  Service.reset();
  Cert.reset();
  SetHttpOptionsForTests(nullptr);
  TTempHomeTest::TearDown();
}

void TCloudTest::UseTestTransport(int ALowSpeedSeconds) {
  THttpOptions options;
  options.CAFile = Cert->CAFile;
  options.ConnectTimeoutMs = 60000;
  options.TotalTimeoutMs = 120000;
  options.LongestTransferMs = 120000;
  options.LowSpeedSeconds = ALowSpeedSeconds;
  SetHttpOptionsForTests(&options);
}

void TCloudTest::UseFakeHosts() {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(CloudHostsKey, true));
  for (const QString& name : {SpeechHostValue, AccountsHostValue, ApiHostValue}) ASSERT_TRUE(reg.WriteString(name, Service->Host()));
}
