/*
 * Builds a P-256 key and an X.509 certificate signed with that same key through OpenSSL, then
 * writes both as PEM files. The flag ok runs through the steps: a failure before the writing
 * leaves both files untouched, and control still reaches the frees at the end.
 */
#include "velk-backend/server/self_certificate.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace velk::backend {

bool write_self_signed_certificate(const std::string& cert_path, const std::string& key_path,
                                   long hours) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Starting a minute in the past lets a client whose clock runs slightly behind accept it
        // at once.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), hours * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("velk local"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // Clients match the address they dialled against the alternative names, so another host
        // would need its entry here.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            ok = ok && ext && X509_add_ext(cert, ext, -1);
            // X509_add_ext stores a copy, so ours is freed either way; null is accepted.
            X509_EXTENSION_free(ext);
        }
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        FILE* c = std::fopen(cert_path.c_str(), "w");
        // The private key is readable by its owner only.
        int kfd = ::open(key_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        FILE* k = kfd >= 0 ? fdopen(kfd, "w") : nullptr;
        // Once fdopen succeeds, fclose closes the descriptor; only when it fails must that be done
        // here.
        if (!k && kfd >= 0) ::close(kfd);
        ok = c && k && PEM_write_X509(c, cert) &&
             PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

}  // namespace velk::backend
