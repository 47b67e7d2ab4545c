/*
 * Runs a GET or POST as one blocking libcurl transfer and turns the outcome into a reply.
 * HttpPerform checks the request, sets up a handle and starts it; libcurl then calls CollectReply
 * for body pieces and TransferInfo for progress, both working on one TTransfer on HttpPerform's
 * stack. When a size cap stops the transfer, a flag left there tells HttpPerform why. The options
 * override is shared between threads and copied under its mutex, so a running transfer keeps the
 * values it began with.
 */
#include "platform/http/HttpTransfer.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <optional>

namespace {

std::mutex OptionsMutex;
std::optional<THttpOptions> OptionsOverride;

void InitCurlOnce() {
  // curl_global_init has to finish before the first handle is made; call_once makes threads that
  // arrive together wait for it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TTransfer {
  const THttpRequest* Request = nullptr;
  CURL* Handle = nullptr;
  QByteArray Body;
  bool TooLarge = false;
  bool Truncated = false;
  qint64 Expected = 0;
};

// libcurl passes the body in pieces of n bytes. Returning anything but n makes it stop with a
// write error, which does not say which cap was hit; the flags do.
size_t CollectReply(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* t = static_cast<TTransfer*>(AUser);
  const size_t n = ASize * ACount;
  long status = 0;
  curl_easy_getinfo(t->Handle, CURLINFO_RESPONSE_CODE, &status);
  const qint64 errorCap = t->Request->MaxErrorReplyBytes;
  // With a cap of 65536, 60000 bytes held and a piece of 10000, 5536 bytes are still appended
  // before the stop. A body of exactly 65536 bytes is not truncated. A negative cap leaves error
  // replies to MaxReplyBytes.
  if ((status < 200 || status > 299) && errorCap >= 0 && t->Body.size() + qint64(n) > errorCap) {
    // an error says what it has to say at its start; the rest is not worth the wait or the memory
    t->Body.append(AData, qsizetype(errorCap - t->Body.size()));
    t->Truncated = true;
    return 0;  // ends the transfer
  }
  // Needed besides CURLOPT_MAXFILESIZE_LARGE for replies that do not announce their length. A body
  // exactly as long as the cap passes; with a cap of 0 the first byte ends the transfer.
  if (t->Body.size() + qint64(n) > t->Request->MaxReplyBytes) {
    t->TooLarge = true;
    return 0;  // ends the transfer
  }
  t->Body.append(AData, qsizetype(n));
  return n;
}

// libcurl calls this at least once a second while a transfer runs, stalled or not.
int TransferInfo(void* AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t) {
  auto* t = static_cast<TTransfer*>(AUser);
  const THttpRequest& r = *t->Request;
  // A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, the value of
  // HttpCodeCancelled, so cancelling needs no flag in TTransfer.
  if (r.Cancel && r.Cancel->load()) return 1;
  if (r.OnProgress && !r.OnProgress(qint64(ANow), qint64(ATotal))) return 1;
  return 0;
}

// libcurl takes these lines as C strings: CR or LF could start another header line, and a NUL
// would cut off the rest.
bool SafeLine(const QByteArray& ALine) {
  return !ALine.contains('\r') && !ALine.contains('\n') && !ALine.contains('\0');
}

// "Name: value" on one line.
bool SafeHeaderLine(const QByteArray& ALine) {
  const qsizetype colon = ALine.indexOf(':');
  return SafeLine(ALine) && colon > 0 && !ALine.left(colon).contains(' ');
}

THttpReply Failed(int ACode) {
  THttpReply reply;
  reply.Code = ACode;
  reply.ErrorText = HttpErrorText(ACode);
  return reply;
}

}  // namespace

void SetHttpOptionsForTests(const THttpOptions* AOptions) {
  std::lock_guard lock(OptionsMutex);
  OptionsOverride = AOptions ? std::optional(*AOptions) : std::nullopt;
}

THttpOptions HttpOptions() {
  std::lock_guard lock(OptionsMutex);
  return OptionsOverride.value_or(THttpOptions{});
}

QString HttpErrorText(int ACode) {
  QString text = QString::fromUtf8(curl_easy_strerror(CURLcode(ACode)));
  while (!text.isEmpty() && (text.back().unicode() <= 32 || text.back() == QLatin1Char('.'))) text.chop(1);
  return text;
}

bool IsPlainHost(const QString& AHost) {
  static const QRegularExpression plain(
      QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])(?::([0-9]{1,5}))?$"));
  const QRegularExpressionMatch m = plain.match(AHost);
  if (!m.hasMatch()) return false;
  if (m.hasCaptured(1)) {
    // The pattern admits up to five digits: 8443 passes, 0 and 99999 are refused here.
    const int port = m.captured(1).toInt();
    if (port < 1 || port > 65535) return false;
  }
  return true;
}

