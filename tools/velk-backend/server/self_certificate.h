#pragma once
// A self-signed certificate for this machine's own addresses, made when the server starts, so
// that the local backend can speak HTTPS without a key in the tree. The client is told to trust
// the certificate file through its settings ("ca_file").
#include <string>

namespace velk::backend {

// Writes the certificate and its private key (owner-only) as PEM files; `hours` of validity.
bool write_self_signed_certificate(const std::string& cert_path, const std::string& key_path,
                                   long hours = 24 * 365);

}  // namespace velk::backend
