// Feeds arbitrary bytes to the manifest store reader as the superbox of a store: the JUMBF box
// walk, the brotli door, the CBOR reader, the JSON assertions and the certificate door. Only
// crashes, sanitizer reports and exceptions count as findings: every outcome is a value.

#include "provenance/ManifestStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PhotoAudit::Provenance::StoreBudget budget;
    const PhotoAudit::Provenance::StoreReading reading =
        PhotoAudit::Provenance::readManifestStore(PhotoAudit::ByteView(data, size), budget);
    // A position is read whole or not at all, and always within the globe.
    for (const auto& p : reading.positions) {
        if (p.latitude.has_value() != p.longitude.has_value() ||
            (p.latitude && (*p.latitude < -90 || *p.latitude > 90 || *p.longitude < -180 ||
                            *p.longitude > 180))) {
            __builtin_trap();
        }
    }
    return 0;
}