THttpReply HttpPerform(const THttpRequest& ARequest) {
  try {
    for (const QByteArray& line : ARequest.Headers)
      if (!SafeHeaderLine(line)) return Failed(HttpCodeBadRequest);
    if (!SafeLine(ARequest.UserAgent)) return Failed(HttpCodeBadRequest);
    const bool post = ARequest.Method == "POST";
    if (!post && ARequest.Method != "GET") return Failed(HttpCodeBadRequest);

    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return Failed(HttpCodeInitFailed);
    CURL* h = curl.get();
    const THttpOptions options = HttpOptions();
    const QByteArray url = ARequest.Url.toUtf8();
    const QByteArray caFile = options.CAFile.toLocal8Bit();
    TTransfer transfer;
    transfer.Request = &ARequest;
    transfer.Handle = h;

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    auto addHeader = [&headers](const char* ALine) {
      // On failure this returns null and the old list stays with headers. On success the old
      // pointer must be released before the reset, which would otherwise free the list just
      // extended.
      curl_slist* next = curl_slist_append(headers.get(), ALine);
      if (!next) return false;
      (void)headers.release();
      headers.reset(next);
      return true;
    };
    bool ok = true;
    bool contentType = false;
    for (const QByteArray& line : ARequest.Headers) {
      ok = ok && addHeader(line.constData());
      contentType = contentType || line.trimmed().toLower().startsWith("content-type:");
    }
    // libcurl would add a form content type of its own; only what the caller gave is sent.
    if (post && !contentType) ok = ok && addHeader("Content-Type:");
    // A name without a value removes the header. libcurl could otherwise announce a larger body
    // with "Expect: 100-continue" and wait for the server's go-ahead.
    ok = ok && addHeader("Expect:");

    // no request goes without a total limit: a reply may trickle in just above the low-speed limit
    const long totalMs = ARequest.TotalTimeoutMs < 0    ? long(options.TotalTimeoutMs)
                         : ARequest.TotalTimeoutMs == 0 ? long(options.LongestTransferMs)
                                                        : long(ARequest.TotalTimeoutMs);
    ok = ok && curl_easy_setopt(h, CURLOPT_URL, url.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, ARequest.FollowRedirects ? 1L : 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!caFile.isEmpty()) ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData()) == CURLE_OK;
    if (!ARequest.UserAgent.isEmpty())
      ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, ARequest.UserAgent.constData()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(options.ConnectTimeoutMs)) == CURLE_OK;
    // With the default options a TotalTimeoutMs of -1 gives 30000 here, 0 gives 300000, and 5000
    // stays 5000.
    ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(options.LowSpeedBytesPerSecond)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(options.LowSpeedSeconds)) == CURLE_OK;
    // Keeps libcurl from using signals for its time-outs, which do not suit a process with several
    // threads.
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // Lets libcurl refuse an announced length above the cap before the body arrives, with the same
    // code as TooLarge. To libcurl 0 means no limit, so a cap of 0 is left to CollectReply.
    if (ARequest.MaxReplyBytes > 0)
      ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(ARequest.MaxReplyBytes)) == CURLE_OK;
    // libcurl copies neither this list nor the body given to CURLOPT_POSTFIELDS; both must stay
    // unchanged until curl_easy_perform returns.
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectReply) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, TransferInfo) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (post) {
      ok = ok && curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK;
      ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ARequest.Body.size())) == CURLE_OK;
      ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, ARequest.Body.constData()) == CURLE_OK;
    }
    if (!ok) return Failed(HttpCodeBadRequest);
    if (ARequest.Cancel && ARequest.Cancel->load()) return Failed(HttpCodeCancelled);

    const CURLcode result = curl_easy_perform(h);
    THttpReply reply;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.Status);
    // Tested before the result code, which is a write error here because CollectReply stopped the
    // transfer. Code stays 0, so Ok() is true and the caller must look at Status to see the error.
    if (transfer.Truncated) {
      reply.Body = std::move(transfer.Body);
      reply.Truncated = true;
      return reply;
    }
    if (result != CURLE_OK || transfer.TooLarge) {
      // A cut-off body is never handed on as if it were whole.
      reply.Code = transfer.TooLarge ? HttpCodeTooLarge : int(result);
      reply.ErrorText = HttpErrorText(reply.Code);
      return reply;
    }
    reply.Body = std::move(transfer.Body);
    return reply;
  } catch (...) {
    return Failed(CURLE_OUT_OF_MEMORY);
  }
}
