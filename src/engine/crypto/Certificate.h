#pragma once

// What a person may read of an X.509 certificate: the names its subject states, read through
// OpenSSL (OpenSsl.cpp). Nothing here judges whether the certificate can be trusted.

#include "records/Bytes.h"

#include <optional>
#include <string>

namespace PhotoAudit {

struct CertificateSubject {
    std::string organisation; // O, empty when the subject has none
    std::string commonName;   // CN, empty when the subject has none
};

// The subject of one DER-encoded certificate, or none when `der` is not exactly one.
std::optional<CertificateSubject> certificateSubject(ByteView der);

} // namespace PhotoAudit
