// velk-backend: the game's online backend on this machine, for playing the online features
// without the cloud and for tests. See the README for its flags.
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velk-backend/server/backend_server.h"
#include "velk-backend/server/self_certificate.h"
#include "velk-backend/server/speedrun_functions.h"

namespace {

// Hands its argument back so that callers can print the help and leave main in one statement. Help
// that was asked for goes to stdout, help after a bad argument to stderr.
int usage(int code) {
    std::fputs(
        "usage: velk-backend [--host H] [--port P] [--data FILE] [--project ID]\n"
        "                    [--api-key KEY] [--cert PEM --key PEM] [--self-signed DIR]\n"
        "                    [--site DIR] [--log]\n"
        "  --host     address to listen on (default 127.0.0.1)\n"
        "  --port     port (default 8787)\n"
        "  --data     keep accounts and documents in FILE (default: memory only)\n"
        "  --project  project id of the document paths (default velk-local)\n"
        "  --api-key  accept only this key on sign-up and refresh (default: any)\n"
        "  --cert/--key  serve HTTPS with this certificate and private key\n"
        "  --self-signed serve HTTPS with DIR/cert.pem and DIR/key.pem, made if missing;\n"
        "                the game trusts DIR/cert.pem through \"ca_file\" in its settings\n"
        "  --site     serve the files of DIR/velk-app under /velk-app/ (banner feed)\n"
        "  --log      print one line per request\n",
        code == 0 ? stdout : stderr);
    return code;
}

}  // namespace

// Exits with 2 for bad arguments, 1 when the certificate, the stored data or the listening socket
// fails, and 0 after a stop signal.
int main(int argc, char** argv) {
    // Large request bodies and documents get mappings of their own, handed back whole when
    // freed; left to itself the allocator raises this bound after the first large free and
    // keeps every later body in arenas that a burst leaves full of holes.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    velk::backend::ServerOptions opts;
    opts.request_history = 0;  // only tests look back at requests
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string self_signed_dir;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the next argument and moves the loop index onto it, so the loop's own step then
        // goes past it. With "--port 9000" the index ends on 9000. Returns false when the flag is
        // the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        // Flags without a value have to be handled before the value is fetched below, or they
        // would swallow the argument after them.
        if (a == "--help" || a == "-h") return usage(0);
        if (a == "--log") {
            opts.log_requests = true;
            continue;
        }
        if (!value(v)) return usage(2);
        if (a == "--host")
            host = v;
        else if (a == "--port")
            port = std::atoi(v.c_str());
        else if (a == "--data")
            opts.store.data_file = v;
        else if (a == "--project")
            opts.store.project_id = v;
        else if (a == "--api-key")
            opts.api_key = v;
        else if (a == "--cert")
            opts.cert_file = v;
        else if (a == "--key")
            opts.key_file = v;
        else if (a == "--site")
            opts.site_dir = v;
        else if (a == "--self-signed")
            self_signed_dir = v;
        else
            return usage(2);
    }
    // Text that isn't a number becomes 0 in atoi, so this range check turns it away together with
    // port 0.
    if (port <= 0 || port > 65535) return usage(2);
    // These paths replace those of --cert and --key, whatever their order on the command line.
    if (!self_signed_dir.empty()) {
        opts.cert_file = self_signed_dir + "/cert.pem";
        opts.key_file = self_signed_dir + "/key.pem";
        struct stat st {};
        // Both files must be present; if either is missing, the pair is made anew, since a
        // certificate only works with its own key.
        const bool have =
            stat(opts.cert_file.c_str(), &st) == 0 && stat(opts.key_file.c_str(), &st) == 0;
        if (!have) {
            // The result is not checked because the folder may already exist; a real failure shows
            // when the files are written. A folder made here is open to its owner only, as it
            // holds the private key.
            mkdir(self_signed_dir.c_str(), 0700);
            if (!velk::backend::write_self_signed_certificate(opts.cert_file, opts.key_file)) {
                std::fprintf(stderr, "velk-backend: cannot make a certificate in %s\n",
                             self_signed_dir.c_str());
                return 1;
            }
            std::printf("velk-backend: new certificate %s\n", opts.cert_file.c_str());
        }
    }
    // One path without the other is refused. Both empty means plain HTTP, and --self-signed has
    // set both by now.
    if (opts.cert_file.empty() != opts.key_file.empty()) {
        std::fputs("velk-backend: --cert and --key go together\n", stderr);
        return 2;
    }
    // The server's threads inherit this mask, so the stop signals reach only the sigwait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // A stop signal that arrives during start-up stays pending and is picked up by sigwait once
    // the server is running.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    velk::backend::BackendServer server(opts);
    velk::backend::SpeedrunFunctions speedrun;
    // Installed before the server starts listening, so no request can arrive ahead of these
    // functions.
    speedrun.install(server);
    if (!server.load_error().empty()) {
        std::fprintf(stderr, "velk-backend: %s\n", server.load_error().c_str());
        return 1;
    }
    // A result of 0 means that listening failed.
    if (server.start(host, port) == 0) {
        std::fprintf(stderr, "velk-backend: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    bool tls = !opts.cert_file.empty();
    std::printf("velk-backend: %s://%s:%d, project %s%s\n", tls ? "https" : "http", host.c_str(),
                port, opts.store.project_id.c_str(),
                opts.store.data_file.empty() ? " (memory)" : "");
    // Into a pipe or file stdout is buffered in blocks, so without the flush a script waiting for
    // this line would not see it while main sleeps in sigwait.
    std::fflush(stdout);
    int sig = 0;
    // Blocks the main thread until SIGINT or SIGTERM. The stop then runs as ordinary code and not
    // in a signal handler, so it isn't bound by the limits on what a handler may call.
    sigwait(&stop_signals, &sig);
    server.stop();
    return 0;
}
