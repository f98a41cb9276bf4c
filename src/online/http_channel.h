#pragma once
// A long-lived request object bound to one completion handler. It carries one request at a
// time: a request started while it is busy is not sent. Cancelling drops the answer unheard.
#include <string>

#include "engine/net/http_client.h"

namespace velk {

class HttpChannel {
public:
    HttpChannel() = default;
    HttpChannel(HttpClient* http, HttpCallback handler)
        : http_(http), handler_(std::move(handler)) {}
    HttpChannel(const HttpChannel&) = delete;
    // Binds a default-made channel once its owner knows its client and handler.
    void bind(HttpClient* http, HttpCallback handler) {
        cancel();
        http_ = http;
        handler_ = std::move(handler);
    }
    HttpChannel& operator=(const HttpChannel&) = delete;
    ~HttpChannel() { cancel(); }

    // False, with `error` set, when the channel is busy or the request could not start.
    bool request(HttpRequest request, std::string* error = nullptr) {
        if (busy()) {
            if (error) *error = "canal occupé";
            return false;
        }
        if (!http_) {
            if (error) *error = "pas de client HTTP";
            return false;
        }
        id_ = http_->start(
            std::move(request),
            [this](const HttpResponse& r) {
                id_ = 0;
                handler_(r);
            },
            error);
        return id_ != 0;
    }
    void cancel() {
        if (http_ && id_) http_->cancel(id_);
        id_ = 0;
    }
    bool busy() const { return http_ && id_ && http_->busy(id_); }

private:
    HttpClient* http_ = nullptr;
    HttpCallback handler_;
    HttpRequestId id_ = 0;
};

}  // namespace velk
