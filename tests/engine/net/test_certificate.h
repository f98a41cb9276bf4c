#pragma once
// A throw-away self-signed certificate for 127.0.0.1, made at test time (no key in the tree).
#include <string>

#include "velk-backend/server/self_certificate.h"

namespace velk::test {

inline bool write_self_signed_certificate(const std::string& cert_path,
                                          const std::string& key_path) {
    return backend::write_self_signed_certificate(cert_path, key_path, 1);
}

}  // namespace velk::test
