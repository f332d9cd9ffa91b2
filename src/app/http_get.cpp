/*
 * Fetches one address into memory by driving a libcurl multi handle in a loop, so that another
 * thread can cut the wait short. Get makes a fresh easy handle for each request, WriteBody
 * collects the answer, and the outcome is judged after the handles are released. Get and Cancel
 * share the multi handle and the atomic flag; nothing clears the flag, so a cancelled object stays
 * cancelled.
 */
#include "app/http_get.h"

#include <curl/curl.h>
#include <mutex>

namespace {

struct TBody {
    QByteArray Data;
    qsizetype Max = 0;
};

// Tests the total before appending, so Data never grows beyond Max; a body of exactly Max bytes is
// still accepted.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<TBody*>(user);
    const size_t bytes = size * count;
    if (body->Data.size() + qsizetype(bytes) > body->Max)
        return 0; // libcurl ends the transfer with a write error
    body->Data.append(data, qsizetype(bytes));
    return bytes;
}

// How long one wait for network activity may last before the cancel flag is looked at again,
// in case a wake-up went missing.
constexpr int kPollMs = 200;

} // namespace

void InitHttpGet() {
    // Callers that arrive together wait here until the first has finished the global
    // initialisation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THttpGet::THttpGet(const THttpLimits& limits) : FLimits(limits) {
    InitHttpGet();
    FMulti = curl_multi_init();
}

// No Get or Cancel may still be running on another thread, since both use the handle freed here.
THttpGet::~THttpGet() {
    if (FMulti)
        curl_multi_cleanup(static_cast<CURLM*>(FMulti));
}

void THttpGet::Cancel() {
    // The flag is set before the wake-up, so a Get that leaves its poll finds it at the next loop
    // test.
    FCancelled.store(true);
    if (FMulti)
        curl_multi_wakeup(static_cast<CURLM*>(FMulti));
}

std::optional<QByteArray> THttpGet::Get(const QString& address) {
    if (!FMulti || FCancelled.load() || address.isEmpty())
        return std::nullopt;
    CURLM* multi = static_cast<CURLM*>(FMulti);
    CURL* easy = curl_easy_init();
    if (!easy)
        return std::nullopt;

    TBody body;
    body.Max = FLimits.MaxBody;
    const QByteArray url = address.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L); // no SIGALRM on a worker thread
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(FLimits.Connect.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(FLimits.Total.count()));
    // Refuses early when the server announces too large a size; WriteBody still holds the limit
    // when none is announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(FLimits.MaxBody));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A cancelled request must not wait for a name lookup that hangs.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif

    bool finished = false;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        while (!FCancelled.load()) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            // Nothing running means the transfer has ended, well or badly. Its result code is
            // copied out now because the message does not outlive the removal of the handle.
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                        result = msg->data.result;
                        finished = true;
                    }
                }
                break;
            }
            // Returns early on network activity, on libcurl's own timers and on Cancel.
            if (curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK)
                break;
        }
        // Also reached after a cancel, where it stops the unfinished transfer; it must come before
        // the easy handle is freed.
        curl_multi_remove_handle(multi, easy);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);

    // libcurl reports CURLE_OK for a 404 too, so the status is tested separately. Redirects are
    // not followed, so a 301 also gives nothing.
    if (!finished || FCancelled.load() || result != CURLE_OK || status < 200 || status > 299)
        return std::nullopt;
    return body.Data;
}
