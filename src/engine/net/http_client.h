#pragma once
// Asynchronous HTTP requests. Nothing blocks the frame: `poll`, called once per frame from the
// scene tree, calls each finished request's completion there, on the main thread.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/signal.h"

namespace velk {

class Logger;
class SceneTree;
class Services;

enum class HttpMethod { Get, Post, Patch, Delete };

struct HttpResponse;

// Work on a finished answer done before its completion runs: the parse of a body that can be
// large. It runs on the client's worker thread (on the main thread for a body under
// `HttpClient::DIGEST_INLINE_BYTES`), so it must own everything it reads: capture by value,
// never an object of the game. It fills `parsed`.
using HttpDigest = std::function<void(HttpResponse&)>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;                   // http:// or https:// only
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    double timeout_s = 0.0;  // the whole transfer; 0: no limit beyond the connect time-out
    // A PEM bundle trusted on top of the system's certificate store (a local server with its
    // own certificate); "" for the system store alone.
    std::string extra_ca_file;
    // A body longer than this ends the transfer unanswered (`too_long`), before any of it is
    // parsed; 0: no limit.
    size_t max_body_bytes = 0;
    // Run on every answer that arrived (`answered`) before `done`; empty: none.
    HttpDigest digest;
};

struct HttpResponse {
    bool answered = false;  // an HTTP answer arrived (false: no network, time-out, refused)
    int code = 0;           // the HTTP status; 0 without an answer
    std::vector<std::string> headers;
    std::string body;
    std::string error;  // why there was no answer
    int result = 0;     // the transfer's own result code; 0 when it completed
    bool too_long = false;  // refused: the body passed the request's `max_body_bytes`
    bool digested = false;  // the request's digest has run on this answer
    std::any parsed{};      // what the digest made of the body
};

using HttpCallback = std::function<void(const HttpResponse&)>;
using HttpRequestId = uint64_t;  // 0 is never a request

class HttpClient {
public:
    // A body shorter than this is digested inline, in the poll that received it: its parse
    // costs less than handing it over.
    static constexpr size_t DIGEST_INLINE_BYTES = 32 * 1024;

    virtual ~HttpClient() = default;

    // Starts a request. Returns 0, with `error` set, when it cannot be started; `done` is then
    // never called. Otherwise `done` is called exactly once from a later `poll`, unless the
    // request is cancelled first.
    virtual HttpRequestId start(HttpRequest request, HttpCallback done,
                                std::string* error = nullptr) = 0;
    // Drops the request without calling its callback.
    virtual void cancel(HttpRequestId id) = 0;
    // True while the request resolves, connects, sends or receives, or its answer is digested.
    virtual bool busy(HttpRequestId id) const = 0;
    virtual size_t in_flight() const = 0;
    // Delivers the requests that finished, without waiting: their completions run here.
    virtual void poll() = 0;

    // Polls once per frame of `tree`, paused or not, for as long as this client lives.
    void attach(SceneTree& tree);

protected:
    Lifetime lifetime_;
};

// How the libcurl client trusts its peers.
struct CurlHttpOptions {
    // The PEM bundle that stands for the system's certificate store; "": libcurl's own (the
    // system's bundle and certificate folder).
    std::string system_ca_file;
};

// The libcurl client: one multi handle driven by a thread of its own (started at the first
// request), so that connecting, TLS handshakes and transfers never run in the frame; TLS peers
// verified against the system's store (with the request's extra file), each store loaded once
// and shared by every connection; and one worker thread (started at the first large answer)
// for the digests.
std::unique_ptr<HttpClient> make_curl_http_client(Logger& log, CurlHttpOptions options = {});

// The game's one HTTP client, registered in `services` on first use and attached to its tree.
HttpClient& shared_http_client(Services& services);

// "a%2Fb": every byte outside the unreserved set percent-encoded (path segments, form values).
std::string url_encode(std::string_view text);

}  // namespace velk
