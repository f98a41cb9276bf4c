#pragma once
// Waits for one request of an HttpClient by polling it, bounded in real time.
#include <chrono>
#include <optional>
#include <thread>

#include "engine/net/http_client.h"

namespace velk::test {

inline std::optional<HttpResponse> fetch(HttpClient& http, HttpRequest req,
                                         double max_real_s = 10.0) {
    std::optional<HttpResponse> out;
    std::string error;
    if (!http.start(
            std::move(req), [&](const HttpResponse& r) { out = r; }, &error)) {
        HttpResponse failed;
        failed.error = error;
        return failed;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_real_s);
    while (!out && std::chrono::steady_clock::now() < until) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return out;
}

}  // namespace velk::test
