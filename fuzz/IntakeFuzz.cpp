// Feeds arbitrary bytes through the intake and the field detection, below the file layer, and
// small WebPs on through their decoder.
// Refusals are the expected outcome for most inputs; only crashes, sanitizer reports and
// exceptions other than our own refusal count as findings.

#include "Limits.h"
#include "PhotoAudit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const PhotoAudit::Input input = PhotoAudit::read(PhotoAudit::Bytes(data, data + size));
        // Touch what later steps rely on, so a bad value shows up here rather than in a copy.
        (void)PhotoAudit::describe(input.properties);
        namespace Limits = PhotoAudit::Limits;
        // An audit-only file is read for its metadata and never decoded, so its size bounds
        // nothing; it must still have come within the file limit to reach exiv2.
        const bool auditOnly = PhotoAudit::auditOnly(input.source.type);
        const bool withinLimits =
            auditOnly ? input.bytes.size() <= static_cast<std::size_t>(Limits::fileBytes) &&
                            input.width >= 0 && input.height >= 0
                      : input.width >= 1 && input.height >= 1 && input.width <= Limits::side &&
                            input.height <= Limits::side &&
                            std::int64_t{input.width} * input.height <= Limits::pixels;
        const bool chunksOnlyInPng = input.promptChunks.empty() ||
                                     input.source.type == PhotoAudit::ContentType::png ||
                                     input.source.type == PhotoAudit::ContentType::animatedPng;
        const bool heifHasContext = (input.source.heif != nullptr) ==
                                    PhotoAudit::ContentType::decodedByLibheif(input.source.type);
        // Each field stands on a finding that shows where it is, and each finding on a field.
        FieldSet evidenced;
        for (const PhotoAudit::Finding& finding : input.evidence) {
            evidenced.insert(finding.field);
        }
        const bool fieldsOfFindings = evidenced == input.fields;
        if (!withinLimits || !chunksOnlyInPng || !heifHasContext || !fieldsOfFindings) {
            __builtin_trap();
        }
        // Small WebPs are decoded as well: libwebp's door must refuse what the walk let through
        // and the decoder cannot read, never crash on it.
        if (input.source.type == PhotoAudit::ContentType::webp &&
            std::int64_t{input.width} * input.height <= 256 * 256) {
            (void)PhotoAudit::renditionWithoutDigest(input);
        }
    } catch (const PhotoFault&) {
        // A refusal: the input is not an image we accept.
    }
    return 0;
}
