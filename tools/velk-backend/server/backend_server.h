#pragma once
// The local backend over HTTP: the identity and token services, the document store's REST
// interface and the callable functions, all on one host, with faults that tests inject per
// path. `velk-backend` runs it for a player; tests start it in-process on a loopback port.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "velk-backend/server/backend_store.h"

namespace httplib {
class Server;
}

namespace velk::backend {

struct ServerOptions {
    StoreOptions store;
    std::string api_key;  // "": any key is accepted
    // HTTPS instead of HTTP when both are given (PEM files).
    std::string cert_file;
    std::string key_file;
    bool log_requests = false;  // one line per request on stdout
    // The maker's web site: GET "/velk-app/..." answers the files under site_dir/velk-app
    // (the banner feed and its images); "" serves none.
    std::string site_dir;
    // The newest requests kept for requests() (tests look at them), each body cut to
    // `request_body_kept` bytes; 0 keeps none, as the program does.
    size_t request_history = 256;
    size_t request_body_kept = 16 * 1024;
    // A larger body is refused (413) before it is read.
    size_t max_body_bytes = 8 * 1024 * 1024;
    // Each read of a request, and the wait for the next one on a kept-alive connection, gives up
    // after this long, so silent connections free their worker.
    double read_timeout_s = 3.0;
};

// A fault for every request whose path contains `path_part` (and whose method is `method`,
// when given), for its next `times` requests (-1: until cleared).
struct Fault {
    std::string path_part;
    std::string method;  // "GET", "POST", "PATCH", "DELETE" or "" for all
    int status = 500;    // the answer's code; 0 drops the connection; 200 answers normally (delays)
    double delay_s = 0.0;    // waited before answering
    bool no_answer = false;  // holds the request until the client gives up (or the server stops)
    int times = -1;
};

struct RequestRecord {
    std::string method;
    std::string path;   // decoded, without the query
    std::string query;  // raw
    std::string body;  // at most ServerOptions::request_body_kept bytes
    std::vector<std::pair<std::string, std::string>> headers;
};

// A callable function: given the caller's account and the request's "data", the "result" to
// send back, or an error reply.
using FunctionResult = std::variant<Json, Reply>;
using BackendFunction =
    std::function<FunctionResult(BackendStore&, const std::string& uid, const Json& data)>;

class BackendServer {
public:
    explicit BackendServer(ServerOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Binds `host` on `port` (0: any free port) and serves on a thread of its own; returns the
    // port, or 0 when it could not bind or its data file could not be read (load_error()).
    int start(const std::string& host = "127.0.0.1", int port = 0);
    void stop();
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (https with a certificate).
    std::string base_url() const;

    // Why the data file could not be read, naming it; "" when the store is usable.
    const std::string& load_error() const { return store_.load_error(); }

    void add_function(const std::string& name, BackendFunction fn);
    void add_fault(Fault fault);
    void clear_faults();

    std::vector<RequestRecord> requests() const;
    // Requests whose method is `method` and whose path contains `path_part`.
    size_t count_requests(const std::string& method, const std::string& path_part) const;
    void clear_requests();

    // Runs `fn` on the store under the server's lock (fixtures and checks in tests).
    template <class Fn>
    auto with_store(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(store_);
    }

private:
    void install_routes();
    std::optional<Fault> take_fault(const std::string& method, const std::string& path);

    ServerOptions options_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_cv_;
    bool stopping_ = false;
    BackendStore store_;
    std::map<std::string, BackendFunction> functions_;
    std::vector<Fault> faults_;
    std::deque<RequestRecord> requests_;
};

}  // namespace velk::backend
